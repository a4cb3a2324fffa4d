// Shapes drawn with paths built on cairo directly, and stamps laid by hand,
// give the pixels of the toolkit's own drawing.
#include "chart/drawing/native_paths.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/image.h>

#include "support/drawing_canvas.h"

namespace reportchart {
namespace {

using rendertest::Canvas;
using rendertest::DifferingPixels;

// Draws each scene twice on fresh canvases, once through NativePaths and once through the
// toolkit's own wxGCDC or wxGraphicsContext calls, and requires the two images to match pixel for
// pixel. Every scene starts from the same striped background. The stamp test lays one antialiased
// dot at 300 corners, sometimes under a clip, and also compares against a canvas with no stamps,
// so a match cannot come from nothing being drawn. The sector test compares pie sectors and dotted
// lines at pen widths 1 and 2.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Colours that change from pixel to pixel, so that every kind of background
// meets the blending.
void Background(wxGCDC& dc) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  // Fills the canvas in 4-pixel vertical stripes, 40 across the 160-pixel width; at x = 80 the
  // stripe is red 127, green 560 % 256 = 48 and blue 128.
  for (int x = 0; x < kWidth; x += 4) {
    dc.SetBrush(wxBrush(wxColour(x * 255 / kWidth, (x * 7) % 256, 255 - x * 255 / kWidth), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, 0, 4, kHeight);
  }
}

// A stamp with partial alpha at its rim, as a drawn dot has.
wxGraphicsBitmap Dot(wxGraphicsContext& gc, int size, const wxColour& colour) {
  // Every pixel starts fully transparent but already carries the dot's colour, so the antialiased
  // rim blends toward that colour and not toward black.
  wxImage image(size, size);
  image.InitAlpha();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      image.SetAlpha(x, y, 0);
    }
  {
    // The painter lives in its own scope because a wxGraphicsContext created on a wxImage writes
    // its drawing back into the image only when it is destroyed; converting earlier would yield an
    // empty stamp.
    std::unique_ptr<wxGraphicsContext> painter(wxGraphicsContext::Create(image));
    painter->SetPen(*wxTRANSPARENT_PEN);
    painter->SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    painter->DrawEllipse(0, 0, size, size);
  }
  // The bitmap is made by the context it will be drawn with, so both drawing paths in the test
  // receive the same stamp.
  return gc.CreateBitmapFromImage(image);
}

// Corners on and off the canvas, overlapping each other and across the clip.
std::vector<wxPoint> Corners() {
  std::vector<wxPoint> at;
  // x runs from -10 to 169 and y from -10 to 129, so some dots sit partly off the canvas; i = 1
  // gives (27, 43) and i = 5 gives (-5, 115).
  for (int i = 0; i < 300; ++i) at.emplace_back((i * 37) % (kWidth + 20) - 10, (i * 53) % (kHeight + 20) - 10);
  return at;
}

struct StampCase {
  const char* name;
  int size;
  unsigned char alpha;  // of the dot's colour
  // When set, drawing is limited to the 90 by 61 rectangle at (23, 17), so dots straddle the clip
  // edge.
  bool clipped;
};

// gtest uses this to print a case in failure messages, showing only its name.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class StampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampTest, SamePixelsAsTheToolkitsBitmapDrawing) {
  const StampCase& c = GetParam();
  const wxColour colour(200, 40, 90, c.alpha);
  const std::vector<wxPoint> at = Corners();
  // Builds a new canvas per call, so the stamped, toolkit and bare images never share pixels;
  // passing stamps = false leaves only the background.
  auto draw = [&](bool byHand, bool stamps = true) {
    Canvas canvas(kWidth, kHeight);
    {
      wxGCDC dc(canvas.dc());
      Background(dc);
      if (c.clipped) dc.SetClippingRegion(wxRect(23, 17, 90, 61));
      wxGraphicsContext& gc = *dc.GetGraphicsContext();
      const wxGraphicsBitmap dot = Dot(gc, c.size, colour);
      // Empty branch: the bare background serves as the control image.
      if (!stamps) {
      } else if (byHand) {
        const std::unique_ptr<NativePaths> native = NativePaths::For(dc);
        // A null NativePaths fails the expectation through short-circuiting without calling Stamp.
        EXPECT_TRUE(native && native->Stamp(dot, at));
      } else {
        // Reference drawing: one toolkit DrawBitmap per corner at the stamp's own size.
        for (const wxPoint& p : at) gc.DrawBitmap(dot, p.x, p.y, c.size, c.size);
      }
    }
    return canvas.Image();
  };
  const wxImage byHand = draw(true);
  const wxImage toolkit = draw(false);
  EXPECT_EQ(DifferingPixels(byHand, toolkit), 0);
  // The clipped threshold is lower because at most 90 × 61 = 5490 pixels can change, against 19200
  // on the whole canvas.
  EXPECT_GT(DifferingPixels(byHand, draw(false, false)), c.clipped ? 1500 : 5000);
}

// The name generator turns each case's name into the test name, so names must stay letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Dots, StampTest,
                         ::testing::Values(StampCase{"six_clipped", 6, 255, true}, StampCase{"eight_clipped", 8, 255, true},
                                           StampCase{"translucent_clipped", 8, 128, true},
                                           StampCase{"unclipped", 6, 255, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NativePaths, SectorAndLineAsTheToolkitDrawsThem) {
  auto draw = [](bool native) {
    Canvas canvas(kWidth, kHeight);
    {
      wxGCDC dc(canvas.dc());
      Background(dc);
      const std::unique_ptr<NativePaths> paths = NativePaths::For(dc);
      EXPECT_TRUE(paths);
      for (int width : {1, 2}) {
        // Stops the loop on a null NativePaths, so the failed EXPECT_TRUE above is reported
        // without a null dereference.
        if (!paths) break;
        dc.SetPen(wxPen(*wxWHITE, width, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(wxColour(30, 60, 200), wxBRUSHSTYLE_SOLID));
        // Width 1 centres the sectors at x = 40 and width 2 at x = 110, 33 pixels apart at their
        // edges.
        const int cx = 40 + 70 * (width - 1);
        // Starts at 0, 37, … 333, so ten sectors of 23.5 degrees each, the last ending at 356.5.
        for (double from = 0; from < 360; from += 37) {
          // The toolkit call takes the bounding box (cx − 33, 27, 66, 66), which is the same
          // circle as centre (cx, 60) with radius 33.
          if (native)
            paths->CircleSector(cx, 60, 33, from, from + 23.5);
          else
            dc.DrawEllipticArc(cx - 33, 27, 66, 66, from, from + 23.5);
        }
        dc.SetPen(wxPen(*wxBLACK, width, wxPENSTYLE_DOT));
        for (int k = 0; k < 5; ++k) {
          if (native)
            paths->Line(5, 5 + 20 * k + width, 150, 12 + 20 * k);
          else
            dc.DrawLine(5, 5 + 20 * k + width, 150, 12 + 20 * k);
        }
      }
    }
    return canvas.Image();
  };
  EXPECT_EQ(DifferingPixels(draw(true), draw(false)), 0);
}

}  // namespace
}  // namespace reportchart
