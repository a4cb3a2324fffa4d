// A growing label drawn on a context of another scale than the 1 x 1
// context its band was measured on, as the preview draws a page (a memory
// bitmap under a user scale) and the PDF export draws one (its page canvas):
// it shows the lines its band was measured for, and nothing of it lies below
// its band. The label's words have no ascenders or descenders, so that each
// line is a row of ink apart from the next and the lines drawn can be
// counted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/element_drawing.h"
#include "render/pdf_page_canvas.h"
#include "support/case_names.h"
#include "support/drawing_canvas.h"
#include "support/report_fixture.h"

namespace {

using rendertest::Canvas;
using rendertest::InkInside;
using rendertest::IsWhite;

constexpr std::int32_t kPrintable = 20000;
constexpr std::int32_t kLabelX = 10;
constexpr std::int32_t kLabelY = 10;

const wxFont& MonoFont() {
  static const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans Mono"));
  return font;
}

const wxFont& LargerMonoFont() {
  static const wxFont font(wxFontInfo(12).FaceName("DejaVu Sans Mono"));
  return font;
}

wxString Words(const wchar_t* word, std::size_t characters) {
  wxString text;
  while (text.length() < characters) text += word;
  text.Truncate(characters);
  return text;
}

// Rows of ink parted by white rows, within the rectangle.
int InkRows(const wxImage& image, const wxRect& rect) {
  const wxRect r = rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  int rows = 0;
  bool inRow = false;
  for (int y = r.y; y <= r.GetBottom(); ++y) {
    bool ink = false;
    for (int x = r.x; x <= r.GetRight() && !ink; ++x) ink = !IsWhite(image, x, y);
    if (ink && !inRow) ++rows;
    inRow = ink;
  }
  return rows;
}

enum class Output { kPreview, kPdf };

struct ScaledCase {
  const char* what;
  Output output;
  double scale;
  std::int32_t width;
  std::size_t characters;
};

void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.what; }

// Scales of the preview's zoom and of the PDF export; a short text wrapped
// whole and one long enough to be wrapped line by line.
const ScaledCase kScaledCases[] = {
    {"preview at 50 percent", Output::kPreview, 0.5, 2000, 9999},
    {"preview at 60 percent", Output::kPreview, 0.6, 2000, 9999},
    {"preview at 75 percent", Output::kPreview, 0.75, 2000, 9999},
    {"preview at 90 percent", Output::kPreview, 0.9, 2000, 9999},
    {"preview at 125 percent", Output::kPreview, 1.25, 2000, 9999},
    {"preview at 150 percent", Output::kPreview, 1.5, 2000, 9999},
    {"preview of a long text at 60 percent", Output::kPreview, 0.6, 5000, 19999},
    {"preview of a long text at 90 percent", Output::kPreview, 0.9, 5000, 19999},
    {"PDF at scale 2", Output::kPdf, 2.0, 2000, 9999},
    {"PDF at scale 0.75", Output::kPdf, 0.75, 2000, 9999},
    {"PDF of a long text at scale 0.75", Output::kPdf, 0.75, 5000, 19999},
};

// A report header holding the growing label, and a band below it that the
// label must leave white.
class ScaledGrowingLabel : public ::testing::TestWithParam<ScaledCase> {
 protected:
  void SetUp() override {
    std::string error;
    const std::string file = folder_.File("one.db");
    ASSERT_TRUE(CreateSqliteDatabase(file, "CREATE TABLE one(id INTEGER); INSERT INTO one VALUES(1);", &error))
        << error;
    report_.connectionString = SqliteConnectionString(file);
    report_.sql = "SELECT id FROM one";
    header_ = new QuorvelSection("ReportHeader", 20, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", "");
    report_.sections.push_back(header_);
    report_.sections.push_back(
        new QuorvelSection("Details", 40, 20, SectionKind::Details, true, 0, *wxWHITE, "", ""));
    label_ = new DragShape(ShapeKind::Label, "label", "", header_);
    label_->x = kLabelX;
    label_->y = kLabelY;
    label_->height = 20;
    label_->canGrow = true;
    label_->maxLines = 100000;
    label_->font = MonoFont();
    header_->shapes.push_back(label_);
  }

  void Prepare(const wxString& text, std::int32_t width) {
    label_->value = text;
    label_->width = width;
    report_.InvalidateLayout();
    std::int32_t footer = 0, reportHeader = 0;
    ASSERT_GE(report_.PreparePrinting(kPrintable, &pages_, &footer, &reportHeader, false), 0) << report_.lastError;
    ASSERT_FALSE(report_.layoutPages.empty());
    for (const LayoutBand& band : report_.layoutPages[0].bands) {
      if (band.section == header_) band_ = band;
    }
    ASSERT_EQ(band_.section, header_);
  }

  // The lines and line height on a context like the layout's.
  void Measured(const wxString& text, std::int32_t width, int* lines, wxCoord* lineHeight) {
    wxBitmap bitmap(1, 1, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(label_->font);
    *lines = 1 + static_cast<int>(WrapText(text, width, 100000, dc).Freq('\n'));
    *lineHeight = dc.GetTextExtent("nmuv").y;
  }

  // The page's top as drawn for the output at scale, wide and tall enough
  // for the label's band and a little below it.
  wxImage Draw(Output output, double scale, std::int32_t width) {
    const int w = static_cast<int>(std::ceil((kLabelX + width + 200) * scale));
    const int h = static_cast<int>(std::ceil((band_.y + band_.height + 100) * scale));
    if (output == Output::kPreview) {
      Canvas canvas(w, h);
      canvas.dc().SetUserScale(scale, scale);
      report_.RenderPage(canvas.dc(), 1, pages_, 0, 0);
      return canvas.Image();
    }
    PdfPageCanvas canvas(w, h);
    wxString error;
    PdfPagePixels pixels;
    if (!canvas.Draw(report_, 1, pages_, scale, &error) || !canvas.Pixels(&pixels, &error)) {
      ADD_FAILURE() << error;
      return wxImage();
    }
    wxImage image(w, h, false);
    CopyPdfPixelsAsRgb(pixels, 0, h, image.GetData());
    return image;
  }

  // The label's rows of ink and the ink below its band.
  void ExpectMeasuredLines(const ScaledCase& c, const wxString& text) {
    int lines = 0;
    wxCoord lineHeight = 0;
    Measured(text, c.width, &lines, &lineHeight);
    ASSERT_GT(lines, 10) << "the text must wrap for the test to mean anything";
    // The band holds the lines measured there.
    ASSERT_EQ(band_.height, kLabelY + lines * lineHeight + 4);
    const wxImage image = Draw(c.output, c.scale, c.width);
    ASSERT_TRUE(image.IsOk());
    const int top = static_cast<int>(std::floor(band_.y * c.scale));
    const int bottom = static_cast<int>(std::ceil((band_.y + band_.height) * c.scale));
    EXPECT_EQ(InkRows(image, wxRect(0, top, image.GetWidth(), bottom - top)), lines);
    EXPECT_EQ(InkInside(image, wxRect(0, bottom + 1, image.GetWidth(), image.GetHeight())), 0)
        << "ink below the band's bottom at row " << bottom;
  }

  TempFolder folder_;
  Quorvel report_{"scaled"};
  QuorvelSection* header_ = nullptr;
  DragShape* label_ = nullptr;
  std::int32_t pages_ = 0;
  LayoutBand band_;
};

TEST_P(ScaledGrowingLabel, DrawsTheLinesItsBandWasMeasuredFor) {
  const ScaledCase& c = GetParam();
  const wxString text = Words(L"nmuvxzcaw ", c.characters);
  Prepare(text, c.width);
  ExpectMeasuredLines(c, text);
}

// A new text, width or font is measured again, and drawn as measured anew.
TEST_P(ScaledGrowingLabel, DrawsTheNewLinesAfterAnEdit) {
  const ScaledCase& c = GetParam();
  const wxString text = Words(L"nmuvxzcaw ", c.characters);
  Prepare(text, c.width);
  Draw(c.output, c.scale, c.width);

  const wxString shorter = Words(L"nmuvxzcaw ", c.characters * 3 / 4);
  Prepare(shorter, c.width);
  ExpectMeasuredLines(c, shorter);

  const std::int32_t narrower = c.width * 2 / 3;
  Prepare(shorter, narrower);
  ScaledCase narrowed = c;
  narrowed.width = narrower;
  ExpectMeasuredLines(narrowed, shorter);

  label_->font = LargerMonoFont();
  Prepare(shorter, narrower);
  ExpectMeasuredLines(narrowed, shorter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaledGrowingLabel, ::testing::ValuesIn(kScaledCases),
                         testsupport::NameFromWhat());

// However a growing label's text wraps where it is drawn, nothing of it
// lies past the bottom of the band it is drawn in.
TEST(GrowingLabelInItsBand, LeavesWhatLiesBelowTheBandWhite) {
  QuorvelSection section("Details", 40, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  DragShape label(ShapeKind::Label, "label", "", &section);
  label.x = 10;
  label.y = 10;
  label.width = 120;
  label.height = 20;
  label.font = MonoFont();
  label.canGrow = true;
  label.maxLines = 100;
  label.backgroundColor = wxColour(0, 200, 0);
  const wxString text = Words(L"nmuvxzcaw ", 400);
  struct Band {
    std::int32_t top;
    std::int32_t bottom;
  };
  for (const Band band : {Band{0, 60}, Band{30, 90}}) {
    Canvas canvas(300, 600);
    label.Draw(canvas.dc(), band.bottom, text, 0, band.top);
    const wxImage& image = canvas.Image();
    EXPECT_GT(InkInside(image, wxRect(0, band.top, 300, band.bottom - band.top)), 500) << "band at " << band.top;
    EXPECT_EQ(InkInside(image, wxRect(0, band.bottom, 300, 600 - band.bottom)), 0) << "band at " << band.top;
  }
}

}  // namespace
