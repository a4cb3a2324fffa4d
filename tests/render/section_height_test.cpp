// Section heights for one row, measured on the same kind of context print
// preparation uses: designed heights, elements below the section's bottom,
// growing text, images and the refusals. Cases whose figures do not depend
// on the font are worked out by hand; text heights are compared with what
// the context measures and with what the element then draws.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/image.h>

#include "images/report_image.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "render/element_drawing.h"
#include "render/layout_heartbeat.h"
#include "render/long_text.h"
#include "render/text_label.h"
#include "run_support/generation_control.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/drawing_canvas.h"
#include "support/processor_time.h"
#include "support/report_fixture.h"
#include "support/wide_label.h"

namespace {

using rendertest::Canvas;
using rendertest::IsWhite;

// A 100 x 200 pixel picture as the value of an image field.
wxString PictureUrl() {
  wxImage image(100, 200);
  image.SetRGB(wxRect(0, 0, 100, 200), 10, 120, 200);
  wxString base64;
  EXPECT_TRUE(EncodeImageAsPngData(image, nullptr, &base64));
  return "data:image/png;base64," + base64;
}

class SectionHeight : public ::testing::Test {
 protected:
  void SetUp() override {
    bitmap_.Create(1, 1, 24);
    dc_.SelectObject(bitmap_);
    section_ = new QuorvelSection("Details", 40, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report_.sections.push_back(section_);
    // One row whose "note" cell is long and whose "picture" cell holds an image.
    report_.columnNames = {"note", "picture", "empty"};
    report_.columnTables = {"data", "data", "data"};
    report_.columnTypes = {"TEXT", "TEXT", "TEXT"};
    report_.columnKinds = {PreparedColumnKind::DataColumn, PreparedColumnKind::DataColumn,
                           PreparedColumnKind::DataColumn};
    report_.columnExpressions = {"", "", ""};
    report_.dataColumnCount = 3;
    report_.rows = NewPreparedRowArray(1);
    report_.rowCapacity = 1;
    report_.rows[0] = NewPreparedRow(3);
    report_.rows[0][0].push_back(kLongText);
    report_.rows[0][1].push_back(PictureUrl());
    report_.rows[0][2].emplace_back();
    report_.rowCount = 1;
    report_.dataValid = 1;
  }
  void TearDown() override { dc_.SelectObject(wxNullBitmap); }

  DragShape* Add(std::int32_t kind, const wxString& value, int x, int y, int w, int h, bool grow = false) {
    auto* shape = new DragShape(kind, "e" + std::to_string(section_->shapes.size()), value, section_);
    shape->x = x;
    shape->y = y;
    shape->width = w;
    shape->height = h;
    shape->canGrow = grow;
    section_->shapes.push_back(shape);
    return shape;
  }
  DragShape* Bound(std::int32_t kind, std::int32_t column, int w, int h) {
    DragShape* shape = Add(kind, "", 0, 0, w, h, true);
    shape->table = "data";
    shape->tableField = report_.columnNames[static_cast<size_t>(column)];
    report_.shapeColumns[shape] = column;
    return shape;
  }

  std::int32_t Measure(std::int32_t row = 0) {
    return report_.MeasureSectionHeight(&dc_, section_, row, &prepared_, &byElementRow_, &bytes_, &builds_, &hits_);
  }

  static inline const wxString kLongText =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen";

  Quorvel report_{"heights"};
  QuorvelSection* section_ = nullptr;
  wxBitmap bitmap_;
  wxMemoryDC dc_;
  PreparedSubreportMap prepared_;
  SubreportByElementRowMap byElementRow_;
  std::uint64_t bytes_ = 0, builds_ = 0, hits_ = 0;
};

// Figures that no font changes.
struct FixedCase {
  const char* what;
  std::int32_t kind;
  const char* value;
  int y, height;
  bool grow;
  std::int32_t barcode;
  std::int32_t expected;
};

const FixedCase kFixedCases[] = {
    {"element below the bottom", ShapeKind::Frame, "", 30, 20, false, 0, 50},
    {"growing frame below the bottom", ShapeKind::Frame, "", 30, 20, true, 0, 50},
    {"element inside the section", ShapeKind::Frame, "", 5, 20, false, 0, 40},
    {"empty growing label", ShapeKind::Label, "", 0, 10, true, 0, 40},
    {"growing label that fits", ShapeKind::Label, "ok", 0, 38, true, 0, 40},
    {"long label without grow", ShapeKind::Label, "one two three four five six seven eight nine ten", 0, 10, false, 0,
     40},
    {"growing barcode label", ShapeKind::Label, "one two three four five six seven eight nine ten", 0, 10, true, 5,
     40},
    {"subreport element naming no subreport", ShapeKind::SubReport, "", 10, 70, true, 0, 80},
};

class FixedHeights : public SectionHeight, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedHeights, Measure) {
  const FixedCase& c = GetParam();
  DragShape* shape = Add(c.kind, c.value, 0, c.y, 60, c.height, c.grow);
  shape->barcode = c.barcode;
  shape->maxLines = 10;
  EXPECT_EQ(Measure(), c.expected) << report_.layoutError;
  EXPECT_TRUE(report_.layoutError.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedHeights, ::testing::ValuesIn(kFixedCases), testsupport::NameFromWhat());

TEST_F(SectionHeight, HiddenSectionHasNoBand) {
  Add(ShapeKind::Frame, "", 0, 30, 60, 80);
  section_->visible = false;
  EXPECT_EQ(Measure(), 0);
  section_->visible = true;
  section_->hideWhen = "true";
  EXPECT_EQ(Measure(), 0);
}

TEST_F(SectionHeight, ImageGrowsToItsWidthWithinItsLimits) {
  // 100 x 200 pixels in a box 40 wide: 80 high, at most 3 x 20 with maxLines 3.
  DragShape* picture = Bound(ShapeKind::Image, 1, 40, 20);
  picture->y = 10;
  EXPECT_EQ(Measure(), 90);
  picture->maxLines = 3;
  EXPECT_EQ(Measure(), 70);
  picture->canGrow = false;
  EXPECT_EQ(Measure(), 40);
}

// Every shape a value can take is measured as it is drawn: a band is as tall
// as the image drawn in it, whatever the letter case of its prefix.
struct ImageValueCase {
  const char* what;
  const char* value;  // %b stands for the picture's base64, %p for its file
  bool bound;         // the cell's value, or the element's own
  std::int32_t expected;
};

const ImageValueCase kImageValueCases[] = {
    {"lower case prefix", "data:image/png;base64,%b", true, 80},
    {"upper case prefix", "DATA:IMAGE/PNG;BASE64,%b", true, 80},
    {"mixed case prefix", "Data:Image/Png;Base64,%b", true, 80},
    {"prefix after blanks", "  data:image/png;base64,%b", true, 80},
    {"bare base64", "%b", true, 80},
    {"file path", "%p", true, 80},
    {"not an image", "no picture here", true, 20},
    {"prefix without a comma", "data:image/png;base64", true, 20},
    {"own value", "data:image/png;base64,%b", false, 80},
    {"own value in upper case", "DATA:IMAGE/PNG;BASE64,%b", false, 80},
    {"own file path", "%p", false, 80},
};

class ImageValueShapes : public SectionHeight, public ::testing::WithParamInterface<ImageValueCase> {};

TEST_P(ImageValueShapes, MeasureAsTheyAreDrawn) {
  const ImageValueCase& c = GetParam();
  const wxString url = PictureUrl();
  const TempFolder folder;
  const wxString path = wxString::FromUTF8(folder.File("picture.png"));
  wxImage picture;
  ASSERT_TRUE(DecodeImageFromBase64(url.AfterFirst(','), picture));
  ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
  wxString value = wxString::FromUTF8(c.value);
  value.Replace("%b", url.AfterFirst(','));
  value.Replace("%p", path);

  // 100 x 200 pixels in a box 40 wide: 80 high when drawn as an image.
  section_->height = 1;
  DragShape* image = nullptr;
  if (c.bound) {
    report_.rows[0][1].clear();
    report_.rows[0][1].push_back(value);
    image = Bound(ShapeKind::Image, 1, 40, 20);
  } else {
    image = Add(ShapeKind::Image, value, 0, 0, 40, 20, true);
  }
  image->backgroundColor = wxColour(0, 0, 0, 0);
  const std::int32_t measured = Measure();
  EXPECT_EQ(measured, c.expected) << report_.layoutError;

  // Drawn as band rendering draws it: the lowest row with ink is the last
  // of the measured height.
  Canvas canvas(60, 200);
  image->Draw(canvas.dc(), measured, c.bound ? report_.rows[0][1].Text() : image->value, 0, 0);
  const wxImage& drawn = canvas.Image();
  int lowestInk = -1;
  for (int y = 0; y < drawn.GetHeight(); ++y)
    for (int x = 0; x < drawn.GetWidth(); ++x)
      if (!IsWhite(drawn, x, y)) lowestInk = y;
  EXPECT_EQ(lowestInk + 1, measured);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageValueShapes, ::testing::ValuesIn(kImageValueCases),
                         testsupport::NameFromWhat());

TEST_F(SectionHeight, FixedElementBesideAGrowingImageKeepsTheTallerBottom) {
  Bound(ShapeKind::Image, 1, 40, 20);               // grows to 80
  Add(ShapeKind::Frame, "", 50, 0, 30, 120);         // fixed, taller
  EXPECT_EQ(Measure(), 120);
  section_->shapes.back()->height = 60;              // now the image is taller
  EXPECT_EQ(Measure(), 80);
}

TEST_F(SectionHeight, DataFieldGrowsOnlyWithACellOfItsRow) {
  Bound(ShapeKind::DataField, 2, 60, 10);  // an empty cell
  EXPECT_EQ(Measure(), 40);
  DragShape* note = Bound(ShapeKind::DataField, 0, 60, 10);
  note->maxLines = 20;
  EXPECT_EQ(Measure(-1), 40);  // outside the rows
  report_.shapeColumns.erase(note);
  EXPECT_EQ(Measure(), 40);  // no bound column
  report_.shapeColumns[note] = 0;
  EXPECT_GT(Measure(), 40);
}

TEST_F(SectionHeight, WrappedTextIsItsLineCountTimesTheLineHeight) {
  DragShape* note = Bound(ShapeKind::DataField, 0, 120, 10);
  note->font = wxFont(wxFontInfo(12).FaceName("DejaVu Sans"));
  note->maxLines = 20;
  const std::int32_t measured = Measure();

  dc_.SetFont(note->font);
  const wxString wrapped = WrapText(kLongText, note->width, note->maxLines, dc_);
  const int lines = 1 + static_cast<int>(wrapped.Freq('\n'));
  wxCoord w = 0, lineHeight = 0;
  dc_.GetTextExtent("one", &w, &lineHeight);
  ASSERT_GE(lines, 3) << "the text must wrap for this test to mean anything";
  EXPECT_EQ(measured, lines * lineHeight + 4);

  // What the element draws stays inside the band it was measured for.
  Canvas canvas(200, measured + 40);
  note->Draw(canvas.dc(), measured, kLongText, 0, 0);
  const wxImage& image = canvas.Image();
  int lowestInk = -1;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (!IsWhite(image, x, y)) lowestInk = y;
  EXPECT_GT(lowestInk, measured / 2);
  EXPECT_LT(lowestInk, measured);

  // maxLines 2 keeps two lines.
  note->maxLines = 2;
  EXPECT_EQ(Measure(), 2 * lineHeight + 4);
}

// A growing text too long to give the text engine whole is measured line by
// line, never more than kWholeTextLength characters at once, and is as tall
// as the lines WrapText gives.
TEST_F(SectionHeight, LongGrowingTextIsMeasuredLineByLine) {
  struct Case {
    const char* what;
    wxString text;
    std::int32_t maxLines;
  };
  wxString words;
  wxString lines;
  while (words.length() < 200000) words += "alpha beta gamma delta epsilon ";
  while (lines.length() < 200000) lines += "short line\n";
  const Case cases[] = {
      {"words in forty lines", words, 40},
      {"one word", wxString('m', 200000), 5},
      {"short lines, all of them", lines, 1000000},
  };
  const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
  dc_.SetFont(font);
  wxCoord w = 0, lineHeight = 0;
  dc_.GetTextExtent("one", &w, &lineHeight);
  section_->height = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DragShape* label = Add(ShapeKind::Label, c.text, 0, 0, 120, 5, true);
    label->font = font;
    label->maxLines = c.maxLines;
    ResetTextEngineUse();
    const std::int32_t measured = Measure();
    EXPECT_LE(TextEngineUseSinceReset().longest, kWholeTextLength);
    const wxString wrapped = WrapText(c.text, label->width, label->maxLines, dc_);
    const std::int64_t count = 1 + static_cast<std::int64_t>(wrapped.Freq('\n'));
    EXPECT_GE(count, 2);
    EXPECT_EQ(measured, count * lineHeight + 4);
    section_->shapes.pop_back();
    delete label;
  }
}

TEST_F(SectionHeight, LabelWithALineBreakInAWordCountsBothLines) {
  DragShape* label = Add(ShapeKind::Label, "ab\ncd", 0, 20, 200, 5, true);
  label->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
  dc_.SetFont(label->font);
  wxCoord w = 0, lineHeight = 0;
  dc_.GetTextExtent("ab", &w, &lineHeight);
  EXPECT_EQ(Measure(), 20 + 2 * lineHeight + 4);
}

TEST_F(SectionHeight, ElementBottomPastTheLargestHeightFailsTheLayout) {
  Add(ShapeKind::Frame, "", 0, std::numeric_limits<std::int32_t>::max() - 5, 60, 10);
  EXPECT_EQ(Measure(), 0);
  EXPECT_EQ(report_.layoutError, "Report section height overflows while measuring a shape.");
  // Once an error stands, nothing more is measured.
  section_->shapes.back()->y = 0;
  EXPECT_EQ(Measure(), 0);
}

TEST_F(SectionHeight, SubreportWithoutCachesIsRefused) {
  Add(ShapeKind::SubReport, "", 0, 0, 60, 10);
  EXPECT_EQ(report_.MeasureSectionHeight(&dc_, section_, 0, nullptr, &byElementRow_, &bytes_, &builds_, &hits_), 0);
  EXPECT_EQ(report_.layoutError, "Internal subreport cache is unavailable.");
}

// The wide growing label laid out by print preparation, the only element of
// a report without rows: in its report header (measured for the band list)
// or in its page footer (measured as the only page closes, after the last
// test for a stop between pages). Measuring the label takes far longer than
// the heartbeat's interval, and the rest of the layout far less, so that its
// first call comes from inside the label. A stop there, by Cancel (the
// heartbeat answering false) or by the report's time-out running out while
// the label is measured (the heartbeat holding it until then), ends the
// layout failed with the stop's message, no wrong height taken as right, and
// the label not measured on. After the time-out a late beat may still call
// the heartbeat; after a No it is not called again.
struct LabelStopCase {
  const char* what;
  std::int32_t sectionKind;
  bool timeOut;
  const char* message;
};

void PrintTo(const LabelStopCase& c, std::ostream* os) { *os << c.what; }

class WideLabelStop : public ::testing::TestWithParam<LabelStopCase> {};

TEST_P(WideLabelStop, EndsTheLayoutInsideTheLabel) {
  const LabelStopCase& c = GetParam();
  Quorvel report("wide");
  for (const std::int32_t kind : {SectionKind::ReportHeader, SectionKind::PageFooter}) {
    auto* section = new QuorvelSection(kind == SectionKind::ReportHeader ? "RH" : "PF", 40, 0, kind, true, 0,
                                       *wxWHITE, "", "");
    report.sections.push_back(section);
    if (kind == c.sectionKind) testsupport::AddWideGrowingLabel(section);
  }
  DragShape* label = report.sections[c.sectionKind == SectionKind::ReportHeader ? 0 : 1]->shapes[0];
  const wxString text = label->value;
  report.generation.timeoutSeconds = c.timeOut ? 3 : 0;
  {
    // Laid out here first with a short text, so that what the layout needs
    // of the display is set up before the fork: a child must not touch it.
    label->value = "short";
    std::int32_t pages = 0, footer = 0, header = 0;
    ASSERT_GE(report.PreparePrinting(1068, &pages, &footer, &header, false), 0) << report.lastError;
    label->value = text;
    report.InvalidateLayout();
  }
  const testsupport::ChildOutcome outcome = testsupport::RunInChildWithin(20, [&] {
    int calls = 0;
    std::uint64_t atStop = 0;
    LayoutHeartbeatScope heartbeat([&] {
      if (++calls > 1) return true;
      atStop = TextEngineUseSinceReset().characters;
      if (!c.timeOut) return false;
      while (!CurrentGeneration()->IsTimedOut()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return true;
    });
    ClearTextExtentCache();
    ResetTextEngineUse();
    const double start = testsupport::ProcessorSeconds();
    std::int32_t pages = 0, footer = 0, header = 0;
    const std::int32_t total = report.PreparePrinting(1068, &pages, &footer, &header, false);
    const auto ms = static_cast<long>((testsupport::ProcessorSeconds() - start) * 1000);
    return std::to_string(total) + " " + std::to_string(calls) + " " + std::to_string(report.layoutPages.size()) +
           " " + std::to_string(atStop) + " " + std::to_string(TextEngineUseSinceReset().characters) + " " +
           std::to_string(ms) + " " + report.lastError.utf8_string();
  });
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  ASSERT_EQ(outcome.exitCode, 0) << "the child went on past its processor time";
  std::istringstream read(outcome.output);
  std::int32_t total = 0;
  int calls = 0;
  std::size_t pages = 0;
  std::uint64_t atStop = 0;
  std::uint64_t characters = 0;
  long ms = 0;
  std::string error;
  read >> total >> calls >> pages >> atStop >> characters >> ms;
  std::getline(read >> std::ws, error);
  EXPECT_EQ(total, -1) << outcome.output;
  EXPECT_EQ(error, c.message);
  EXPECT_GE(calls, 1);
  if (!c.timeOut) {
    EXPECT_EQ(calls, 1) << "called again after answering no";
  }
  EXPECT_EQ(pages, 0u);
  // The stop came before the label was measured to its end, and a few
  // words of it were measured past the stop, not thousands.
  EXPECT_LT(atStop, text.length()) << outcome.output;
  EXPECT_LT(characters - atStop, text.length() / 20) << outcome.output;
  EXPECT_LT(ms, 5000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideLabelStop,
    ::testing::Values(
        LabelStopCase{"cancel in the report header", SectionKind::ReportHeader, false, "Layout was cancelled."},
        LabelStopCase{"cancel in the page footer", SectionKind::PageFooter, false, "Layout was cancelled."},
        LabelStopCase{"time-out in the report header", SectionKind::ReportHeader, true,
                      "Report generation timed out."},
        LabelStopCase{"time-out in the page footer", SectionKind::PageFooter, true, "Report generation timed out."}),
    testsupport::NameFromWhat());

}  // namespace
