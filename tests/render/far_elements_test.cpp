// Elements that a damaged file puts two billion units off the page, drawn
// through the real output paths: the PDF export (read back with qpdf and
// pdftoppm), the printout printing to PostScript (rendered by Ghostscript)
// and the print preview. The toolkit must not assert on any of them, and the
// page still shows what lies on it: an element wholly off the page draws
// nothing, one that reaches onto it draws the part that does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/print.h>

#include "framework_printout_setup.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"
#include "render/printout.h"
#include "support/case_names.h"
#include "support/report_fixture.h"
#include "support/shell_output.h"

namespace {

constexpr std::int32_t kFar = 2000000000;

// Assertions the toolkit raised while a test ran, and the first of them.
int g_assertions = 0;
std::string g_firstAssertion;

void CountAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                    const wxString& message) {
  if (g_assertions++ == 0)
    g_firstAssertion = (file + ":" + wxString::Format("%d", line) + " " + function + ": " + condition + " " + message)
                           .utf8_string();
}

enum class Seen { Nothing, Red, Black };

struct FarCase {
  const char* what;
  std::int32_t kind;
  std::int32_t barcode;
  const char* value;  // "@image": a red picture's path, "@bitmap": that picture embedded, "@long": a long text
  std::int32_t x, y, width, height;
  Seen seen;  // at (200, 100), in the band
};

// The page's printable area is 320 x 400 units and its one band 320 x 200;
// an element reaching over the page is red where it shows.
const FarCase kCases[] = {
    {"label right", ShapeKind::Label, BarcodeType::None, "far text", kFar, 20, 200, 40, Seen::Nothing},
    {"label left", ShapeKind::Label, BarcodeType::None, "far text", -kFar, 20, 200, 40, Seen::Nothing},
    {"label over the page", ShapeKind::Label, BarcodeType::None, "far text", -kFar, 0, 2100000000, 200, Seen::Red},
    {"label of negative width", ShapeKind::Label, BarcodeType::None, "far text", 100, 20, -kFar, 40, Seen::Nothing},
    {"growing label right", ShapeKind::Label, BarcodeType::None, "far text that wraps", kFar, 20, 2100000000, 40,
     Seen::Nothing},
    {"growing long label over the page", ShapeKind::Label, BarcodeType::None, "@long", -kFar, 20, 2100000000, 40,
     Seen::Nothing},
    {"field right", ShapeKind::DataField, BarcodeType::None, "", kFar, 20, 200, 40, Seen::Nothing},
    {"field over the page", ShapeKind::DataField, BarcodeType::None, "", -kFar, -kFar, 2100000000, kFar + 200,
     Seen::Red},
    {"frame right", ShapeKind::Frame, BarcodeType::None, "", kFar, 20, 200, 40, Seen::Nothing},
    {"frame left", ShapeKind::Frame, BarcodeType::None, "", -kFar, 20, 200, 40, Seen::Nothing},
    {"frame over the page", ShapeKind::Frame, BarcodeType::None, "", -kFar, -kFar, 2100000000, kFar + 200, Seen::Red},
    {"frame of negative width", ShapeKind::Frame, BarcodeType::None, "", 100, 20, -kFar, 40, Seen::Nothing},
    {"line right", ShapeKind::Line, BarcodeType::None, "", kFar, 20, 200, 4, Seen::Nothing},
    {"line left", ShapeKind::Line, BarcodeType::None, "", -kFar, 20, 200, 4, Seen::Nothing},
    {"line over the page", ShapeKind::Line, BarcodeType::None, "", -kFar, 100, 2100000000, 20, Seen::Black},
    {"vertical line over the page", ShapeKind::Line, BarcodeType::None, "Vertical", 200, -kFar, 20, kFar + 200,
     Seen::Black},
    // A pen wider than the context can draw is left out, on every path alike.
    {"vertical line of the largest thickness", ShapeKind::Line, BarcodeType::None, "Vertical", 200, 20, INT32_MAX,
     100, Seen::Nothing},
    {"image right", ShapeKind::Image, BarcodeType::None, "@image", kFar, 20, 200, 100, Seen::Nothing},
    {"image left", ShapeKind::Image, BarcodeType::None, "@image", -kFar, 20, 200, 100, Seen::Nothing},
    {"image of negative width", ShapeKind::Image, BarcodeType::None, "@image", 100, 20, -kFar, 100, Seen::Nothing},
    {"growing image over the page", ShapeKind::Image, BarcodeType::None, "@image", -kFar, 20, 2100000000, 100,
     Seen::Red},
    {"embedded image left", ShapeKind::Image, BarcodeType::None, "@bitmap", -kFar, 20, 200, 100, Seen::Nothing},
    {"embedded image over the page", ShapeKind::Image, BarcodeType::None, "@bitmap", -kFar, -kFar, 2100000000,
     kFar + 200, Seen::Red},
    {"code 128 right", ShapeKind::Label, BarcodeType::Code128, "12345678", kFar, 20, 300, 80, Seen::Nothing},
    {"code 128 left", ShapeKind::Label, BarcodeType::Code128, "12345678", -kFar, 20, 300, 80, Seen::Nothing},
    {"code 128 of negative width", ShapeKind::Label, BarcodeType::Code128, "12345678", 100, 20, -kFar, 80,
     Seen::Nothing},
    {"QR code right", ShapeKind::Label, BarcodeType::QrCode, "far away", kFar, 20, 100, 100, Seen::Nothing},
    {"QR code left", ShapeKind::Label, BarcodeType::QrCode, "far away", -kFar, 20, 100, 100, Seen::Nothing},
    {"QR code of negative width", ShapeKind::Label, BarcodeType::QrCode, "far away", 100, 20, -kFar, 100,
     Seen::Nothing},
    {"Data Matrix of negative width", ShapeKind::Label, BarcodeType::DataMatrix, "far away", 100, 20, -kFar, 100,
     Seen::Nothing},
    {"chart right", ShapeKind::Chart, BarcodeType::None, "", kFar, 20, 300, 150, Seen::Nothing},
    {"chart left", ShapeKind::Chart, BarcodeType::None, "", -kFar, 20, 300, 150, Seen::Nothing},
    {"chart over the page", ShapeKind::Chart, BarcodeType::None, "", -kFar, -kFar, 2100000000, kFar + 200, Seen::Red},
    {"subreport right", ShapeKind::SubReport, BarcodeType::None, "", kFar, 20, 300, 100, Seen::Nothing},
    {"subreport left", ShapeKind::SubReport, BarcodeType::None, "", -kFar, 20, 300, 100, Seen::Nothing},
    {"subreport on the page", ShapeKind::SubReport, BarcodeType::None, "", 100, 20, 300, 100, Seen::Red},
};

// A small page keeps the page bitmaps small at the largest scale: its
// printable area is 320 x 400 units, 40 pixels in at 101.6 dpi (a pixel a
// unit), and one row makes one Details band of 200.
class FarPage : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = wxSetAssertHandler(CountAssertion);
    g_assertions = 0;
    g_firstAssertion.clear();
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(database_, "CREATE TABLE t(id INTEGER); INSERT INTO t VALUES (1);", &error))
        << error;
    wxImage picture(8, 8);
    picture.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(picturePath_), wxBITMAP_TYPE_PNG));
  }
  void TearDown() override { wxSetAssertHandler(previous_); }

  // A report on the small page reading the one row; its Details section.
  QuorvelSection* SetUpReport(Quorvel& report) {
    wxString error;
    EXPECT_TRUE(report.ValidatePageSettings(0, 1, wxSize(100, 120), wxPoint(10, 10), wxPoint(10, 10), &error))
        << error;
    report.connectionString = SqliteConnectionString(database_);
    report.sql = "SELECT id FROM t ORDER BY id";
    auto* details = new QuorvelSection("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report.sections.push_back(details);
    return details;
  }

  // The subreport "Inner": a report header holding a red box of 300 x 100.
  static void AddRedBoxSubreport(Quorvel& report) {
    auto* inner = new Quorvel("Inner");
    inner->isSubreport = true;
    inner->connectionString = report.connectionString;
    inner->sql = "SELECT id FROM t";
    auto* header = new QuorvelSection("ReportHeader", 100, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", "");
    inner->sections.push_back(header);
    auto* box = new DragShape(ShapeKind::Frame, "box", "", header);
    box->width = 300;
    box->height = 100;
    box->backgroundColor = wxColour(255, 0, 0);
    header->shapes.push_back(box);
    report.subReports.push_back(inner);
  }

  // The printable area of the first page, read back from the PDF file.
  wxImage PdfPage(const std::string& pdf, int x = 0, int y = 0, int width = 320, int height = 400) {
    const std::string png = folder_.File("page");
    ShellOutput("pdftoppm -png -r 101.6 -f 1 -l 1 -x " + std::to_string(40 + x) + " -y " + std::to_string(40 + y) +
                " -W " + std::to_string(width) + " -H " + std::to_string(height) + " -singlefile '" + pdf + "' '" +
                png + "'");
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(png + ".png"), wxBITMAP_TYPE_PNG)) return wxImage();
    return image;
  }

  static std::string ColourName(const wxImage& image, int x, int y) {
    if (!image.IsOk()) return "unreadable";
    if (x >= image.GetWidth() || y >= image.GetHeight()) return "outside";
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    if (r > 200 && g < 80 && b < 80) return "red";
    if (r < 80 && g < 80 && b > 200) return "blue";
    if (r > 200 && g > 200 && b > 200) return "white";
    if (r < 80 && g < 80 && b < 80) return "black";
    return wxString::Format("rgb(%d, %d, %d)", r, g, b).utf8_string();
  }

  TempFolder folder_;
  std::string database_ = folder_.File("rows.db");
  std::string picturePath_ = folder_.File("picture.png");
  wxAssertHandler_t previous_ = nullptr;
};

// The far element, and a blue marker drawn over it that must always show.
class FarElement : public FarPage, public ::testing::WithParamInterface<FarCase> {
 protected:
  void SetUp() override {
    FarPage::SetUp();
    QuorvelSection* details = SetUpReport(report_);
    AddFarElement(details, GetParam());
    auto* marker = new DragShape(ShapeKind::Frame, "marker", "", details);
    marker->x = 10;
    marker->y = 10;
    marker->width = 60;
    marker->height = 60;
    marker->backgroundColor = wxColour(0, 0, 255);
    marker->borderWidth = 0;
    details->shapes.push_back(marker);
  }

  void AddFarElement(QuorvelSection* details, const FarCase& c) {
    std::string value = c.value;
    if (value == "@image") value = picturePath_;
    if (value == "@bitmap") value.clear();
    // A text past the whole-text length, one word so that it wraps at once.
    if (value == "@long") value.assign(20000, 'w');
    auto* shape = new DragShape(c.kind, c.kind == ShapeKind::SubReport ? "Inner" : "far", wxString::FromUTF8(value),
                                details);
    shape->x = c.x;
    shape->y = c.y;
    shape->width = c.width;
    shape->height = c.height;
    shape->barcode = c.barcode;
    shape->backgroundColor = wxColour(255, 0, 0);
    shape->borderColor = wxColour(255, 0, 0);
    shape->textColor = wxColour(255, 0, 0);
    shape->borderWidth = 0;
    shape->canGrow = std::string(c.what).rfind("growing", 0) == 0;
    shape->chart.backgroundColor = wxColour(255, 0, 0);
    shape->chart.plotBackgroundColor = wxColour(255, 0, 0);
    shape->chart.title.clear();
    if (c.kind == ShapeKind::DataField) {
      shape->table = "data";
      shape->tableField = "id";
    }
    if (std::string(c.value) == "@bitmap") {
      wxImage picture;
      picture.LoadFile(wxString::FromUTF8(picturePath_), wxBITMAP_TYPE_PNG);
      shape->bitmap = wxBitmap(picture);
    }
    details->shapes.push_back(shape);
    if (c.kind == ShapeKind::Line) {
      // The line's thickness is its height (its width when vertical).
      shape->borderWidth = 1;
    }
    if (c.kind != ShapeKind::SubReport) return;
    AddRedBoxSubreport(report_);
  }

  static std::string Expected(Seen seen) {
    return seen == Seen::Red ? "red" : seen == Seen::Black ? "black" : "white";
  }

  Quorvel report_{"Far"};
};

TEST_P(FarElement, ExportsToPdfWithoutAssertions) {
  // The program exports at scale 2; at 8 a unit off the page by 2^28 is past
  // the int range on the device.
  for (const double scale : {2.0, 8.0}) {
    SCOPED_TRACE(scale);
    const std::string pdf = folder_.File("far.pdf");
    wxString error;
    ASSERT_TRUE(report_.ExportPdf(scale, wxString::FromUTF8(pdf), &error)) << error;
    EXPECT_EQ(g_assertions, 0) << g_firstAssertion;
    EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_NE(ShellOutput("pdfinfo '" + pdf + "'").find("Pages:           1"), std::string::npos);
    const wxImage page = PdfPage(pdf);
    EXPECT_EQ(ColourName(page, 40, 40), "blue");
    EXPECT_EQ(ColourName(page, 200, 100), Expected(GetParam().seen));
  }
}

// The print framework's sequence on a PostScript file, as printing runs it.
TEST_P(FarElement, PrintsWithoutAssertions) {
  const std::string ps = folder_.File("far.ps");
  wxPrintData data = *report_.MakePrintData(nullptr);
  data.SetFilename(wxString::FromUTF8(ps));
  data.SetPrintMode(wxPRINT_MODE_FILE);
  {
    wxPostScriptDC dc(data);
    ASSERT_TRUE(dc.IsOk());
    MyPrintout printout(&report_);
    SetUpPrintoutAsTheFrameworkDoes(printout, dc);
    ASSERT_EQ(printout.PageCount(), 1) << report_.lastError;
    printout.OnBeginPrinting();
    ASSERT_TRUE(printout.OnBeginDocument(1, 1));
    dc.StartPage();
    EXPECT_TRUE(printout.OnPrintPage(1));
    dc.EndPage();
    printout.OnEndDocument();
    printout.OnEndPrinting();
  }
  EXPECT_EQ(g_assertions, 0) << g_firstAssertion;
  // At 101.6 dpi a pixel is a unit and the margin of 10 mm 40 pixels.
  const std::string png = folder_.File("printed.png");
  ShellOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r101.6 -sOutputFile='" + png + "' '" + ps + "'");
  wxImage page;
  page.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
  EXPECT_EQ(ColourName(page, 40 + 40, 40 + 40), "blue");
  EXPECT_EQ(ColourName(page, 40 + 200, 40 + 100), Expected(GetParam().seen));
}

// The preview draws its pages into a bitmap at the preview's zoom, and the
// canvas paints that bitmap; the page is found there by its blue marker.
TEST_P(FarElement, PreviewsWithoutAssertions) {
  wxPrintData printData = *report_.MakePrintData(nullptr);
  wxPrintDialogData dialogData(printData);
  auto shown = std::make_unique<MyPrintout>(&report_);
  auto printing = std::make_unique<MyPrintout>(&report_);
  ASSERT_TRUE(shown->UpdatePageSetup(true)) << report_.lastError;
  ASSERT_TRUE(printing->UpdatePageSetup(false));
  wxPrintPreview preview(shown.release(), printing.release(), &dialogData);
  ASSERT_TRUE(preview.IsOk());
  auto* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(1400, 1400));
  auto* canvas = new wxPreviewCanvas(&preview, frame, wxDefaultPosition, wxSize(1400, 1400));
  preview.SetCanvas(canvas);
  for (const int zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    preview.SetZoom(zoom);
    ASSERT_TRUE(preview.RenderPage(1));
    wxBitmap painted(canvas->GetClientSize().x, canvas->GetClientSize().y, 24);
    {
      wxMemoryDC dc(painted);
      preview.PaintPage(canvas, dc);
    }
    const wxImage image = painted.ConvertToImage();
    // The marker's box gives the page's place and scale.
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
      for (int x = 0; x < image.GetWidth(); ++x) {
        if (ColourName(image, x, y) != "blue") continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_GT(right, left);
    const double unit = (right - left + 1) / 60.0;
    EXPECT_NEAR(bottom - top + 1, 60 * unit, 2);
    const int x = left + static_cast<int>((200 - 10) * unit), y = top + static_cast<int>((100 - 10) * unit);
    EXPECT_EQ(ColourName(image, x, y), Expected(GetParam().seen));
  }
  EXPECT_EQ(g_assertions, 0) << g_firstAssertion;
  preview.SetCanvas(nullptr);
  delete frame;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FarElement, ::testing::ValuesIn(kCases), testsupport::NameFromWhat());

// The faults as a file carries them: a subreport element two billion units
// to the right, a frame two billion to the left and a QR code label of
// width minus two billion, saved, read back and exported.
TEST_F(FarPage, AFileWithFarElementsExportsWithoutAssertions) {
  const std::string file = folder_.File("far.json");
  {
    Quorvel written("Far");
    QuorvelSection* details = SetUpReport(written);
    const auto add = [details](std::int32_t kind, const wxString& name, const wxString& value, std::int32_t x,
                               std::int32_t width) {
      auto* shape = new DragShape(kind, name, value, details);
      shape->x = x;
      shape->y = 20;
      shape->width = width;
      shape->height = 100;
      details->shapes.push_back(shape);
      return shape;
    };
    add(ShapeKind::SubReport, "Inner", "", kFar, 300);
    add(ShapeKind::Frame, "left", "", -kFar, 300)->backgroundColor = wxColour(255, 0, 0);
    add(ShapeKind::Label, "code", "far away", 100, -kFar)->barcode = BarcodeType::QrCode;
    DragShape* marker = add(ShapeKind::Frame, "marker", "", 10, 60);
    marker->backgroundColor = wxColour(0, 0, 255);
    AddRedBoxSubreport(written);
    wxString error;
    ASSERT_TRUE(SaveReportJson(wxString::FromUTF8(file), &written, &error)) << error;
  }
  Quorvel report("Far");
  ASSERT_EQ(report.LoadFromFile(wxString::FromUTF8(file), wxString()), 0);
  ASSERT_EQ(report.sections.size(), 1u);
  ASSERT_EQ(report.sections[0]->shapes.size(), 4u);
  EXPECT_EQ(report.sections[0]->shapes[0]->x, kFar);
  EXPECT_EQ(report.sections[0]->shapes[2]->width, -kFar);
  for (const double scale : {2.0, 8.0}) {
    SCOPED_TRACE(scale);
    const std::string pdf = folder_.File("far.pdf");
    wxString error;
    ASSERT_TRUE(report.ExportPdf(scale, wxString::FromUTF8(pdf), &error)) << error;
    EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
    const wxImage page = PdfPage(pdf);
    EXPECT_EQ(ColourName(page, 40, 40), "blue");
    EXPECT_EQ(ColourName(page, 200, 100), "white");
  }
  EXPECT_EQ(g_assertions, 0) << g_firstAssertion;
}

struct FarTextCase {
  const char* what;
  int alignment;
  std::int32_t x, y, width, height;  // the far label
  std::int32_t nearX, nearY, nearWidth, nearHeight;
};

// A label reaching onto the page from two billion units away shows its
// text where a label of the part on the page shows it: the edge or centre
// the text is placed from is kept where it is.
const FarTextCase kTextCases[] = {
    {"right aligned from far left", wxALIGN_RIGHT, -kFar, 20, kFar + 300, 40, 0, 20, 300, 40},
    {"centred over the page", wxALIGN_CENTRE_HORIZONTAL, -1000000000, 20, 2000000300, 40, 0, 20, 300, 40},
    {"bottom aligned from far above", wxALIGN_BOTTOM, 20, -kFar, 280, kFar + 150, 20, 0, 280, 150},
};

class FarText : public FarPage, public ::testing::WithParamInterface<FarTextCase> {
 protected:
  wxImage Exported(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, double scale) {
    Quorvel report("Text");
    QuorvelSection* details = SetUpReport(report);
    auto* label = new DragShape(ShapeKind::Label, "text", "Far text", details);
    label->x = x;
    label->y = y;
    label->width = width;
    label->height = height;
    label->alignment = GetParam().alignment;
    label->backgroundColor = wxColour(255, 200, 200);
    details->shapes.push_back(label);
    const std::string pdf = folder_.File("text.pdf");
    wxString error;
    EXPECT_TRUE(report.ExportPdf(scale, wxString::FromUTF8(pdf), &error)) << error;
    // Where the near label draws: text and background are clipped a unit
    // in from its left edge and two from its top.
    const FarTextCase& c = GetParam();
    return PdfPage(pdf, c.nearX + 1, c.nearY + 2, c.nearWidth - 1, c.nearHeight - 2);
  }
};

TEST_P(FarText, ShowsWhereANearLabelOfItsVisiblePartShowsIt) {
  const FarTextCase& c = GetParam();
  for (const double scale : {2.0, 8.0}) {
    SCOPED_TRACE(scale);
    const wxImage far = Exported(c.x, c.y, c.width, c.height, scale);
    const wxImage near = Exported(c.nearX, c.nearY, c.nearWidth, c.nearHeight, scale);
    ASSERT_TRUE(far.IsOk() && near.IsOk());
    int ink = 0;
    for (int y = 0; y < near.GetHeight(); ++y)
      for (int x = 0; x < near.GetWidth(); ++x) ink += near.GetRed(x, y) < 128;
    EXPECT_GT(ink, 20);  // the text shows
    ASSERT_EQ(far.GetSize(), near.GetSize());
    EXPECT_EQ(std::memcmp(far.GetData(), near.GetData(), 3u * near.GetWidth() * near.GetHeight()), 0);
  }
  EXPECT_EQ(g_assertions, 0) << g_firstAssertion;
}

INSTANTIATE_TEST_SUITE_P(Alignments, FarText, ::testing::ValuesIn(kTextCases), testsupport::NameFromWhat());

}  // namespace
