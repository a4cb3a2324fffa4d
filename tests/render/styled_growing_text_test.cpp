// A growing text whose font a style or a conditional format changes: each
// row's band is measured in the font the row is drawn in, so that the band
// holds every line of it, on the layout's pages, in the preview, in the PDF
// export and in a print. 600 numbered words in DejaVu Sans 10, 700 units
// wide, 50 on each of 12 rows (three lines, and four in bold), drawn in the
// style's font or bold. The words (w001 ... w600) have no descenders, so that
// each line is a row of ink apart from the next and the lines drawn can be
// counted.

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/rule_text.h"
#include "render/element_drawing.h"
#include "render/pdf_page_canvas.h"
#include "render/printout.h"
#include "support/case_names.h"
#include "support/drawing_canvas.h"
#include "support/report_fixture.h"
#include "support/shell_output.h"

namespace {

using rendertest::Canvas;
using rendertest::InkInside;
using rendertest::IsWhite;

constexpr int kRows = 12;
constexpr int kWordsPerRow = 50;
constexpr std::int32_t kFieldY = 2;
constexpr std::int32_t kWidth = 700;

std::string Word(int n) {
  char word[16];
  std::snprintf(word, sizeof word, "w%03d", n);
  return word;
}

// Row r's words: 50 of the 600; a label shows the first 50 on every row.
std::string RowText(int row) {
  std::string text;
  for (int i = 0; i < kWordsPerRow; ++i) {
    if (i > 0) text += ' ';
    text += Word(row * kWordsPerRow + i + 1);
  }
  return text;
}

// The heights of the rows of ink parted by white rows, within the rectangle.
std::vector<int> InkRowHeights(const wxImage& image, const wxRect& rect) {
  const wxRect r = rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  std::vector<int> rows;
  bool inRow = false;
  for (int y = r.y; y <= r.GetBottom(); ++y) {
    bool ink = false;
    for (int x = r.x; x <= r.GetRight() && !ink; ++x) ink = !IsWhite(image, x, y);
    if (ink && !inRow) rows.push_back(0);
    if (ink) ++rows.back();
    inRow = ink;
  }
  return rows;
}

int InkRows(const wxImage& image, const wxRect& rect) { return static_cast<int>(InkRowHeights(image, rect).size()); }

// A drawing context on a cairo context, as large as the page it draws: the
// print framework fits the page to the context's size, which a graphics
// context made from a cairo context does not know.
class PagePdfContextImpl : public wxGCDCImpl {
 public:
  PagePdfContextImpl(wxDC* owner, cairo_t* cr, int width, int height)
      : wxGCDCImpl(owner, wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr)),
        width_(width),
        height_(height) {}

  void DoGetSize(int* width, int* height) const override {
    if (width) *width = width_;
    if (height) *height = height_;
  }

 private:
  int width_;
  int height_;
};

class PagePdfContext : public wxDC {
 public:
  PagePdfContext(cairo_t* cr, int width, int height) : wxDC(new PagePdfContextImpl(this, cr, width, height)) {}
};

enum class Kind { kDataField, kLabel };
enum class Bold { kNever, kAlways, kEvenRows };

struct StyledCase {
  const char* what;
  Kind kind;
  const char* style;   // the report's style rules, the element's style "look"
  const char* format;  // the element's conditional formats
  int points;          // the font's size the row is drawn in: the style's, else the element's 10
  Bold bold;           // the rows the format makes bold (ids from 1)
};

void PrintTo(const StyledCase& c, std::ostream* os) { *os << c.what; }

const StyledCase kStyledCases[] = {
    {"a style of DejaVu Sans 20", Kind::kDataField, "look => font: DejaVu Sans 20", "", 20, Bold::kNever},
    {"a style of DejaVu Sans 12", Kind::kDataField, "look => font: DejaVu Sans 12", "", 12, Bold::kNever},
    {"a bold format", Kind::kDataField, "", "1 => bold", 10, Bold::kAlways},
    {"a bold format on even rows", Kind::kDataField, "", "return {$data.id} % 2 == 0 => bold", 10, Bold::kEvenRows},
    {"a style of DejaVu Sans 20 and a bold format", Kind::kDataField, "look => font: DejaVu Sans 20", "1 => bold", 20,
     Bold::kAlways},
    {"a label in a style of DejaVu Sans 20", Kind::kLabel, "look => font: DejaVu Sans 20", "", 20, Bold::kNever},
    {"a label bold on even rows", Kind::kLabel, "", "return {$data.id} % 2 == 0 => bold", 10, Bold::kEvenRows},
};

class StyledGrowingText : public ::testing::TestWithParam<StyledCase> {
 protected:
  void SetUp() override {
    const StyledCase& c = GetParam();
    std::string script = "CREATE TABLE t(id INTEGER, body TEXT);";
    for (int r = 0; r < kRows; ++r)
      script += "INSERT INTO t VALUES(" + std::to_string(r + 1) + ", '" + RowText(r) + "');";
    std::string error;
    const std::string db = folder_.File("rows.db");
    ASSERT_TRUE(CreateSqliteDatabase(db, script, &error)) << error;
    report_.connectionString = SqliteConnectionString(db);
    report_.sql = "SELECT id, body FROM t ORDER BY id";
    report_.styles = ParseStyleRules(wxString::FromUTF8(c.style));
    details_ = new QuorvelSection("Details", 20, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report_.sections.push_back(details_);
    text_ = new DragShape(c.kind == Kind::kLabel ? ShapeKind::Label : ShapeKind::DataField, "body",
                          c.kind == Kind::kLabel ? wxString::FromUTF8(RowText(0)) : wxString(), details_);
    text_->table = "data";
    text_->tableField = "body";
    text_->x = 10;
    text_->y = kFieldY;
    text_->width = kWidth;
    text_->height = 16;
    text_->canGrow = true;
    text_->maxLines = 100;
    text_->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
    text_->style = "look";
    text_->conditionalFormats = ParseConditionalFormats(wxString::FromUTF8(c.format));
    details_->shapes.push_back(text_);
    std::int32_t footer = 0, header = 0;
    ASSERT_GE(report_.PreparePrinting(report_.GetPrintableSize().GetHeight() * 4, &pages_, &footer, &header, false),
              0)
        << report_.lastError;
  }

  // The font row r is drawn in, as the case says it: the style's, bold
  // where the format holds.
  wxFont FontOfRow(int row) const {
    const StyledCase& c = GetParam();
    wxFont font(wxFontInfo(c.points).FaceName("DejaVu Sans"));
    if (c.bold == Bold::kAlways || (c.bold == Bold::kEvenRows && (row + 1) % 2 == 0)) font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
  }

  std::string TextOfRow(int row) const { return GetParam().kind == Kind::kLabel ? RowText(0) : RowText(row); }

  // Lines and line height of the row's text on a context like the layout's.
  void Measured(int row, int* lines, wxCoord* lineHeight) const {
    wxBitmap bitmap(1, 1, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(FontOfRow(row));
    *lines = 1 + static_cast<int>(WrapText(wxString::FromUTF8(TextOfRow(row)), kWidth, 100, dc).Freq('\n'));
    *lineHeight = dc.GetTextExtent("w001").y;
  }

  struct PlacedBand {
    int page;  // from 1
    LayoutBand band;
  };
  std::vector<PlacedBand> DetailsBands() const {
    std::vector<PlacedBand> bands;
    for (std::size_t p = 0; p < report_.layoutPages.size(); ++p)
      for (const LayoutBand& band : report_.layoutPages[p].bands)
        if (band.section == details_) bands.push_back({static_cast<int>(p) + 1, band});
    return bands;
  }

  wxImage DrawPage(bool pdf, int page, double scale) {
    const wxSize printable = report_.GetPrintableSize();
    const int w = static_cast<int>(std::ceil(printable.GetWidth() * 4 * scale));
    const int h = static_cast<int>(std::ceil(printable.GetHeight() * 4 * scale));
    if (!pdf) {
      Canvas canvas(w, h);
      canvas.dc().SetUserScale(scale, scale);
      report_.RenderPage(canvas.dc(), page, pages_, 0, 0);
      return canvas.Image();
    }
    PdfPageCanvas canvas(w, h);
    wxString error;
    PdfPagePixels pixels;
    if (!canvas.Draw(report_, page, pages_, scale, &error) || !canvas.Pixels(&pixels, &error)) {
      ADD_FAILURE() << error;
      return wxImage();
    }
    wxImage image(w, h, false);
    CopyPdfPixelsAsRgb(pixels, 0, h, image.GetData());
    return image;
  }

  // Every row's band shows all its lines, and its text ends above the
  // band's bottom edge, where the next band begins.
  void ExpectEveryLineInItsBand(bool pdf, double scale) {
    std::map<int, wxImage> drawn;
    for (const PlacedBand& placed : DetailsBands()) {
      if (!drawn.count(placed.page)) drawn[placed.page] = DrawPage(pdf, placed.page, scale);
      const wxImage& image = drawn[placed.page];
      ASSERT_TRUE(image.IsOk());
      int lines = 0;
      wxCoord lineHeight = 0;
      Measured(placed.band.row, &lines, &lineHeight);
      const int top = static_cast<int>(std::floor(placed.band.y * scale));
      const int bottom = static_cast<int>(std::floor((placed.band.y + placed.band.height) * scale));
      EXPECT_EQ(InkRows(image, wxRect(0, top, image.GetWidth(), bottom - top)), lines)
          << "row " << placed.band.row << " on page " << placed.page;
      // The band ends 4 units below its last line.
      const int edge = static_cast<int>(std::ceil(2 * scale));
      EXPECT_EQ(InkInside(image, wxRect(0, bottom - edge, image.GetWidth(), edge)), 0)
          << "text cut at the bottom of row " << placed.band.row << " on page " << placed.page;
    }
  }

  TempFolder folder_;
  Quorvel report_{"styled"};
  QuorvelSection* details_ = nullptr;
  DragShape* text_ = nullptr;
  std::int32_t pages_ = 0;
};

TEST_P(StyledGrowingText, EachBandIsMeasuredInTheFontItsRowIsDrawnIn) {
  const std::vector<PlacedBand> bands = DetailsBands();
  ASSERT_EQ(bands.size(), static_cast<std::size_t>(kRows));
  for (const PlacedBand& placed : bands) {
    int lines = 0;
    wxCoord lineHeight = 0;
    Measured(placed.band.row, &lines, &lineHeight);
    ASSERT_GT(lines, 1) << "the text must wrap for the test to mean anything";
    EXPECT_EQ(placed.band.height, kFieldY + lines * lineHeight + 4) << "row " << placed.band.row;
  }
}

TEST_P(StyledGrowingText, ThePreviewShowsEveryLineInItsBand) { ExpectEveryLineInItsBand(false, 0.6); }

TEST_P(StyledGrowingText, ThePdfExportShowsEveryLineInItsBand) { ExpectEveryLineInItsBand(true, 2.0); }

// Printed as the GTK print operation prints to a file: the printout draws
// each page the print framework asks for through a graphics context on a
// cairo PDF surface of A4 at 72 points an inch. pdftotext reads every word
// back, as often as rows show it, and each page, drawn by pdftoppm, shows as
// many rows of ink as its rows have lines, each whole (a text cut off at its
// band's bottom still reads back, but shows fewer or cut lines).
TEST_P(StyledGrowingText, APrintHoldsEveryWordAndLine) {
  const std::string pdf = folder_.File("out.pdf");
  int printed = 0;
  {
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 595.0, 842.0);
    cairo_t* cr = cairo_create(surface);
    {
      PagePdfContext dc(cr, 595, 842);
      ASSERT_TRUE(dc.IsOk());
      MyPrintout printout(&report_);
      printout.SetPPIScreen(96, 96);
      printout.SetPPIPrinter(72, 72);
      printout.SetDC(&dc);
      printout.SetPageSizePixels(595, 842);
      printout.SetPaperRectPixels(wxRect(0, 0, 595, 842));
      printout.SetPageSizeMM(210, 297);
      printout.OnPreparePrinting();
      printout.OnBeginPrinting();
      ASSERT_TRUE(printout.OnBeginDocument(1, printout.PageCount()));
      for (int page = 1; page <= printout.PageCount(); ++page) {
        ASSERT_TRUE(printout.OnPrintPage(page));
        cairo_show_page(cr);
        ++printed;
      }
      printout.OnEndDocument();
      printout.OnEndPrinting();
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  const std::string text = ShellOutput("pdftotext '" + pdf + "' -");
  std::map<std::string, int> seen;
  const std::regex word("w[0-9]{3}");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
    ++seen[it->str()];
  const bool label = GetParam().kind == Kind::kLabel;
  const int words = label ? kWordsPerRow : kRows * kWordsPerRow;
  int missing = 0;
  for (int n = 1; n <= words; ++n) {
    if (seen[Word(n)] != (label ? kRows : 1)) ++missing;
  }
  EXPECT_EQ(missing, 0) << seen.size() << " different words printed of " << words;

  // The print's own pages (laid out for the printer's paper).
  std::map<int, int> linesOfPage;
  for (const PlacedBand& placed : DetailsBands()) {
    int lines = 0;
    wxCoord lineHeight = 0;
    Measured(placed.band.row, &lines, &lineHeight);
    linesOfPage[placed.page] += lines;
  }
  ASSERT_EQ(static_cast<int>(linesOfPage.size()), printed);
  ShellOutput("pdftoppm -r 150 -png '" + pdf + "' '" + folder_.File("page") + "'");
  for (const auto& [page, lines] : linesOfPage) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%d.png", page);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(folder_.File(name)), wxBITMAP_TYPE_PNG)) << name;
    const std::vector<int> heights = InkRowHeights(image, wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    EXPECT_EQ(static_cast<int>(heights.size()), lines) << "page " << page;
    // Every line in one size: a line cut at its band's bottom is shorter.
    ASSERT_FALSE(heights.empty());
    const int tallest = *std::max_element(heights.begin(), heights.end());
    for (std::size_t i = 0; i < heights.size(); ++i)
      EXPECT_GE(heights[i], tallest - 2) << "line " << i + 1 << " of page " << page << " is cut";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StyledGrowingText, ::testing::ValuesIn(kStyledCases), testsupport::NameFromWhat());

}  // namespace
