#include "engine/formula_sandbox.h"

#include <gtest/gtest.h>
#include <wx/debug.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

#include "bare_thread.h"
#include "engine/prepared_formula.h"
#include "base/number_format.h"
#include "run_support/generation_control.h"
#include "support/child_process.h"
#include "support/resident_memory.h"
#include "model/quorvel.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

wxString Eval(const wxString& formula, bool* ok = nullptr) {
  return EvaluateLuaFormula(formula, ok, "test formula");
}

struct ResultCase {
  const char* formula;
  const char* expected;
};

class FormulaResults : public testing::TestWithParam<ResultCase> {};

TEST_P(FormulaResults, GivesText) {
  bool ok = false;
  EXPECT_EQ(Eval(wxString::FromUTF8(GetParam().formula), &ok), wxString::FromUTF8(GetParam().expected));
  EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Sandbox, FormulaResults,
                         testing::Values(ResultCase{"", ""}, ResultCase{"return 1 == 1", "1"},
                                         ResultCase{"return 1 == 2", "0"}, ResultCase{"return nil", ""},
                                         ResultCase{"return {}", ""}, ResultCase{"return 1, 2", "2"},
                                         ResultCase{"return 0.1 + 0.2", "0.3"},
                                         ResultCase{"return 5-(-3)", "8"},
                                         ResultCase{"return ('ab'):upper()", "AB"},
                                         ResultCase{"return type(os.time())", "number"},
                                         ResultCase{"return FormatDate('2024-03-05', 'MM-DD-YYYY')", "03-05-2024"},
                                         ResultCase{"return FormatDate('2024-03-05', '%Y/%m/%d')", "2024/03/05"},
                                         ResultCase{"return FormatDate(nil)", ""},
                                         ResultCase{"return FormatDate('not a date')", "not a date"},
                                         ResultCase{"return DateFormat('2024-03-05')", "05-03-2024"},
                                         ResultCase{"return _G.math == math", "1"},
                                         ResultCase{"x = 4 return x", "4"},
                                         // LuaJIT skips a "#" first line of a buffer too.
                                         ResultCase{"#!x\nreturn 5", "5"}));

TEST(Sandbox, ResultsOfAnyLengthDecode) {
  struct Case {
    const char* formula;
    wxString expected;
  };
  wxString longAscii, longPolish, withNul;
  for (int i = 0; i < 150; ++i) longAscii += "ab";
  for (int i = 0; i < 150; ++i) longPolish += wxString::FromUTF8("\xC5\xBC");
  for (int i = 0; i < 200; ++i) withNul += "a";
  withNul += wxUniChar(0);
  withNul += "b";
  const Case cases[] = {{"return ('ab'):rep(150)", longAscii},
                        {"return ('\xC5\xBC'):rep(150)", longPolish},
                        {"return ('a'):rep(200) .. '\\0b'", withNul},
                        {"return 'a\\0b'", wxString("a") + wxUniChar(0) + "b"}};
  for (const Case& c : cases) EXPECT_EQ(Eval(wxString::FromUTF8(c.formula)), c.expected) << c.formula;
}

TEST(Sandbox, NumberToTextMatchesAmountInWords) {
  EXPECT_EQ(Eval("return NumberToText(12)"), AmountInWords(12));
  EXPECT_EQ(Eval("return NumberToText('1 234,50')"), AmountInWords(1234.5));
  EXPECT_EQ(Eval("return NumberToText({})"), AmountInWords(0));
}

TEST(Sandbox, LibraryChangesStayInTheirRun) {
  EXPECT_EQ(Eval("math.pi = 3 return math.pi"), "3");
  EXPECT_NE(Eval("return math.pi"), "3");
  EXPECT_EQ(Eval("string.upper = nil return 1"), "1");
  EXPECT_EQ(Eval("return ('a'):upper()"), "A");
  EXPECT_EQ(Eval("return x"), "");
}

class Escapes : public testing::TestWithParam<const char*> {};

TEST_P(Escapes, Fail) {
  bool ok = true;
  Eval(GetParam(), &ok);
  EXPECT_FALSE(ok) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, Escapes,
    testing::Values("print(1)", "return io.open('/etc/passwd')", "os.execute('true')", "return os.getenv('HOME')",
                    "os.exit(1)", "require('os')", "setmetatable({}, {})", "return getmetatable('').__index",
                    "return rawget(_G, 'x')", "return load('return 1')()", "return loadstring('return 1')()",
                    "return dofile('/etc/passwd')", "return package.loaded", "return debug.getinfo(1)",
                    "return jit.status()", "return ffi.C", "return coroutine.create(print)",
                    "return getfenv(1)", "setfenv(1, {})", "return string.dump(function() end)",
                    "return collectgarbage('count')", "return module('x')", "return newproxy(true)",
                    "return bit.band(1, 1)", "return gcinfo()", "return xpcall(print, print)",
                    "return ('x'):rep(1024 * 1024 * 1024)"));

TEST(Sandbox, BytecodeRefused) {
  bool ok = true;
  EXPECT_EQ(Eval(wxString("\x1bLuaJ"), &ok), "Lua bytecode is not allowed.");
  EXPECT_FALSE(ok);
}

TEST(Sandbox, ErrorsNameTheChunk) {
  bool ok = true;
  const wxString error = EvaluateLuaFormula("return nil + 1", &ok, "section condition");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.StartsWith("[string \"section condition\"]:1:")) << error;
}

class Limit : public testing::TestWithParam<const char*> {};

TEST_P(Limit, StopsEveryLoop) {
  bool ok = true;
  const wxString error = Eval(GetParam(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.EndsWith("Lua instruction limit exceeded.")) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, Limit,
    testing::Values("while true do end",
                    "while true do pcall(function() while true do end end) end",
                    "local n = 0 while true do local ok = pcall(function() while true do end end) n = n + 1 end",
                    "local function f() while true do end end "
                    "while true do select(2, pcall(f)) end",
                    "local r = {} for i = 1, 100 do r[i] = select(2, pcall(function() while true do end end)) end "
                    "return r[100]"));

long long countedInstructions = 0;

// The instructions a run of the formula takes, counted one by one in a state
// of its own without any limit.
long long InstructionsOf(const std::string& formula) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  countedInstructions = 0;
  EXPECT_EQ(luaL_loadbuffer(L, formula.data(), formula.size(), "count"), 0);
  lua_sethook(L, [](lua_State*, lua_Debug*) { ++countedInstructions; }, LUA_MASKCOUNT, 1);
  EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
  lua_close(L);
  return countedInstructions;
}

// The hook's interval grows as the instructions are quick: loops whose
// rounds take 2, 3 and 5 instructions meet its calls at different places.
// The longest loop whose run takes fewer instructions than the limit gets
// its value; one more round reaches the limit's instruction and is stopped.
TEST(Sandbox, TheLimitFallsOnItsInstruction) {
  for (const char* body : {"s = s + i", "s = s + i * 2", "s = s + (i * 2 + 1) * 3"}) {
    const auto formula = [body](long long rounds) {
      return "local s = 0 for i = 1, " + std::to_string(rounds) + " do " + body + " end return s";
    };
    const long long perRound = InstructionsOf(formula(2)) - InstructionsOf(formula(1));
    const long long fixed = InstructionsOf(formula(1)) - perRound;
    const long long rounds = (kFormulaInstructionLimit - 1 - fixed) / perRound;
    ASSERT_LT(InstructionsOf(formula(rounds)), kFormulaInstructionLimit) << body;
    ASSERT_GE(InstructionsOf(formula(rounds + 1)), kFormulaInstructionLimit) << body;
    bool ok = false;
    const wxString value = Eval(formula(rounds), &ok);
    EXPECT_TRUE(ok) << body << ": " << value;
    const wxString error = Eval(formula(rounds + 1), &ok);
    EXPECT_FALSE(ok) << body;
    EXPECT_TRUE(error.EndsWith("Lua instruction limit exceeded.")) << body << ": " << error;
  }
}

// How a thread's formula state is made: with our allocator, as LuaJIT here
// allows; by LuaJIT with its own, as builds that refuse ours (x86-64 without
// GC64) make it; or with the count hook's countdown not found.
enum class StateKind { Ours, LuaJits, NoCountdown };

struct KindCase {
  const char* name;
  StateKind kind;
  const char* madeAs;  // what MakeStateOfKind says
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const KindCase kStateKinds[] = {{"OurAllocator", StateKind::Ours, "own blocks, countdown"},
                                {"LuaJitsAllocator", StateKind::LuaJits, "LuaJIT's blocks, countdown"},
                                {"NoCountdown", StateKind::NoCountdown, "own blocks"}};

// Makes the calling thread's state (its first formula) of the kind; what it
// was made with, as "own blocks" or "LuaJIT's blocks", then ", countdown"
// when the countdown was found.
std::string MakeStateOfKind(StateKind kind) {
  if (kind == StateKind::LuaJits) MakeNextFormulaStateByLuaJit();
  if (kind == StateKind::NoCountdown) MakeNextFormulaStateWithoutCountdown();
  Eval("return 1");
  return std::string(FormulaStateOwnsItsBlocks() ? "own blocks" : "LuaJIT's blocks") +
         (FormulaHookCountdownFound() ? ", countdown" : "");
}

class StateKinds : public testing::TestWithParam<KindCase> {};

// The instructions and charged units at which a formula meets the limit do
// not depend on the garbage: a state kept small (1 MiB) passes its memory
// limit again and again while a text of 256 KiB is built from 4 KiB pieces,
// and each time the hook is brought sooner, in the middle of an interval.
// A run one unit short of the limit gets its value, one more is stopped: in
// each of 12 processes, whose states draw their own hash seeds (which order
// what the collector frees first). The same with a library charge just
// before the end, after the hook's last call: larger than the hook's
// interval (1,024 units for a 64 KiB text) and smaller (900, 64 and 4),
// where the rest of the interval would carry the run past its limit.
// Without the countdown the limit may fall early, by what ran of an
// interval each time the count starts again (at most once for a charge, at
// each collection for the garbage), never late.
TEST_P(StateKinds, TheLimitFallsOnItsUnitWhateverTheGarbage) {
  struct EdgeCase {
    std::string what;
    std::string before;  // code before an empty loop
    std::string after;   // and after it
    long long charged;   // units the library calls charge
    const char* value;
    long long early;  // how early the limit may fall without the countdown
  };
  std::vector<EdgeCase> cases = {
      {"while its memory is past the limit",
       "local p = 'a' for i = 1, 12 do p = p .. p end local s = '' for i = 1, 64 do s = s .. p end ", "", 0,
       "262144",
       // Some 10 MiB allocated (block sizes rounded up), a collection for at
       // most every 768 KiB of it.
       32 * kFormulaHookInterval},
  };
  for (const long long charge : {1024, 900, 64, 4}) {
    const long long bytes = charge * static_cast<long long>(kFormulaBytesPerInstruction);
    cases.push_back({"after a library charge of " + std::to_string(charge) + " units", "local s = 'a' ",
                     "local p = s:rep(" + std::to_string(bytes) + ") ", charge, "1", kFormulaHookInterval});
  }
  const StateKind kind = GetParam().kind;
  for (const EdgeCase& c : cases) {
    const auto formula = [&](long long rounds) {
      return c.before + "for i = 1, " + std::to_string(rounds) + " do end " + c.after + "return #s";
    };
    // One round of the empty loop is one instruction.
    const long long fixed = InstructionsOf(formula(0)) + c.charged;
    ASSERT_EQ(InstructionsOf(formula(10)) + c.charged, fixed + 10) << c.what;
    const long long rounds = kFormulaInstructionLimit - 1 - fixed;
    const std::string within = formula(kind == StateKind::NoCountdown ? rounds - c.early : rounds);
    const std::string past = formula(rounds + 1);
    for (int process = 0; process < 12; ++process) {
      const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
        std::string said;
        std::thread([&] {
          said = MakeStateOfKind(kind) + "\n";
          SetFormulaMemoryLimit(FormulaMemoryInUse() + (1u << 20));
          for (const std::string* f : {&within, &past}) {
            bool ok = false;
            const wxString result = Eval(*f, &ok);
            if (!ok && result.EndsWith("Lua instruction limit exceeded."))
              said += "stopped\n";
            else
              said += (ok ? "value " : "failed ") + result.utf8_string() + "\n";
          }
        }).join();
        return said;
      });
      EXPECT_EQ(outcome.exitCode, 0) << c.what;
      EXPECT_EQ(outcome.output, GetParam().madeAs + std::string("\nvalue ") + c.value + "\nstopped\n")
          << c.what << ", process " << process;
    }
  }
}

// Formulas on a state of each kind, in a child process: their values, the
// limit, charged work, a sort calling a built-in and one calling a Lua
// function, memory refused and freed in states of a few MiB, and the state
// closed when its thread ends (twice over). A state of LuaJIT's own
// allocator once had its blocks freed by ours, which ended the process.
TEST_P(StateKinds, RunFormulasWithinTheirLimitsAndClose) {
  struct KindRun {
    const char* formula;
    size_t roomMiB;  // above what the state holds; 0 for the default limit
    const char* outcome;
  };
  const KindRun runs[] = {
      {"return 6 * 7", 0, "value 42"},
      {"while true do end", 0, "stopped"},
      {"local s = ('x'):rep(1e6) for i = 1, 1e6 do local t = s:upper() end", 0, "stopped"},
      {"local t = {} for i = 1, 30000 do t[i] = i end for k = 1, 2 do table.sort(t, pcall) end return #t", 0,
       "stopped"},
      {"local t = {} for i = 1, 4000 do t[i] = (i * 7919) % 4000 end "
       "table.sort(t, function(a, b) return a < b end) return #t",
       0, "value 4000"},
      {"local t = {} for i = 1, 8 do t[i] = string.char(64 + i):rep(2^20) end return #t", 12, "value 8"},
      {"local t = {} for i = 1, 8 do t[i] = string.char(64 + i):rep(2^20) end return #t", 4,
       "failed not enough memory"},
      {"return pcall(string.rep, 'x', 3 * 2^20)", 1, "failed not enough memory"},
      {"local p = ('a'):rep(4096) local s = '' for i = 1, 64 do s = s .. p end return #s", 1, "value 262144"},
  };
  const StateKind kind = GetParam().kind;
  const testsupport::ChildOutcome outcome = testsupport::RunInChildWithin(60, [&] {
    std::string said;
    for (int thread = 0; thread < 2; ++thread) {
      std::thread([&] {
        said += MakeStateOfKind(kind) + "\n";
        const size_t base = FormulaMemoryInUse();
        for (const KindRun& run : runs) {
          SetFormulaMemoryLimit(run.roomMiB ? base + (run.roomMiB << 20) : kFormulaMemoryLimit);
          bool ok = false;
          const wxString result = Eval(run.formula, &ok);
          if (!ok && result.EndsWith("Lua instruction limit exceeded."))
            said += "stopped\n";
          else
            said += (ok ? "value " : "failed ") + result.utf8_string() + "\n";
        }
      }).join();
      said += "closed\n";
    }
    return said;
  });
  std::string expected;
  for (int thread = 0; thread < 2; ++thread) {
    expected += std::string(GetParam().madeAs) + "\n";
    for (const KindRun& run : runs) expected += std::string(run.outcome) + "\n";
    expected += "closed\n";
  }
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.output, expected);
}

// A state of LuaJIT's own allocator frees what it holds as it closes only
// where that allocator is its allocator again: a hundred states made and
// closed one after another, each on a thread of its own, leave the process
// holding no more than before (each once left some 110 KiB behind).
TEST_P(StateKinds, ClosedStatesLeaveNothingHeld) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size grows";
  const StateKind kind = GetParam().kind;
  const testsupport::MemoryGrowth growth = testsupport::MeasureMemoryGrowth([&] {
    for (int state = 0; state < 100; ++state) {
      std::thread([&] {
        if (MakeStateOfKind(kind) != GetParam().madeAs) std::_Exit(1);
        if (Eval("local t = {} for i = 1, 1000 do t[i] = 'row ' .. i end return #t") != "1000") std::_Exit(1);
      }).join();
    }
  });
  EXPECT_GE(growth.afterMiB, 0) << "a state was not of its kind, or its formula failed";
  EXPECT_LT(growth.afterMiB, 4) << "MiB held after the states closed";
}

INSTANTIATE_TEST_SUITE_P(Sandbox, StateKinds, testing::ValuesIn(kStateKinds),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// A stop is the run's failure wherever a pcall caught it: also when the
// formula returns what the pcall gave back at once (a tail call, after which
// no instruction of the formula runs), through either path a formula takes.
TEST(Sandbox, AStopCaughtByPcallIsTheRunsFailure) {
  struct StopCase {
    const char* formula;
    const char* ending;
    bool cancelled;
  };
  const StopCase cases[] = {
      {"return pcall(function() while true do end end)", "Lua instruction limit exceeded.", false},
      {"return pcall(function() while true do end end)", "Report generation cancelled.", true},
      {"return pcall(function() local s = 'x' for i = 1, 20 do s = s .. s end "
       "local t = {} for i = 1, 200 do t[i] = s .. i end end)",
       "not enough memory", false},
      {"return pcall(string.rep, 'x', 2^30)", "Lua instruction limit exceeded.", false},
  };
  for (const StopCase& c : cases) {
    QuorvelGenerationControl control;
    CurrentGenerationScope scope(&control);
    if (c.cancelled) control.RequestCancel(CancelReason::Cancelled);
    bool ok = true;
    const wxString text = Eval(c.formula, &ok);
    EXPECT_FALSE(ok) << c.formula;
    EXPECT_TRUE(text.EndsWith(c.ending)) << c.formula << ": " << text;
    PreparedFormula prepared;
    prepared.Prepare(c.formula, {}, "prepared");
    ok = true;
    const wxString preparedText = prepared.Evaluate({}, &ok);
    EXPECT_FALSE(ok) << c.formula;
    EXPECT_TRUE(preparedText.EndsWith(c.ending)) << c.formula << ": " << preparedText;
  }
  EXPECT_EQ(Eval("return select(2, pcall(error, 'mine'))"), "mine");
}

TEST(Sandbox, NextRunAfterLimitWorks) {
  Eval("while true do end");
  EXPECT_EQ(Eval("local s = 0 for i = 1, 1000 do s = s + i end return s"), "500500");
}

TEST(Sandbox, CancelFromAnotherThreadEndsTheFormula) {
  QuorvelGenerationControl control;
  CurrentGenerationScope scope(&control);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    control.RequestCancel(CancelReason::Cancelled);
  });
  bool ok = true;
  // Each pcall'd body is short, so only a cancel that keeps raising ends it.
  const wxString error = Eval(
      "local t = os.clock() while os.clock() - t < 30 do pcall(function() for i = 1, 1000 do end end) end", &ok);
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.EndsWith("Report generation cancelled.") || error.EndsWith("Lua instruction limit exceeded."))
      << error;
  EXPECT_EQ(Eval("while true do end"), Eval("while true do end"));
  EXPECT_TRUE(Eval("while true do end").EndsWith("Report generation cancelled."));
}

TEST(Sandbox, OneStatePerThread) {
  bool created = false;
  lua_State* mine = GetFormulaState(&created);
  lua_State* again = GetFormulaState(&created);
  EXPECT_EQ(mine, again);
  EXPECT_FALSE(created);
  lua_State* other = nullptr;
  bool otherCreated = false;
  std::thread([&] {
    other = GetFormulaState(&otherCreated);
    EXPECT_EQ(Eval("return 2 * 21"), "42");
  }).join();
  EXPECT_NE(other, mine);
  EXPECT_TRUE(otherCreated);
}

TEST(Sandbox, VariableFormulaShortcut) {
  Quorvel report("r");
  EXPECT_EQ(report.EvaluateVariableFormula("NumberToText(1234.5)", "{@v}"), AmountInWords(1234.5));
  EXPECT_EQ(report.EvaluateVariableFormula("NumberToText(x)", "{@v}"), "x");
  EXPECT_EQ(report.EvaluateVariableFormula("  return NumberToText(12)", "{@v}"), AmountInWords(12));
  EXPECT_TRUE(report.EvaluateVariableFormula("1 +", "{@v}").StartsWith("[string \"{@v}\"]"));
}

// Library calls do bounded work charged to the instruction limit: a single
// call that once ran for good, and loops whose every call does a lot of
// work in few instructions, end with the limit's message.
class Bounded : public testing::TestWithParam<const char*> {};

TEST_P(Bounded, EndsWithTheLimit) {
  bool ok = true;
  const wxString error = Eval(GetParam(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.EndsWith("Lua instruction limit exceeded.")) << error;
  // The run after it gets the whole limit again.
  EXPECT_EQ(Eval("local s = 0 for i = 1, 1000 do s = s + i end return ('x'):rep(3) .. s"), "xxx500500");
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, Bounded,
    testing::Values(
        // Backtracking that grows as the fifth power of the length.
        "return string.find(string.rep('a', 20000), '.-.-.-.-b')",
        "return ('a'):rep(20000):match(('a*'):rep(50) .. 'b')",
        "for w in ('a'):rep(20000):gmatch('.-.-.-b') do end",
        "return (('('):rep(100000)):gsub('%b()', 'x')",
        // A plain search for a huge needle compares it at every place.
        "local s = string.rep('a', 2e6) return s:find(string.rep('a', 1e6) .. 'b', 1, true)",
        "local s = string.rep('a', 2e6) return s:find(string.rep('a', 1e6) .. 'b')",
        "local s = ('a'):rep(1e6) return s:match('(a*)%1%1b')",
        // Few instructions, each copying a large text.
        "local s = ('x'):rep(1e6) for i = 1, 1e6 do local t = s:upper() end",
        "local s = ('x'):rep(1e6) for i = 1, 1e6 do local t = s:lower() end",
        "local s = ('x'):rep(1e6) for i = 1, 1e6 do local t = s:reverse() end",
        "local s = ('x'):rep(1e6) for i = 1, 1e6 do local t = s:sub(1, -1) end",
        "local s = ('x'):rep(1e6) for i = 1, 1e6 do local t = s:rep(1) end",
        "for i = 1, 1e6 do local t = ('xy'):rep(5e5) end",
        "return ('x'):rep(1e9)",
        "local s = ('x'):rep(1e6) for i = 1, 1e6 do local t = string.format('%s', s) end",
        "local s = ('x'):rep(1e6) local t = {s, s} for i = 1, 1e6 do local u = table.concat(t) end",
        "local s = ('x'):rep(8000) for i = 1, 1e6 do local n = select('#', s:byte(1, -1)) end",
        "local t = {('x'):rep(7000):byte(1, -1)} for i = 1, 1e6 do local n = select('#', unpack(t)) end",
        "local t = {('x'):rep(7000):byte(1, -1)} for i = 1, 1e6 do local c = string.char(unpack(t)) end",
        "local t = {('x'):rep(8000):byte(1, -1)} for i = 1, 1e6 do table.insert(t, 1, i) end",
        "local t = {('x'):rep(8000):byte(1, -1)} for i = 1, 1e6 do table.insert(t, -1e9, i) end",
        "local t = {('ab'):rep(4000):byte(1, -1)} for i = 1, 1e6 do table.sort(t) end",
        "local t = {('x'):rep(8000):byte(1, -1)} for i = 1, 1e6 do local n = table.maxn(t) end",
        "local s = ('1'):rep(1e6) for i = 1, 1e6 do local n = tonumber(s) end",
        "local f = ('%Y'):rep(1e5) for i = 1, 1e6 do local d = os.date(f, 0) end",
        "local s = ('jan1'):rep(1e5) for i = 1, 1e6 do local d = FormatDate(s) end",
        "local s = ('1'):rep(1e6) for i = 1, 1e6 do local d = NumberToText(s) end"));

// Library calls that call back into Lua nest C frames: past LuaJIT's own
// limit of C calls they fail with a Lua error, where the C stack once
// overflowed. In a child process, so that a crash fails the test alone.
struct NestedCase {
  const char* formula;
  bool ok;
  const char* ending;
};

void PrintTo(const NestedCase& c, std::ostream* os) { *os << c.formula; }

class NestedCallbacks : public testing::TestWithParam<NestedCase> {};

TEST_P(NestedCallbacks, EndWithoutOverflowingTheStack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = !GetParam().ok;
        const wxString result = Eval(GetParam().formula, &ok);
        std::fprintf(stderr, "[%s]\n", result.utf8_string().c_str());
        const bool expected = ok == GetParam().ok && result.EndsWith(GetParam().ending);
        // The next run nests as deep as the first.
        const bool again = Eval(GetParam().formula) == result;
        std::_Exit(expected && again ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, NestedCallbacks,
    testing::Values(
        NestedCase{"local function f(c) return (c:gsub('.', f)) end return f('x')", false, ":1: C stack overflow"},
        // pcall at every level: the deepest one catches it, the rest go on.
        NestedCase{"local function f(c) local ok, r = pcall(string.gsub, c, '.', f) return ok and r or 'deep' end "
                   "return f('x')",
                   true, "deep"},
        NestedCase{"local function cmp(a, b) table.sort({2, 1}, cmp) return a < b end table.sort({2, 1}, cmp)",
                   false, ":1: C stack overflow"},
        // Both kinds count together.
        NestedCase{"local g local function f(a, b) ('x'):gsub('.', g) return a < b end "
                   "g = function() table.sort({2, 1}, f) end return g()",
                   false, ":1: C stack overflow"},
        // Shallow nesting is no error.
        NestedCase{"local function f(c, n) n = n or 0 if n == 150 then return 'y' end "
                   "return (c:gsub('.', function(x) return f(x, n + 1) end)) end return f('x')",
                   true, "y"}));

// A state out of memory at any point of a run or its set-up: every margin
// above what the state holds is tried, for the limit and for the ceiling an
// allocation may not pass (twice the limit), so that each instruction finds
// the state past its limit once and each allocation fails once. The formula
// fails with LuaJIT's memory error, nothing ends the process (on a bare
// thread LuaJIT's panic would), and the state works again once memory is
// free.
TEST(SandboxDeathTest, OutOfMemoryAnywhereIsTheFormulasError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool good = true;
        RunOnBareThread([&] {
          const char* formula = "local t = {} for i = 1, 50 do t[i] = ('x'):rep(i) .. i end return #t[50] + 0.5";
          for (size_t margin = 0; margin <= 48 * 1024 && good; margin += 32) {
            for (const bool ceiling : {false, true}) {
              const size_t room = FormulaMemoryInUse() + margin;
              SetFormulaMemoryLimit(ceiling ? room / 2 : room);
              bool ok = true;
              const wxString result = Eval(formula, &ok);
              if (ok ? result != "52.5" : result != "not enough memory") {
                std::fprintf(stderr, "%s margin %zu: [%s]\n", ceiling ? "ceiling" : "limit", margin,
                             result.utf8_string().c_str());
                good = false;
              }
            }
          }
          SetFormulaMemoryLimit(kFormulaMemoryLimit);
          good = good && Eval(formula) == "52.5";
        });
        std::_Exit(good ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The last guard: should a Lua error ever be raised outside every protected
// call, the process says so before it ends.
TEST(SandboxDeathTest, AnUnprotectedErrorIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(RunOnBareThread([] {
                 lua_State* L = GetFormulaState(nullptr);
                 lua_pushstring(L, "boom");
                 lua_error(L);
               }),
               "Lua error outside a protected call: boom");
}

// Work inside single instructions that no instruction counts: concatenating
// a growing text copies it whole, comparing long texts reads them whole (in
// the VM and in sort). Each ends with the limit's error, also inside pcall,
// within about a second of processor time (bench/README.md has the figures).
class WorkInsideInstructionsDeathTest : public testing::TestWithParam<const char*> {};

TEST_P(WorkInsideInstructionsDeathTest, EndsWithTheLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testsupport::GuardAgainstWorkThatGoesOn(30, 300);
        bool ok = true;
        const wxString error = Eval(GetParam(), &ok);
        std::fprintf(stderr, "[%s]\n", error.utf8_string().c_str());
        std::_Exit(!ok && error.EndsWith("Lua instruction limit exceeded.") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, WorkInsideInstructionsDeathTest,
    testing::Values(
        "local s = ('x'):rep(2^20) while true do s = s .. 'x' end",
        "local s = ('x'):rep(2^20) while true do pcall(function() while true do s = s .. 'x' end end) end",
        // a is a text of 8 MiB: unbounded, each loop would run for half a
        // minute or more, far past the guard.
        "local a = ('x'):rep(2^16) for i = 1, 7 do a = a .. a end "
        "local b = a .. 'y' while true do local c = a < b end",
        "local a = ('x'):rep(2^16) for i = 1, 7 do a = a .. a end "
        "local b = a .. 'y' while true do pcall(function() while true do local c = a < b end end) end",
        // Two copies of a to sort: with a, the texts it was doubled from and
        // the buffer they were built in, a third would fill the state.
        "local a = ('x'):rep(2^16) for i = 1, 7 do a = a .. a end "
        "local t = {a .. 'b', a .. 'a'} while true do table.sort(t) end",
        // Each pass copies 10 MB: a thousand instructions, the hook's
        // interval, would take seconds.
        "local s = ('x'):rep(20000) for i = 1, 9 do s = s .. s end while true do local t = s .. 'x' end",
        // Library functions calling a built-in the formula gave them run no
        // instruction: each sort here takes about a second, some 450,000
        // calls of pcall that raise.
        "local t = {} for i = 1, 30000 do t[i] = i end for k = 1, 2 do table.sort(t, pcall) end return #t"));

// What a run allocates counts nothing against its limit: a text built line
// by line, a table of a thousand rows, a few megabytes built in a loop.
TEST(Sandbox, OrdinaryAllocationKeepsTheLimit) {
  const ResultCase cases[] = {
      {"local s = '' for i = 1, 2000 do s = s .. 'line ' .. i .. '\\n' end return #s", "18893"},
      {"local t = {} for i = 1, 1000 do t[i] = {name = 'row ' .. i, value = i * 2} end "
       "local s = 0 for i = 1, 10000 do s = s + t[i % 1000 + 1].value end return s",
       "10010000"},
      {"local line = ('x'):rep(65535) .. '\\n' local s = '' for i = 1, 32 do s = s .. line end return #s",
       "2097152"},
  };
  for (const ResultCase& c : cases) {
    bool ok = false;
    EXPECT_EQ(Eval(c.formula, &ok), c.expected) << c.formula;
    EXPECT_TRUE(ok) << c.formula;
  }
}

// Eight texts of a mebibyte and some bytes, built in a buffer of 1 MiB:
// asked for, texts and buffer take a little over 9 MiB, but each text is
// held in a block a quarter larger, 11 MiB with the buffer. The limit counts
// what is held: a state with 10 MiB of room left refuses them, one with
// 12 MiB has room.
TEST(Sandbox, TheMemoryLimitCountsBlocksAsHeld) {
  struct Case {
    double roomMiB;
    const char* result;
  };
  for (const Case& c : {Case{10, "not enough memory"}, Case{12, "8"}}) {
    std::string result;
    bool ok = true;
    // A state of its own, whose limit goes with it.
    std::thread([&] {
      Eval("return 1");
      SetFormulaMemoryLimit(FormulaMemoryInUse() + static_cast<size_t>(c.roomMiB * (1 << 20)));
      result = Eval("local t = {} for i = 1, 8 do t[i] = string.char(64 + i):rep(2^20) end return #t", &ok)
                   .utf8_string();
    }).join();
    EXPECT_EQ(result, c.result) << c.roomMiB << " MiB of room";
    EXPECT_EQ(ok, result == "8") << c.roomMiB << " MiB of room";
  }
}

// The garbage a run leaves for the collector is no data it holds. In a state
// of 16 MiB, a text of 1 MiB built from pieces of 16 KiB holds little at any
// time, but its copies leave twice the limit in garbage, faster than the
// collector's steps (one a allocation, however large) free it: it gets its
// value in every process, each with a fresh state (whose texts LuaJIT hashes
// with a seed of its own, which orders what the collector frees first). A run
// whose texts held together pass the limit fails with LuaJIT's memory error
// every time: one past twice the limit, and one that holds some 18 MiB,
// between the limit and that ceiling, which only the collection at the next
// instruction finds. The state is small so that faulting in fresh memory,
// dear under the sanitizer, stays far from the run's CPU time limit.
TEST(Sandbox, TheMemoryLimitCountsWhatARunHolds) {
  const ResultCase cases[] = {
      {"local p = string.rep('a', 16384) local s = '' for i = 1, 64 do s = s .. p end return #s", "1048576"},
      {"local p = string.rep('a', 16384) local t = {} local s = '' "
       "for i = 1, 64 do s = s .. p t[i] = s end return #t",
       "not enough memory"},
      {"local s = 'x' for i = 1, 18 do s = s .. s end local t = {} for i = 1, 72 do t[i] = s .. i end return #t",
       "not enough memory"},
  };
  for (const ResultCase& c : cases) {
    for (int process = 0; process < 12; ++process) {
      const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
        std::string result;
        std::thread([&] {
          Eval("return 1");
          SetFormulaMemoryLimit(FormulaMemoryInUse() + (16u << 20));
          result = Eval(c.formula).utf8_string();
        }).join();
        return result;
      });
      EXPECT_EQ(outcome.exitCode, 0) << c.formula;
      EXPECT_EQ(outcome.output, c.expected) << c.formula << " in process " << process;
    }
  }
}

// A result of 24 MiB is a text of 96 MiB (four bytes a character): with the
// formula state, which may hold twice its limit while the text is built,
// that is what a run may cost at its peak. Afterwards the process holds no
// more than the state may keep. The result was once widened into a buffer
// kept for the thread, and copied twice on its way out.
TEST(Sandbox, AResultCostsItsTextAndWhatTheStateHolds) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size grows";
  constexpr size_t kResult = 24u << 20;
  const testsupport::MemoryGrowth growth = testsupport::MeasureMemoryGrowth([&] {
    wxString result = Eval("local s = ('x'):rep(3 * 2^20) s = s .. s s = s .. s s = s .. s return s");
    if (result.length() != kResult) std::_Exit(1);
    wxString().swap(result);
  });
  const double limitMiB = static_cast<double>(kFormulaMemoryLimit) / (1 << 20);
  const double resultMiB = 4.0 * kResult / (1 << 20);
  EXPECT_GT(growth.peakMiB, 0);
  EXPECT_LT(growth.peakMiB, resultMiB + 2 * limitMiB + 16) << "MiB at the peak";
  EXPECT_LT(growth.afterMiB, limitMiB + 16) << "MiB after";
}

// A formula longer than its state may hold is refused before its text is
// converted, scanned or loaded, whichever way it runs: in a state of 1 MiB, a
// formula of 16 Mi characters (64 MiB as a text) fails with LuaJIT's memory
// error at once, and prepared it takes the text path. Measured in a child,
// the run adds nothing to what the process holds at its peak, and the
// preparation only its copy of the text; converting it would take 16 MiB
// more, each form of it scanned for arguments as much again.
TEST(Sandbox, AFormulaLongerThanItsStateIsRefusedBeforeItIsConverted) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size grows";
  constexpr size_t kCharacters = 16u << 20;
  const wxString formula = "return #'" + wxString('x', kCharacters) + "'";
  const double textMiB = 4.0 * static_cast<double>(formula.length()) / (1 << 20);
  testsupport::MemoryGrowth run;
  testsupport::MemoryGrowth prepared;
  std::thread([&] {
    Eval("return 1");
    SetFormulaMemoryLimit(FormulaMemoryInUse() + (1u << 20));
    run = testsupport::MeasureMemoryGrowth([&] {
      bool ok = true;
      if (Eval(formula, &ok) != "not enough memory" || ok) std::_Exit(1);
    });
    prepared = testsupport::MeasureMemoryGrowth([&] {
      PreparedFormula compiled;
      compiled.Prepare(formula, {}, "prepared");
      if (compiled.IsCompiled()) std::_Exit(1);
    });
  }).join();
  EXPECT_GE(run.peakMiB, 0) << "the run did not fail with the memory error";
  EXPECT_LT(run.peakMiB, 4) << "MiB at the run's peak";
  EXPECT_GE(prepared.peakMiB, 0) << "the formula was compiled";
  EXPECT_LT(prepared.peakMiB, textMiB + 4) << "MiB at the preparation's peak";
}

std::int64_t ClockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int PushText(lua_State* L, void* text) {
  const std::string& bytes = *static_cast<const std::string*>(text);
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 0;
}

// An instruction that allocates megabytes may take long, and a thousand of
// them come before the hook: what a run allocates has the clock read too.
// Past the grace and a second of processor time, the next megabyte the run
// allocates stops it, with no instruction in between.
TEST(Sandbox, AllocationsReadTheClockBetweenHookCalls) {
  lua_State* L = GetFormulaState(nullptr);
  ASSERT_NE(L, nullptr);
  std::string first(kFormulaClockBytes, 'a');
  std::string second(kFormulaClockBytes, 'b');
  ArmFormulaHook(L);
  const std::int64_t armed = ClockNs(CLOCK_MONOTONIC_COARSE);
  while (ClockNs(CLOCK_MONOTONIC_COARSE) - armed <= kFormulaTimeGraceNs)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Past the grace: this allocation starts the run's processor time.
  ASSERT_EQ(FormulaProtectedCall(L, PushText, &first, 0), 0);
  const std::int64_t timed = ClockNs(CLOCK_THREAD_CPUTIME_ID);
  while (ClockNs(CLOCK_THREAD_CPUTIME_ID) - timed <= kFormulaCpuLimitNs) {
  }
  EXPECT_FALSE(FormulaBudgetSpent());
  ASSERT_EQ(FormulaProtectedCall(L, PushText, &second, 0), 0);
  EXPECT_TRUE(FormulaBudgetSpent());
  lua_settop(L, 0);
  EXPECT_EQ(Eval("local s = 0 for i = 1, 1000 do s = s + i end return s"), "500500");
}

TEST(Sandbox, CancelStopsALibraryCall) {
  QuorvelGenerationControl control;
  CurrentGenerationScope scope(&control);
  control.RequestCancel(CancelReason::Cancelled);
  for (const char* formula : {"return string.find(string.rep('a', 20000), '.-.-.-.-b')",
                              "local s = string.rep('a', 2e6) return s:find(string.rep('a', 1e6) .. 'b', 1, true)"}) {
    bool ok = true;
    const wxString error = Eval(formula, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.EndsWith("Report generation cancelled.")) << error;
  }
}

TEST(Sandbox, RunawayPatternEndsBeforeTheTimeOut) {
  auto control = std::make_shared<QuorvelGenerationControl>();
  CurrentGenerationScope scope(control.get());
  GenerationWatchdog watchdog(control);
  watchdog.Start(60);
  bool ok = true;
  const wxString error = Eval("return string.find(string.rep('a', 20000), '.-.-.-.-b')", &ok);
  watchdog.Stop();
  EXPECT_FALSE(ok);
  // Ended by the limit, well before the watchdog would cancel the run.
  EXPECT_TRUE(error.EndsWith("Lua instruction limit exceeded.")) << error;
  EXPECT_FALSE(control->IsCancelled());
  EXPECT_EQ(Eval("return ('abc'):find('b')"), "2");
}

// A toolkit assertion would open a dialog in the program: fail the test instead.
void FailOnAssert(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                << file.utf8_string() << ":" << line;
}

class NoAssertion : public testing::Test {
 protected:
  void SetUp() override { previous = wxSetAssertHandler(FailOnAssert); }
  void TearDown() override { wxSetAssertHandler(previous); }
  wxAssertHandler_t previous = nullptr;
};

TEST_F(NoAssertion, FormatDateWithANul) {
  const wxString nul(wxUniChar(0));
  EXPECT_EQ(Eval("return FormatDate('2024-03-05', '\\0')"), nul);
  EXPECT_EQ(Eval("return FormatDate('2024-03-05', '%d\\0%m')"), "05" + nul + "03");
  EXPECT_EQ(Eval("return FormatDate('2024-03-05', ('%Y'):rep(3000)):len()"), "12000");
}

// UTF-8 bytes of a code point past U+10FFFF read as U+FFFD; a formula text
// holding one cannot be written as UTF-8 and loads as an empty chunk, its
// chunk name as "Quorvel".
TEST_F(NoAssertion, CodePointsPastUnicode) {
  const wxString replacement(wxUniChar(0xFFFD));
  EXPECT_EQ(Eval("return 'a\\244\\144\\128\\128b'"), "a" + replacement + "b");
  EXPECT_EQ(Eval("return FormatDate('\\244\\144\\128\\128')"), replacement);
  EXPECT_EQ(Eval("return FormatDate('2024-03-05', '%Y\\244\\144\\128\\128')"), "2024" + replacement);
  EXPECT_EQ(Eval("return NumberToText('\\244\\144\\128\\128')"), AmountInWords(0));
  bool ok = false;
  EXPECT_EQ(Eval("return 'x" + wxString(wxUniChar(0x110000)) + "'", &ok), "");
  EXPECT_TRUE(ok);
  const wxString error = EvaluateLuaFormula("return nil + 1", &ok, wxString(wxUniChar(0x110000)));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.StartsWith("[string \"Quorvel\"]:1:")) << error;
}

}  // namespace
