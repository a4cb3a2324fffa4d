// The canvas body painted into a memory bitmap: bands, separators, a hidden
// band's hatch, an element's frame, guides, extension lines and the rubber
// band, at zoom 1 and 2 and with the page scrolled.
#include <memory>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>

#include "canvas/canvas_geometry.h"
#include "design_page_fixture.h"
#include "support/drawing_canvas.h"

namespace canvastest {
namespace {

using rendertest::PixelAt;
using rendertest::Rgb;

const Rgb kGrey{128, 128, 128};
const Rgb kHeaderColour{255, 240, 200};
const Rgb kDetailsColour{220, 230, 255};
const Rgb kFooterColour{200, 255, 200};
const Rgb kGuide{160, 160, 160};

bool IsDark(const Rgb& c) { return c.r < 70 && c.g < 70 && c.b < 70; }

class CanvasPainting : public DesignPageTest {
 protected:
  void SetUp() override {
    report_ = new Quorvel("painting");
    AddSection(*report_, "ReportHeader", SectionKind::ReportHeader, 100, wxColour(255, 240, 200));
    QuorvelSection* details = AddSection(*report_, "Details", SectionKind::Details, 80, wxColour(220, 230, 255));
    QuorvelSection* footer = AddSection(*report_, "PageFooter", SectionKind::PageFooter, 60, wxColour(200, 255, 200));
    footer->visible = false;
    frame_shape_ = AddShape(details, ShapeKind::Frame, "box", 40, 20, 60, 30);
    // 100 mm wide, 600 mm high: the page scrolls vertically only.
    MakePage(report_, 100, 600);
  }

  // Paints as OnPaint does, into a bitmap cleared to the canvas colour.
  wxImage Paint(int width, int height) {
    rendertest::Canvas bitmap(width, height);
    bitmap.dc().SetBackground(wxBrush(Canvas()->GetBackgroundColour()));
    bitmap.dc().Clear();
    {
      wxGCDC smooth(bitmap.dc());
      Canvas()->PaintBody(bitmap.dc(), smooth);
    }
    return bitmap.Image();
  }

  Quorvel* report_ = nullptr;
  DragShape* frame_shape_ = nullptr;
};

struct BandCase {
  double zoom;
  int scrollY;
};

class CanvasPaintingAt : public CanvasPainting, public ::testing::WithParamInterface<BandCase> {};

TEST_P(CanvasPaintingAt, BandsSeparatorsAndTheElementFrameWhereTheModelPutsThem) {
  const BandCase c = GetParam();
  Canvas()->SetZoom(c.zoom, wxPoint(0, 0));
  page_->Scroll(0, c.scrollY);
  Yield();
  ASSERT_EQ(page_->GetViewStart().y, c.scrollY);
  const double z = c.zoom;
  auto px = [z](int units) { return RoundHalfAway(units * z); };
  auto at = [&](const wxImage& image, int x, int y) { return PixelAt(image, px(x), px(y) - c.scrollY); };

  const wxImage image = Paint(900, 800);
  EXPECT_EQ(Canvas()->sectionSeparators, std::vector<int>({100, 184, 248}));

  // Inside each band, away from its white edge.
  EXPECT_EQ(at(image, 200, 60), kHeaderColour);
  EXPECT_EQ(at(image, 300, 170), kDetailsColour);
  // The separator under the report header: black, two greys, black.
  EXPECT_TRUE(IsDark(at(image, 200, 100)));
  EXPECT_EQ(at(image, 200, 101), (Rgb{230, 230, 230}));
  EXPECT_EQ(at(image, 200, 102), (Rgb{210, 210, 210}));
  EXPECT_TRUE(IsDark(at(image, 200, 103)));
  // The element's frame: its left edge at x 40, from band top 104 + y 20.
  EXPECT_TRUE(IsDark(at(image, 40, 139)));
  EXPECT_TRUE(IsDark(at(image, 99, 139)));
  EXPECT_TRUE(IsDark(at(image, 70, 124)));
  EXPECT_FALSE(IsDark(at(image, 70, 139)));
  EXPECT_FALSE(IsDark(at(image, 30, 139)));
  // The hidden footer shows its colour under a grey hatch.
  int hatch = 0, colour = 0;
  for (int y = px(200) - c.scrollY; y < px(240) - c.scrollY; ++y) {
    for (int x = px(100); x < px(140); ++x) {
      const Rgb p = PixelAt(image, x, y);
      hatch += p.r == p.b && p.g + 40 < kFooterColour.g;  // grey over the colour, smoothed
      colour += p == kFooterColour;
    }
  }
  EXPECT_GT(hatch, 0);
  EXPECT_GT(colour, 0);
  // Right of the page and below the last separator the background stays grey.
  EXPECT_EQ(at(image, 420, 60), kGrey);
  EXPECT_EQ(at(image, 200, 260), kGrey);
}

INSTANTIATE_TEST_SUITE_P(Zooms, CanvasPaintingAt,
                         ::testing::Values(BandCase{1.0, 0}, BandCase{2.0, 0}, BandCase{1.0, 30},
                                           BandCase{2.0, 60}));

TEST_F(CanvasPainting, GuidesStopAtTheLastSeparator) {
  Canvas()->SetZoom(2.0, wxPoint(0, 0));
  Canvas()->verticalGuides = {300};
  Canvas()->horizontalGuides = {50, 400};  // 400 lies below the sections
  const wxImage image = Paint(900, 1000);
  auto guideInColumn = [&](int x, int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y) n += PixelAt(image, x, y) == kGuide;
    return n;
  };
  auto guideInRow = [&](int y, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) n += PixelAt(image, x, y) == kGuide;
    return n;
  };
  // Drawn one pixel wide in window pixels, at R(g x zoom).
  EXPECT_GT(guideInColumn(600, 0, 90), 10);
  EXPECT_EQ(guideInColumn(602, 0, 90), 0);
  EXPECT_EQ(guideInColumn(600, 510, 1000), 0);  // the sections end at 252 x 2
  EXPECT_GT(guideInRow(100, 0, 800), 10);
  EXPECT_EQ(guideInRow(800, 0, 800), 0);
}

TEST_F(CanvasPainting, WithoutSectionsOnlyTheBackgroundAndGuidesToThePageHeight) {
  for (QuorvelSection* section : report_->sections) delete section;
  report_->sections.clear();
  Canvas()->SetPageSizeMm(100, 150);
  Canvas()->verticalGuides = {200};
  const wxImage image = Paint(500, 700);
  EXPECT_TRUE(Canvas()->sectionSeparators.empty());
  EXPECT_EQ(PixelAt(image, 100, 100), kGrey);
  int guide = 0;
  for (int y = 500; y < 600; ++y) guide += PixelAt(image, 200, y) == kGuide;
  EXPECT_GT(guide, 0);  // runs to the page height, 600
  for (int y = 605; y < 700; ++y) ASSERT_EQ(PixelAt(image, 200, y), kGrey) << y;
}

TEST_F(CanvasPainting, ExtensionLinesAndRubberBand) {
  // Band tops as a fresh section has them, before any paint or layout: the
  // dragged element, drawn again after every band, must still land in its own.
  for (QuorvelSection* section : report_->sections) section->top = section->canvasOffset = 0;
  Canvas()->dragMode = CanvasDragMode::Moving;
  Canvas()->activeShape = frame_shape_;
  Canvas()->rubberBandActive = true;
  Canvas()->rubberBandStart = wxPoint(300, 150);
  Canvas()->rubberBandEnd = wxPoint(250, 120);
  const wxImage image = Paint(600, 400);
  // The element's canvas rectangle one unit up and left: x 39 and 99.
  const Rgb line = PixelAt(image, 39, 50);
  EXPECT_GT(line.b, line.r);
  EXPECT_NE(line, kHeaderColour);
  EXPECT_EQ(PixelAt(image, 45, 50), kHeaderColour);
  const Rgb horizontal = PixelAt(image, 300, 123);
  EXPECT_NE(horizontal, kDetailsColour);
  // The band is tinted blue inside the rubber band, not outside it.
  const Rgb inside = PixelAt(image, 275, 135);
  EXPECT_NE(inside, kDetailsColour);
  EXPECT_LT(inside.r, kDetailsColour.r);
  EXPECT_EQ(PixelAt(image, 320, 135), kDetailsColour);

  // No highlight while merely pressed.
  Canvas()->dragMode = CanvasDragMode::Pressed;
  Canvas()->rubberBandActive = false;
  const wxImage idle = Paint(600, 400);
  EXPECT_EQ(PixelAt(idle, 39, 50), kHeaderColour);
}

TEST_F(CanvasPainting, HighlightRectangleFollowsTheDragState) {
  QuorvelSection* details = report_->sections[1];
  Canvas()->LayoutSections();
  DragShape* line = AddShape(details, ShapeKind::Line, "rule", 10, 50, 100, 1);
  DragShape* other = AddShape(details, ShapeKind::Label, "other", 200, 10, 20, 10);
  const struct {
    const char* what;
    std::int32_t mode;
    DragShape* active;
    bool multi;
    bool found;
    wxRect rect;
  } cases[] = {
      {"idle", CanvasDragMode::None, frame_shape_, false, false, {}},
      {"pressed", CanvasDragMode::Pressed, frame_shape_, false, false, {}},
      {"section height", CanvasDragMode::SectionHeight, frame_shape_, false, false, {}},
      {"moving", CanvasDragMode::Moving, frame_shape_, false, true, {39, 123, 60, 30}},
      {"resizing", CanvasDragMode::ResizeBottomRight, frame_shape_, false, true, {39, 123, 60, 30}},
      {"a line as stored", CanvasDragMode::Moving, line, false, true, {10, 154, 100, 1}},
      {"no active element", CanvasDragMode::Moving, nullptr, false, false, {}},
      {"a moved selection", CanvasDragMode::Moving, frame_shape_, true, true, {5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    Canvas()->dragMode = c.mode;
    Canvas()->activeShape = c.active;
    Canvas()->multiMove = c.multi;
    Canvas()->selection = c.multi ? std::vector<DragShape*>{frame_shape_, other} : std::vector<DragShape*>{};
    Canvas()->selectionBounds = c.multi ? wxRect(5, 6, 7, 8) : wxRect();
    wxRect rect;
    EXPECT_EQ(Canvas()->GetHighlightRect(rect), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(rect, c.rect) << c.what;
    }
  }
  Canvas()->activeShape = nullptr;
  Canvas()->selection.clear();
}

TEST_F(CanvasPainting, WindowPaintRunsThroughTheBuffer) {
  Canvas()->Refresh();
  Canvas()->Update();
  Yield();
  EXPECT_EQ(Canvas()->sectionSeparators, std::vector<int>({100, 184, 248}));
}

}  // namespace
}  // namespace canvastest
