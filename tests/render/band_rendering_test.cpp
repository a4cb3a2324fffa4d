// Pages of a report generated from a real SQLite file, drawn into memory
// bitmaps at scale 1, and checked where a fault would show: page numbers,
// conditional formats, styles, the model after drawing, bad elements, and
// the recording and replay of a subreport's first page.
//
// Layout: printable height 400; page header 40, details 50, page footer 30,
// so a page holds six rows and the 20 rows fill four pages. Region A has
// rows 1-12 (pages 1 and 2), region B rows 13-20 (pages 3 and 4).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include <wx/dcmemory.h>

#include "base/debug_log.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "model/report_writer.h"
#include "model/rule_text.h"
#include "render/band_rendering.h"
#include "support/drawing_canvas.h"
#include "support/report_fixture.h"

namespace {

using rendertest::Canvas;
using rendertest::DifferingPixels;
using rendertest::InkInside;
using rendertest::IsWhite;
using rendertest::PixelAt;
using rendertest::Rgb;

constexpr std::int32_t kPrintable = 400;
constexpr int kPageWidth = 400;

// Places the new section just below the existing ones by summing their heights, so header, details
// and footer get tops 0, 40 and 90; the section is appended to report.sections.
QuorvelSection* AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  auto* section = new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  return section;
}

DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const wxString& name, const wxString& value, int x,
                    int y, int w, int h) {
  // The shape is appended to its section's shapes, with position and size set after construction.
  auto* shape = new DragShape(kind, name, value, section);
  shape->x = x;
  shape->y = y;
  shape->width = w;
  shape->height = h;
  section->shapes.push_back(shape);
  return shape;
}

// Binds the field to a column of the table named data, the name the group expression and
// conditional formats use as {$data.column}.
DragShape* AddDataField(QuorvelSection* section, const char* column, int x, int y, int w, int h) {
  DragShape* field = AddShape(section, ShapeKind::DataField, column, "", x, y, w, h);
  field->table = "data";
  field->tableField = column;
  return field;
}

// Draws the text alone in black on a fresh canvas of page width, as the reference a rendered page
// is compared with inside a rectangle.
wxImage TextAlone(const wxFont& font, const wxString& text, int x, int y, int height = kPrintable) {
  Canvas canvas(kPageWidth, height);
  canvas.dc().SetFont(font);
  canvas.dc().SetTextForeground(*wxBLACK);
  canvas.dc().DrawText(text, x, y);
  return canvas.Image();
}

class BandRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string file = folder_.File("sales.db");
    std::string script = "CREATE TABLE sales(id INTEGER, region TEXT, amount INTEGER, note TEXT);";
    // Rows 1-12 get region A and 13-20 get B; amount is id * 10, and row 3's note holds the
    // literal text {PAGE}.
    for (int i = 1; i <= 20; ++i) {
      script += "INSERT INTO sales VALUES(" + std::to_string(i) + ", '" + (i <= 12 ? "A" : "B") + "', " +
                std::to_string(i * 10) + ", " + (i == 3 ? "'{PAGE}'" : "'n'") + ");";
    }
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(file, script, &error)) << error;
    report_.connectionString = SqliteConnectionString(file);
    report_.sql = "SELECT id, region, amount, note FROM sales ORDER BY id";
    ReportGroup region;
    region.name = "Region";
    region.expression = "{$data.region}";
    report_.groups->AddGroup(region);
    // Boxed gives a 3-pixel blue border on green and Plain gives grey text; the tests check these
    // colours pixel by pixel.
    report_.styles = ParseStyleRules("Boxed => border:#0000FF; borderWidth:3; back:#00FF00\nPlain => color:#808080");

    QuorvelSection* header = AddSection(report_, "PageHeader", SectionKind::PageHeader, 40);
    pageLabel_ = AddShape(header, ShapeKind::Label, "page", "Page {PAGE} of {PAGES}", 10, 5, 200, 30);
    QuorvelSection* details = AddSection(report_, "Details", SectionKind::Details, 50);
    amount_ = AddDataField(details, "amount", 10, 10, 150, 30);
    // Only amounts above 100, rows 11 onward, get a red background and bold text.
    amount_->conditionalFormats = ParseConditionalFormats("{$data.amount} > 100 => back:#FF0000; bold");
    note_ = AddDataField(details, "note", 170, 10, 80, 30);
    frame_ = AddShape(details, ShapeKind::Frame, "box", "", 260, 5, 100, 40);
    frame_->borderColor = wxColour(255, 0, 0);
    frame_->style = "Boxed";
    QuorvelSection* footer = AddSection(report_, "PageFooter", SectionKind::PageFooter, 30);
    // GROUPPAGE and GROUPPAGES count pages within the current region, so region A's pages show
    // G1/2 and G2/2 and region B restarts at G1/2.
    groupLabel_ = AddShape(footer, ShapeKind::Label, "group", "G{GROUPPAGE}/{GROUPPAGES}", 10, 5, 200, 20);
    groupLabel_->style = "Plain";
  }

  void Prepare() {
    std::int32_t pages = 0, footer = 0, reportHeader = 0;
    // A negative result is a failure reported through lastError; every test that renders pages
    // needs this step and the four pages first.
    ASSERT_GE(report_.PreparePrinting(kPrintable, &pages, &footer, &reportHeader, false), 0) << report_.lastError;
    ASSERT_EQ(pages, 4);
  }

  wxImage Render(std::int32_t page, std::int32_t* result = nullptr) {
    Canvas canvas(kPageWidth, kPrintable);
    // Draws page number page of 4 and hands back the returned bottom when the caller asks for it.
    const std::int32_t bottom = report_.RenderPage(canvas.dc(), page, 4, 0, 0);
    if (result) *result = bottom;
    return canvas.Image();
  }

  std::string Saved() const {
    std::string bytes;
    // The serialized JSON stands for the whole model, so comparing two outputs shows whether
    // drawing changed anything.
    EXPECT_TRUE(SerializeReportJson(&report_, bytes));
    return bytes;
  }

  TempFolder folder_;
  Quorvel report_{"Sales"};
  DragShape* pageLabel_ = nullptr;
  DragShape* amount_ = nullptr;
  DragShape* note_ = nullptr;
  DragShape* frame_ = nullptr;
  DragShape* groupLabel_ = nullptr;
};

TEST_F(BandRendering, PagePlaceholdersShowTheNumbersOfThePageDrawn) {
  Prepare();
  // The footer sits at the bottom of the 400-high printable area: 400 - 30 + 5 puts its label at y
  // 375 and its text one pixel lower.
  const wxRect headerText(10, 7, 200, 28);
  const wxRect footerText(10, 377, 200, 18);
  const wxImage page2 = Render(2);
  EXPECT_EQ(DifferingPixels(page2, TextAlone(pageLabel_->font, "Page 2 of 4", 11, 6), headerText), 0);
  // The footer's style greys its text; compared by ink position only.
  const wxImage page3 = Render(3);
  EXPECT_EQ(DifferingPixels(page3, TextAlone(pageLabel_->font, "Page 3 of 4", 11, 6), headerText), 0);
  EXPECT_GT(InkInside(page2, footerText), 10);
  Canvas group2(kPageWidth, kPrintable);
  group2.dc().SetFont(groupLabel_->font);
  group2.dc().SetTextForeground(wxColour(128, 128, 128));
  // Page 2 is the second of region A's two pages.
  group2.dc().DrawText("G2/2", 11, 376);
  EXPECT_EQ(DifferingPixels(page2, group2.Image(), footerText), 0);
  Canvas group3(kPageWidth, kPrintable);
  group3.dc().SetFont(groupLabel_->font);
  group3.dc().SetTextForeground(wxColour(128, 128, 128));
  // Page 3 starts region B, so the group count restarts.
  group3.dc().DrawText("G1/2", 11, 376);
  EXPECT_EQ(DifferingPixels(page3, group3.Image(), footerText), 0);
}

TEST_F(BandRendering, BoundCellsKeepPlaceholderTextsAsTheyAre) {
  Prepare();
  // Row 3 holds "{PAGE}" in its note: third details band of page 1.
  const wxImage page1 = Render(1);
  // The third band of page 1 starts below the 40-high header and two 50-high bands: 40 + 2 * 50 =
  // 140.
  const int bandTop = 40 + 2 * 50;
  const wxRect noteBox(171, bandTop + 12, 80, 30);
  // The note is drawn as the literal text {PAGE}, not as a page number.
  EXPECT_EQ(DifferingPixels(page1, TextAlone(note_->font, "{PAGE}", 171, bandTop + 11), noteBox), 0);
}

TEST_F(BandRendering, ConditionalFormatColoursOnlyTheRowsWhoseConditionHolds) {
  Prepare();
  // Page 2 holds rows 7-12; amounts 110 and 120 (rows 11, 12) are above 100.
  const wxImage page2 = Render(2);
  // x 150 lies inside the amount field (10 to 160) but past its short text; row r's band on page 2
  // starts at 40 + (r - 7) * 50, and +25 falls inside the field.
  auto fieldPixel = [&](int row) { return PixelAt(page2, 150, 40 + (row - 7) * 50 + 25); };
  EXPECT_EQ(fieldPixel(10), (Rgb{255, 255, 255}));
  EXPECT_EQ(fieldPixel(11), (Rgb{255, 0, 0}));
  EXPECT_EQ(fieldPixel(12), (Rgb{255, 0, 0}));
  // Bold applies to the text of those rows only.
  wxFont bold = amount_->font;
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  Canvas bold110(kPageWidth, kPrintable);
  bold110.dc().SetFont(bold);
  // Row 11 is the fifth band of page 2: 40 + 4 * 50 = 240.
  bold110.dc().DrawText("110", 11, 40 + 4 * 50 + 11);
  const wxRect text110(11, 40 + 4 * 50 + 12, 40, 20);
  const wxImage reference = bold110.Image();
  int ink = 0;
  for (int y = text110.y; y < text110.GetBottom(); ++y)
    for (int x = text110.x; x < text110.GetRight(); ++x) {
      // Ink means anything not red on the page and anything not white in the reference; the two
      // maps must agree except for a few edge pixels.
      const bool drawnInk = PixelAt(page2, x, y) != Rgb{255, 0, 0};
      const bool referenceInk = !IsWhite(reference, x, y);
      ink += drawnInk == referenceInk ? 0 : 1;
    }
  EXPECT_LE(ink, 8);  // anti-aliased edges differ on red; the glyphs are the bold ones
}

TEST_F(BandRendering, StyleDrawsTheFrameWithItsBorderAndBackground) {
  Prepare();
  const wxImage page1 = Render(1);
  // First details band at 40: frame from (260, 45), 100 x 40, border 3 blue.
  EXPECT_EQ(PixelAt(page1, 261, 65), (Rgb{0, 0, 255}));
  EXPECT_EQ(PixelAt(page1, 310, 65), (Rgb{0, 255, 0}));
  // The style changes only what is drawn: the element keeps its own red border and width 1.
  EXPECT_EQ(frame_->borderColor, wxColour(255, 0, 0));
  EXPECT_EQ(frame_->borderWidth, 1);
}

TEST_F(BandRendering, DrawingLeavesTheModelAsItWas) {
  Prepare();
  const std::string before = Saved();
  // All four pages and then each shape's design view are drawn before comparing.
  for (std::int32_t page = 1; page <= 4; ++page) Render(page);
  Canvas canvas(kPageWidth, 600);
  for (QuorvelSection* section : report_.sections)
    for (DragShape* shape : section->shapes) shape->DrawDesign(canvas.dc(), canvas.dc(), true, true);
  EXPECT_EQ(Saved(), before);
  // The fields a conditional format or style would set are still at their defaults.
  EXPECT_EQ(amount_->backgroundColor, *wxWHITE);
  EXPECT_EQ(amount_->font.GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_EQ(groupLabel_->textColor, *wxBLACK);
}

TEST_F(BandRendering, ReturnsTheLowestBandAboveTheFooterAndNothingOutOfRange) {
  Prepare();
  std::int32_t bottom = 0;
  Render(1, &bottom);
  // Page 1 holds six details bands, 40 + 6 * 50 = 340; page 4 holds only rows 19 and 20, 40 + 2 *
  // 50 = 140.
  EXPECT_EQ(bottom, 40 + 6 * 50);
  Render(4, &bottom);
  EXPECT_EQ(bottom, 40 + 2 * 50);
  // Page numbers outside 1-4 return 0 and leave the canvas blank.
  for (std::int32_t page : {0, 5, -1}) {
    const wxImage image = Render(page, &bottom);
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(InkInside(image, wxRect(0, 0, kPageWidth, kPrintable)), 0);
  }
  Canvas canvas(kPageWidth, kPrintable);
  // The last argument is added to the returned bottom: 340 + 70.
  EXPECT_EQ(report_.RenderPage(canvas.dc(), 1, 4, 0, 70), 40 + 6 * 50 + 70);
}

TEST_F(BandRendering, WithoutAPreparedLayoutNothingIsDrawn) {
  // The debug log is sent to the test folder so that the skipped renders can be counted in it.
  SetDebugLogFolderForTesting(wxString::FromUTF8(folder_.Path()));
  SetDebugLogEnabled(true);
  Canvas canvas(kPageWidth, kPrintable);
  // With no PreparePrinting call, RenderPage returns its last argument unchanged and draws
  // nothing.
  EXPECT_EQ(report_.RenderPage(canvas.dc(), 1, 1, 0, 12), 12);
  EXPECT_EQ(report_.RenderPage(canvas.dc(), 2, 1, 0, 12), 12);
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting(wxString());
  EXPECT_EQ(InkInside(canvas.Image(), wxRect(0, 0, kPageWidth, kPrintable)), 0);
  std::ifstream log(folder_.File("Quorvels_debug.log"), std::ios::binary);
  if (!log) GTEST_SKIP() << "the debug log cannot be written here";
  int lines = 0;
  std::string line;
  while (std::getline(log, line)) lines += line.find("[Render] skipped without prepared layout") != std::string::npos;
  EXPECT_EQ(lines, 2);  // one a page asked for
}

TEST_F(BandRendering, BadElementsDrawWhatTheyCanAndThePageStillRenders) {
  QuorvelSection* details = report_.sections[1];
  // Far to the right: an element below the section would make its band
  // taller (and one at the largest y fails the layout), so these stay
  // within the section's height.
  AddShape(details, ShapeKind::Label, "far", "far away", 5000, 10, 100, 20);
  AddShape(details, ShapeKind::Frame, "huge", "", std::numeric_limits<std::int32_t>::max(), 0,
           std::numeric_limits<std::int32_t>::max(), 10);
  AddShape(details, ShapeKind::Label, "empty", "zero", 40, 40, 0, 0);
  DragShape* negative = AddShape(details, ShapeKind::Line, "neg", "", -50, -50, -10, -3);
  negative->extendBottom = true;
  // Image data that does not decode; the page draws a placeholder rectangle in its place.
  DragShape* image = AddShape(details, ShapeKind::Image, "picture", "data:image/png;base64,@@@", 365, 5, 30, 30);
  image->imageData = "not base64 at all";
  // A field bound to a column the query lacks, placed over the amount field with a blue
  // background; pixel (150, 65) staying white shows that not even its background is drawn.
  DragShape* unbound = AddDataField(details, "missing_column", 10, 10, 150, 30);
  unbound->backgroundColor = wxColour(0, 0, 255);
  // A subreport element whose name matches no subreport.
  AddShape(details, ShapeKind::SubReport, "NoSuchSubreport", "", 0, 0, 50, 50);
  // Ends of the 32-bit range, as a report file may hold them.
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  AddShape(details, ShapeKind::Frame, "above", "", kMin, -2000000000, kMax, -2000000000)->borderWidth = kMax;
  DragShape* grown = AddShape(details, ShapeKind::Label, "grown", "a b c d e f g h", kMin, kMin, kMax, kMin);
  grown->canGrow = true;
  grown->maxLines = kMax;
  DragShape* wide = AddShape(details, ShapeKind::Line, "wide", "Vertical", kMax, kMin, kMax, kMax);
  wide->extendBottom = true;
  DragShape* moved = AddShape(details, ShapeKind::Line, "moved", "", kMin, kMax - 100, kMax, kMin);
  moved->moveBottom = true;
  // Prepare still asserts four pages, so none of these shapes may change the band heights.
  Prepare();
  const wxImage page1 = Render(1);
  EXPECT_EQ(PixelAt(page1, 261, 65), (Rgb{0, 0, 255}));  // the styled frame is still there
  EXPECT_FALSE(IsWhite(page1, 365, 60));                 // the picture's placeholder rectangle
  EXPECT_TRUE(IsWhite(page1, 150, 65));                  // the unbound field draws nothing
}

TEST_F(BandRendering, ChartElementShowsItsFrameAndTitle) {
  DragShape* chart = AddShape(report_.sections[1], ShapeKind::Chart, "Sales", "", 260, 0, 130, 50);
  chart->chart.borderColor = wxColour(0, 128, 0);
  chart->chart.borderWidth = 2;
  Prepare();
  const wxImage page1 = Render(1);
  // The 2-pixel green border at the chart's left edge, x 260; band 1 at y 40 plus the element's y
  // 0 puts y 70 inside the chart.
  EXPECT_EQ(PixelAt(page1, 260, 70), (Rgb{0, 128, 0}));
  EXPECT_GT(InkInside(page1, wxRect(263, 42, 124, 20)), 10);  // the title "Sales"
}

TEST_F(BandRendering, ChartElementDrawsItsPreparedData) {
  DragShape* chart = AddShape(report_.sections[1], ShapeKind::Chart, "Regions", "", 260, 0, 130, 50);
  chart->chart.title.clear();
  chart->chart.type = reportchart::ChartKind::Pie;
  chart->chart.legend = reportchart::ChartLegendPosition::Hidden;
  // Categories and values come from the query's region and amount columns; with no title and a
  // hidden legend the box holds only the pie.
  chart->chart.categoryExpression = "data.region";
  chart->chart.series.front().valueExpression = "data.amount";
  Prepare();
  const wxImage page1 = Render(1);
  // Region A sums 780 of 2,100: its slice runs clockwise from 12 o'clock to
  // about 4 o'clock; the pie's centre is at (325, 65), its radius 17.
  EXPECT_EQ(PixelAt(page1, 334, 60), (Rgb{68, 114, 196}));   // A, at 60 degrees
  EXPECT_EQ(PixelAt(page1, 316, 68), (Rgb{237, 125, 49}));   // B, at 250 degrees
}

// A subreport's first page recorded through band rendering and replayed at
// an element's place.
class SubreportReplay : public BandRendering {
 protected:
  void SetUp() override {
    BandRendering::SetUp();
    // The subreport is added to report_.subReports; its single 60-high header holds a 4-pixel blue
    // frame and a label 300 wide, much wider than the 100-wide box, to show clipping.
    sub_ = new Quorvel("Lines");
    sub_->isSubreport = true;
    sub_->styles = ParseStyleRules("Warm => color:#FF0000");
    report_.subReports.push_back(sub_);
    QuorvelSection* body = AddSection(*sub_, "ReportHeader", SectionKind::ReportHeader, 60);
    subFrame_ = AddShape(body, ShapeKind::Frame, "edge", "", 0, 0, 100, 60);
    subFrame_->borderColor = wxColour(0, 0, 255);
    subFrame_->borderWidth = 4;
    // Alpha 0 makes the frame's background transparent.
    subFrame_->backgroundColor = wxColour(0, 0, 0, 0);
    subLabel_ = AddShape(body, ShapeKind::Label, "inner", "Inner text that is far too long {PAGES}", 10, 10, 300, 30);
    subLabel_->style = "Warm";
  }

  // Records the subreport's first page as section measuring does.
  std::shared_ptr<PreparedSubreport> Record() {
    std::int32_t pages = 0, footer = 0, header = 0;
    // Prepared at a printable height of 60, the height of its one section.
    const std::int32_t total = sub_->PreparePrinting(60, &pages, &footer, &header, true);
    EXPECT_GE(total, 0) << sub_->lastError;
    auto prepared = std::make_shared<PreparedSubreport>();
    prepared->report = sub_;
    prepared->width = 100;
    prepared->height = 60;
    prepared->pageCount = pages;
    prepared->totalHeight = total;
    wxBitmap bitmap(1, 1, 24);
    wxMemoryDC dc(bitmap);
    // The 1x1 bitmap only gives RenderBand a device context; what the test keeps is the items
    // recorded into prepared.
    for (const LayoutBand& band : sub_->layoutPages.at(0).bands)
      sub_->RenderBand(dc, band, band.y + band.height, 1, pages, prepared.get(), 0, band.y);
    return prepared;
  }

  Quorvel* sub_ = nullptr;
  DragShape* subFrame_ = nullptr;
  DragShape* subLabel_ = nullptr;
};

TEST_F(SubreportReplay, RecordingKeepsStyledCopiesAndResolvedTexts) {
  const std::string before = Saved();
  const auto prepared = Record();
  // Two items, the frame first and then the label.
  ASSERT_EQ(prepared->items.size(), 2u);
  const RecordedDrawItem& label = prepared->items[1];
  ASSERT_TRUE(label.element);
  // The recorded element is a copy with the Warm style applied, red text, while the original keeps
  // black.
  EXPECT_NE(label.element.get(), subLabel_);
  EXPECT_EQ(label.element->textColor, wxColour(255, 0, 0));
  EXPECT_EQ(subLabel_->textColor, *wxBLACK);
  // {PAGES} is resolved at recording time: the subreport has one page.
  EXPECT_EQ(label.text, "Inner text that is far too long 1");
  EXPECT_EQ(label.bandBottom, 60);
  EXPECT_EQ(Saved(), before);
}

TEST_F(SubreportReplay, ReplayIsClippedToTheBoxWithHalfTheBorderOutside) {
  const auto prepared = Record();
  Canvas canvas(kPageWidth, 200);
  canvas.dc().SetBackground(wxBrush(wxColour(200, 200, 200)));
  canvas.dc().Clear();
  // Replayed with the box's top-left corner at (50, 50), so it spans x 50 to 150 and y 50 to 110.
  DrawPreparedSubreport(canvas.dc(), *prepared, 50, 50);
  const wxImage& image = canvas.Image();
  const Rgb grey{200, 200, 200}, blue{0, 0, 255}, white{255, 255, 255};
  // (100, 95) is inside the box and below the label's text, so it shows the white fill.
  EXPECT_EQ(PixelAt(image, 100, 95), white);  // the box is filled first
  EXPECT_EQ(PixelAt(image, 49, 80), blue);    // the border's outer half stays
  EXPECT_EQ(PixelAt(image, 47, 80), grey);    // nothing beyond it
  EXPECT_EQ(PixelAt(image, 150, 80), blue);
  EXPECT_EQ(PixelAt(image, 153, 80), grey);
  // The long label is cut at the box.
  EXPECT_GT(InkInside(image, wxRect(60, 60, 85, 30)), 20);
  int beyond = 0;
  // Right of x 154 on the label's rows nothing may differ from the grey background, since the
  // overlong text is clipped at the box.
  for (int y = 60; y < 90; ++y)
    for (int x = 154; x < kPageWidth; ++x) beyond += PixelAt(image, x, y) == grey ? 0 : 1;
  EXPECT_EQ(beyond, 0);
}

TEST_F(SubreportReplay, ParentPageDrawsTheSubreportAtItsElement) {
  DragShape* element = AddShape(report_.sections[1], ShapeKind::SubReport, "Lines", "", 150, 0, 100, 60);
  element->backgroundColor = wxColour(0, 0, 0, 0);
  Prepare();
  const auto prepared = Record();
  // Keyed by element and row, so every parent row is given the same recording.
  for (std::int32_t row = 0; row < report_.rowCount; ++row) report_.subreportsByElementRow[{element, row}] = prepared;
  const wxImage page1 = Render(1);
  // First details band at 40: the recorded frame's left border at x 150.
  EXPECT_EQ(PixelAt(page1, 151, 70), (Rgb{0, 0, 255}));
  EXPECT_EQ(PixelAt(page1, 151, 120), (Rgb{0, 0, 255}));  // the second row's band
}

}  // namespace
