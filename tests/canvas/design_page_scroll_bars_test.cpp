// The design page's scroll bars are those the canvas's view needs, beside
// the rulers: the end of the page can be scrolled into view, at once after a
// zoom and through every layout GTK makes of the page afterwards.
#include <algorithm>
#include <climits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "design_page_fixture.h"
#include "support/size_allocation.h"

namespace canvastest {
namespace {

struct ScrollCase {
  const char* name;
  int widthMm, heightMm;
  double zoomBefore, zoom;
};

void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

// The frame's client area is 900 by 700; the rulers take 120 by 25 of it and
// the canvas's border 2 more each way, a bar 15 or so. At zoom 1 a page of
// 200 mm is 804 pixels wide with the canvas's border and margin: wider than
// the canvas's view, narrower than the page's window.
const ScrollCase kCases[] = {
    {"WiderThanTheViewNarrowerThanThePage", 200, 100, 1.0, 1.0},
    {"TallerThanTheViewShorterThanThePage", 150, 170, 1.0, 1.0},
    {"BothWays", 200, 170, 1.0, 1.0},
    {"BothWaysOnceZoomedIn", 400, 340, 0.25, 0.5},
    {"LargerThanThePageOnceZoomedIn", 400, 600, 0.25, 1.0},
    {"TallAndNarrowOnceZoomedIn", 150, 600, 0.5, 1.0},
    {"SmallerThanTheView", 150, 100, 1.0, 1.0},
};

class DesignPageScrollBars : public DesignPageTest, public ::testing::WithParamInterface<ScrollCase> {
 protected:
  void SetUp() override {
    auto* report = new Quorvel("scrolling");
    AddSection(*report, "Details", SectionKind::Details, 100);
    MakePage(report, GetParam().widthMm, GetParam().heightMm);
    Canvas()->SetZoom(GetParam().zoomBefore, wxPoint(0, 0));
    // Laid out by GTK for the bars of the zoom before, whether or not its
    // frame clock came yet.
    testsupport::AllocateAgain(*page_);
    ASSERT_EQ(page_->GetClientSize() - Canvas()->GetSize(), wxSize(120, 25));
  }

  // Scrolled as far as it goes both ways, the view ends where the page does,
  // a bar shows where the view is smaller than the page, and the canvas has
  // all the page's window leaves beside the rulers.
  void ExpectTheEndInView(const std::string& when) {
    SCOPED_TRACE(when);
    const wxSize span = Canvas()->PageSpan();
    const wxSize view = Canvas()->GetClientSize();
    const wxPoint start = page_->GetViewStart();
    EXPECT_EQ(start.x, std::max(span.x - view.x, 0)) << "the view's left, " << span.x << " wide a page";
    EXPECT_EQ(start.y, std::max(span.y - view.y, 0)) << "the view's top, " << span.y << " high a page";
    const wxSize rulers = page_->GetClientSize() - Canvas()->GetSize();
    EXPECT_EQ(rulers.x, 120) << "beside the canvas";
    EXPECT_EQ(rulers.y, 25) << "above the canvas";
    const wxSize bars = page_->GetSize() - page_->GetClientSize();
    EXPECT_EQ(bars.y > 0, span.x > view.x) << "a horizontal bar, the view " << view.x << " wide";
    EXPECT_EQ(bars.x > 0, span.y > view.y) << "a vertical bar, the view " << view.y << " high";
  }
};

TEST_P(DesignPageScrollBars, TheEndOfThePageCanBeScrolledIntoView) {
  // At once: the page is laid out for the bars the zoom needs as it sets
  // them, not at GTK's next layout.
  Canvas()->SetZoom(GetParam().zoom, wxPoint(0, 0));
  page_->Scroll(INT_MAX, INT_MAX);
  ExpectTheEndInView("after the zoom");
  // GTK decides on the page's bars again at each layout: the same ones, and
  // the view stays at the end.
  for (int layout = 1; layout <= 2; ++layout) {
    testsupport::AllocateAgain(*page_);
    ExpectTheEndInView("through GTK's layout " + std::to_string(layout));
  }
  Yield();
  ExpectTheEndInView("after the events");
}

INSTANTIATE_TEST_SUITE_P(Pages, DesignPageScrollBars, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace canvastest
