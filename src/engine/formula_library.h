#pragma once
// The library calls a formula can make do bounded work that counts against
// the formula's instruction limit. The instruction count does not see work
// done inside one call, so every whitelisted function whose work grows with
// its arguments is replaced by one that charges that work first
// (ChargeFormulaWork) and the pattern functions by a matcher with a step
// budget (lua_patterns.h). The others do constant work, or work in
// proportion to arguments already on the stack.

#include <cstdint>

struct lua_State;

// Replaces those functions in the state's global tables; the string table
// is also the one string methods reach. Run once when the state is made.
void InstallFormulaLibrary(lua_State* L);

// A number as LuaJIT reads a 32-bit integer argument: truncated, and
// -2^31 for NaN and for values out of range.
std::int32_t LuaJitInt32(double n);
