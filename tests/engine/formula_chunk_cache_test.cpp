// Compiled formulas are kept for reuse on the thread's state: the same text
// on row after row is compiled twice (the second time it is kept), with the
// results it had when it was compiled every time: a fresh environment for
// every run, the same errors under the same chunk name. A compile the limit
// stopped is kept as its error at once; one a cancel or the state's memory
// stopped is not.
#include "engine/formula_chunk_cache.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>

extern "C" {
#include <lua.h>
}

#include "engine/formula_compile.h"
#include "engine/formula_sandbox.h"
#include "model/quorvel.h"
#include "run_support/generation_control.h"
#include "support/processor_time.h"
#include "support/slow_compile.h"

namespace {

std::string Eval(const std::string& formula, bool* ok = nullptr, const char* chunk = "kept") {
  return EvaluateLuaFormula(wxString::FromUTF8(formula), ok, chunk).utf8_string();
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The compiles made on this thread since it was made, or since Made() was
// last asked.
class Compiles {
 public:
  std::uint64_t Made() {
    const std::uint64_t now = FormulaCompileCount();
    const std::uint64_t made = now - from_;
    from_ = now;
    return made;
  }

 private:
  std::uint64_t from_ = FormulaCompileCount();
};

// Compiled twice, so that it is kept.
void Keep(const std::string& formula) {
  Eval(formula);
  Eval(formula);
}

TEST(FormulaChunks, ATextGivenAgainRunsAsNewWithoutACompile) {
  // Each run changes its globals and its copy of a library.
  const std::string formula = "total = (total or 0) + 1 string.upper = nil return total";
  Compiles compiles;
  for (int row = 0; row < 50; ++row) EXPECT_EQ(Eval(formula), "1") << "row " << row;
  EXPECT_EQ(compiles.Made(), 2u) << "50 rows";
  EXPECT_EQ(Eval("return string.upper('a') .. tostring(total)"), "Anil");
  // A condition drawn on every row of a page.
  Quorvel report("r");
  compiles.Made();
  for (int row = 0; row < 100; ++row) EXPECT_TRUE(report.EvaluateCondition(row, "return 1 < 2", false));
  EXPECT_EQ(compiles.Made(), 2u) << "a condition on 100 rows";
}

// A kept function holds nothing of its last run: the 8 MiB text a global
// of that run held is garbage once the run is over.
TEST(FormulaChunks, AKeptFunctionHoldsNothingOfItsRun) {
  std::thread([] {
    lua_State* L = GetFormulaState(nullptr);
    ASSERT_NE(L, nullptr);
    const size_t before = FormulaMemoryInUse();
    const std::string formula = "held = ('x'):rep(2^23) return #held";
    Keep(formula);
    FormulaProtectedCall(
        L,
        [](lua_State* state, void*) {
          lua_gc(state, LUA_GCCOLLECT, 0);
          return 0;
        },
        nullptr, 0);
    EXPECT_LT(FormulaMemoryInUse(), before + (4u << 20));
    Compiles compiles;
    EXPECT_EQ(Eval(formula), "8388608");
    EXPECT_EQ(compiles.Made(), 0u);
  }).join();
}

TEST(FormulaChunks, ErrorsAreTheSameUnderTheirOwnChunkNames) {
  Compiles compiles;
  for (int row = 0; row < 3; ++row) {
    for (const std::string chunk : {"first", "second"}) {
      bool ok = true;
      EXPECT_EQ(Eval("local a = 1\nerror('boom')", &ok, chunk.c_str()), "[string \"" + chunk + "\"]:2: boom");
      EXPECT_FALSE(ok);
      EXPECT_EQ(Eval("return 1 +", &ok, chunk.c_str()),
                "[string \"" + chunk + "\"]:1: unexpected symbol near '<eof>'");
      EXPECT_FALSE(ok);
    }
  }
  // The run's error twice a name, the syntax error once.
  EXPECT_EQ(compiles.Made(), 6u);
}

// Compiled again, the chain would take the run's whole second on every row.
TEST(FormulaChunks, ACompileTheLimitStoppedIsKeptAsItsError) {
  const std::string& chain = testsupport::LongOrChain();
  Compiles compiles;
  const std::string first = Eval(chain);
  EXPECT_EQ(first, "Lua instruction limit exceeded.");
  const double start = ThreadSeconds();
  for (int row = 0; row < 5; ++row) {
    bool ok = true;
    EXPECT_EQ(Eval(chain, &ok), first);
    EXPECT_FALSE(ok);
  }
  EXPECT_LT(ThreadSeconds() - start, 0.2 * testsupport::kProcessorTimeScale);
  EXPECT_EQ(compiles.Made(), 1u);
}

TEST(FormulaChunks, ACompileACancelStoppedIsNotKept) {
  {
    QuorvelGenerationControl control;
    CurrentGenerationScope current(&control);
    control.RequestCancel(CancelReason::Cancelled);
    EXPECT_EQ(Eval("return 6 * 7"), "Report generation cancelled.");
  }
  EXPECT_EQ(Eval("return 6 * 7"), "42");
}

TEST(FormulaChunks, WhatADrawingLeftOrARefusalIsLetGo) {
  Keep("return 'drawn'");
  Compiles compiles;
  ReclaimFormulaMemory();
  EXPECT_EQ(Eval("return 'drawn'"), "drawn");
  EXPECT_EQ(compiles.Made(), 1u) << "after the drawing";
  // A state of its own, whose limit goes with it.
  std::thread([] {
    Keep("return 'kept'");
    SetFormulaMemoryLimit(FormulaMemoryInUse() + (256u << 10));
    EXPECT_EQ(Eval("return ('x'):rep(2^20)"), "not enough memory");
    Compiles compiles;
    EXPECT_EQ(Eval("return 'kept'"), "kept");
    EXPECT_EQ(compiles.Made(), 1u) << "after the refusal";
  }).join();
}

// A condition with its row's values is a new text on every row: those keep
// nothing, so they push out no text that is kept.
TEST(FormulaChunks, TextsThatDifferOnEveryRowKeepNothing) {
  ReclaimFormulaMemory();
  Keep("return 'page header'");
  for (size_t row = 0; row < 4 * kFormulaChunksKept; ++row) Eval("return " + std::to_string(row) + " > 10");
  Compiles compiles;
  EXPECT_EQ(Eval("return 'page header'"), "page header");
  EXPECT_EQ(compiles.Made(), 0u);
}

TEST(FormulaChunks, TheLeastRecentlyUsedGoesFirst) {
  ReclaimFormulaMemory();
  const auto text = [](size_t i) { return "return " + std::to_string(i); };
  for (size_t i = 0; i < kFormulaChunksKept; ++i) Keep(text(i));
  Compiles compiles;
  for (size_t i = 0; i < kFormulaChunksKept; ++i) EXPECT_EQ(Eval(text(i)), std::to_string(i));
  EXPECT_EQ(compiles.Made(), 0u) << "all kept";
  Keep(text(kFormulaChunksKept));
  compiles.Made();
  Eval(text(1));
  EXPECT_EQ(compiles.Made(), 0u) << "kept";
  Eval(text(0));
  EXPECT_EQ(compiles.Made(), 1u) << "pushed out";
  // A text longer than all that is kept is compiled every time.
  const std::string big = "return #'" + std::string(kFormulaChunkBytesKept, 'x') + "'";
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Eval(big), std::to_string(kFormulaChunkBytesKept));
  EXPECT_EQ(compiles.Made(), 3u) << "too long to keep";
}

}  // namespace
