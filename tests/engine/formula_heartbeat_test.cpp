// A formula beats the thread's heartbeat as it runs, through its instruction
// hook and, while it compiles, between the pieces of its source: a long one
// reaches it every few tens of milliseconds and ends soon after a stop heard
// there, the heartbeat's time does not count against the run's limit, and a
// formula asked for inside the heartbeat (by an event it lets through) is
// refused, never run inside the one held in its hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/formula_sandbox.h"
#include "engine/prepared_formula.h"
#include "run_support/generation_control.h"
#include "run_support/work_beat.h"
#include "support/case_names.h"
#include "support/processor_time.h"
#include "support/report_fixture.h"
#include "support/slow_compile.h"

namespace {

using testsupport::ProcessorSeconds;

class CallingHeartbeat final : public WorkHeartbeat {
 public:
  explicit CallingHeartbeat(std::function<void()> beat) : WorkHeartbeat(true), beat_(std::move(beat)) {}

 private:
  void Beat() override { beat_(); }
  std::function<void()> beat_;
};

// The longest stretch of processor time without a call of the heartbeat,
// from the start of the work to its end.
class Gaps {
 public:
  Gaps() : last_(ProcessorSeconds()) {}
  void Call() { Mark(); }
  double Longest() {
    Mark();
    return longest_;
  }

 private:
  void Mark() {
    const double now = ProcessorSeconds();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  double last_;
  double longest_ = 0;
};

// Far above the heartbeat's interval and what the texts' copies and
// comparisons between two beats take on a busy machine, far below a run's
// second of processor time.
constexpr double kBeatBound = testsupport::kMemoryWorkBeatBound;

// Comparisons of two 4 MiB texts, a few instructions each, for about as
// much of the process's processor time as given (os.clock, read before the
// texts are built: a heartbeat while they are built, as a busy machine
// makes it come, is inside the time too), then "done".
std::string HiddenWorkFor(int milliseconds) {
  return "local t = os.clock() local a = ('x'):rep(2^16) for i = 1, 6 do a = a .. a end local b = a .. 'y' "
         "while (os.clock() - t) * 1000 < " +
         std::to_string(milliseconds) + " do local c = a < b end return 'done'";
}

// The state keeps the blocks a run frees for the next runs: the first run
// of a process that builds long texts pays for fresh memory, whose page
// faults cost tens of milliseconds inside one instruction on some machines.
void WarmTheState(const char* formula = BigTextCondition()) {
  bool ok = false;
  EvaluateLuaFormula(formula, &ok, "warm");
  ASSERT_TRUE(ok);
}

struct LongRunCase {
  const char* what;
  const char* formula;
  const char* warm;  // builds the texts the formula builds
};

void PrintTo(const LongRunCase& c, std::ostream* os) { *os << c.what; }

class LongRun : public testing::TestWithParam<LongRunCase> {};

TEST_P(LongRun, BeatsAsItRunsAndEndsSoonAfterAStop) {
  WarmTheState(GetParam().warm);
  QuorvelGenerationControl control;
  control.Begin();
  CurrentGenerationScope current(&control);
  const double start = ProcessorSeconds();
  double stopAt = -1;
  Gaps gaps;
  CallingHeartbeat heartbeat([&] {
    gaps.Call();
    if (stopAt < 0 && ProcessorSeconds() - start >= 0.4) {
      stopAt = ProcessorSeconds();
      control.RequestCancel(CancelReason::Cancelled);
    }
  });
  bool ok = true;
  const wxString error = EvaluateLuaFormula(GetParam().formula, &ok, "slow");
  const double end = ProcessorSeconds();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.EndsWith("Report generation cancelled.")) << error;
  EXPECT_LT(gaps.Longest(), kBeatBound);
  ASSERT_GE(stopAt, 0) << "the heartbeat never said stop";
  EXPECT_LT(end - stopAt, kBeatBound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongRun,
    testing::Values(LongRunCase{"a condition that runs to its limit", SlowToLimitCondition(), BigTextCondition()},
                    // Each comparison takes about a millisecond, two
                    // instructions: a thousand instructions take a third
                    // of a second or more.
                    LongRunCase{"comparisons of 8 MiB texts",
                                "local a = ('x'):rep(2^16) for i = 1, 7 do a = a .. a end local b = a .. 'y' "
                                "while true do local c = a < b and a < b and a < b and a < b and a < b and a < b end",
                                "local a = ('x'):rep(2^16) for i = 1, 7 do a = a .. a end local b = a .. 'y' "
                                "return #b"},
                    // No instruction runs while it compiles, for 4 to 7 s.
                    LongRunCase{"a chain of 60,000 or compiled", testsupport::LongOrChain().c_str(), "return 1"}),
    [](const testing::TestParamInfo<LongRunCase>& info) { return testsupport::CaseName(info.param.what); });

// A sort whose order function is a built-in runs no instruction, some
// 450,000 calls of pcall that raise for each sort here: each call is charged,
// so the heartbeat comes as for Lua code, and the limit ends the run.
TEST(FormulaHeartbeat, ReachesALibraryCallingABuiltIn) {
  Gaps gaps;
  CallingHeartbeat heartbeat([&] { gaps.Call(); });
  bool ok = true;
  const wxString error = EvaluateLuaFormula(
      "local t = {} for i = 1, 30000 do t[i] = i end for k = 1, 2 do table.sort(t, pcall) end return #t", &ok, "sort");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.EndsWith("Lua instruction limit exceeded.")) << error;
  EXPECT_LT(gaps.Longest(), kBeatBound);
}

// The heartbeat's first call takes 1.2 s of processor time, more than a run
// may spend; the formula's own work takes about 0.3 s of it.
TEST(FormulaHeartbeat, ItsTimeIsNotTheRuns) {
  bool called = false;
  CallingHeartbeat heartbeat([&] {
    if (std::exchange(called, true)) return;
    const double since = ProcessorSeconds();
    while (ProcessorSeconds() - since < 1.2) {
    }
  });
  bool ok = false;
  const wxString result = EvaluateLuaFormula(HiddenWorkFor(1500), &ok, "hidden work");
  EXPECT_TRUE(called);
  EXPECT_TRUE(ok) << result;
  EXPECT_EQ(result.utf8_string(), "done");
}

struct InsideCase {
  const char* what;
  bool prepared;  // compiled in the state before the held formula began
};

void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.what; }

class FormulaInsideTheHeartbeat : public testing::TestWithParam<InsideCase> {};

TEST_P(FormulaInsideTheHeartbeat, IsRefusedAndTheHeldOneGoesOn) {
  PreparedFormula prepared;
  prepared.Prepare("return 1 + 1", {}, "inside");
  std::vector<std::pair<bool, wxString>> inside;
  CallingHeartbeat heartbeat([&] {
    bool ok = true;
    const wxString result = GetParam().prepared ? prepared.Evaluate({}, &ok)
                                                : EvaluateLuaFormula("return 1 + 1", &ok, "inside");
    inside.emplace_back(ok, result);
  });
  bool ok = false;
  const wxString result = EvaluateLuaFormula(HiddenWorkFor(300), &ok, "held");
  ASSERT_FALSE(inside.empty()) << "the heartbeat was not called while the formula ran";
  for (const auto& [insideOk, insideResult] : inside) {
    EXPECT_FALSE(insideOk);
    EXPECT_EQ(insideResult.utf8_string(), kFormulaRefusedText);
  }
  EXPECT_TRUE(ok) << result;
  EXPECT_EQ(result.utf8_string(), "done");
  // Once the held formula has ended, both run again.
  ok = false;
  EXPECT_EQ(prepared.Evaluate({}, &ok).utf8_string(), "2");
  EXPECT_TRUE(ok);
  EXPECT_EQ(EvaluateLuaFormula("return 1 + 1", &ok, "after").utf8_string(), "2");
  EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormulaInsideTheHeartbeat,
                         testing::Values(InsideCase{"text", false}, InsideCase{"prepared", true}),
                         [](const testing::TestParamInfo<InsideCase>& info) { return std::string(info.param.what); });

}  // namespace
