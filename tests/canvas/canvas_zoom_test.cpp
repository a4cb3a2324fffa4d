// Zoom steps of the View commands, and the canvas's zoom after them.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "canvas/canvas_zoom.h"
#include "editing_fixture.h"

namespace canvastest {
namespace {

// One step: the zoom before, the factor applied and the zoom expected after.
struct ZoomCase {
  double current;
  double factor;
  double expected;
};

// Results stay within 0.25..4: 3.5 x 1.25 = 4.375 caps at 4, and 0.25 x 0.8 = 0.2 stays at 0.25.
// Zero, negative and NaN factors give 1.0, infinity gives 4.
const ZoomCase kZoomCases[] = {
    {1.0, 1.25, 1.25},  {1.5625, 1.25, 1.953125}, {3.5, 1.25, 4.0},
    {0.25, 0.8, 0.25},  {2.0, 0.8, 1.6},          {3.0, 0.0, 1.0},
    {0.3, -2.0, 1.0},   {2.0, std::numeric_limits<double>::quiet_NaN(), 1.0},
    {1.0, std::numeric_limits<double>::infinity(), 4.0},
};

TEST(ZoomStep, FollowsTheFactorWithinLimits) {
  for (const ZoomCase& c : kZoomCases) {
    EXPECT_DOUBLE_EQ(ZoomAfterStep(c.current, c.factor), c.expected) << c.current << " x " << c.factor;
  }
}

class CanvasZoom : public EditingTest {};

TEST_F(CanvasZoom, ThreeZoomInsThenActualSize) {
  // 1.25 cubed is 1.953125; ZoomBy(0) returns to 1.0; ten 0.8 steps pass below 0.25 on the seventh
  // and stop there.
  for (int i = 0; i < 3; ++i) Canvas()->ZoomBy(1.25);
  EXPECT_EQ(Canvas()->zoom, 1.953125);
  Canvas()->ZoomBy(0);
  EXPECT_EQ(Canvas()->zoom, 1.0);
  for (int i = 0; i < 10; ++i) Canvas()->ZoomBy(0.8);
  EXPECT_EQ(Canvas()->zoom, 0.25);
  Canvas()->ZoomBy(100);
  EXPECT_EQ(Canvas()->zoom, 4.0);
  Canvas()->ZoomBy(1.25);
  EXPECT_EQ(Canvas()->zoom, 4.0);
}

TEST_F(CanvasZoom, ZoomKeepsTheCentreOfTheViewInPlace) {
  Canvas()->ZoomBy(2.0);
  // Lets the scroll and size events from the zoom settle before the view is read.
  Yield();
  const wxSize client = Canvas()->GetClientSize();
  const wxPoint centre(client.x / 2, client.y / 2);
  const wxPoint before = Canvas()->DeviceToLogical(centre);
  Canvas()->ZoomBy(1.25);
  Yield();
  const wxPoint after = Canvas()->DeviceToLogical(centre);
  // The logical centre may move by at most one unit.
  EXPECT_LE(std::abs(after.x - before.x), 1);
  EXPECT_LE(std::abs(after.y - before.y), 1);
}

}  // namespace
}  // namespace canvastest
