// Sections far taller than any page: the rulers and the canvas paint only
// what the window shows, so a paint costs what a small section's does; the
// heights are summed in 64 bits and the page is held within what the toolkit
// can scroll, and near that limit hit tests and drops land in the band that
// is really there.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>

#include "canvas/canvas_geometry.h"
#include "canvas/report_drop_target.h"
#include "canvas/section_layout.h"
#include "design_page_fixture.h"
#include "support/drawing_canvas.h"

namespace canvastest {
namespace {

using rendertest::PixelAt;
using rendertest::Rgb;

const wxColour kBandColour(220, 230, 255);

bool IsBlack(const Rgb& c) { return c.r < 60 && c.g < 60 && c.b < 60; }

class HugeSections : public DesignPageTest {
 protected:
  void SetUp() override {
    report_ = new Quorvel("huge");
    details_ = AddSection(*report_, "Details", SectionKind::Details, 400, kBandColour);
    MakePage(report_, 200, 300);
  }

  // Both rulers and the canvas, painted as their paint events do into
  // bitmaps of the windows' sizes; the last paint's pictures are kept.
  double PaintAll() {
    MyCanvas* canvas = Canvas();
    const wxSize leftSize = canvas->leftRuler->GetClientSize();
    const wxSize topSize = canvas->topRuler->GetClientSize();
    const wxSize bodySize = canvas->GetClientSize();
    rendertest::Canvas left(leftSize.x, leftSize.y), top(topSize.x, topSize.y), body(bodySize.x, bodySize.y);
    const auto start = std::chrono::steady_clock::now();
    {
      wxGCDC dc(left.dc());
      canvas->leftRuler->Paint(dc, leftSize);
    }
    {
      wxGCDC dc(top.dc());
      canvas->topRuler->Paint(dc, topSize);
    }
    {
      body.dc().SetBackground(wxBrush(canvas->GetBackgroundColour()));
      body.dc().Clear();
      wxGCDC smooth(body.dc());
      canvas->PaintBody(body.dc(), smooth);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    leftImage_ = left.Image();
    bodyImage_ = body.Image();
    return seconds;
  }
  double FastestOf(int runs) {
    double best = PaintAll();
    for (int i = 1; i < runs; ++i) best = std::min(best, PaintAll());
    return best;
  }

  void MakeHuge(int height) {
    details_->height = height;
    Canvas()->LayoutSections();
    page_->Scroll(0, INT_MAX / 2);  // to the bottom of the page
    Yield();
  }

  // Run in a child process: a paint that walks the whole page would keep a
  // test binary busy for many minutes. A watchdog ends the child when the
  // huge paints take a thousand times what the small ones did.
  void PaintsCostTheSameAndExit() {
    constexpr int kRuns = 5;
    const double small = FastestOf(kRuns);
    // Armed before the height changes: the windows repaint as it does.
    const auto limit = std::chrono::duration<double>(std::max(small, 1e-4) * 1000 * (kRuns + 1));
    std::thread([limit] {
      std::this_thread::sleep_for(limit);
      std::fprintf(stderr, "the huge paints ran past %.3f s\n", limit.count());
      std::_Exit(2);
    }).detach();
    MakeHuge(2000000000);
    const double huge = FastestOf(kRuns);
    std::fprintf(stderr, "small paint %.6f s, huge paint %.6f s\n", small, huge);
    std::_Exit(huge <= 10 * std::max(small, 1e-4) ? 0 : 1);
  }

  Quorvel* report_ = nullptr;
  QuorvelSection* details_ = nullptr;
  wxImage leftImage_;
  wxImage bodyImage_;
};

TEST_F(HugeSections, APaintAtTwoBillionUnitsCostsWhatASmallOneDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PaintsCostTheSameAndExit(), ::testing::ExitedWithCode(0), "");
  if (HasFailure()) return;

  // What the window shows is still drawn: the band fills the canvas, and
  // the left ruler's strip has its ticks.
  MakeHuge(2000000000);
  ASSERT_GT(page_->GetViewStart().y, 1000000);
  PaintAll();
  EXPECT_EQ(PixelAt(bodyImage_, 100, bodyImage_.GetHeight() / 2), (Rgb{220, 230, 255}));
  EXPECT_EQ(PixelAt(bodyImage_, 100, 5), (Rgb{220, 230, 255}));
  const MyRightLabels* left = Canvas()->leftRuler;
  int ticks = 0;
  for (int y = 0; y < leftImage_.GetHeight(); ++y) ticks += IsBlack(PixelAt(leftImage_, left->stripRight - 1, y));
  EXPECT_GT(ticks, leftImage_.GetHeight() / 8);
}

TEST_F(HugeSections, TwoSectionsOfAThousandAndAHalfMillionGiveAPositiveExtent) {
  details_->height = 1500000000;
  QuorvelSection* second = AddSection(*report_, "Details", SectionKind::Details, 1500000000, kBandColour);
  const int extent = Canvas()->LayoutSections();
  EXPECT_GT(extent, 0);
  EXPECT_EQ(extent, kMaxPageExtent);
  EXPECT_EQ(Canvas()->pageSize.y, kMaxPageExtent);
  EXPECT_EQ(details_->top, 0);
  EXPECT_GT(BandTop(*second), kMaxPageExtent);  // beyond what can be scrolled to
  EXPECT_GE(second->top, 0);
  for (int separator : Canvas()->sectionSeparators) EXPECT_GT(separator, kMaxPageExtent);
}

// At every zoom, at the very bottom of the scrollable page: the point lies in
// the first band (which reaches far past it), on no separator, and a drop
// there puts the element under the pointer.
TEST_F(HugeSections, NearTheLimitHitsAndDropsLandInTheBandThatIsThere) {
  details_->height = 1500000000;
  AddSection(*report_, "Details", SectionKind::Details, 1500000000, kBandColour);
  MyCanvas* canvas = Canvas();
  canvas->LayoutSections();
  const double zooms[] = {0.25, 1.0, 4.0};
  for (int i = 0; i < 3; ++i) {
    const double zoom = zooms[i];
    SCOPED_TRACE(zoom);
    canvas->SetZoom(zoom, wxPoint(0, 0));
    // At the bottom at once, with the bar the zoom needs (the page is laid
    // out for it as the zoom sets it), and still there once GTK has laid the
    // page out.
    page_->Scroll(0, INT_MAX);
    EXPECT_EQ(page_->GetViewStart().y, canvas->GetVirtualSize().y - canvas->GetClientSize().y);
    Yield();
    EXPECT_EQ(page_->GetViewStart().y, canvas->GetVirtualSize().y - canvas->GetClientSize().y);
    const int virtualHeight = canvas->GetVirtualSize().y;
    EXPECT_GT(virtualHeight, 0);

    // Side by side, so that each drop has a place of its own.
    const wxPoint window(RoundHalfAway((10 + 260 * i) * zoom), canvas->GetClientSize().y - 3);
    const wxPoint p = canvas->DeviceToLogical(window);
    EXPECT_GE(p.y, kMaxPageExtent - 1000 / zoom);
    EXPECT_EQ(canvas->SectionAtPoint(p), details_);
    EXPECT_EQ(canvas->SeparatorAtPoint(p), -1);
    const wxPoint onRuler(10, window.y + canvas->GetPosition().y - canvas->leftRuler->GetPosition().y);
    EXPECT_EQ(canvas->leftRuler->SectionAtPoint(canvas->leftRuler->ToPagePoint(onRuler)), details_);

    const size_t before = details_->shapes.size();
    ReportDropTarget target(canvas);
    ASSERT_TRUE(target.OnDropText(window.x, window.y, "Label"));
    ASSERT_EQ(details_->shapes.size(), before + 1);
    const DragShape* dropped = details_->shapes.back();
    EXPECT_EQ(dropped->x, p.x);
    EXPECT_EQ(dropped->y, p.y);
    EXPECT_EQ(canvas->HitTestElement(wxPoint(p.x + 2, p.y + 2)), dropped);
  }
}

}  // namespace
}  // namespace canvastest
