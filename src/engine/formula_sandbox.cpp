#include "engine/formula_sandbox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

#include "base/date_format.h"
#include "base/number_format.h"
#include "run_support/generation_control.h"
#include "run_support/work_beat.h"
#include "base/utf8_text.h"
#include "engine/formula_block_cache.h"
#include "engine/formula_chunk_cache.h"
#include "engine/formula_compile.h"
#include "engine/formula_library.h"
#include "engine/lua_hook_countdown.h"
#include "engine/placeholders.h"
#include "model/quorvel.h"

namespace {

// The run's instructions, library work and time so far, on this thread.
struct FormulaBudget {
  std::uint64_t used = 0;
  std::uint64_t unclockedBytes = 0;  // allocated since the clock was last read
  std::int64_t startNs = 0;  // coarse monotonic clock when the run was armed
  bool timed = false;        // its CPU time counts from cpuStartNs
  std::int64_t cpuStartNs = 0;
  std::int64_t cpuNs = 0;
  int interval = kFormulaFirstHookInterval;  // instructions between hook calls
  // What the pacing asks for, before the limit's remainder cuts it short.
  int paced = kFormulaFirstHookInterval;
  std::int64_t lastHookNs = 0;  // coarse monotonic clock at the last hook call
  // The count at which charged work is to make the hook's checks again
  // (within an interval of the limit, as counts below the limit are).
  std::uint32_t checkAt = kFormulaFirstHookInterval;
  // Below this count a charge needs no more than its addition: no check is
  // due, and the interval in progress cannot carry the run to its limit. 0
  // while anything else is to be done (a stop, a collection).
  std::uint32_t quietBelow = kFormulaFirstHookInterval;
  bool spent = false;
  // What the first stop raised: nothing yet, the text in formulaStopText, or
  // LuaJIT's memory error.
  enum class Said : std::uint8_t { Nothing, Text, Memory } said = Said::Nothing;
  bool collectAtHook = false;  // the state passed its memory limit
  bool Exhausted() const {
    return used >= static_cast<std::uint64_t>(kFormulaInstructionLimit) || cpuNs >= kFormulaCpuLimitNs;
  }
  // Worked out again whenever the interval, checkAt or a flag changes.
  void SetQuiet() {
    const auto limit = static_cast<std::uint32_t>(kFormulaInstructionLimit);
    const auto count = static_cast<std::uint32_t>(interval);
    quietBelow = spent || collectAtHook || count >= limit ? 0 : std::min(checkAt, limit - count);
  }
};

thread_local FormulaBudget formulaBudget;
// What the run's first stop raised: the run's failure, wherever it was caught.
thread_local std::string formulaStopText;

// LuaJIT's own memory error; its text stays interned in every state, so
// raising it allocates nothing.
constexpr char kMemoryErrorText[] = "not enough memory";

struct AllocatorState {
  // Blocks in use, as held (FormulaBlockCache::HeldSize); as asked for in a
  // state of LuaJIT's own allocator.
  size_t used = 0;
  size_t limit = kFormulaMemoryLimit;
  // An allocation was refused since TakeFormulaMemoryFailure last looked.
  bool refused = false;
  std::uint64_t refusals = 0;
  // The state holds more than its limit: a full collection is to come at the
  // next instruction, or after the protected call when no run is armed.
  bool collectionAsked = false;
  lua_State* owner = nullptr;  // once made
  void NoteRefusal() {
    refused = true;
    ++refusals;
  }
  // Kept blocks and used bytes together stay within the limit.
  FormulaBlockCache blocks;
  void KeepWithinLimit() {
    const size_t room = limit > used ? limit - used : 0;
    if (blocks.Kept() > room) blocks.Trim(room);
  }
  // What allocations may take before the collection: what the limit lets the
  // state hold, and as much again of garbage not yet freed.
  size_t ceiling = 2 * kFormulaMemoryLimit;
  // The state's first block (its global state) and the count hook's
  // countdown in it, once found.
  void* firstBlock = nullptr;
  size_t firstBlockSize = 0;
  volatile std::int32_t* countdown = nullptr;
  // A state that LuaJIT made with its own allocator (luaL_newstate): that
  // allocator keeps its blocks (one freed by the C library aborts the
  // process), and is given back to the state before it closes, which then
  // frees them all at once.
  lua_Alloc luaJitAlloc = nullptr;
  void* luaJitAllocData = nullptr;
  void SetLimit(size_t bytes) {
    limit = bytes;
    ceiling = bytes <= SIZE_MAX / 2 ? 2 * bytes : SIZE_MAX;
  }
};

std::int64_t ClockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Once the run has lasted kFormulaTimeGraceNs, its CPU time from then on
// counts, and the hook is to come more often, since one instruction may then
// take long.
void ReadClock(FormulaBudget& budget, std::int64_t coarseNowNs) {
  if (!budget.timed) {
    // The coarse clock costs a few nanoseconds; the thread's CPU clock a
    // system call, read only by runs that last.
    if (coarseNowNs - budget.startNs < kFormulaTimeGraceNs) return;
    budget.timed = true;
    budget.cpuStartNs = ClockNs(CLOCK_THREAD_CPUTIME_ID);
    budget.paced = kFormulaSlowHookInterval;
    return;
  }
  budget.cpuNs = ClockNs(CLOCK_THREAD_CPUTIME_ID) - budget.cpuStartNs;
}

// An interval never carries the count past the limit: the hook call that
// spends the budget comes at its last instruction.
int IntervalWithinLimit(const FormulaBudget& budget, int interval) {
  const auto limit = static_cast<std::uint64_t>(kFormulaInstructionLimit);
  const std::uint64_t left = budget.used < limit ? limit - budget.used : 1;
  return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(interval), left));
}

// Arms the count: the hook comes after interval more instructions.
void ArmCount(lua_State* L, FormulaBudget& budget, int interval) {
  budget.interval = interval;
  budget.SetQuiet();
  lua_sethook(L, FormulaCountHook, LUA_MASKCOUNT, interval);
}

void SetHookInterval(lua_State* L, FormulaBudget& budget, int interval) {
  if (interval != budget.interval) ArmCount(L, budget, interval);
}

// Instructions of the interval in progress that have run, the one running
// included; only where the countdown was found (memory->countdown).
std::uint64_t RanOfInterval(const AllocatorState& memory, const FormulaBudget& budget) {
  const std::int32_t left = *memory.countdown;
  if (left < 0 || left > budget.interval) return static_cast<std::uint64_t>(budget.interval);
  return static_cast<std::uint64_t>(budget.interval - left);
}

// Between two hook calls: the next call comes within interval instructions.
// Setting the count restarts it: what ran of the interval so far is counted
// first, as the countdown tells, or as the whole interval where it could not
// be found (the limit may then fall a little early, never late).
void CallHookSooner(lua_State* L, const AllocatorState& memory, FormulaBudget& budget, int interval) {
  if (memory.countdown) {
    const std::uint64_t ran = RanOfInterval(memory, budget);
    if (static_cast<std::uint64_t>(budget.interval) - ran <= static_cast<std::uint64_t>(interval)) return;
    budget.used += ran;
  } else {
    if (budget.interval <= interval) return;
    budget.used += static_cast<std::uint64_t>(budget.interval);
  }
  ArmCount(L, budget, IntervalWithinLimit(budget, interval));
}

// What a run makes the state allocate is work done inside instructions (a
// concatenation copies all it allocates, a table grows by copying), which
// the hook, coming every so many instructions, may see late: so many bytes
// make the clock be read as the hook reads it. No error may be raised inside
// an allocation, so a run out of time is stopped by the hook at the next
// instruction.
[[gnu::always_inline]] inline void ReadClockAfterAllocating(AllocatorState* state, size_t bytes) {
  FormulaBudget& budget = formulaBudget;
  budget.unclockedBytes += bytes;
  if (budget.unclockedBytes < kFormulaClockBytes || budget.spent || !state->owner) return;
  budget.unclockedBytes = 0;
  // Code of the caller's own, run with the hook taken away, is no run.
  if (lua_gethook(state->owner) != FormulaCountHook) return;
  const bool wasTimed = budget.timed;
  ReadClock(budget, ClockNs(CLOCK_MONOTONIC_COARSE));
  if (!wasTimed && budget.timed) {
    // Charged work makes the checks as often as the hook now comes.
    const std::uint64_t next = budget.used + static_cast<std::uint64_t>(budget.paced);
    if (next < budget.checkAt) budget.checkAt = static_cast<std::uint32_t>(next);
    budget.SetQuiet();
    CallHookSooner(state->owner, *state, budget, budget.paced);
  }
  if (!budget.Exhausted()) return;
  budget.spent = true;
  budget.quietBelow = 0;
  lua_sethook(state->owner, FormulaCountHook, LUA_MASKCOUNT, 1);
}

// Past its limit a state may hold mostly garbage that the collector's steps
// have not freed yet (which of it they free first varies from state to
// state), and nothing may be collected inside an allocation: the allocation
// goes through, up to the ceiling, and the hook collects at the next
// instruction, where the run fails if the state still holds more than its
// limit. Its outcome is then what the run holds, not what the collector did.
void AskForCollection(AllocatorState* state) {
  state->collectionAsked = true;
  if (!state->owner || formulaBudget.spent || lua_gethook(state->owner) != FormulaCountHook) return;
  formulaBudget.collectAtHook = true;
  formulaBudget.quietBelow = 0;
  CallHookSooner(state->owner, *state, formulaBudget, 1);
}

// LuaJIT raises its memory error for a refused allocation, which a pcall in
// the formula may catch: the run is stopped as the limit stops it, so that
// every instruction after it raises the error again.
void* RefuseMemory(AllocatorState* state) {
  state->NoteRefusal();
  if (state->owner && !formulaBudget.spent && lua_gethook(state->owner) == FormulaCountHook) {
    formulaBudget.spent = true;
    formulaBudget.quietBelow = 0;
    formulaBudget.said = FormulaBudget::Said::Memory;
    lua_sethook(state->owner, FormulaCountHook, LUA_MASKCOUNT, 1);
  }
  return nullptr;
}

// The limit's allocator, over the state's block cache (kOwnBlocks) or over
// LuaJIT's own allocator, whose blocks it only counts.
template <bool kOwnBlocks>
void* LimitedAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
  auto* state = static_cast<AllocatorState*>(ud);
  // The limit counts blocks as the cache makes them, up to a quarter larger
  // than asked for, so that it bounds what the state holds.
  const auto held = [](size_t size) { return kOwnBlocks ? FormulaBlockCache::HeldSize(size) : size; };
  const size_t oldHeld = ptr ? held(oldSize) : 0;
  if (newSize == 0) {
    if (ptr) {
      state->used -= oldHeld;
      if constexpr (kOwnBlocks) {
        state->blocks.Free(ptr, oldSize);
        state->KeepWithinLimit();
      } else {
        state->luaJitAlloc(state->luaJitAllocData, ptr, oldSize, 0);
      }
    }
    return nullptr;
  }
  const size_t oldCounted = ptr ? oldSize : 0;
  const size_t newHeld = held(newSize);
  if (newHeld > oldHeld && state->used - oldHeld + newHeld > state->ceiling) return RefuseMemory(state);
  void* result = nullptr;
  if constexpr (kOwnBlocks)
    result = state->blocks.Resize(ptr, oldCounted, newSize);
  else
    result = state->luaJitAlloc(state->luaJitAllocData, ptr, oldSize, newSize);
  if (!result) return RefuseMemory(state);
  state->used = state->used - oldHeld + newHeld;
  if constexpr (kOwnBlocks) state->KeepWithinLimit();
  if (state->used > state->limit && !state->collectionAsked) AskForCollection(state);
  if (newSize > oldCounted) ReadClockAfterAllocating(state, newSize - oldCounted);
  return result;
}

constexpr lua_Alloc CappedAlloc = LimitedAlloc<true>;
constexpr lua_Alloc CountedLuaJitAlloc = LimitedAlloc<false>;

// The allocator a state is made with: lua_newstate's first block holds the
// global state, where the count hook's countdown lies. Once the state is
// made, CappedAlloc takes over.
void* AllocFirstBlock(void* ud, void* ptr, size_t oldSize, size_t newSize) {
  auto* state = static_cast<AllocatorState*>(ud);
  void* result = CappedAlloc(ud, ptr, oldSize, newSize);
  if (result && !ptr && !state->firstBlock) {
    state->firstBlock = result;
    state->firstBlockSize = newSize;
  }
  return result;
}

struct FormulaStateHolder {
  lua_State* state = nullptr;
  AllocatorState* allocator = nullptr;
  bool made = false;
  // The C function every protected call of ours runs through, made once so
  // that such a call allocates nothing before it is protected.
  int trampolineRef = LUA_NOREF;
  ~FormulaStateHolder() {
    if (state) {
      // LuaJIT frees its own allocator's blocks at close only where that is
      // the state's allocator.
      if (allocator && allocator->luaJitAlloc) lua_setallocf(state, allocator->luaJitAlloc, allocator->luaJitAllocData);
      lua_close(state);
    }
    delete allocator;
  }
};

// Tests make the calling thread's next state as builds that refuse a state
// of our allocator do, or find no countdown in it.
thread_local bool nextStateByLuaJit = false;
thread_local bool nextStateWithoutCountdown = false;

// Bytes searched for the countdown in a state LuaJIT made itself, from its
// main thread on: the block is several times larger (its dispatch table
// alone takes 2 KiB), the countdown within its first 500 bytes.
constexpr size_t kGlobalStateSearched = 1024;

// Closed when the thread ends (CloseFormulaState).
thread_local FormulaStateHolder formulaHolder;

const char* const kRemovedGlobals[] = {"collectgarbage", "dofile", "load", "loadfile", "loadstring",
                                       "module",         "require", "gcinfo", "io",    "package",
                                       "debug",          "jit",     "ffi",    "coroutine"};
const char* const kRemovedOsFields[] = {"execute", "exit", "getenv", "remove", "rename", "setlocale", "tmpname"};
const char* const kWhitelist[] = {"assert",   "error", "ipairs",   "next",     "pairs",      "pcall",
                                  "select",   "tonumber", "tostring", "type",  "unpack",     "_VERSION",
                                  "FormatDate", "DateFormat", "NumberToText"};
const char* const kLibraries[] = {"math", "string", "table", "os"};

std::string ToUtf8(const wxString& text) { return FormulaUtf8(text); }

// Text of a string or number argument by Lua's rules; null otherwise.
const char* ArgumentText(lua_State* L, int index, size_t* length) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return nullptr;
  return lua_tolstring(L, index, length);
}

wxString FromUtf8(const char* data, size_t length) { return FormulaTextFromUtf8(data, length); }

// Bytes of a text FormatDate or NumberToText reads for one instruction.
constexpr size_t kTextBytesPerInstruction = 4;

}  // namespace

wxString FormulaTextFromUtf8(const char* data, size_t length) {
  // One text, returned as it is (a text is not moved): a result may be
  // megabytes.
  wxString text;
  size_t ascii = 0;
  while (ascii < length && static_cast<unsigned char>(data[ascii]) < 0x80 && data[ascii] != 0) ++ascii;
  if (ascii < length) {
    // A NUL or any byte above 0x7F goes to the toolkit's converter. It also
    // takes four-byte forms past U+10FFFF, which no text may hold (writing
    // one out again stops on a toolkit assertion): they become U+FFFD.
    wxString::FromUTF8(data, length).swap(text);
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
      if (static_cast<std::uint32_t>((*it).GetValue()) > 0x10FFFF) *it = wxUniChar(0xFFFD);
    return text;
  }
  // Most results are ASCII texts: widened straight into the text, a piece
  // at a time, so that nothing but the text itself is made.
  constexpr size_t kPiece = 128;
  wchar_t piece[kPiece];
  if (length > kPiece) text.reserve(length);
  for (size_t done = 0; done < length;) {
    const size_t n = std::min(kPiece, length - done);
    for (size_t i = 0; i < n; ++i) piece[i] = static_cast<wchar_t>(static_cast<unsigned char>(data[done + i]));
    text.append(piece, n);
    done += n;
  }
  return text;
}

size_t FormulaUtf8Size(const wxStringCharType* p, size_t n) {
  size_t size = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<std::uint32_t>(p[i]);
    if (c > 0x10FFFF) return kNoFormulaUtf8;
    size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  return size;
}

char* WriteFormulaUtf8(const wxStringCharType* p, size_t n, char* out) {
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<std::uint32_t>(p[i]);
    if (c > 0x10FFFF) return nullptr;
    if (c < 0xD800 || c > 0xDFFF) {
      out = DbEncodeUtf8(out, c);
      continue;
    }
    // A lone surrogate takes three bytes, as the toolkit's converter writes it.
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string FormulaUtf8(const wxString& text) {
  // Measured first, so that a formula of megabytes is written once, at its size.
  const size_t size = FormulaUtf8Size(text.wx_str(), text.length());
  if (size == kNoFormulaUtf8) return std::string();
  std::string utf8(size, '\0');
  WriteFormulaUtf8(text.wx_str(), text.length(), utf8.data());
  return utf8;
}

int LuaFormatDate(lua_State* L) {
  size_t valueLength = 0;
  size_t patternLength = 0;
  const char* value = ArgumentText(L, 1, &valueLength);
  const char* pattern = ArgumentText(L, 2, &patternLength);
  // Reading and writing take a few passes over both texts.
  ChargeFormulaWork(L, (valueLength + patternLength) / kTextBytesPerInstruction);
  const wxString valueText = value ? FromUtf8(value, valueLength) : wxString();
  const wxString patternText = pattern ? FromUtf8(pattern, patternLength) : wxString("DD-MM-YYYY");
  const std::string result = ToUtf8(FormatDateByPattern(valueText, patternText));
  lua_pushlstring(L, result.data(), result.size());
  return 1;
}

int LuaNumberToText(lua_State* L) {
  // Reading a long text as a number takes passes over it.
  if (lua_type(L, 1) == LUA_TSTRING) {
    size_t length = 0;
    lua_tolstring(L, 1, &length);
    ChargeFormulaWork(L, length / kTextBytesPerInstruction);
  }
  double number = 0;
  if (lua_gettop(L) >= 1 && lua_type(L, 1) != LUA_TNIL) {
    if (lua_isnumber(L, 1)) {
      number = lua_tonumber(L, 1);
    } else if (lua_type(L, 1) == LUA_TSTRING) {
      size_t length = 0;
      const char* text = lua_tolstring(L, 1, &length);
      double parsed = 0;
      if (ParseNumber(FromUtf8(text, length), parsed)) number = parsed;
    }
  }
  const std::string result = ToUtf8(AmountInWords(number));
  lua_pushlstring(L, result.data(), result.size());
  return 1;
}

namespace {

const char* StopReason() {
  return IsCurrentGenerationCancelled() ? "Report generation cancelled." : "Lua instruction limit exceeded.";
}

[[noreturn]] void StopFormula(lua_State* L) {
  // From now on every instruction raises again until the run ends, so pcall,
  // xpcall and coroutines cannot swallow the stop.
  FormulaBudget& budget = formulaBudget;
  budget.spent = true;
  budget.quietBelow = 0;
  lua_sethook(L, FormulaCountHook, LUA_MASKCOUNT, 1);
  if (budget.said == FormulaBudget::Said::Memory) {
    lua_pushstring(L, kMemoryErrorText);
    lua_error(L);
  }
  // As luaL_error says it: the formula's position, then the reason.
  luaL_where(L, 1);
  lua_pushstring(L, StopReason());
  lua_concat(L, 2);
  if (budget.said == FormulaBudget::Said::Nothing) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    try {
      formulaStopText.assign(text, length);
      budget.said = FormulaBudget::Said::Text;
    } catch (...) {
    }
  }
  lua_error(L);
  std::abort();  // lua_error does not return
}

// Formulas of this thread held in their hook while the thread's heartbeat
// runs: their state is in the middle of a run, and the heartbeat lets events
// through, so nothing may use the state until it returns.
thread_local int formulasHeldInHook = 0;

// A formula is work that may take a second: it beats the thread's heartbeat
// as it runs. What the heartbeat does is not the run's time.
void BeatInsideFormula(FormulaBudget& budget) {
  const std::int64_t wallBefore = ClockNs(CLOCK_MONOTONIC_COARSE);
  const std::int64_t cpuBefore = budget.timed ? ClockNs(CLOCK_THREAD_CPUTIME_ID) : 0;
  {
    struct Held {
      Held() { ++formulasHeldInHook; }
      ~Held() { --formulasHeldInHook; }
    } held;
    WorkBeat();
  }
  const std::int64_t wallAfter = ClockNs(CLOCK_MONOTONIC_COARSE);
  budget.startNs += wallAfter - wallBefore;
  budget.lastHookNs = wallAfter;
  if (budget.timed) budget.cpuStartNs += ClockNs(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
}

// Before the grace is over: while the instructions are quick the hook comes
// less and less often, up to every kFormulaHookInterval instructions, and
// again every kFormulaFirstHookInterval once the clock has moved between two
// of its calls, so that instructions that take long (comparisons of long
// texts) do not keep it, and the heartbeat, away for long.
void PaceHook(FormulaBudget& budget, std::int64_t now) {
  budget.paced = now == budget.lastHookNs ? std::min(budget.paced * 4, kFormulaHookInterval)
                                          : kFormulaFirstHookInterval;
  budget.lastHookNs = now;
}

// At an instruction the run's values are all on its stack: what it holds is
// what a full collection leaves. More than the limit is LuaJIT's own memory
// error (its text stays interned, so raising it allocates nothing).
void CollectAsAsked(lua_State* L) {
  formulaBudget.collectAtHook = false;
  AllocatorState* memory = formulaHolder.allocator;
  if (!memory || !memory->collectionAsked || L != formulaHolder.state) return;
  lua_gc(L, LUA_GCCOLLECT, 0);
  memory->collectionAsked = false;
  if (memory->used <= memory->limit) return;
  memory->NoteRefusal();
  if (formulaBudget.said == FormulaBudget::Said::Nothing) formulaBudget.said = FormulaBudget::Said::Memory;
  StopFormula(L);
}

// How the count goes on after the hook's checks: as the hook found it
// (LuaJIT restarted it for the hook), from where charged work made the
// checks (what ran of the interval was counted), or as it was (charged work
// where the countdown is not known).
enum class Count { AtHook, FromHere, AsItWas };

// The checks of a hook call, also made by charged work: time, cancel, memory
// and the heartbeat. False when the run is to stop.
template <Count kCount>
inline bool CheckRun(lua_State* L, FormulaBudget& budget) {
  const std::int64_t now = ClockNs(CLOCK_MONOTONIC_COARSE);
  ReadClock(budget, now);
  if (!budget.timed) PaceHook(budget, now);
  if (budget.Exhausted() || IsCurrentGenerationCancelled()) return false;
  if (budget.collectAtHook) CollectAsAsked(L);
  if constexpr (kCount == Count::AtHook) SetHookInterval(L, budget, IntervalWithinLimit(budget, budget.paced));
  if constexpr (kCount == Count::FromHere) ArmCount(L, budget, IntervalWithinLimit(budget, budget.paced));
  // Neither a stop nor a collection is pending here, and no interval
  // reaches the limit (it is cut to what is left of it).
  budget.checkAt = static_cast<std::uint32_t>(budget.used) + static_cast<std::uint32_t>(budget.paced);
  budget.quietBelow = std::min(budget.checkAt, static_cast<std::uint32_t>(kFormulaInstructionLimit - budget.interval));
  if (!WorkBeatDueAt(now)) return true;
  BeatInsideFormula(budget);
  // A stop the heartbeat heard ends the run at once.
  return !IsCurrentGenerationCancelled();
}

}  // namespace

void FormulaCountHook(lua_State* L, lua_Debug*) {
  FormulaBudget& budget = formulaBudget;
  if (!budget.spent) {
    budget.used += static_cast<std::uint64_t>(budget.interval);
    if (CheckRun<Count::AtHook>(L, budget)) return;
  }
  StopFormula(L);
}

bool FormulaHeldInHook() { return formulasHeldInHook > 0; }

namespace {

// A charge that reached budget.quietBelow: the run is stopped, makes the
// hook's checks, or has its count brought to the limit's own unit.
[[gnu::noinline]] void ChargeBeyondQuiet(lua_State* L, FormulaBudget& budget) {
  if (budget.spent || IsCurrentGenerationCancelled()) StopFormula(L);
  // Charged work makes the hook's checks as often as instructions do, so
  // that a library function calling others (a sort whose order function is
  // a built-in) runs no longer unchecked than Lua code.
  const bool check = budget.used >= budget.checkAt || budget.collectAtHook;
  const auto limit = static_cast<std::uint64_t>(kFormulaInstructionLimit);
  const std::uint64_t interval = static_cast<std::uint64_t>(budget.interval);
  const AllocatorState* memory = L == formulaHolder.state ? formulaHolder.allocator : nullptr;
  if (!memory || !memory->countdown) {
    // What ran of the interval is unknown, and the hook counts all of it at
    // its call. Where the rest of it could carry the run past its limit, it
    // is counted whole now and the count starts again: the limit may then
    // fall a little early, never late.
    if (budget.Exhausted()) StopFormula(L);
    const bool counted = limit - budget.used < interval;
    if (counted) {
      budget.used += interval;
      if (budget.Exhausted()) StopFormula(L);
    }
    if (check) {
      const bool goesOn = counted ? CheckRun<Count::FromHere>(L, budget) : CheckRun<Count::AsItWas>(L, budget);
      if (!goesOn) StopFormula(L);
    } else if (counted) {
      ArmCount(L, budget, IntervalWithinLimit(budget, budget.paced));
    }
    return;
  }
  const std::uint64_t ran = RanOfInterval(*memory, budget);
  const std::uint64_t counted = budget.used >= limit ? budget.used : budget.used + ran;
  if (counted >= limit) {
    budget.used = counted;
    StopFormula(L);
  }
  if (check) {
    budget.used = counted;
    if (!CheckRun<Count::FromHere>(L, budget)) StopFormula(L);
    return;
  }
  // The rest of the interval may not carry the run past its limit: the hook
  // comes at the limit's own instruction.
  if (interval - ran > limit - counted) {
    budget.used = counted;
    ArmCount(L, budget, static_cast<int>(limit - counted));
  }
}

}  // namespace

void ChargeFormulaWork(lua_State* L, std::uint64_t units) {
  FormulaBudget& budget = formulaBudget;
  budget.used = units > ~budget.used ? ~std::uint64_t(0) : budget.used + units;
  // Most charges: no check due, the limit out of the interval's reach.
  if (budget.used < budget.quietBelow && !IsCurrentGenerationCancelled()) return;
  ChargeBeyondQuiet(L, budget);
}

bool FormulaBudgetSpent() { return formulaBudget.spent; }

bool TakeFormulaStop(lua_State* L) {
  const FormulaBudget& budget = formulaBudget;
  if (!budget.spent) return false;
  lua_settop(L, 0);
  switch (budget.said) {
    case FormulaBudget::Said::Text:
      lua_pushlstring(L, formulaStopText.data(), formulaStopText.size());
      break;
    case FormulaBudget::Said::Memory:
      lua_pushstring(L, kMemoryErrorText);
      break;
    case FormulaBudget::Said::Nothing:
      lua_pushstring(L, StopReason());
      break;
  }
  return true;
}

void CheckFormulaCompile(lua_State* L) {
  // No instruction runs while a formula compiles: its hook's count and the
  // memory's collection wait for the run (nothing may be collected in the
  // middle of the parser's work); its time, a cancel and the heartbeat
  // cannot wait.
  FormulaBudget& budget = formulaBudget;
  if (budget.spent) StopFormula(L);
  const std::int64_t now = ClockNs(CLOCK_MONOTONIC_COARSE);
  ReadClock(budget, now);
  if (budget.Exhausted() || IsCurrentGenerationCancelled()) StopFormula(L);
  if (!WorkBeatDueAt(now)) return;
  BeatInsideFormula(budget);
  if (IsCurrentGenerationCancelled()) StopFormula(L);
}

namespace {

thread_local int nestedLibraryCalls = 0;

}  // namespace

int NestedLibraryCall(lua_State* L, int nargs, int nresults) {
  if (nestedLibraryCalls >= kMaxNestedLibraryCalls) luaL_error(L, "C stack overflow");
  // Protected, so that the count goes down again whatever the callee raises;
  // the caller raises its error on.
  ++nestedLibraryCalls;
  const int status = lua_pcall(L, nargs, nresults, 0);
  --nestedLibraryCalls;
  return status;
}

void ArmFormulaHook(lua_State* L) {
  formulaBudget = FormulaBudget();
  formulaBudget.startNs = formulaBudget.lastHookNs = ClockNs(CLOCK_MONOTONIC_COARSE);
  // What the set-up left past the limit is collected at the first instruction.
  const AllocatorState* memory = formulaHolder.allocator;
  if (memory && memory->collectionAsked && L == formulaHolder.state) {
    formulaBudget.collectAtHook = true;
    formulaBudget.interval = 1;
    formulaBudget.quietBelow = 0;
  }
  // Same hook and mask as the installed one: LuaJIT only resets the count.
  lua_sethook(L, FormulaCountHook, LUA_MASKCOUNT, formulaBudget.interval);
}

void CopyLibraryTable(lua_State* L, int environmentIndex, const char* name) {
  lua_getfield(L, LUA_GLOBALSINDEX, name);
  if (lua_type(L, -1) != LUA_TTABLE) {
    lua_settop(L, -2);
    return;
  }
  lua_createtable(L, 0, 32);
  lua_pushnil(L);
  while (lua_next(L, -3) != 0) {
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
    lua_settable(L, -5);
    lua_settop(L, -2);
  }
  lua_remove(L, -2);
  lua_setfield(L, environmentIndex, name);
}

namespace {

// LuaJIT ends the process after this returns. Every call into a formula
// state is protected, so reaching here is a fault of ours: it is said, and
// the process stops at once rather than run exit handlers over a state
// halfway through an error.
int FormulaPanic(lua_State* L) {
  const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
  std::fprintf(stderr, "Quorvels: Lua error outside a protected call: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

struct ProtectedBody {
  int (*body)(lua_State*, void*);
  void* data;
};

int Trampoline(lua_State* L) {
  const ProtectedBody job = *static_cast<const ProtectedBody*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  return job.body(L, job.data);
}

// Everything that makes a new state allocates: run protected, so that a
// state that cannot be made is no state rather than a panic.
int InitFormulaState(lua_State* L) {
  auto* holder = static_cast<FormulaStateHolder*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  luaL_openlibs(L);
  // The count hook never fires in compiled traces: no JIT at all.
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  for (const char* name : kRemovedGlobals) {
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
  }
  lua_getfield(L, LUA_GLOBALSINDEX, "os");
  if (lua_type(L, -1) == LUA_TTABLE) {
    for (const char* field : kRemovedOsFields) {
      lua_pushnil(L);
      lua_setfield(L, -2, field);
    }
  }
  lua_settop(L, -2);
  lua_pushcclosure(L, LuaFormatDate, 0);
  lua_setfield(L, LUA_GLOBALSINDEX, "FormatDate");
  lua_pushcclosure(L, LuaFormatDate, 0);
  lua_setfield(L, LUA_GLOBALSINDEX, "DateFormat");
  lua_pushcclosure(L, LuaNumberToText, 0);
  lua_setfield(L, LUA_GLOBALSINDEX, "NumberToText");
  // string.dump would hand out bytecode.
  lua_getfield(L, LUA_GLOBALSINDEX, "string");
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
  }
  lua_settop(L, 0);
  InstallFormulaLibrary(L);
  lua_settop(L, 0);
  lua_pushcclosure(L, Trampoline, 0);
  holder->trampolineRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

}  // namespace

namespace {

// The thread's state, made once: null when it cannot be made.
[[gnu::noinline]] lua_State* MakeFormulaState(FormulaStateHolder& holder) {
  holder.allocator = new AllocatorState();
  const bool byLuaJit = std::exchange(nextStateByLuaJit, false);
  const bool withoutCountdown = std::exchange(nextStateWithoutCountdown, false);
  lua_State* L = byLuaJit ? nullptr : lua_newstate(AllocFirstBlock, holder.allocator);
  const bool ownBlocks = L != nullptr;
  // Builds whose allocator cannot be replaced (x86-64 without GC64) refuse
  // lua_newstate.
  if (!L) L = luaL_newstate();
  if (!L) return nullptr;
  lua_atpanic(L, FormulaPanic);
  if (lua_cpcall(L, InitFormulaState, &holder) != 0) {
    lua_close(L);
    holder.trampolineRef = LUA_NOREF;
    return nullptr;
  }
  AllocatorState& memory = *holder.allocator;
  memory.owner = L;
  if (!ownBlocks) {
    // LuaJIT made the global state in the block its main thread opens.
    memory.firstBlock = L;
    memory.firstBlockSize = kGlobalStateSearched;
  }
  if (!withoutCountdown)
    memory.countdown = FindLuaHookCountdown(L, memory.firstBlock, memory.firstBlockSize, FormulaCountHook);
  if (ownBlocks) {
    lua_setallocf(L, CappedAlloc, holder.allocator);
  } else {
    // Its blocks stay LuaJIT's, counted from what the state holds.
    memory.luaJitAlloc = lua_getallocf(L, &memory.luaJitAllocData);
    memory.used = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 +
                  static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    lua_setallocf(L, CountedLuaJitAlloc, holder.allocator);
  }
  return L;
}

}  // namespace

lua_State* GetFormulaState(bool* created) {
  if (created) *created = false;
  // Never a formula inside another one on the same state.
  if (FormulaHeldInHook()) return nullptr;
  FormulaStateHolder& holder = formulaHolder;
  if (!holder.made) {
    holder.made = true;
    holder.state = MakeFormulaState(holder);
    if (created) *created = true;
  }
  return holder.state;
}

namespace {

int CollectGarbage(lua_State* L, void*) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

// Calls into a formula state open on this thread: a formula runs while one is.
thread_local int openProtectedCalls = 0;

int CallProtected(lua_State* L, int (*body)(lua_State*, void*), void* data, int nresults) {
  ProtectedBody job{body, data};
  const FormulaStateHolder& holder = formulaHolder;
  if (L == holder.state && holder.trampolineRef != LUA_NOREF)
    lua_rawgeti(L, LUA_REGISTRYINDEX, holder.trampolineRef);
  else
    lua_pushcclosure(L, Trampoline, 0);  // a state of another kind (tests)
  lua_pushlightuserdata(L, &job);
  struct Open {
    Open() { ++openProtectedCalls; }
    ~Open() { --openProtectedCalls; }
  } open;
  return lua_pcall(L, 1, nresults, 0);
}

}  // namespace

int FormulaProtectedCall(lua_State* L, int (*body)(lua_State*, void*), void* data, int nresults) {
  AllocatorState* allocator = L == formulaHolder.state ? formulaHolder.allocator : nullptr;
  const std::uint64_t refusals = allocator ? allocator->refusals : 0;
  const int status = CallProtected(L, body, data, nresults);
  if (allocator && ((status != 0 && allocator->refusals != refusals) || allocator->collectionAsked)) {
    // LuaJIT collects nothing when an allocation fails, nor when the state
    // passed its limit outside a run: the garbage the state holds is given
    // back now, so that the next call has it.
    const int top = lua_gettop(L);
    CallProtected(L, CollectGarbage, nullptr, 0);
    lua_settop(L, top);
    allocator->collectionAsked = false;
  }
  return status;
}

void ReclaimFormulaMemory() {
  FormulaStateHolder& holder = formulaHolder;
  // A formula of this thread still running (a drawing that ends inside it)
  // keeps what its state holds until it is done.
  if (!holder.state || !holder.allocator || openProtectedCalls > 0) return;
  ForgetFormulaChunks(holder.state, false);
  holder.allocator->blocks.Trim(0);
  if (holder.allocator->used <= holder.allocator->limit / 2) return;
  const int top = lua_gettop(holder.state);
  CallProtected(holder.state, CollectGarbage, nullptr, 0);
  lua_settop(holder.state, top);
}

bool FormulaLoads(lua_State* L, const std::string& code, const char* chunkName) {
  return TryCompileFormula(L, code, chunkName) == FormulaCompileEnd::Compiled;
}

bool TakeFormulaMemoryFailure() {
  AllocatorState* allocator = formulaHolder.allocator;
  if (!allocator || !allocator->refused) return false;
  allocator->refused = false;
  return true;
}

size_t FormulaMemoryInUse() {
  GetFormulaState(nullptr);
  return formulaHolder.allocator ? formulaHolder.allocator->used : 0;
}

bool FormulaTextFits(size_t characters) {
  GetFormulaState(nullptr);
  // Each character takes a byte at least; the lexer buffers the source again.
  const AllocatorState* memory = formulaHolder.allocator;
  return !memory || characters <= memory->limit;
}

void MakeNextFormulaStateByLuaJit() { nextStateByLuaJit = true; }

void MakeNextFormulaStateWithoutCountdown() { nextStateWithoutCountdown = true; }

bool FormulaStateOwnsItsBlocks() {
  GetFormulaState(nullptr);
  return formulaHolder.allocator && formulaHolder.state && !formulaHolder.allocator->luaJitAlloc;
}

bool FormulaHookCountdownFound() {
  GetFormulaState(nullptr);
  return formulaHolder.allocator && formulaHolder.allocator->countdown;
}

size_t FormulaMemoryKept() { return formulaHolder.allocator ? formulaHolder.allocator->blocks.Kept() : 0; }

void SetFormulaMemoryLimit(size_t bytes) {
  GetFormulaState(nullptr);
  if (formulaHolder.allocator) formulaHolder.allocator->SetLimit(bytes);
}

std::uint32_t FormulaEnvironmentNeeds(const std::vector<wxString>& names) {
  static_assert(std::size(kWhitelist) + std::size(kLibraries) <= 32);
  std::uint32_t needs = 0;
  for (const wxString& name : names) {
    if (name == "_G" || name == "getfenv" || name == "setfenv") return kWholeFormulaEnvironment;
    for (size_t k = 0; k < std::size(kWhitelist); ++k)
      if (name == kWhitelist[k]) needs |= 1u << k;
    for (size_t k = 0; k < std::size(kLibraries); ++k)
      if (name == kLibraries[k]) needs |= 1u << (std::size(kWhitelist) + k);
  }
  return needs;
}

void PushFormulaEnvironment(lua_State* L, std::uint32_t needs) {
  lua_createtable(L, 0, 24);
  const int env = lua_gettop(L);
  for (size_t k = 0; k < std::size(kWhitelist); ++k) {
    if (!(needs & (1u << k))) continue;
    lua_getfield(L, LUA_GLOBALSINDEX, kWhitelist[k]);
    if (lua_type(L, -1) == LUA_TNIL) {
      lua_settop(L, -2);
      continue;
    }
    lua_setfield(L, env, kWhitelist[k]);
  }
  for (size_t k = 0; k < std::size(kLibraries); ++k)
    if (needs & (1u << (std::size(kWhitelist) + k))) CopyLibraryTable(L, env, kLibraries[k]);
  lua_pushvalue(L, env);
  lua_setfield(L, env, "_G");
}

wxString FormulaResultText(lua_State* L) {
  if (lua_gettop(L) < 1) return wxString();
  switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
      return lua_toboolean(L, -1) ? "1" : "0";
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      return FromUtf8(text, length);
    }
    default:
      return wxString();
  }
}

void FormulaResultUtf8(lua_State* L, std::string* out) {
  out->clear();
  if (lua_gettop(L) < 1) return;
  switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
      out->assign(lua_toboolean(L, -1) ? "1" : "0");
      return;
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      if (DbMeasureUtf8(text, length, nullptr)) {
        out->assign(text, length);
        return;
      }
      *out = DbToUtf8(FromUtf8(text, length));
      return;
    }
    default:
      return;
  }
}

void KeepFormulaResult(lua_State* L) {
  if (lua_gettop(L) < 1) {
    lua_pushnil(L);
    return;
  }
  if (lua_type(L, -1) == LUA_TNUMBER) lua_tolstring(L, -1, nullptr);
}

namespace {

wxString FailureText(lua_State* L, const wxString& formula) {
  if (lua_gettop(L) >= 1 && lua_type(L, -1) == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return FromUtf8(text, length);
  }
  return formula;
}

struct FormulaRun {
  const std::string* code;
  const char* chunk;
  int status = 0;  // of loading, else of running
};

// Loads and runs the formula; leaves its last result, or its error value,
// as the one value returned.
int RunFormula(lua_State* L, void* data) {
  auto* run = static_cast<FormulaRun*>(data);
  // The compile is the run's first work: its time counts against the run's.
  ArmFormulaHook(L);
  run->status = LoadFormulaChunk(L, *run->code, run->chunk);
  if (run->status == 0) {
    PushFormulaEnvironment(L);
    lua_setfenv(L, -2);
    lua_pushvalue(L, 1);
    run->status = lua_pcall(L, 0, LUA_MULTRET, 0);
    LetGoOfRunEnvironment(L, 1);
    lua_remove(L, 1);
    if (TakeFormulaStop(L)) run->status = LUA_ERRRUN;
  }
  KeepFormulaResult(L);
  lua_gc(L, LUA_GCSTEP, 64);
  return 1;
}

}  // namespace

wxString EvaluateLuaFormula(const wxString& formula, bool* ok, const wxString& chunkName) {
  // One result, returned as it is (a text is not moved), and filled by swaps:
  // a formula and its result may be megabytes.
  wxString result;
  if (ok) *ok = true;
  if (formula.empty()) return result;
  lua_State* L = nullptr;
  try {
    L = GetFormulaState(nullptr);
  } catch (...) {
    L = nullptr;
  }
  if (!L) {
    if (ok) *ok = false;
    result = FormulaHeldInHook() ? wxString(kFormulaRefusedText) : formula;
    return result;
  }
  lua_settop(L, 0);
  if (!FormulaTextFits(formula.length())) {
    formulaHolder.allocator->NoteRefusal();
    if (ok) *ok = false;
    result = kMemoryErrorText;
    return result;
  }
  std::string chunk = ToUtf8(chunkName);
  if (chunk.empty() && !chunkName.empty()) chunk = "Quorvel";
  int status = 0;
  FormulaRun run{nullptr, chunk.c_str()};
  const AllocatorState* memory = formulaHolder.allocator;
  const std::uint64_t refusals = memory ? memory->refusals : 0;
  {
    const std::string code = ToUtf8(formula);
    if (!code.empty() && code[0] == '\x1b') {
      lua_settop(L, 0);
      if (ok) *ok = false;
      result = "Lua bytecode is not allowed.";
      return result;
    }
    run.code = &code;
    // A memory error while the environment is made or the result read comes
    // back here as the call's error, like one inside the run.
    status = FormulaProtectedCall(L, RunFormula, &run, 1);
  }
  if (status == 0 && run.status == 0) {
    FormulaResultText(L).swap(result);
  } else {
    FailureText(L, formula).swap(result);
    if (ok) *ok = false;
  }
  lua_settop(L, 0);
  // A state that refused memory keeps no compiled formulas for later.
  if (memory && memory->refusals != refusals) ForgetFormulaChunks(L, true);
  return result;
}

wxString Quorvel::EvaluateFormula(const wxString& formula, bool* ok, const wxString& chunkName) {
  return EvaluateLuaFormula(formula, ok, chunkName);
}

wxString Quorvel::EvaluateVariableFormula(const wxString& formula, const wxString& chunkName) {
  if (StartsWithReturn(formula)) return EvaluateLuaFormula(formula, nullptr, chunkName);
  if (formula.Contains("NumberToText")) {
    wxString rest = formula;
    rest.Replace("NumberToText", "");
    rest.Replace("(", "");
    rest.Replace(")", "");
    rest.Replace(" ", "");
    const wxString normalized = NormalizeNumberText(rest);
    double number = 0;
    if (ParseNumber(normalized, number)) return AmountInWords(number);
    return normalized;
  }
  return EvaluateLuaFormula(formula, nullptr, chunkName);
}
