/*
 * Compiles formula source by handing it to LuaJIT's loader in pieces, with the run's checks made
 * between pieces. A failure is sorted into three kinds: a cancel or a memory refusal
 * (Interrupted), a spent time budget (OverLimit), or a plain syntax error (Failed). CompileFormula
 * works inside a protected call the caller already made, while TryCompileFormula makes its own
 * protected call, arms the hook and restores the stack. A thread-local counter goes up on each
 * CompileFormula call.
 */
#include "engine/formula_compile.h"

extern "C" {
#include <lua.h>
#include <luajit.h>
}

#include <cstring>

#include "engine/formula_sandbox.h"
#include "engine/lua_piece_reader.h"
#include "run_support/generation_control.h"

namespace {

thread_local std::uint64_t compiles = 0;

void CheckBetweenPieces(lua_State* L, void*) { CheckFormulaCompile(L); }

// LuaJIT's own memory error, raised when the state refused an allocation.
bool IsMemoryError(lua_State* L) {
  if (lua_type(L, -1) != LUA_TSTRING) return false;
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  static constexpr char kMemoryError[] = "not enough memory";
  // The lengths are compared first, so a longer message that only begins with these words is not a
  // memory error; the minus one drops the array's terminating NUL.
  return length == sizeof(kMemoryError) - 1 && std::memcmp(text, kMemoryError, length) == 0;
}

FormulaCompileEnd EndOfFailure(lua_State* L) {
  // A cancel or memory error counts as Interrupted even if the budget is also spent, so another
  // try can still compile.
  if (IsCurrentGenerationCancelled() || IsMemoryError(L)) return FormulaCompileEnd::Interrupted;
  return FormulaBudgetSpent() ? FormulaCompileEnd::OverLimit : FormulaCompileEnd::Failed;
}

struct TryJob {
  const std::string* code;
  const char* chunk;
  // This default stays if the protected call fails before CompileFormula records how it ended.
  FormulaCompileEnd end = FormulaCompileEnd::Interrupted;
};

int TryInState(lua_State* L, void* data) {
  auto* job = static_cast<TryJob*>(data);
  ArmFormulaHook(L);
  CompileFormula(L, *job->code, job->chunk, &job->end);
  // One result: the function or the error stays on the stack for TryCompileFormula to read.
  return 1;
}

}  // namespace

int CompileFormula(lua_State* L, const std::string& code, const char* chunkName, FormulaCompileEnd* end) {
  ++compiles;
  const int status = LoadLuaInPieces(L, code.data(), code.size(), chunkName, CheckBetweenPieces, nullptr);
  if (status == 0) {
    luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);
    if (end) *end = FormulaCompileEnd::Compiled;
  } else if (end) {
    *end = EndOfFailure(L);
  }
  return status;
}

FormulaCompileEnd TryCompileFormula(lua_State* L, const std::string& code, const char* chunkName,
                                    std::string* failure) {
  TryJob job{&code, chunkName};
  const int top = lua_gettop(L);
  // The parser protects its own work, but not the collector's step after it.
  if (FormulaProtectedCall(L, TryInState, &job, 1) != 0) job.end = FormulaCompileEnd::Interrupted;
  // Only a string error is copied; any other value leaves failure as it was.
  if (failure && job.end != FormulaCompileEnd::Compiled && lua_type(L, -1) == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    failure->assign(text, length);
  }
  lua_settop(L, top);
  return job.end;
}

std::uint64_t FormulaCompileCount() { return compiles; }
