#pragma once
// string.find, string.match, string.gmatch and string.gsub for formulas:
// Lua 5.1 patterns with the results of LuaJIT's own string library, but
// every step of the matcher is charged to the formula's instruction limit
// and sees a cancel, so that no single call can run for long.

struct lua_State;

int LuaPatternFind(lua_State* L);
int LuaPatternMatch(lua_State* L);
int LuaPatternGmatch(lua_State* L);
int LuaPatternGsub(lua_State* L);
