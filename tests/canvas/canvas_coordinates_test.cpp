// Rounding, guide tolerance and search, window-to-page conversion, zoom
// anchoring and snapping to guides.
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/canvas_geometry.h"
#include "design_page_fixture.h"

namespace canvastest {
namespace {

// Ties move away from zero in both directions, while anything short of a half rounds toward it
// (2.4999 gives 2 and -2.4999 gives -2).
TEST(CanvasGeometry, RoundsHalvesAwayFromZero) {
  const struct {
    double v;
    int expected;
  } cases[] = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.v), c.expected) << c.v;
}

TEST(CanvasGeometry, GuideToleranceIsAboutSixWindowPixels) {
  const struct {
    double zoom;
    int expected;
  } cases[] = {{0.25, 24}, {0.5, 12}, {1.0, 6}, {1.5, 4}, {2.0, 3}, {4.0, 2}, {3.0, 2}, {0.3, 20}};
  // Each expectation equals 6 / zoom rounded half away from zero. For example, 6 / 4 = 1.5 gives
  // 2, and 6 / 0.3 = 20.
  for (const auto& c : cases) EXPECT_EQ(GuideTolerance(c.zoom), c.expected) << c.zoom;
}

TEST(CanvasGeometry, FindsTheNearestGuideWithinTheTolerance) {
  const std::vector<int> guides = {100, 110, 90, 200};
  const struct {
    int value, tolerance, expected;
  } cases[] = {
      {100, 6, 0},   // exact
      {105, 6, 0},   // 100 and 110 equally near: the one added first
      {95, 6, 0},    // 100 and 90 equally near
      {93, 6, 2},    // 90 nearer
      {206, 6, 3},   // at the tolerance
      {207, 6, -1},  // just beyond it
      {150, 24, -1},
      {176, 24, 3},
  };
  // The result is an index into the guides, or -1. Ties go to the lower index, and a distance
  // equal to the tolerance still counts: 206 against 200 with tolerance 6 gives index 3.
  for (const auto& c : cases) EXPECT_EQ(FindNearestGuide(guides, c.value, c.tolerance), c.expected) << c.value;
  EXPECT_EQ(FindNearestGuide({}, 10, 100), -1);
}

// Window pixels of edges near the ends of the int range, at the zooms where
// they pass it: counted in 64 bits, never wrapped into a false snap.
TEST(CanvasGeometry, GuideSnapShiftCountsFarEdgesInSixtyFourBits) {
  // Each case has two edges, and the result is the page-unit shift that puts the nearer one on the
  // guide. In the first case the edge 2^30 + 1 is 2 units, or 4 px at zoom 2, above the guide, so
  // the shift is -2. In the third case INT_MIN is 2^32 px from 0 at zoom 2, which would wrap to 0
  // in 32 bits; the second edge, 1 unit away, gives the real shift of -1.
  constexpr int kEdge = 1 << 30;
  const struct {
    const char* what;
    std::vector<int> guides;
    int first, second;
    double zoom;
    bool snaps;
    int shift;
  } cases[] = {
      {"an edge at 2^30 at zoom 2", {kEdge - 1}, kEdge + 1, 0, 2.0, true, -2},
      {"the largest edge at zoom 4", {INT_MAX}, INT_MAX - 1, 0, 4.0, true, 1},
      {"the lowest edge far from the guide", {0}, INT_MIN, 1, 2.0, true, -1},
      {"the ends of the range wrap to 4 px apart", {INT_MAX}, INT_MIN, INT_MIN, 4.0, false, 0},
      {"a guide at 2^30, edges below zero", {kEdge}, -kEdge, -2, 2.0, false, 0},
      {"a shift past the int range is held at its end", {INT_MAX}, INT_MIN, INT_MIN, 1e-9, true, INT_MAX},
  };
  for (const auto& c : cases) {
    // The sentinel shows that the shift is written only when a snap is reported.
    int shift = 12345;
    EXPECT_EQ(GuideSnapShift(c.guides, c.first, c.second, c.zoom, &shift), c.snaps) << c.what;
    EXPECT_EQ(shift, c.snaps ? c.shift : 12345) << c.what;
  }
}

class CanvasCoordinates : public DesignPageTest {
 protected:
  void SetUp() override {
    report_ = new Quorvel("coordinates");
    AddSection(*report_, "Details", SectionKind::Details, 400);
    MakePage(report_);
  }
  // Yield lets the scroll take effect. The assert holds because one scroll unit is one pixel.
  void ScrollTo(int x, int y) {
    page_->Scroll(x, y);
    Yield();
    ASSERT_EQ(page_->GetViewStart(), wxPoint(x, y));
  }
  // What the page scrolls over; never smaller than the view.
  wxSize VirtualSize() const {
    // Checks the rule first: the zoomed page, rounded half away from zero, plus the content origin
    // and 2, and never less than the client size.
    const wxPoint origin = Canvas()->ContentOrigin();
    const wxSize view = Canvas()->GetClientSize();
    const wxSize page(origin.x + RoundHalfAway(Canvas()->pageSize.x * Canvas()->zoom) + 2,
                      origin.y + RoundHalfAway(Canvas()->pageSize.y * Canvas()->zoom) + 2);
    EXPECT_EQ(Canvas()->GetVirtualSize(), wxSize(std::max(page.x, view.x), std::max(page.y, view.y)));
    return Canvas()->GetVirtualSize();
  }
  Quorvel* report_ = nullptr;
};

TEST_F(CanvasCoordinates, PageIsBuiltAsTheLayoutSays) {
  EXPECT_EQ(page_->GetName(), "test canvas");
  EXPECT_EQ(Canvas()->GetName(), "test canvas");
  EXPECT_EQ(Canvas()->pageSize, wxSize(1600, 2400));
  EXPECT_EQ(Canvas()->zoom, 1.0);
  EXPECT_EQ(Canvas()->GetBackgroundColour(), wxColour(128, 128, 128));
  EXPECT_EQ(Canvas()->report, report_);
  EXPECT_TRUE(page_->ownsReport);
  EXPECT_EQ(page_->frame, &host_);
  int ux = 0, uy = 0;
  page_->GetScrollPixelsPerUnit(&ux, &uy);
  // One pixel per scroll unit, so the view start is in window pixels.
  EXPECT_EQ(wxPoint(ux, uy), wxPoint(1, 1));
  // The scrollable area is the page at the zoom plus the border and 2.
  const wxPoint origin = Canvas()->ContentOrigin();
  EXPECT_EQ(VirtualSize(), wxSize(origin.x + 1600 + 2, origin.y + 2400 + 2));
  // The page fits its tab and scrolls the canvas.
  EXPECT_LT(Canvas()->GetClientSize().x, 900);
  EXPECT_LT(Canvas()->GetClientSize().y, 700);
  // Rulers above and left of the canvas.
  EXPECT_EQ(Canvas()->topRuler->GetSize().y, 25);
  EXPECT_EQ(Canvas()->leftRuler->GetSize().x, 120);
  EXPECT_LT(Canvas()->leftRuler->GetPosition().x, Canvas()->GetPosition().x);
  EXPECT_LT(Canvas()->topRuler->GetPosition().y, Canvas()->GetPosition().y);
}

// Each expectation equals (window + scroll) / zoom, rounded half away from zero. For example, at
// zoom 0.5 with scroll (20, 30), the point (25, 10) maps to (45 / 0.5, 40 / 0.5) = (90, 80).
TEST_F(CanvasCoordinates, DeviceToLogicalAtZoomsAndScrollPositions) {
  const struct {
    double zoom;
    wxPoint scroll, window, expected;
  } cases[] = {
      {1.0, {0, 0}, {10, 20}, {10, 20}},
      {1.0, {100, 300}, {10, 20}, {110, 320}},
      {2.0, {0, 0}, {11, 21}, {6, 11}},        // 5.5 and 10.5 round away from zero
      {2.0, {200, 400}, {100, 100}, {150, 250}},
      {0.5, {20, 30}, {25, 10}, {90, 80}},
      {0.25, {0, 0}, {3, 1}, {12, 4}},
      {4.0, {400, 800}, {2, 2}, {101, 201}},   // 100.5 and 200.5
  };
  for (const auto& c : cases) {
    // The zoom is set with the scroll at a known anchor first, so the ScrollTo that follows
    // decides the view start.
    Canvas()->SetZoom(c.zoom, wxPoint(0, 0));
    ScrollTo(c.scroll.x, c.scroll.y);
    EXPECT_EQ(Canvas()->DeviceToLogical(c.window), c.expected) << "zoom " << c.zoom << " scroll " << c.scroll.x;
  }
}

TEST_F(CanvasCoordinates, ZoomIsClampedAndARepeatChangesNothing) {
  Canvas()->SetZoom(0.1, wxPoint(0, 0));
  EXPECT_EQ(Canvas()->zoom, 0.25);
  Canvas()->SetZoom(10, wxPoint(0, 0));
  EXPECT_EQ(Canvas()->zoom, 4.0);
  ScrollTo(300, 500);
  // 4.0000001 clamps to 4, which is the current zoom, so the scroll position stays at (300, 500).
  Canvas()->SetZoom(4.0000001, wxPoint(100, 100));
  EXPECT_EQ(page_->GetViewStart(), wxPoint(300, 500));
  EXPECT_EQ(Canvas()->zoom, 4.0);
}

TEST_F(CanvasCoordinates, ZoomKeepsThePagePointUnderTheAnchor) {
  const struct {
    double from, to;
    wxPoint scroll, anchor;
  } cases[] = {
      {1.0, 2.0, {100, 100}, {200, 150}},
      {2.0, 1.0, {600, 900}, {300, 200}},
      {1.0, 4.0, {50, 80}, {10, 300}},
      {1.0, 0.5, {400, 600}, {380, 250}},
      {0.5, 1.0, {20, 300}, {100, 100}},
      {3.0, 1.5, {1000, 1000}, {77, 33}},
  };
  for (const auto& c : cases) {
    Canvas()->SetZoom(c.from, wxPoint(0, 0));
    ScrollTo(c.scroll.x, c.scroll.y);
    // The page point under the anchor before and after the zoom must agree to within the slack.
    const wxPoint before = Canvas()->DeviceToLogical(c.anchor);
    Canvas()->SetZoom(c.to, c.anchor);
    Yield();
    EXPECT_EQ(Canvas()->zoom, c.to);
    const wxPoint after = Canvas()->DeviceToLogical(c.anchor);
    // A coarser zoom can only place the point to within one window pixel.
    const int slack = static_cast<int>(std::ceil(0.5 / c.to));
    EXPECT_LE(std::abs(after.x - before.x), slack) << c.from << " -> " << c.to;
    EXPECT_LE(std::abs(after.y - before.y), slack) << c.from << " -> " << c.to;
    VirtualSize();
  }
}

// Zooming at anchors near the origin from a scroll of (0, 0) must not produce a negative view
// start.
TEST_F(CanvasCoordinates, ZoomNearTheTopLeftEdgeStaysInTheScrollRange) {
  ScrollTo(0, 0);
  Canvas()->SetZoom(0.5, wxPoint(0, 0));
  Canvas()->SetZoom(1.0, wxPoint(300, 300));
  Canvas()->SetZoom(0.25, wxPoint(10, 10));
  EXPECT_EQ(page_->GetViewStart(), wxPoint(0, 0));
  // Zooming out with a far scroll position: the range shrinks and the view stays within it.
  Canvas()->SetZoom(4.0, wxPoint(0, 0));
  ScrollTo(5000, 8000);
  Canvas()->SetZoom(0.25, wxPoint(600, 500));
  const wxPoint start = page_->GetViewStart();
  EXPECT_GE(start.x, 0);
  EXPECT_GE(start.y, 0);
  EXPECT_LE(start.x, std::max(VirtualSize().x - Canvas()->GetClientSize().x, 0));
  EXPECT_LE(start.y, std::max(VirtualSize().y - Canvas()->GetClientSize().y, 0));
}

TEST_F(CanvasCoordinates, ResizingTheTabKeepsTheScrollPositionInRange) {
  ScrollTo(800, 1700);
  // The larger tab shows more of the page. Since 2400 units is still taller than the view, the
  // vertical scroll remains above 0.
  frame_->SetClientSize(1400, 1100);
  page_->SetSize(frame_->GetClientSize());
  Yield();
  EXPECT_GT(Canvas()->GetClientSize().x, 1000);
  const wxPoint start = page_->GetViewStart();
  EXPECT_LE(start.x, std::max(VirtualSize().x - Canvas()->GetClientSize().x, 0));
  EXPECT_LE(start.y, std::max(VirtualSize().y - Canvas()->GetClientSize().y, 0));
  EXPECT_GT(start.y, 0);
}

TEST_F(CanvasCoordinates, PageSizeInMillimetresSetsTheScrollableArea) {
  // 4 units per millimetre: 100 by 50 mm gives 400 by 200.
  Canvas()->SetPageSizeMm(100, 50);
  EXPECT_EQ(Canvas()->pageSize, wxSize(400, 200));
  VirtualSize();
  EXPECT_EQ(page_->GetViewStart(), wxPoint(0, 0));
}

TEST_F(CanvasCoordinates, GuideSettersClampAndIgnoreUnknownIndexes) {
  MyCanvas* canvas = Canvas();
  canvas->verticalGuides = {10};
  canvas->horizontalGuides = {20};
  // Values are clamped to the page: 5000 becomes the page width of 1600, and -7 becomes 0.
  canvas->SetVerticalGuide(0, 5000);
  canvas->SetHorizontalGuide(0, -7);
  EXPECT_EQ(canvas->verticalGuides, std::vector<int>({1600}));
  EXPECT_EQ(canvas->horizontalGuides, std::vector<int>({0}));
  // An index equal to the count, or a negative one, leaves both lists unchanged.
  canvas->SetVerticalGuide(1, 30);  // index equal to the count
  canvas->SetHorizontalGuide(-1, 30);
  EXPECT_EQ(canvas->verticalGuides, std::vector<int>({1600}));
  EXPECT_EQ(canvas->horizontalGuides, std::vector<int>({0}));
}

struct SnapCase {
  const char* what;
  double zoom;
  std::vector<int> vertical, horizontal;
  // kind picks the shape. A label's left and top edges snap one unit past the guide, while a
  // line's left edge snaps onto it.
  int kind, x, y, width;
  int expectedX, expectedY;
};

// A label's left edge at 105 aims for 100 + 1 = 101, which is 4 px away, and snaps. At 106 it is 5
// px away and stays. Right and bottom edges land on the guide itself: a right edge at 147 + 50 =
// 197 goes to 200, giving x 150. Results are clamped to the page's 1600 width and to the top of
// the section.
TEST_F(CanvasCoordinates, SnapsToGuidesWithinFourWindowPixels) {
  // The Details band starts at page y 0; elements 50 units wide and 20 high.
  const SnapCase cases[] = {
      {"left edge 4 px away snaps", 1.0, {100}, {}, ShapeKind::Label, 105, 50, 50, 101, 50},
      {"left edge 5 px away stays", 1.0, {100}, {}, ShapeKind::Label, 106, 50, 50, 106, 50},
      {"right edge snaps", 1.0, {200}, {}, ShapeKind::Label, 147, 50, 50, 150, 50},
      {"a line has no lift", 1.0, {100}, {}, ShapeKind::Line, 103, 50, 50, 100, 50},
      {"at zoom 2, 2 units are 4 px", 2.0, {100}, {}, ShapeKind::Label, 103, 50, 50, 101, 50},
      {"at zoom 2, 3 units are 6 px", 2.0, {100}, {}, ShapeKind::Label, 104, 50, 50, 104, 50},
      {"equally near: the guide added first", 1.0, {98, 104}, {}, ShapeKind::Label, 102, 50, 50, 99, 50},
      {"nearer guide wins", 1.0, {98, 100}, {}, ShapeKind::Label, 102, 50, 50, 101, 50},
      {"top edge snaps", 1.0, {}, {40}, ShapeKind::Label, 300, 43, 50, 300, 41},
      {"bottom edge snaps", 1.0, {}, {100}, ShapeKind::Label, 300, 77, 50, 300, 80},
      {"never left of the page", 1.0, {1000}, {}, ShapeKind::Label, -5, 50, 50, 0, 50},
      {"never past the right edge", 1.0, {1603}, {}, ShapeKind::Label, 1551, 50, 50, 1550, 50},
      {"never above the section", 1.0, {}, {500}, ShapeKind::Label, 300, -3, 50, 300, 0},
  };
  QuorvelSection* section = report_->sections[0];
  for (const SnapCase& c : cases) {
    Canvas()->SetZoom(c.zoom, wxPoint(0, 0));
    Canvas()->verticalGuides = c.vertical;
    Canvas()->horizontalGuides = c.horizontal;
    // Each case adds a new 20-unit-high shape to the one Details section and snaps only that
    // shape.
    DragShape* shape = AddShape(section, c.kind, "s", c.x, c.y, c.width, 20);
    Canvas()->SnapToGuides(shape);
    EXPECT_EQ(wxPoint(shape->x, shape->y), wxPoint(c.expectedX, c.expectedY)) << c.what;
  }
  // A shape with no section is left where it is even when a guide is within reach.
  DragShape detached(ShapeKind::Label, "loose", "", nullptr);
  detached.x = 101;
  Canvas()->verticalGuides = {100};
  Canvas()->SnapToGuides(&detached);  // no section: left alone
  EXPECT_EQ(detached.x, 101);
}

}  // namespace
}  // namespace canvastest
