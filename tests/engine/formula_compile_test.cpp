// A formula's compile is work of its run. Chains of "or", "and" and "elseif"
// of 60,000 links take LuaJIT's parser 4 to 7 s of processor time (the square
// of their length), running no instruction: each way a formula gets compiled
// (a formula's text, a prepared formula, the check whether a text loads)
// ends within a few seconds of processor time with the limit's message. That
// a cancel and the heartbeat reach a compile is tested with the heartbeat
// (formula_heartbeat_test.cpp), a generation's cancel and time-out with the
// generation (generation_run_test.cpp).
#include "engine/formula_compile.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "engine/formula_sandbox.h"
#include "engine/prepared_formula.h"
#include "run_support/generation_control.h"
#include "support/case_names.h"
#include "support/processor_time.h"
#include "support/slow_compile.h"

namespace {

using testsupport::CompileChain;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The run's second of processor time, the grace before it counts, and room
// for a piece of the source late in the chain; it took 4 to 7 s.
constexpr double kCompileBound = 2.5 * testsupport::kProcessorTimeScale;

constexpr char kLimitText[] = "Lua instruction limit exceeded.";

struct ChainCase {
  const char* what;
  std::string code;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.what; }

class LongChain : public testing::TestWithParam<ChainCase> {};

TEST_P(LongChain, EndsWithTheLimitOnEveryPath) {
  const std::string& code = GetParam().code;
  const wxString text = wxString::FromUTF8(code);
  {
    const double start = ThreadSeconds();
    bool ok = true;
    const wxString error = EvaluateLuaFormula(text, &ok, "chain");
    EXPECT_LT(ThreadSeconds() - start, kCompileBound) << "text";
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.utf8_string(), kLimitText);
  }
  {
    const double start = ThreadSeconds();
    PreparedFormula prepared;
    prepared.Prepare(text, {}, "chain");
    bool ok = true;
    const wxString error = prepared.Evaluate({}, &ok);
    EXPECT_LT(ThreadSeconds() - start, kCompileBound) << "prepared";
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.utf8_string(), kLimitText);
  }
  {
    lua_State* L = GetFormulaState(nullptr);
    ASSERT_NE(L, nullptr);
    const double start = ThreadSeconds();
    EXPECT_FALSE(FormulaLoads(L, code, "check"));
    EXPECT_LT(ThreadSeconds() - start, kCompileBound) << "check";
  }
  // The next run gets its whole limit.
  EXPECT_EQ(EvaluateLuaFormula("local s = 0 for i = 1, 1000 do s = s + i end return s", nullptr, "after"), "500500");
}

INSTANTIATE_TEST_SUITE_P(
    Compile, LongChain,
    testing::Values(ChainCase{"or", CompileChain("local x return x", " or x", 60000)},
                    ChainCase{"and", CompileChain("local x return x", " and x", 60000)},
                    ChainCase{"elseif", CompileChain("local x if x then", " elseif x then", 60000, " end")}),
    testsupport::NameFromWhat());

// A prepared formula whose compile the limit stopped fails every row at
// once: compiling each row's text (a new one with every value) would take
// the whole limit again on every row.
TEST(FormulaCompile, APreparedFormulaTheLimitStoppedFailsEveryRowAtOnce) {
  const wxString chain = wxString::FromUTF8(CompileChain("local x return {$t.qty} == 0", " or x", 60000));
  PreparedFormula prepared;
  prepared.Prepare(chain, {"{$t.qty}"}, "rows");
  const double start = ThreadSeconds();
  for (int row = 0; row < 5; ++row) {
    bool ok = true;
    const wxString result = prepared.Evaluate({{"{$t.qty}", "INTEGER", wxString::Format("%d", row + 2)}}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(result.utf8_string(), kLimitText) << "row " << row;
  }
  EXPECT_LT(ThreadSeconds() - start, 0.2 * testsupport::kProcessorTimeScale);
}

// How a compile ends decides what may be kept of it (formula_chunk_cache.h).
TEST(FormulaCompile, TellsHowItEnded) {
  lua_State* L = GetFormulaState(nullptr);
  ASSERT_NE(L, nullptr);
  std::string failure;
  EXPECT_EQ(TryCompileFormula(L, "return 1 +", "ends", &failure), FormulaCompileEnd::Failed);
  EXPECT_EQ(failure, "[string \"ends\"]:1: unexpected symbol near '<eof>'");
  EXPECT_EQ(TryCompileFormula(L, testsupport::LongOrChain(), "ends", &failure), FormulaCompileEnd::OverLimit);
  EXPECT_EQ(failure, kLimitText);
  QuorvelGenerationControl control;
  CurrentGenerationScope current(&control);
  control.RequestCancel(CancelReason::Cancelled);
  // As a run of a cancelled generation stops at its first instruction.
  EXPECT_EQ(TryCompileFormula(L, "return 1", "ends", &failure), FormulaCompileEnd::Interrupted);
  EXPECT_EQ(failure, "Report generation cancelled.");
}

}  // namespace
