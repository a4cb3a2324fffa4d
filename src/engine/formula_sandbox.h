#pragma once
// The Lua formula sandbox: one LuaJIT state per thread, a fresh restricted
// environment per run, no JIT, an instruction limit and cancellation through
// the thread's current generation.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

struct lua_State;
struct lua_Debug;

// The calling thread's state, created on first use (created is set only by
// the creating call). Null when the state could not be made, and while a
// formula of this thread is held in its hook (FormulaHeldInHook).
lua_State* GetFormulaState(bool* created);
// Counts instructions every kFormulaHookInterval; raises the limit's error
// (or the cancel's) once the run has spent its budget (instructions and
// library work or, in a long run, CPU time), and from then on at every
// instruction, so that pcall cannot swallow the stop. It beats the thread's
// heartbeat (run_support/work_beat.h) too, whose time does not count against
// the run; a stop heard there ends the run.
void FormulaCountHook(lua_State* L, lua_Debug* ar);
// A formula of this thread is held in its hook while the heartbeat runs,
// which lets events through: a formula asked for meanwhile on this thread
// is refused (EvaluateLuaFormula says kFormulaRefusedText), never run inside
// the held one's state.
bool FormulaHeldInHook();
inline constexpr char kFormulaRefusedText[] = "A formula cannot run while another one is running.";
// Arms the count hook for one run: the limit counts from here. The hook stays
// installed between runs, because installing or removing it rewrites
// LuaJIT's dispatch table; every run arms it again before it starts.
void ArmFormulaHook(lua_State* L);
// Work a library call does inside one instruction, charged to the run on
// this thread in instructions' worth: raises as the hook does when that
// spends the budget or the current generation is cancelled. Charged work
// also makes the hook's checks (time, memory, cancel, heartbeat) as often as
// instructions do, and cuts the count short so that the hook comes at the
// limit's own instruction.
void ChargeFormulaWork(lua_State* L, std::uint64_t units);
// The run on this thread has been stopped by the limit, a cancel or its
// memory.
bool FormulaBudgetSpent();
// When the run on this thread was stopped: empties the stack, pushes what
// its first stop raised and returns true. A stop is the run's failure also
// where a pcall caught it and the run returned at once (a tail call).
bool TakeFormulaStop(lua_State* L);
// Between two pieces of a formula's source as it compiles, which is work of
// the run armed last (formula_compile.h): the hook's checks of the run's
// time, a cancel and the heartbeat. A stop raises as the hook's does, its
// text the reason alone (no instruction has a place yet).
void CheckFormulaCompile(lua_State* L);
// lua_pcall(L, nargs, nresults, 0) for a library function that calls back
// into Lua (a gsub replacement function, a sort order function): each such
// call nests C frames of ours, so at most kMaxNestedLibraryCalls may be open
// on a thread, as LuaJIT bounds its own C calls. One more raises
// "C stack overflow" instead of overflowing the C stack.
int NestedLibraryCall(lua_State* L, int nargs, int nresults);
// Allocates: inside a protected call only.
void CopyLibraryTable(lua_State* L, int environmentIndex, const char* name);
// Lua globals "FormatDate"/"DateFormat" and "NumberToText"; they raise only
// the limit's error, when reading their texts spends the run's budget.
int LuaFormatDate(lua_State* L);
int LuaNumberToText(lua_State* L);

// The parts of a formula environment (one bit per whitelisted global and
// per library copy) that code made of these name tokens can reach: the ones
// it names, or all when it could reach its environment as a table.
std::uint32_t FormulaEnvironmentNeeds(const std::vector<wxString>& names);
inline constexpr std::uint32_t kWholeFormulaEnvironment = ~std::uint32_t(0);
// Pushes a fresh formula environment (the whitelist and library copies).
// Parts left out of needs are left out of the environment. It allocates:
// call it inside a protected call (FormulaProtectedCall), as every call
// into a formula state that can allocate is made.
void PushFormulaEnvironment(lua_State* L, std::uint32_t needs = kWholeFormulaEnvironment);

// Runs body(L, data) in protected mode on the thread's formula state: a Lua
// error inside, a memory error above all, comes back as its status with the
// error value on top (as lua_pcall), never as LuaJIT's panic, which ends the
// process. Its stack starts empty; nresults of what it returns stay on the
// caller's stack. The call allocates nothing before it is protected.
int FormulaProtectedCall(lua_State* L, int (*body)(lua_State*, void*), void* data, int nresults);
// Whether the code loads (compiles), tried in a protected call as a run of
// its own (formula_compile.h) and popped: one whose compile the run's limit
// or a cancel stopped does not.
bool FormulaLoads(lua_State* L, const std::string& code, const char* chunkName);
// Whether the calling thread's state refused memory (its limit was reached)
// since the last call, which clears it: a run, or its set-up, then failed
// with LuaJIT's "not enough memory".
bool TakeFormulaMemoryFailure();

// Inside a protected call: leaves the value on top as a result is read, a
// number turned into its text (which allocates), nil for an empty stack.
void KeepFormulaResult(lua_State* L);
// The text of the value on top of the stack as a formula result: a boolean
// or a string (KeepFormulaResult made numbers strings); these read without
// allocating.
wxString FormulaResultText(lua_State* L);
// The same as a prepared cell keeps it: valid UTF-8, taken as it is when
// the value's bytes are valid.
void FormulaResultUtf8(lua_State* L, std::string* out);
// Text of UTF-8 bytes as the toolkit decodes them; ASCII skips its converter.
// A code point past U+10FFFF, which the converter lets through, becomes
// U+FFFD.
wxString FormulaTextFromUtf8(const char* data, size_t length);
// The text as the toolkit's converter writes it as UTF-8 (a lone surrogate
// takes three bytes); empty when the text holds a code point past U+10FFFF,
// which the converter cannot write (it stops on an assertion for one).
std::string FormulaUtf8(const wxString& text);
// The bytes FormulaUtf8 gives for n characters of a text, or kNoFormulaUtf8
// when it gives none; and the same bytes written at out (which has room for
// them), with their end returned, or null.
inline constexpr size_t kNoFormulaUtf8 = ~size_t(0);
size_t FormulaUtf8Size(const wxStringCharType* text, size_t n);
char* WriteFormulaUtf8(const wxStringCharType* text, size_t n, char* out);

// Gives the blocks the calling thread's state keeps for reuse back, and its
// garbage when the state holds more than half its limit (LuaJIT collects
// nothing when an allocation fails), so that what an earlier generation or a
// drawing left does not count against the next one, nor stay with a thread
// that runs formulas now and then. Does nothing while a formula of the
// calling thread runs (a protected call into its state is open).
void ReclaimFormulaMemory();
// Bytes the calling thread's state holds in blocks in use, counted as the
// blocks are made (rounded up to their size class), and the most it may hold
// (kFormulaMemoryLimit unless set lower, as tests do to fill it); the blocks
// it keeps for reuse stay within what the limit leaves. Garbage counts only
// until it is collected: past the limit, allocations go on up to twice it,
// and the hook collects everything at the next instruction; a run that
// still holds more than the limit then fails with "not enough memory".
size_t FormulaMemoryInUse();
void SetFormulaMemoryLimit(size_t bytes);
// Bytes of freed blocks the calling thread's state keeps for reuse; 0 for a
// thread that has no state.
size_t FormulaMemoryKept();

// For tests: the calling thread's state, made on its next use, is made as
// builds whose LuaJIT refuses a state of our allocator make it (by
// luaL_newstate, whose allocator keeps its blocks and is only counted), or
// as where the count hook's countdown cannot be found (the limit may then
// fall a little early, never late). Said before the thread's first formula.
void MakeNextFormulaStateByLuaJit();
void MakeNextFormulaStateWithoutCountdown();
// What the calling thread's state was made with.
bool FormulaStateOwnsItsBlocks();
bool FormulaHookCountdownFound();

// Whether a formula of this many characters can load in the calling
// thread's state: its source is read whole, and a longer one takes more than
// the state may hold. One that cannot is refused before it is converted or
// loaded, with LuaJIT's memory error, as loading it would end.
bool FormulaTextFits(size_t characters);

// Runs one formula outside any report (Quorvel::EvaluateFormula forwards here).
wxString EvaluateLuaFormula(const wxString& formula, bool* ok, const wxString& chunkName);

// Instructions a formula may run (library work included); bytes a thread's
// state may hold, its garbage collected.
inline constexpr int kFormulaInstructionLimit = 200000;
inline constexpr size_t kFormulaMemoryLimit = 64u * 1024u * 1024u;
// The hook counts every so many instructions, and sees a cancel as often.
// A run starts with the short interval, and its hook comes less often while
// its instructions are quick, up to the long one; once the clock has moved
// between two hook calls (its instructions take long) it is short again.
// Whatever the interval, the hook call that spends the budget comes at the
// limit's own instruction: the last interval is cut short to reach it.
inline constexpr int kFormulaHookInterval = 1000;
inline constexpr int kFormulaFirstHookInterval = 16;
// Work no counter sees, such as copying and comparing long strings, is
// bounded by time: once a run has lasted kFormulaTimeGraceNs (few formulas
// do), it may spend kFormulaCpuLimitNs of CPU time from then on, whatever
// its instructions, and the hook comes every kFormulaSlowHookInterval
// instructions.
inline constexpr std::int64_t kFormulaTimeGraceNs = 50'000'000;
inline constexpr std::int64_t kFormulaCpuLimitNs = 1'000'000'000;
inline constexpr int kFormulaSlowHookInterval = 16;
// Bytes a library call may copy, compare or scan for one instruction.
inline constexpr std::uint64_t kFormulaBytesPerInstruction = 64;
// A run that makes its state allocate so many bytes has the clock read as
// the hook would, so that a few instructions copying megabytes each (a
// growing text concatenated) do not run for long before the hook comes. The
// bytes themselves count nothing: a text of a hundred kilobytes built line by
// line allocates hundreds of megabytes, in some tens of milliseconds.
inline constexpr std::uint64_t kFormulaClockBytes = 1u << 20;
// LuaJIT's own limit of nested C calls (LUAI_MAXCCALLS).
inline constexpr int kMaxNestedLibraryCalls = 200;
