// A line drawn fitted into a width narrower than it is laid out: on a
// memory bitmap at several scales (the preview's and the PDF's contexts) and
// on the toolkit's printer context for GTK's print context. The line is
// drawn once as laid out and, 40 units lower, fitted; it must end inside
// the width, reach about as far as the width allows and keep every glyph
// (told apart where a unit is 2 pixels or more; at scale 1 the gaps between
// glyphs are a pixel, which antialiasing fills). Metrics in proportion make
// the line some percent narrower than a bitmap at scale 2 or 3 lays it out;
// 5 percent is more. A line that fits is drawn exactly as before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include <wx/dcprint.h>
#include <wx/image.h>

#include "render/fitted_line.h"
#include "render/text_label.h"
#include "support/case_names.h"
#include "support/drawing_canvas.h"
#include "support/gtk_export_print.h"
#include "support/report_fixture.h"
#include "support/shell_output.h"

namespace {

using rendertest::Canvas;

constexpr wxCoord kX = 10;
constexpr wxCoord kNaturalY = 5;
constexpr wxCoord kFittedY = 45;
constexpr int kRowHeight = 40;
const wxString kLine = "w018 w019 w020 w021 w022 w023 w024 w025";

struct FitCase {
  const char* what;
  bool print;    // else a memory bitmap under a user scale
  double scale;  // pixels a unit: of the bitmap, or of the print read back
  double share;  // of the natural width the line must fit into
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }

const FitCase kCases[] = {
    {"a line that fits at scale 2", false, 2, 1.0},
    {"5 percent narrower at scale 1", false, 1, 0.95},
    {"5 percent narrower at scale 2", false, 2, 0.95},
    {"5 percent narrower at scale 3", false, 3, 0.95},
    {"20 percent narrower at scale 3", false, 3, 0.8},
    {"5 percent narrower in a print", true, 4, 0.95},
    {"20 percent narrower in a print", true, 4, 0.8},
};

bool Ink(const wxImage& image, int x, int y) { return image.GetRed(x, y) < 224; }

// The ink of rows [top, top + height): its first and last column, its last
// row (the baseline: the words have no descenders), and the runs of columns
// with ink (one a glyph, where glyphs do not touch).
struct RowInk {
  int left = -1;
  int right = -1;
  int bottom = -1;
  int runs = 0;
};

RowInk InkOf(const wxImage& image, int top, int height) {
  RowInk ink;
  bool inRun = false;
  for (int x = 0; x < image.GetWidth(); ++x) {
    bool any = false;
    for (int y = std::max(top, 0); y < std::min(top + height, image.GetHeight()); ++y) {
      if (!Ink(image, x, y)) continue;
      any = true;
      ink.bottom = std::max(ink.bottom, y);
    }
    if (any && !inRun) ++ink.runs;
    if (any) {
      if (ink.left < 0) ink.left = x;
      ink.right = x;
    }
    inRun = any;
  }
  return ink;
}

class FittedLineDrawing : public ::testing::TestWithParam<FitCase> {
 protected:
  // Draws the line as laid out and fitted; natural receives its width as
  // laid out, fit what FitLine gave.
  void Draw(wxDC& dc, wxCoord* natural, LineFit* fit) {
    dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    *natural = CachedTextExtent(dc, kLine).x;
    *fit = FitLine(dc, kLine, *natural, *natural * GetParam().share);
    DrawTextLine(dc, kLine, kX, kNaturalY);
    DrawFittedLine(dc, kLine, *fit, kX, kFittedY);
  }

  wxImage DrawOnBitmap(double scale, wxCoord* natural, LineFit* fit) {
    Canvas canvas(static_cast<int>(600 * scale), static_cast<int>(90 * scale));
    canvas.dc().SetUserScale(scale, scale);
    Draw(canvas.dc(), natural, fit);
    return canvas.Image();
  }

  // A printer context of 150 units an inch, read back at 600 dots an inch.
  wxImage Print(wxCoord* natural, LineFit* fit) {
    const std::string pdf = folder_.File("line.pdf");
    std::string error;
    const bool printed = testsupport::PrintPageThroughGtk(
        pdf, wxSize(150, 40),
        [&](wxPrinterDC& dc) {
          const double scale = dc.GetResolution() / 150.0;
          dc.SetUserScale(scale, scale);
          Draw(dc, natural, fit);
        },
        &error);
    if (!printed) {
      ADD_FAILURE() << error;
      return wxImage();
    }
    const std::string png = folder_.File("line");
    ShellOutput("pdftoppm -png -singlefile -r 600 '" + pdf + "' '" + png + "'");
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(png + ".png"), wxBITMAP_TYPE_PNG)) ADD_FAILURE() << "no page read back";
    return image;
  }

  TempFolder folder_;
};

TEST_P(FittedLineDrawing, EndsInsideTheWidthWithEveryGlyph) {
  const FitCase& c = GetParam();
  wxCoord natural = 0;
  LineFit fit;
  const wxImage image = c.print ? Print(&natural, &fit) : DrawOnBitmap(c.scale, &natural, &fit);
  ASSERT_TRUE(image.IsOk());
  const double s = c.scale;
  const int rows = static_cast<int>(kRowHeight * s);
  const RowInk laidOut = InkOf(image, static_cast<int>(kNaturalY * s), rows);
  const RowInk fitted = InkOf(image, static_cast<int>(kFittedY * s), rows);
  ASSERT_GT(laidOut.runs, 8);

  if (c.share == 1.0) {
    EXPECT_FALSE(fit.Fitted());
    EXPECT_EQ(rendertest::DifferingPixels(
                  image.GetSubImage(wxRect(0, static_cast<int>(kNaturalY * s), image.GetWidth(), rows)),
                  image.GetSubImage(wxRect(0, static_cast<int>(kFittedY * s), image.GetWidth(), rows))),
              0)
        << "a line that fits is drawn as the context lays it out";
    return;
  }
  const double target = natural * c.share;
  EXPECT_TRUE(fit.Fitted());
  EXPECT_NEAR(fit.width, target, 0.01);
  // The ink ends as far inside the width as it ends inside the line laid
  // out, within a unit and a pixel.
  const double end = (kX + target) * s;
  const double margin = (kX + natural) * s - laidOut.right;
  EXPECT_LE(fitted.right + 1, end + 1) << "past the width by " << (fitted.right + 1 - end) / s << " units";
  EXPECT_GE(fitted.right + 1, end - margin - s - 1)
      << "short of the width by " << (end - fitted.right - 1) / s << " units";
  EXPECT_GE(fitted.left + 1, kX * s) << "the line moved left";
  EXPECT_NEAR(fitted.bottom - kFittedY * s, laidOut.bottom - kNaturalY * s, 1) << "the baseline moved";
  if (s >= 2) EXPECT_EQ(fitted.runs, laidOut.runs) << "glyphs lost or run together";
}

INSTANTIATE_TEST_SUITE_P(Cases, FittedLineDrawing, ::testing::ValuesIn(kCases), testsupport::NameFromWhat());

}  // namespace
