#pragma once
// Compiling a formula is work of its run. LuaJIT's parser runs no
// instruction, and a chain of "or", "and" or "elseif" costs it the square of
// its length (each link walks the chain's jump list from its head): a formula
// of a few hundred kilobytes compiled for minutes, out of reach of the
// instruction limit, the run's processor time, the heartbeat and Cancel. The
// source is handed to the parser a piece at a time, and between two pieces
// the run's checks are made as its hook makes them (CheckFormulaCompile): the
// compile's processor time counts against the run's second, and a cancel, the
// report's time-out and the heartbeat reach it within a piece.

#include <cstdint>
#include <string>

struct lua_State;

// How a compile ended.
enum class FormulaCompileEnd : std::uint8_t {
  Compiled,
  // A syntax error: the same text fails the same way every time.
  Failed,
  // The run's time ran out while it compiled ("Lua instruction limit
  // exceeded."): the same text takes as long every time.
  OverLimit,
  // A cancel of the current generation, or the state's memory: another try
  // may compile.
  Interrupted,
};

// lua_load of the code on the calling thread's formula state, inside a
// protected call (FormulaProtectedCall), as work of the run armed last
// (ArmFormulaHook): the compiled function, with the JIT off for it and all
// it contains, or the error on top, and the status returned, as
// luaL_loadbuffer gives them; end (optional) tells how it ended.
int CompileFormula(lua_State* L, const std::string& code, const char* chunkName, FormulaCompileEnd* end);

// Whether the code compiles, tried as a run of its own (its time bounded as
// a run's) in a protected call; nothing stays on the stack. failure
// (optional) gets the error of a compile that did not end Compiled.
FormulaCompileEnd TryCompileFormula(lua_State* L, const std::string& code, const char* chunkName,
                                    std::string* failure = nullptr);

// Compiles made on the calling thread since it began: a text found among the
// compiled formulas kept for reuse is not compiled again.
std::uint64_t FormulaCompileCount();
