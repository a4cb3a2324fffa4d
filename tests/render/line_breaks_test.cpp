// Texts that break their lines at a carriage return, CR LF or the Unicode
// line and paragraph separators, measured, wrapped and drawn: each line in
// its own slot, and a growing label exactly as tall as its lines. The
// references are the same texts written with line feeds, wrapped by the
// plain wrap and drawn by the toolkit's own label drawing.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/element_drawing.h"
#include "render/line_breaks.h"
#include "render/long_text.h"
#include "render/text_label.h"
#include "plain_wrap.h"
#include "support/case_names.h"
#include "support/drawing_canvas.h"

namespace {

using rendertest::Canvas;
using rendertest::DifferingPixels;
using rendertest::InkInside;

constexpr int kCanvasWidth = 480;
constexpr int kCanvasHeight = 320;
constexpr int kLabelX = 10;
constexpr int kLabelY = 6;

const wxFont& TextFont() {
  static const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
  return font;
}

struct BreakCase {
  const char* what;
  const wchar_t* text;
  const wchar_t* withLineFeeds;  // the same lines written with line feeds
  int width = 400;
  int alignment = 0;
};

const BreakCase kBreakCases[] = {
    {"carriage return after a line feed", L"f1\nf2\rf3", L"f1\nf2\nf3"},
    {"every kind of break", L"first line\u2028second part\nthird line\u2029fourth part\rfifth",
     L"first line\nsecond part\nthird line\nfourth part\nfifth"},
    {"CR LF as one break", L"one\r\ntwo\r\n\r\nfour\r\n", L"one\ntwo\n\nfour\n"},
    {"lone CR at the end", L"the last line\r", L"the last line\n"},
    {"LF CR as two breaks", L"up\n\rdown", L"up\n\ndown"},
    {"CRs in a wrapped text", L"one two three four\rfive six seven eight nine\r\nten",
     L"one two three four\nfive six seven eight nine\nten", 90},
    {"centred and right aligned", L"a\rbbbb\ncc\u2029dddddd", L"a\nbbbb\ncc\ndddddd", 400, 256},
    {"right aligned at the bottom", L"a\rbbbb\ncc\u2029dddddd", L"a\nbbbb\ncc\ndddddd", 400, 512 | 1024},
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.what; }

// A report with one section, one unit tall, so that a growing label sets
// its height; measured on a context like the one print preparation uses.
class LineBreaks : public ::testing::Test {
 protected:
  LineBreaks() {
    bitmap_.Create(1, 1, 24);
    measuring_.SelectObject(bitmap_);
    section_ = new QuorvelSection("Details", 1, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report_.sections.push_back(section_);
  }
  ~LineBreaks() override { measuring_.SelectObject(wxNullBitmap); }

  DragShape& GrowingLabel(const wxString& text, int width, int alignment) {
    auto* label = new DragShape(ShapeKind::Label, "label", text, section_);
    label->x = kLabelX;
    label->y = kLabelY;
    label->width = width;
    label->height = 5;
    label->canGrow = true;
    label->maxLines = 100000;
    label->alignment = alignment;
    label->font = TextFont();
    section_->shapes.push_back(label);
    return *label;
  }

  std::int32_t Measure(wxDC* dc) {
    return report_.MeasureSectionHeight(dc, section_, 0, &prepared_, &byElementRow_, &bytes_, &builds_, &hits_);
  }

  // The lines of the text written with line feeds, wrapped as the plain wrap
  // wraps them.
  wxString ExpectedLines(const wxString& withLineFeeds, int width) {
    measuring_.SetFont(TextFont());
    return wraptest::PlainWrap(withLineFeeds, width, 100000, measuring_);
  }

  // The expected lines as the toolkit draws a label of them, in the block
  // the growing label draws in: a unit inside its box, clipped two units
  // below its top.
  wxImage Reference(const wxString& lines, int alignment) {
    measuring_.SetFont(TextFont());
    const wxSize block = measuring_.GetMultiLineTextExtent(lines);
    Canvas canvas(kCanvasWidth, kCanvasHeight);
    canvas.dc().SetFont(TextFont());
    canvas.dc().SetTextForeground(*wxBLACK);
    canvas.dc().SetClippingRegion(kLabelX + 1, kLabelY + 2, block.x, block.y);
    canvas.dc().DrawLabel(lines, wxRect(kLabelX + 1, kLabelY + 1, block.x, block.y), alignment);
    return canvas.Image();
  }

  wxCoord LineHeight() {
    measuring_.SetFont(TextFont());
    return measuring_.GetTextExtent("f1").y;
  }

  Quorvel report_{"breaks"};
  QuorvelSection* section_ = nullptr;
  wxBitmap bitmap_;
  wxMemoryDC measuring_;
  PreparedSubreportMap prepared_;
  SubreportByElementRowMap byElementRow_;
  std::uint64_t bytes_ = 0, builds_ = 0, hits_ = 0;
};

TEST(LineBreakRule, EveryBreakBecomesOneLineFeed) {
  struct Case {
    const wchar_t* text;
    const wchar_t* withLineFeeds;
  };
  const Case cases[] = {
      {L"f1\nf2\rf3", L"f1\nf2\nf3"},
      {L"a\r\nb", L"a\nb"},
      {L"a\n\rb", L"a\n\nb"},
      {L"a\r\r\nb\r", L"a\n\nb\n"},
      {L"\r\n", L"\n"},
      {L"\r", L"\n"},
      {L"\u2028a\u2029\u2029b\u2028", L"\na\n\nb\n"},
      {L"x\u2028\ny", L"x\n\ny"},  // only CR LF is one break
  };
  for (const Case& c : cases) {
    const wxString text(c.text);
    wxString storage;
    EXPECT_EQ(WithLineFeeds(text, storage), wxString(c.withLineFeeds)) << wxString(c.text).utf8_string();
    EXPECT_EQ(text, wxString(c.text));
  }
  // The engine draws other control characters: they stay, and a text with
  // no other break than line feeds is not copied.
  for (const wchar_t* kept : {L"plain", L"", L"a\nb\n", L"tab\tvt\vff\fnel\u0085fs\x1c."}) {
    const wxString text(kept);
    wxString storage;
    EXPECT_EQ(&WithLineFeeds(text, storage), &text);
    EXPECT_TRUE(storage.empty());
  }
}

std::int32_t LineCount(const wxString& withLineFeeds) {
  return 1 + static_cast<std::int32_t>(withLineFeeds.Freq('\n'));
}

class TextWithBreaks : public LineBreaks, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(TextWithBreaks, AGrowingLabelDrawsEveryLineInItsSlotAndIsAsTallAsItsLines) {
  const BreakCase& c = GetParam();
  const wxString text(c.text);
  DragShape& label = GrowingLabel(text, c.width, c.alignment);
  const wxString lines = ExpectedLines(c.withLineFeeds, c.width);
  const std::int32_t count = LineCount(lines);
  ASSERT_GE(count, 2);

  EXPECT_EQ(Measure(&measuring_), kLabelY + count * LineHeight() + 4) << lines;

  Canvas canvas(kCanvasWidth, kCanvasHeight);
  label.Draw(canvas.dc(), kCanvasHeight, label.value, 0, 0);
  const wxImage& drawn = canvas.Image();
  const wxImage reference = Reference(lines, c.alignment);
  EXPECT_GT(InkInside(reference, wxRect(0, 0, kCanvasWidth, kCanvasHeight)), 20 * count);
  EXPECT_EQ(DifferingPixels(drawn, reference), 0) << lines;

  // Without a context the lines are counted, not wrapped, by the same breaks.
  const std::int32_t pointHeight = (10 * 1016 + 719) / 720;
  EXPECT_EQ(Measure(nullptr), kLabelY + LineCount(c.withLineFeeds) * pointHeight + 4);
  EXPECT_EQ(label.value, text);  // the report keeps its text as it was
}

// What other callers measure and wrap breaks in the same places.
TEST_P(TextWithBreaks, WrapsAndMeasuresAsTheSameLinesWithLineFeeds) {
  const BreakCase& c = GetParam();
  const wxString lines = ExpectedLines(c.withLineFeeds, c.width);
  measuring_.SetFont(TextFont());
  EXPECT_EQ(WrapText(c.text, c.width, 100000, measuring_), lines);
  wxCoord lineHeight = 0;
  const wxSize extent = CachedMultiLineTextExtent(measuring_, c.text, &lineHeight);
  EXPECT_EQ(extent, measuring_.GetMultiLineTextExtent(c.withLineFeeds));
  EXPECT_EQ(lineHeight, LineHeight());
}

INSTANTIATE_TEST_SUITE_P(Cases, TextWithBreaks, ::testing::ValuesIn(kBreakCases), testsupport::NameFromWhat());

// A text too long to lay out whole walks its lines by the same breaks: every
// break, of each kind, starts a line, down to the bottom of what shows.
TEST_F(LineBreaks, ALongTextBreaksAtEveryKindOfBreak) {
  const wchar_t* const breaks[] = {L"\r", L"\r\n", L"\n", L"\u2028", L"\u2029"};
  wxString text;
  wxString withLineFeeds;
  for (int i = 0; text.length() <= kWholeTextLength; ++i) {
    const wxString line = wxString::Format("row %04d of a long text", i);
    text += line + breaks[i % 5];
    withLineFeeds += line + "\n";
  }
  text += "the end";
  withLineFeeds += "the end";
  ASSERT_TRUE(IsLongText(text));
  DragShape& label = GrowingLabel(text, 400, 0);

  ResetTextEngineUse();
  EXPECT_EQ(Measure(&measuring_), kLabelY + LineCount(withLineFeeds) * LineHeight() + 4);
  EXPECT_LE(TextEngineUseSinceReset().longest, kWholeTextLength);

  Canvas canvas(kCanvasWidth, kCanvasHeight);
  label.Draw(canvas.dc(), kCanvasHeight, label.value, 0, 0);
  const wxImage& drawn = canvas.Image();
  EXPECT_EQ(DifferingPixels(drawn, Reference(withLineFeeds, 0)), 0);
  EXPECT_EQ(label.value, text);
}

// The design page draws a label's raw value: the same lines, each in its
// own slot, whatever the alignment.
TEST_F(LineBreaks, TheDesignPageDrawsTheSameLines) {
  section_->top = 30;
  for (const int alignment : {0, 256 | 2048, 512 | 1024}) {
    SCOPED_TRACE(alignment);
    const wxString text(L"a\rbbbb\ncc\r\nddd\u2028e\u2029ff");
    DragShape& label = GrowingLabel(text, 200, alignment);
    label.height = 140;
    Canvas canvas(kCanvasWidth, kCanvasHeight);
    label.DrawDesign(canvas.dc(), canvas.dc(), false, false);
    const wxRect box(kLabelX, 30 + kLabelY, 200, 140);
    Canvas reference(kCanvasWidth, kCanvasHeight);
    reference.dc().SetFont(TextFont());
    reference.dc().SetTextForeground(*wxBLACK);
    reference.dc().DrawLabel(L"a\nbbbb\ncc\nddd\ne\nff", box, alignment);
    // Inside the box, away from the corner ticks.
    const wxRect inside(box.x + 1, box.y + 1, box.width - 2, box.height - 2);
    EXPECT_GT(InkInside(reference.Image(), inside), 100);
    EXPECT_EQ(DifferingPixels(canvas.Image(), reference.Image(), inside), 0);
    EXPECT_EQ(label.value, text);
  }
}

// A report without SQL, so without rows: a report header with a growing
// label and a report footer with a black bar right below it.
struct PageOfLabel {
  explicit PageOfLabel(const wxString& text) {
    auto* header = new QuorvelSection("RH", 20, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", "");
    auto* footer = new QuorvelSection("RF", 30, 20, SectionKind::ReportFooter, true, 0, *wxWHITE, "", "");
    report.sections = {header, footer};
    auto* label = new DragShape(ShapeKind::Label, "label", text, header);
    label->x = kLabelX;
    label->width = 400;
    label->height = 5;
    label->canGrow = true;
    label->maxLines = 100;
    label->font = TextFont();
    header->shapes.push_back(label);
    auto* bar = new DragShape(ShapeKind::Frame, "bar", "", footer);
    bar->width = 300;
    bar->height = 10;
    bar->backgroundColor = *wxBLACK;
    footer->shapes.push_back(bar);
  }
  // The page drawn; bottom receives the lowest band bottom.
  wxImage Page(std::int32_t* bottom) {
    std::int32_t pages = 0, footers = 0, headers = 0;
    EXPECT_GT(report.PreparePrinting(1000, &pages, &footers, &headers, false), 0) << report.lastError;
    Canvas canvas(kCanvasWidth, kCanvasHeight);
    *bottom = report.RenderPage(canvas.dc(), 1, pages, 0, 0);
    return canvas.Image();
  }
  Quorvel report{"page"};
};

TEST_F(LineBreaks, APageShowsTheLabelAsTheSameTextWithLineFeeds) {
  PageOfLabel withBreaks(L"first line\u2028second part\nthird line\u2029fourth part\rfifth");
  PageOfLabel withLineFeeds(L"first line\nsecond part\nthird line\nfourth part\nfifth");
  std::int32_t bottom = 0, referenceBottom = 0;
  const wxImage page = withBreaks.Page(&bottom);
  const wxImage reference = withLineFeeds.Page(&referenceBottom);
  EXPECT_EQ(referenceBottom, 5 * LineHeight() + 4 + 30);
  EXPECT_EQ(bottom, referenceBottom);
  EXPECT_GT(InkInside(reference, wxRect(0, 0, kCanvasWidth, kCanvasHeight)), 3000);
  EXPECT_EQ(DifferingPixels(page, reference), 0);
}

}  // namespace
