// A growing label's lines drawn inside its box at every scale. The layout
// wraps on its 1 x 1 context at scale 1; the preview draws at its zoom (200 %
// is a scale of about 1.9 on A4) and the PDF export at 2, where the text
// engine lays glyphs out on the context's own pixels and the same line comes
// out some percent wider. A print goes through GTK's print context, as the
// program prints, exported to a PDF file that pdftoppm reads back. The label
// holds 600 numbered words (w001 ... w600, no descenders, so that each line
// is a row of ink apart from the next), and a red label 6 units right of its
// box, drawn first, must show none of its black ink.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/image.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/element_drawing.h"
#include "render/pdf_page_canvas.h"
#include "render/printout.h"
#include "framework_printout_setup.h"
#include "support/case_names.h"
#include "support/drawing_canvas.h"
#include "support/gtk_export_print.h"
#include "support/report_fixture.h"
#include "support/shell_output.h"

namespace {

using rendertest::Canvas;

constexpr int kWords = 600;
constexpr std::int32_t kLabelX = 10;
constexpr std::int32_t kLabelY = 2;
constexpr std::int32_t kGap = 6;
constexpr std::int32_t kNeighbourWidth = 40;
const wxSize kPaperMm(210, 410);

std::string Words() {
  std::string text;
  for (int n = 1; n <= kWords; ++n) {
    char word[16];
    std::snprintf(word, sizeof word, "%sw%03d", n > 1 ? " " : "", n);
    text += word;
  }
  return text;
}

struct LabelCase {
  const char* what;
  std::int32_t width;
  bool bold;
  int alignment;  // 0 left, wxALIGN_CENTRE_HORIZONTAL or wxALIGN_RIGHT
};

enum class Surface { kBitmap, kPdfCanvas, kPrint };

struct Drawing {
  const char* what;
  Surface surface;  // a memory bitmap under a user scale, the PDF export's page canvas, or a print
  double scale;     // of the bitmaps; a print's pixels are read back at a resolution of about as many
};

const LabelCase kLabels[] = {
    {"350 regular", 350, false, 0},
    {"350 bold", 350, true, 0},
    {"700 regular", 700, false, 0},
    {"700 bold", 700, true, 0},
    {"700 regular right", 700, false, wxALIGN_RIGHT},
    {"350 bold centred", 350, true, wxALIGN_CENTRE_HORIZONTAL},
};

const Drawing kDrawings[] = {
    {"scale 0.75", Surface::kBitmap, 0.75},
    {"scale 1", Surface::kBitmap, 1.0},
    {"scale 1.5", Surface::kBitmap, 1.5},
    {"scale 2", Surface::kBitmap, 2.0},
    {"scale 3", Surface::kBitmap, 3.0},
    {"the PDF canvas", Surface::kPdfCanvas, 2.0},
    {"a print", Surface::kPrint, 2.0},
};

// Where a layout unit lands in a drawing's pixels: x0 + x * scale.
struct Placing {
  double scale = 1;
  double x0 = 0;
  double y0 = 0;
  double X(double x) const { return x0 + x * scale; }
  double Y(double y) const { return y0 + y * scale; }
};

using FitCase = std::tuple<LabelCase, Drawing>;

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.what; }
void PrintTo(const Drawing& d, std::ostream* os) { *os << d.what; }

// The growing label's black ink; the neighbour's red keeps its red channel.
bool LabelInk(const wxImage& image, int x, int y) { return image.GetRed(x, y) < 224; }

// A row of ink, one drawn line: its first and last row and the columns its
// ink spans.
struct InkLine {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

// The lines of ink parted by rows without any, within rows [top, bottom).
std::vector<InkLine> InkLines(const wxImage& image, int top, int bottom) {
  std::vector<InkLine> lines;
  bool inLine = false;
  for (int y = std::max(top, 0); y < std::min(bottom, image.GetHeight()); ++y) {
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (!LabelInk(image, x, y)) continue;
      if (left < 0) left = x;
      right = x;
    }
    if (left < 0) {
      inLine = false;
      continue;
    }
    if (!inLine) lines.push_back(InkLine{y, y, left, right});
    InkLine& line = lines.back();
    line.bottom = y;
    line.left = std::min(line.left, left);
    line.right = std::max(line.right, right);
    inLine = true;
  }
  return lines;
}

// A report of one band: a red neighbour label, then the growing label of
// the case's width, font and alignment holding text.
class GrowingLabelPage : public ::testing::Test {
 protected:
  void Lay(const LabelCase& c, const std::string& text) {
    std::string error;
    const std::string db = folder_.File("row.db");
    ASSERT_TRUE(CreateSqliteDatabase(db, "CREATE TABLE t(id INTEGER); INSERT INTO t VALUES (1);", &error)) << error;
    report_.connectionString = SqliteConnectionString(db);
    report_.sql = "SELECT id FROM t";
    // 190 x 390 mm printable: the narrow bold label's 75 lines fit one page.
    wxString pageError;
    ASSERT_TRUE(report_.ValidatePageSettings(0, 1, kPaperMm, wxPoint(10, 10), wxPoint(10, 10), &pageError))
        << pageError;
    details_ = new QuorvelSection("Details", 20, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report_.sections.push_back(details_);

    font_ = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
    if (c.bold) font_.SetWeight(wxFONTWEIGHT_BOLD);
    {
      wxBitmap bitmap(1, 1, 24);
      wxMemoryDC dc(bitmap);
      dc.SetFont(font_);
      lines_ = 1 + static_cast<int>(WrapText(wxString(text), c.width, 1000, dc).Freq('\n'));
      lineHeight_ = dc.GetTextExtent("w001").y;
    }

    auto* neighbour = new DragShape(ShapeKind::Label, "neighbour", "neighbour", details_);
    neighbour->x = kLabelX + c.width + kGap;
    neighbour->y = kLabelY;
    neighbour->width = kNeighbourWidth;
    neighbour->height = lines_ * lineHeight_;
    neighbour->font = wxFont(wxFontInfo(8).FaceName("DejaVu Sans"));
    neighbour->textColor = wxColour(255, 0, 0);
    details_->shapes.push_back(neighbour);

    auto* label = new DragShape(ShapeKind::Label, "words", wxString(text), details_);
    label->x = kLabelX;
    label->y = kLabelY;
    label->width = c.width;
    label->height = 16;
    label->canGrow = true;
    label->maxLines = 1000;
    label->font = font_;
    label->alignment = c.alignment;
    details_->shapes.push_back(label);

    std::int32_t footer = 0, header = 0;
    ASSERT_GE(report_.PreparePrinting(report_.GetPrintableSize().GetHeight() * 4, &pages_, &footer, &header, false), 0)
        << report_.lastError;
    ASSERT_EQ(pages_, 1);
    for (const LayoutBand& band : report_.layoutPages[0].bands)
      if (band.section == details_) band_ = band;
    ASSERT_EQ(band_.height, kLabelY + lines_ * lineHeight_ + 4) << "the band as the layout measured it";
  }

  wxImage Draw(const Drawing& d, Placing* placing) {
    if (d.surface == Surface::kPrint) return Print(d.scale, placing);
    placing->scale = d.scale;
    const int w = static_cast<int>(std::ceil(report_.GetPrintableSize().GetWidth() * 4 * d.scale));
    const int h = static_cast<int>(std::ceil((band_.y + band_.height + 10) * d.scale));
    if (d.surface == Surface::kBitmap) {
      Canvas canvas(w, h);
      canvas.dc().SetUserScale(d.scale, d.scale);
      report_.RenderPage(canvas.dc(), 1, pages_, 0, 0);
      return canvas.Image();
    }
    PdfPageCanvas canvas(w, h);
    wxString error;
    PdfPagePixels pixels;
    if (!canvas.Draw(report_, 1, pages_, d.scale, &error) || !canvas.Pixels(&pixels, &error)) {
      ADD_FAILURE() << error;
      return wxImage();
    }
    wxImage image(w, h, false);
    CopyPdfPixelsAsRgb(pixels, 0, h, image.GetData());
    return image;
  }

  // Printed as the toolkit prints on GTK, on its printer context for GTK's
  // print context; the file is read back at a resolution that gives about
  // scale pixels a unit.
  wxImage Print(double scale, Placing* placing) {
    const std::string pdf = folder_.File("print.pdf");
    int resolution = 0;
    Placing device;  // of the printer's pixels
    std::string error;
    const bool printed = testsupport::PrintPageThroughGtk(
        pdf, kPaperMm,
        [&](wxPrinterDC& dc) {
          MyPrintout printout(&report_);
          SetUpPrintoutAsTheFrameworkDoes(printout, dc, dc.GetPaperRect());
          printout.OnBeginPrinting();
          ASSERT_TRUE(printout.OnBeginDocument(1, 1));
          ASSERT_TRUE(printout.OnPrintPage(1));
          // The mapping the printout set for its page.
          const double x0 = dc.LogicalToDeviceX(0);
          device =
              Placing{(dc.LogicalToDeviceX(100000) - x0) / 100000, x0, static_cast<double>(dc.LogicalToDeviceY(0))};
          resolution = dc.GetResolution();
          printout.OnEndDocument();
          printout.OnEndPrinting();
        },
        &error);
    if (!printed || resolution <= 0) {
      ADD_FAILURE() << "not printed: " << error;
      return wxImage();
    }
    const long dpi = std::lround(scale * resolution / device.scale);
    const double pixels = static_cast<double>(dpi) / resolution;  // image pixels a printer pixel
    *placing = Placing{device.scale * pixels, device.x0 * pixels, device.y0 * pixels};
    const std::string png = folder_.File("print");
    ShellOutput("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " '" + pdf + "' '" + png + "'");
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(png + ".png"), wxBITMAP_TYPE_PNG)) ADD_FAILURE() << "no page read back";
    return image;
  }

  TempFolder folder_;
  Quorvel report_{"fit"};
  QuorvelSection* details_ = nullptr;
  wxFont font_;
  int lines_ = 0;
  wxCoord lineHeight_ = 0;
  std::int32_t pages_ = 0;
  LayoutBand band_;
};

class GrowingTextFit : public GrowingLabelPage, public ::testing::WithParamInterface<FitCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Lay(std::get<0>(GetParam()), Words()));
    ASSERT_GT(lines_, 20);
  }
};

// Every measured line shows, each inside the box a unit in from the
// element's left edge (where its text is laid out) and as wide as the
// element, within a pixel; the neighbour shows none of it; and the lines
// keep their alignment, within a unit and a pixel (their last digits' ink
// ends differ by less than a unit).
TEST_P(GrowingTextFit, EveryMeasuredLineIsDrawnInsideTheBox) {
  const LabelCase& c = std::get<0>(GetParam());
  Placing at;
  const wxImage image = Draw(std::get<1>(GetParam()), &at);
  ASSERT_TRUE(image.IsOk());
  const double s = at.scale;
  const int top = static_cast<int>(std::floor(at.Y(band_.y)));
  const int bottom = static_cast<int>(std::floor(at.Y(band_.y + band_.height)));
  const std::vector<InkLine> lines = InkLines(image, top, bottom);
  ASSERT_EQ(static_cast<int>(lines.size()), lines_) << "the lines drawn are the lines the layout measured";

  const double boxLeft = at.X(kLabelX + 1);
  const double boxRight = at.X(kLabelX + 1 + c.width);  // the first column past the box
  int past = 0;
  double farthest = 0;
  int before = 0;
  for (const InkLine& line : lines) {
    const double over = line.right + 1 - boxRight;
    if (over > 1) ++past;
    farthest = std::max(farthest, over);
    if (line.left + 1 < boxLeft) ++before;
  }
  EXPECT_EQ(past, 0) << past << " of " << lines.size() << " lines end past the box, the farthest by " << farthest
                     << " pixels (" << farthest / s << " units)";
  EXPECT_EQ(before, 0) << before << " lines begin before the box";

  const int neighbourLeft = static_cast<int>(std::floor(at.X(kLabelX + c.width + kGap)));
  const int neighbourRight = static_cast<int>(std::ceil(at.X(kLabelX + c.width + kGap + kNeighbourWidth)));
  int neighbourInk = 0;
  for (int y = top; y < std::min(bottom, image.GetHeight()); ++y)
    for (int x = neighbourLeft; x < std::min(neighbourRight, image.GetWidth()); ++x)
      neighbourInk += LabelInk(image, x, y) ? 1 : 0;
  EXPECT_EQ(neighbourInk, 0) << "pixels of the label's ink in its neighbour";

  // Every line carries the alignment, the short last one too.
  std::vector<int> edges;
  for (const InkLine& line : lines) {
    edges.push_back(c.alignment == wxALIGN_RIGHT               ? line.right
                    : c.alignment == wxALIGN_CENTRE_HORIZONTAL ? (line.left + line.right) / 2
                                                               : line.left);
  }
  const auto [lowest, highest] = std::minmax_element(edges.begin(), edges.end());
  EXPECT_LE(*highest - *lowest, s + 1) << "the lines' aligned edges spread over " << *highest - *lowest << " pixels";
}

// A word alone wider than its box runs past it as far as the layout
// measured it, on every surface: neither farther, nor squeezed into the box.
TEST_F(GrowingLabelPage, AWordWiderThanItsBoxKeepsTheWidthTheLayoutMeasured) {
  ASSERT_NO_FATAL_FAILURE(Lay(LabelCase{"20 regular", 20, false, 0}, "w001 w002 w003 w004"));
  ASSERT_EQ(lines_, 5) << "an empty line, as the wrap begins with a word wider than the box, then one a word";
  wxCoord word = 0;
  {
    wxBitmap bitmap(1, 1, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font_);
    word = dc.GetTextExtent("w001").x;
  }
  ASSERT_GT(word, 20);
  for (const Drawing& d : kDrawings) {
    Placing at;
    const wxImage image = Draw(d, &at);
    ASSERT_TRUE(image.IsOk());
    const std::vector<InkLine> lines = InkLines(image, static_cast<int>(std::floor(at.Y(band_.y))),
                                                static_cast<int>(std::floor(at.Y(band_.y + band_.height))));
    ASSERT_EQ(lines.size(), 4u) << d.what;
    // Its last digit's ink ends within two units of the word's end.
    const double end = at.X(kLabelX + 1 + word);
    for (const InkLine& line : lines) {
      EXPECT_LE(line.right + 1, end + 1) << d.what << ": past the word's width by " << (line.right + 1 - end) / at.scale
                                         << " units";
      EXPECT_GE(line.right + 1, end - 2 * at.scale - 1)
          << d.what << ": short of the word's width by " << (end - line.right - 1) / at.scale << " units";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GrowingTextFit,
                         ::testing::Combine(::testing::ValuesIn(kLabels), ::testing::ValuesIn(kDrawings)),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           return testsupport::CaseName(std::string(std::get<0>(info.param).what) + " at " +
                                                        std::get<1>(info.param).what);
                         });

}  // namespace
