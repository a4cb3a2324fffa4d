// What a drawing's end gives back of the formula memory its conditions left:
// the drawing thread's kept blocks, and nothing while a formula of that
// thread still runs or when another thread finishes the drawing.
#include "render/page_drawing_control.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

#include "engine/formula_sandbox.h"
#include "support/report_fixture.h"

namespace {

constexpr size_t kFilled = size_t{4} << 20;

class DrawingEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texts of megabytes built and dropped leave freed blocks kept for reuse.
    for (int i = 0; i < 100 && FormulaMemoryKept() < kFilled; ++i) {
      bool ok = false;
      EvaluateLuaFormula(BigTextCondition(), &ok, "fill");
      ASSERT_TRUE(ok);
    }
    ASSERT_GE(FormulaMemoryKept(), kFilled);
  }
};

TEST_F(DrawingEnd, GivesTheDrawingThreadsFormulaMemoryBack) {
  PageDrawingControl drawing(0);
  { PageDrawingScope page(drawing, nullptr); }
  drawing.Finish();
  EXPECT_EQ(FormulaMemoryKept(), 0u);
}

TEST_F(DrawingEnd, FinishedByAnotherThreadLeavesThatThreadsFormulaMemory) {
  const size_t kept = FormulaMemoryKept();
  PageDrawingControl drawing(0);
  std::thread([&drawing] { PageDrawingScope page(drawing, nullptr); }).join();
  drawing.Finish();
  EXPECT_EQ(FormulaMemoryKept(), kept);
}

struct Nested {
  size_t before = 0;
  size_t after = 0;
};

// A drawing that starts and ends while a formula of the thread runs (as one
// an event handler draws inside a heartbeat would).
int DrawAndFinish(lua_State*, void* data) {
  auto* nested = static_cast<Nested*>(data);
  nested->before = FormulaMemoryKept();
  PageDrawingControl drawing(0);
  { PageDrawingScope page(drawing, nullptr); }
  drawing.Finish();
  nested->after = FormulaMemoryKept();
  return 0;
}

TEST_F(DrawingEnd, FinishedInsideARunningFormulaLeavesItsMemory) {
  lua_State* L = GetFormulaState(nullptr);
  ASSERT_NE(L, nullptr);
  Nested nested;
  ASSERT_EQ(FormulaProtectedCall(L, DrawAndFinish, &nested, 0), 0);
  EXPECT_GE(nested.before, kFilled);
  EXPECT_EQ(nested.after, nested.before);
}

}  // namespace
