#include "engine/formula_library.h"

#include <climits>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/formula_sandbox.h"
#include "engine/lua_patterns.h"

// Each function reads its arguments with the checks of LuaJIT's own, in the
// same order and with the same messages, charges its work, and then does
// the work itself or calls LuaJIT's function (upvalue 1), which can no
// longer fail on its arguments. A call from C would lose the name and the
// position LuaJIT puts into such errors.
namespace {

std::uint64_t CopyWork(std::uint64_t bytes) { return bytes / kFormulaBytesPerInstruction; }

std::int32_t CheckInt32(lua_State* L, int arg) { return LuaJitInt32(luaL_checknumber(L, arg)); }

std::int32_t OptInt32(lua_State* L, int arg, std::int32_t byDefault) {
  return lua_isnoneornil(L, arg) ? byDefault : CheckInt32(L, arg);
}

// A position in a text of length len: from the start, or from the end when
// negative; 0 when before the start.
std::int64_t Relative(std::int64_t position, size_t len) {
  if (position < 0) position += static_cast<std::int64_t>(len) + 1;
  return position >= 0 ? position : 0;
}

// LuaJIT's function with this call's arguments, in place of this call.
int CallOriginal(lua_State* L) {
  const int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L);
}

int StringCase(lua_State* L, bool upper) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  ChargeFormulaWork(L, CopyWork(len));
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (size_t i = 0; i < len; ++i) {
    char c = s[i];
    // ASCII letters only, as LuaJIT does whatever the C locale.
    if (upper && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
    else if (!upper && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
    luaL_addchar(&b, c);
  }
  luaL_pushresult(&b);
  return 1;
}

int StringUpper(lua_State* L) { return StringCase(L, true); }
int StringLower(lua_State* L) { return StringCase(L, false); }

int StringReverse(lua_State* L) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  ChargeFormulaWork(L, CopyWork(len));
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (size_t i = len; i > 0; --i) luaL_addchar(&b, s[i - 1]);
  luaL_pushresult(&b);
  return 1;
}

int StringSub(lua_State* L) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  std::int64_t start = Relative(CheckInt32(L, 2), len);
  std::int64_t end = Relative(OptInt32(L, 3, -1), len);
  if (start < 1) start = 1;
  if (end > static_cast<std::int64_t>(len)) end = static_cast<std::int64_t>(len);
  if (start > end) {
    lua_pushlstring(L, "", 0);
    return 1;
  }
  const size_t n = static_cast<size_t>(end - start + 1);
  ChargeFormulaWork(L, CopyWork(n));
  lua_pushlstring(L, s + start - 1, n);
  return 1;
}

// LuaJIT returns at most this many bytes from one call.
constexpr std::int64_t kMaxByteResults = 8000;

int StringByte(lua_State* L) {
  size_t len = 0;
  luaL_checklstring(L, 1, &len);
  std::int64_t first = Relative(OptInt32(L, 2, 1), len);
  std::int64_t last = lua_isnoneornil(L, 3) ? first : Relative(CheckInt32(L, 3), len);
  if (first < 1) first = 1;
  if (last > static_cast<std::int64_t>(len)) last = static_cast<std::int64_t>(len);
  if (first <= last) {
    const std::int64_t n = last - first + 1;
    if (n > kMaxByteResults) luaL_error(L, "string slice too long");
    ChargeFormulaWork(L, static_cast<std::uint64_t>(n));
  }
  // More results than a C function may push: LuaJIT's own pushes them.
  return CallOriginal(L);
}

int StringChar(lua_State* L) {
  const int n = lua_gettop(L);
  ChargeFormulaWork(L, static_cast<std::uint64_t>(n));
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    const std::int32_t c = CheckInt32(L, i);
    luaL_argcheck(L, static_cast<std::uint32_t>(c) <= 255, i, "invalid value");
    luaL_addchar(&b, static_cast<char>(c));
  }
  luaL_pushresult(&b);
  return 1;
}

int StringRep(lua_State* L) {
  size_t len = 0;
  size_t separatorLength = 0;
  luaL_checklstring(L, 1, &len);
  const std::int32_t n = CheckInt32(L, 2);
  const char* separator = luaL_optlstring(L, 3, nullptr, &separatorLength);
  if (n > 0) {
    const std::uint64_t total = static_cast<std::uint64_t>(len) * static_cast<std::uint64_t>(n) +
                                (separator ? separatorLength * static_cast<std::uint64_t>(n - 1) : 0);
    ChargeFormulaWork(L, CopyWork(total));
  }
  return CallOriginal(L);
}

// string.format reads its whole format: its own errors are taken over with
// the name and position a direct call would give.
int StringFormat(lua_State* L) {
  size_t len = 0;
  luaL_checklstring(L, 1, &len);
  // Each conversion writes at most a few hundred bytes, %q four for one.
  std::uint64_t bytes = len;
  const int n = lua_gettop(L);
  for (int i = 2; i <= n; ++i) {
    size_t argumentLength = 0;
    if (lua_type(L, i) == LUA_TSTRING) lua_tolstring(L, i, &argumentLength);
    bytes += 4 * static_cast<std::uint64_t>(argumentLength) + 512;
  }
  ChargeFormulaWork(L, CopyWork(bytes));
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  const int status = lua_pcall(L, n, LUA_MULTRET, 0);
  if (status == 0) return lua_gettop(L);
  if (status != LUA_ERRRUN || FormulaBudgetSpent() || lua_type(L, -1) != LUA_TSTRING) return lua_error(L);
  {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message(text, length);
    // "bad argument #N to '?' (...)": the name and, for a method call, the
    // argument number as the formula sees them.
    static const char kPrefix[] = "bad argument #";
    static const char kUnnamed[] = " to '?' (";
    if (message.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0) {
      size_t at = sizeof(kPrefix) - 1;
      long argument = 0;
      while (at < message.size() && message[at] >= '0' && message[at] <= '9')
        argument = argument * 10 + (message[at++] - '0');
      if (message.compare(at, sizeof(kUnnamed) - 1, kUnnamed) == 0) {
        const std::string detail = message.substr(at + sizeof(kUnnamed) - 1);
        lua_Debug ar;
        std::string name = "?";
        bool method = false;
        if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name) {
          name = ar.name;
          method = ar.namewhat && std::strcmp(ar.namewhat, "method") == 0;
        }
        if (method && --argument == 0)
          message = "calling '" + name + "' on bad self (" + detail;
        else
          message = "bad argument #" + std::to_string(argument) + " to '" + name + "' (" + detail;
      }
    }
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
  }
  lua_concat(L, 2);
  return lua_error(L);
}

int TableConcat(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  size_t separatorLength = 0;
  luaL_optlstring(L, 2, "", &separatorLength);
  const std::int32_t first = OptInt32(L, 3, 1);
  const std::int32_t last = lua_isnoneornil(L, 4) ? static_cast<std::int32_t>(lua_objlen(L, 1)) : CheckInt32(L, 4);
  // Walks the elements first: their lengths are the work, and the first
  // one that is no string or number is refused here as LuaJIT does.
  std::uint64_t units = 0;
  std::uint64_t bytes = 0;
  for (std::int64_t i = first; i <= last; ++i) {
    lua_rawgeti(L, 1, static_cast<int>(i));
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
      luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), static_cast<int>(i));
    size_t length = 0;
    if (type == LUA_TSTRING) lua_tolstring(L, -1, &length);
    lua_settop(L, -2);
    bytes += (type == LUA_TSTRING ? length : 24) + (i > first ? separatorLength : 0);
    if (++units >= 1024 || bytes >= 65536) {
      ChargeFormulaWork(L, units + CopyWork(bytes));
      units = 0;
      bytes = 0;
    }
  }
  ChargeFormulaWork(L, units + CopyWork(bytes));
  return CallOriginal(L);
}

int TableInsert(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const int n = lua_gettop(L);
  if (n != 2 && n != 3) luaL_error(L, "wrong number of arguments to 'insert'");
  if (n == 3) {
    // Every element from the position to the end moves up by one.
    const std::int64_t moves = static_cast<std::int64_t>(lua_objlen(L, 1)) + 1 - CheckInt32(L, 2);
    if (moves > 0) ChargeFormulaWork(L, static_cast<std::uint64_t>(moves));
  }
  return CallOriginal(L);
}

int CountedLessThan(lua_State* L) {
  // Two strings compare byte by byte up to the shorter one's length.
  std::uint64_t units = 1;
  if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TSTRING) {
    size_t a = 0;
    size_t b = 0;
    lua_tolstring(L, 1, &a);
    lua_tolstring(L, 2, &b);
    units += CopyWork(a < b ? a : b);
  }
  ChargeFormulaWork(L, units);
  lua_pushboolean(L, lua_lessthan(L, 1, 2));
  return 1;
}

// A built-in given as the order function (upvalue 1), each call charged: it
// runs no instruction.
int CountedOrder(lua_State* L) {
  ChargeFormulaWork(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  return 1;
}

// LuaJIT's sort calls its order function from C: without one it compares in
// C, which no instruction counts, and it is given one that charges each
// comparison and compares the same way, so the order comes out the same. A
// built-in given as the order function is called through one that charges
// each call; a Lua function's instructions are counted as they run.
int TableSort(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const bool ordered = !lua_isnoneornil(L, 2);
  if (ordered) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, ordered ? 2 : 1);
  if (!ordered)
    lua_pushcclosure(L, CountedLessThan, 0);
  else if (lua_iscfunction(L, 2))
    lua_pushcclosure(L, CountedOrder, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  // An order function may sort again: each level nests LuaJIT's sort and this.
  const int status = NestedLibraryCall(L, 2, 0);
  if (status == 0) return 0;
  // Its own error names the formula's position, as a direct call does.
  if (status == LUA_ERRRUN && lua_type(L, -1) == LUA_TSTRING &&
      std::strcmp(lua_tostring(L, -1), "invalid order function for sorting") == 0) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

int TableMaxn(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_Number max = 0;
  std::uint64_t keys = 0;
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    lua_settop(L, -2);
    if (lua_type(L, -1) == LUA_TNUMBER) {
      const lua_Number key = lua_tonumber(L, -1);
      if (key > max) max = key;
    }
    if (++keys == 1024) {
      ChargeFormulaWork(L, keys);
      keys = 0;
    }
  }
  ChargeFormulaWork(L, keys);
  lua_pushnumber(L, max);
  return 1;
}

int Unpack(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const std::int32_t first = OptInt32(L, 2, 1);
  const std::int32_t last = lua_isnoneornil(L, 3) ? static_cast<std::int32_t>(lua_objlen(L, 1)) : CheckInt32(L, 3);
  if (first > last) return 0;
  const std::int64_t n = static_cast<std::int64_t>(last) - first + 1;
  if (n >= INT_MAX || !lua_checkstack(L, static_cast<int>(n))) luaL_error(L, "too many results to unpack");
  ChargeFormulaWork(L, static_cast<std::uint64_t>(n));
  for (std::int64_t i = first; i <= last; ++i) lua_rawgeti(L, 1, static_cast<int>(i));
  return static_cast<int>(n);
}

int ToNumber(lua_State* L) {
  const std::int32_t base = OptInt32(L, 2, 10);
  if (base == 10) {
    luaL_checkany(L, 1);
  } else {
    luaL_checkstring(L, 1);
    luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
  }
  if (lua_type(L, 1) == LUA_TSTRING) {
    size_t len = 0;
    lua_tolstring(L, 1, &len);
    ChargeFormulaWork(L, CopyWork(len));
  }
  return CallOriginal(L);
}

int OsDate(lua_State* L) {
  size_t len = 0;
  luaL_optlstring(L, 1, "%c", &len);
  if (!lua_isnoneornil(L, 2)) luaL_checknumber(L, 2);
  // A conversion writes a few dozen bytes at most.
  ChargeFormulaWork(L, CopyWork(32 * static_cast<std::uint64_t>(len)));
  return CallOriginal(L);
}

void Replace(lua_State* L, const char* table, const char* name, lua_CFunction function, bool keepOriginal) {
  lua_getfield(L, LUA_GLOBALSINDEX, table);
  if (lua_type(L, -1) == LUA_TTABLE) {
    if (keepOriginal) {
      lua_getfield(L, -1, name);
      lua_pushcclosure(L, function, 1);
    } else {
      lua_pushcclosure(L, function, 0);
    }
    lua_setfield(L, -2, name);
  }
  lua_settop(L, -2);
}

}  // namespace

std::int32_t LuaJitInt32(double n) {
  if (n >= -2147483648.0 && n < 2147483648.0) return static_cast<std::int32_t>(n);
  return INT32_MIN;
}

void InstallFormulaLibrary(lua_State* L) {
  Replace(L, "string", "find", LuaPatternFind, false);
  Replace(L, "string", "match", LuaPatternMatch, false);
  Replace(L, "string", "gmatch", LuaPatternGmatch, false);
  Replace(L, "string", "gsub", LuaPatternGsub, false);
  Replace(L, "string", "upper", StringUpper, false);
  Replace(L, "string", "lower", StringLower, false);
  Replace(L, "string", "reverse", StringReverse, false);
  Replace(L, "string", "sub", StringSub, false);
  Replace(L, "string", "byte", StringByte, true);
  Replace(L, "string", "char", StringChar, false);
  Replace(L, "string", "rep", StringRep, true);
  Replace(L, "string", "format", StringFormat, true);
  Replace(L, "table", "concat", TableConcat, true);
  Replace(L, "table", "insert", TableInsert, true);
  Replace(L, "table", "sort", TableSort, true);
  Replace(L, "table", "maxn", TableMaxn, false);
  Replace(L, "os", "date", OsDate, true);
  lua_getfield(L, LUA_GLOBALSINDEX, "unpack");
  lua_pushcclosure(L, Unpack, 0);
  lua_setfield(L, LUA_GLOBALSINDEX, "unpack");
  lua_settop(L, -2);
  lua_getfield(L, LUA_GLOBALSINDEX, "tonumber");
  lua_pushcclosure(L, ToNumber, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, "tonumber");
}
