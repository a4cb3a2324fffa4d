#pragma once
// Compiled formulas of the calling thread's formula state, kept for reuse: a
// condition, a group expression or a variable that gets the same text on row
// after row is not compiled anew for every row. A kept chunk is the function
// lua_load made; each run still gives it a fresh environment
// (formula_sandbox.h), so that no run sees what another set, and its errors
// name the same chunk at the same lines. The key is the exact UTF-8 of the
// code and of its chunk name.
//
// A function is kept when its text is compiled the second time: kept
// functions are live data that the collector goes through at the step that
// ends every run, and texts that differ on every row (a condition with its
// row's values) would fill the cache with functions never run again. A
// failed compile is kept at once as its error, held outside the state: a
// syntax error, and a compile the run's time stopped ("Lua instruction limit
// exceeded."), which would take the whole limit again on every row and end
// the same way. One stopped by a cancel or by the state's memory is not kept:
// another try may compile.
//
// What is kept counts against the state's memory like anything it holds, so
// it stays small, and it is let go with what a generation or a drawing left
// (ReclaimFormulaMemory) and when the state refuses memory.

#include <cstddef>
#include <string>

struct lua_State;

// Chunks kept at most, and bytes of their code, names and errors.
inline constexpr size_t kFormulaChunksKept = 64;
inline constexpr size_t kFormulaChunkBytesKept = 1u << 20;

// Inside a protected call on the calling thread's formula state, as work of
// the run armed last: pushes the compiled function of the code, or the error
// of its compile, and returns the status, as CompileFormula does; compiles
// only a text it does not keep.
int LoadFormulaChunk(lua_State* L, const std::string& code, const char* chunkName);

// After a run of a function LoadFormulaChunk gave (at index): the function
// lets go of the run's environment, so that a kept one holds nothing of it
// (a global the run set may be megabytes) until its next run gets its own.
// Allocates nothing.
void LetGoOfRunEnvironment(lua_State* L, int index);

// Lets the kept chunks go (a protected call on the state), and collects
// what they held when asked.
void ForgetFormulaChunks(lua_State* L, bool collect);
