#include "engine/formula_chunk_cache.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/formula_compile.h"
#include "engine/formula_sandbox.h"

namespace {

struct KeptChunk {
  size_t hash = 0;
  std::string name;
  std::string code;
  int functionRef = LUA_NOREF;  // the compiled function, or
  int status = 0;               // the failed compile's status and error
  std::string error;
  std::uint64_t lastUse = 0;
  size_t Bytes() const { return name.size() + code.size() + error.size(); }
};

struct KeptChunks {
  lua_State* state = nullptr;  // whose registry holds the functions
  // An empty table, the environment of a kept function between its runs.
  int emptyRef = LUA_NOREF;
  std::vector<KeptChunk> chunks;
  size_t bytes = 0;
  std::uint64_t uses = 0;
  // The last texts compiled to a function and not kept: one compiled again
  // is kept.
  std::array<size_t, kFormulaChunksKept> seen{};
  size_t seenNext = 0;
  bool Seen(size_t hash) const { return std::find(seen.begin(), seen.end(), hash) != seen.end(); }
  void See(size_t hash) {
    seen[seenNext] = hash;
    seenNext = (seenNext + 1) % seen.size();
  }
};

// Freed with the thread, after or before its state: it holds references
// into the registry only, which close with the state.
thread_local KeptChunks kept;

size_t HashOf(std::string_view code, std::string_view name) {
  const size_t h = std::hash<std::string_view>{}(code);
  return h ^ (std::hash<std::string_view>{}(name) + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2));
}

void Drop(lua_State* L, size_t index) {
  KeptChunk& chunk = kept.chunks[index];
  // An unref stores into slots the registry has: it allocates nothing.
  if (chunk.functionRef != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, chunk.functionRef);
  kept.bytes -= chunk.Bytes();
  if (index + 1 != kept.chunks.size()) kept.chunks[index] = std::move(kept.chunks.back());
  kept.chunks.pop_back();
}

// Room for a chunk of so many bytes: the least recently used ones go.
void MakeRoom(lua_State* L, size_t bytes) {
  while (!kept.chunks.empty() &&
         (kept.chunks.size() >= kFormulaChunksKept || kept.bytes + bytes > kFormulaChunkBytesKept)) {
    size_t oldest = 0;
    for (size_t i = 1; i < kept.chunks.size(); ++i)
      if (kept.chunks[i].lastUse < kept.chunks[oldest].lastUse) oldest = i;
    Drop(L, oldest);
  }
}

// The compile's outcome on top of the stack, kept; when anything on the
// way is refused, nothing is.
void Keep(lua_State* L, size_t hash, const std::string& code, const char* name, int status) {
  size_t errorLength = 0;
  const char* error = status != 0 && lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &errorLength) : "";
  const size_t bytes = code.size() + std::strlen(name) + errorLength;
  if (bytes > kFormulaChunkBytesKept) return;
  MakeRoom(L, bytes);
  KeptChunk chunk;
  try {
    chunk.name = name;
    chunk.code = code;
    chunk.error.assign(error, errorLength);
    kept.chunks.reserve(kFormulaChunksKept);
  } catch (...) {
    return;
  }
  chunk.hash = hash;
  chunk.status = status;
  chunk.lastUse = ++kept.uses;
  if (status == 0) {
    // These allocate: a refusal raises the memory error, the run's failure
    // as any of its allocations'.
    if (kept.emptyRef == LUA_NOREF) {
      lua_createtable(L, 0, 0);
      kept.emptyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, -1);
    chunk.functionRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  kept.bytes += chunk.Bytes();
  kept.chunks.push_back(std::move(chunk));  // room reserved: no throw
}

int ForgetInState(lua_State* L, void* data) {
  while (!kept.chunks.empty()) Drop(L, kept.chunks.size() - 1);
  if (kept.emptyRef != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, kept.emptyRef);
  kept.emptyRef = LUA_NOREF;
  kept.seen.fill(0);
  if (*static_cast<const bool*>(data)) lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

}  // namespace

int LoadFormulaChunk(lua_State* L, const std::string& code, const char* chunkName) {
  if (kept.state != L) {
    // Another state's references (a state made for a test) are not this one's.
    kept.chunks.clear();
    kept.bytes = 0;
    kept.emptyRef = LUA_NOREF;
    kept.seen.fill(0);
    kept.state = L;
  }
  const size_t hash = HashOf(code, chunkName);
  for (KeptChunk& chunk : kept.chunks) {
    if (chunk.hash != hash || chunk.code.size() != code.size() || chunk.name != chunkName || chunk.code != code)
      continue;
    chunk.lastUse = ++kept.uses;
    if (chunk.functionRef != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, chunk.functionRef);
      return 0;
    }
    lua_pushlstring(L, chunk.error.data(), chunk.error.size());
    return chunk.status;
  }
  FormulaCompileEnd end = FormulaCompileEnd::Interrupted;
  const int status = CompileFormula(L, code, chunkName, &end);
  if (end == FormulaCompileEnd::Interrupted) return status;
  // A kept function is live data that every collection goes through, and a
  // run ends with a collector step: texts that differ on every row (a
  // condition with its row's values) would fill the cache with functions
  // that are never run again and slow every run down. So a function is kept
  // when its text comes a second time; an error (held outside the state) at
  // once.
  if (end == FormulaCompileEnd::Compiled && !kept.Seen(hash)) {
    kept.See(hash);
    return status;
  }
  Keep(L, hash, code, chunkName, status);
  return status;
}

void LetGoOfRunEnvironment(lua_State* L, int index) {
  if (kept.state != L || kept.emptyRef == LUA_NOREF) return;
  const int function = index > 0 ? index : lua_gettop(L) + 1 + index;
  lua_rawgeti(L, LUA_REGISTRYINDEX, kept.emptyRef);
  lua_setfenv(L, function);
}

void ForgetFormulaChunks(lua_State* L, bool collect) {
  if (kept.state != L || (kept.chunks.empty() && kept.emptyRef == LUA_NOREF)) return;
  const int top = lua_gettop(L);
  FormulaProtectedCall(L, ForgetInState, &collect, 0);
  lua_settop(L, top);
}
