/*
 * Builds two LuaJIT states in the same way, installs the formula library into only one of them,
 * and turns whatever a chunk returns into text so that a plain string equality compares them. A
 * caller makes one LuaOracle and runs each chunk through Plain and Ours. Each state is reused
 * across runs and its stack is cleared before and after every run, so only globals a chunk sets
 * can carry over.
 */
#pragma once
// Two plain LuaJIT states: one with LuaJIT's own library (the oracle), one
// with the formula library installed. The same chunk runs in both and its
// results (or error) come back as text, to be compared.

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

#include "engine/formula_library.h"
#include "engine/formula_sandbox.h"

class LuaOracle {
 public:
  LuaOracle() : plain(NewState()), ours(NewState()) { InstallFormulaLibrary(ours); }
  ~LuaOracle() {
    lua_close(plain);
    lua_close(ours);
  }
  LuaOracle(const LuaOracle&) = delete;
  LuaOracle& operator=(const LuaOracle&) = delete;

  std::string Plain(const std::string& code) { return Run(plain, code); }
  std::string Ours(const std::string& code) {
    // The formula hook is armed again before every run in the formula state; the plain state never
    // gets it.
    ArmFormulaHook(ours);
    return Run(ours, code);
  }

  // A Lua literal of any bytes.
  static std::string Quote(const std::string& bytes) {
    // Every byte becomes a three-digit decimal escape, so NULs, quotes and bytes past ASCII
    // survive: "a" gives "\097".
    std::string out = "\"";
    for (unsigned char c : bytes) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", c);
      out += escape;
    }
    return out + "\"";
  }

 private:
  static lua_State* NewState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The JIT compiler is switched off in both states, so both run in the interpreter.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    return L;
  }

  static std::string Run(lua_State* L, const std::string& code) {
    lua_settop(L, 0);
    if (luaL_loadbuffer(L, code.data(), code.size(), "case") != 0) {
      std::string error = std::string("load: ") + lua_tostring(L, -1);
      lua_settop(L, 0);
      return error;
    }
    std::string out;
    // After a failed call the error message is the only stack value, so it is printed after the
    // "error: " prefix.
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) out = "error: ";
    for (int i = 1; i <= lua_gettop(L); ++i) {
      if (i > 1) out += " | ";
      switch (lua_type(L, i)) {
        case LUA_TSTRING: {
          size_t length = 0;
          const char* text = lua_tolstring(L, i, &length);
          out += "s:" + std::string(text, length);
          break;
        }
        case LUA_TNUMBER: {
          char number[64];
          // Seventeen significant digits tell any two doubles apart, so a result that is off by
          // the last bit still shows as a difference.
          std::snprintf(number, sizeof number, "n:%.17g", lua_tonumber(L, i));
          out += number;
          break;
        }
        case LUA_TBOOLEAN:
          out += lua_toboolean(L, i) ? "true" : "false";
          break;
        default:
          out += luaL_typename(L, i);
      }
    }
    lua_settop(L, 0);
    return out;
  }

  lua_State* plain;
  lua_State* ours;
};
