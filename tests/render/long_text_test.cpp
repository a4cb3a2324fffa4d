// Texts too long to give the text engine whole: a label of a million
// characters is drawn with no more of it at once than kWholeTextLength and,
// but for a centred line, with only the lines that show; what shows is what
// the toolkit draws when it is given the text whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include <wx/dcmemory.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/element_drawing.h"
#include "render/long_text.h"
#include "render/text_label.h"
#include "render/text_wrap.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/drawing_canvas.h"
#include "support/processor_time.h"
#include "support/wide_label.h"

#include "plain_wrap.h"

namespace {

using rendertest::Canvas;
using rendertest::DifferingPixels;
using rendertest::InkInside;

constexpr int kWidth = 400;
constexpr int kHeight = 240;

enum class Shape { kWords, kOneWord, kShortLines };

// Words of two to nine letters; one word without a space; words on lines of
// about forty characters.
wxString MakeText(std::size_t length, Shape shape) {
  std::wstring text;
  text.reserve(length + 16);
  std::uint32_t seed = 7;
  std::size_t onLine = 0;
  while (text.size() < length) {
    seed = seed * 1103515245u + 12345u;
    const int letters = 2 + static_cast<int>((seed >> 16) % 8);
    for (int i = 0; i < letters; ++i) text.push_back(static_cast<wchar_t>(L'a' + (seed >> (i + 3)) % 26));
    onLine += letters + 1;
    if (shape == Shape::kOneWord) continue;
    if (shape == Shape::kShortLines && onLine > 40) {
      text.push_back(L'\n');
      onLine = 0;
    } else {
      text.push_back(L' ');
    }
  }
  text.resize(length);
  return wxString(text);
}

const wxFont& TestFont() {
  static const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
  return font;
}

struct LongLabelCase {
  const char* what;
  Shape shape;
  int alignment;
  bool grow;
  std::int32_t maxLines;
  bool fewCharacters;  // only what shows is laid out (not so for a centred long line)
};

const LongLabelCase kLongLabelCases[] = {
    {"words on one line", Shape::kWords, 80, false, 0, true},
    {"words on one line at the right", Shape::kWords, 512, false, 0, true},
    {"words on one line in the centre", Shape::kWords, 256 | 2048, false, 0, false},
    {"one word", Shape::kOneWord, 80, false, 0, true},
    {"short lines", Shape::kShortLines, 80, false, 0, true},
    {"short lines at the bottom right", Shape::kShortLines, 512 | 1024, false, 0, true},
    {"short lines centred", Shape::kShortLines, 256 | 2048, false, 0, true},
    {"growing words in three lines", Shape::kWords, 80, true, 3, true},
    {"growing words cut at the page", Shape::kWords, 80, true, 1000000, true},
    {"growing words at the right cut at the page", Shape::kWords, 512, true, 1000000, true},
    {"growing word", Shape::kOneWord, 80, true, 5, true},
    {"growing short lines cut at the page", Shape::kShortLines, 80, true, 1000000, true},
};

class LongLabel : public ::testing::TestWithParam<LongLabelCase> {};

TEST_P(LongLabel, GivesTheEngineOnlyWhatShows) {
  const LongLabelCase& c = GetParam();
  const wxString text = MakeText(1000000, c.shape);
  Quorvel report("long");
  auto* section = new QuorvelSection("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  auto* label = new DragShape(ShapeKind::Label, "label", text, section);
  section->shapes.push_back(label);
  label->x = 10;
  label->y = 10;
  label->width = 300;
  label->height = 150;
  label->font = TestFont();
  label->alignment = c.alignment;
  label->canGrow = c.grow;
  label->maxLines = c.maxLines;

  Canvas canvas(kWidth, kHeight);
  ResetTextEngineUse();
  label->Draw(canvas.dc(), kHeight, text, 0, 0);
  const TextEngineUse use = TextEngineUseSinceReset();
  EXPECT_LE(use.longest, kWholeTextLength);
  if (c.fewCharacters) {
    EXPECT_LT(use.characters, 100000u);
  }
  EXPECT_GT(InkInside(canvas.Image(), wxRect(0, 0, kWidth, kHeight)), 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongLabel, ::testing::ValuesIn(kLongLabelCases), testsupport::NameFromWhat());

struct WholeCase {
  const char* what;
  Shape shape;
  int alignment;
  wxRect rect;
};

class LongTextAsWhole : public ::testing::TestWithParam<WholeCase> {};

// Lines placed from their start, from their end and from the block's
// bottom, under a clip, look as the toolkit's label drawing of the whole text.
TEST_P(LongTextAsWhole, LooksAsTheToolkitDrawsIt) {
  const WholeCase& c = GetParam();
  const wxString text = MakeText(3 * kWholeTextLength, c.shape);
  ASSERT_TRUE(IsLongText(text));
  const wxRect clip(20, 20, 300, 180);
  auto prepare = [&](wxDC& dc) {
    dc.SetClippingRegion(clip);
    dc.SetFont(TestFont());
    dc.SetTextForeground(*wxBLACK);
  };
  Canvas drawn(kWidth, kHeight);
  prepare(drawn.dc());
  ResetTextEngineUse();
  DrawTextLabel(drawn.dc(), text, c.rect, c.alignment);
  EXPECT_LE(TextEngineUseSinceReset().longest, kWholeTextLength);
  Canvas reference(kWidth, kHeight);
  prepare(reference.dc());
  reference.dc().DrawLabel(text, c.rect, c.alignment);
  EXPECT_GT(InkInside(drawn.Image(), clip), 200);
  EXPECT_EQ(DifferingPixels(drawn.Image(), reference.Image()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongTextAsWhole,
    ::testing::Values(WholeCase{"one line", Shape::kWords, 80, wxRect(20, 20, 300, 180)},
                      WholeCase{"one line at the right", Shape::kWords, 512, wxRect(20, 20, 300, 180)},
                      WholeCase{"one line starting left of the clip", Shape::kWords, 80, wxRect(-50, 30, 300, 180)},
                      WholeCase{"lines", Shape::kShortLines, 80, wxRect(20, 20, 300, 180)},
                      WholeCase{"lines at the right", Shape::kShortLines, 512, wxRect(20, 20, 300, 180)},
                      WholeCase{"lines from the bottom", Shape::kShortLines, 1024, wxRect(20, 20, 300, 180)},
                      WholeCase{"lines from the bottom right", Shape::kShortLines, 512 | 1024,
                                wxRect(20, 20, 300, 180)}),
    testsupport::NameFromWhat());

// A growing long text cut at the bottom of the surface shows the lines of
// its wrapped text, as the toolkit draws the whole of it.
TEST(LongGrowingLabel, ShowsTheTopOfItsWrappedText) {
  const wxString text = MakeText(3 * kWholeTextLength, Shape::kWords);
  QuorvelSection section("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  DragShape label(ShapeKind::Label, "label", text, &section);
  label.x = 10;
  label.y = 10;
  label.width = 300;
  label.height = 20;
  label.font = TestFont();
  label.canGrow = true;
  label.maxLines = 100000;
  Canvas drawn(kWidth, kHeight);
  label.Draw(drawn.dc(), kHeight, text, 0, 0);

  Canvas reference(kWidth, kHeight);
  wxDC& dc = reference.dc();
  dc.SetFont(TestFont());
  const wxString wrapped = WrapText(text, label.width, label.maxLines, dc);
  ASSERT_GT(wrapped.Freq('\n'), 100u);
  const wxSize block = dc.GetMultiLineTextExtent(wrapped);
  dc.SetClippingRegion(11, 12, block.x, block.y);
  dc.SetTextForeground(*wxBLACK);
  dc.DrawLabel(wrapped, wxRect(11, 11, block.x, block.y), 80);
  EXPECT_GT(InkInside(drawn.Image(), wxRect(0, 0, kWidth, kHeight)), 2000);
  EXPECT_EQ(DifferingPixels(drawn.Image(), reference.Image()), 0);
}

// Texts of words, runs of spaces, line breaks inside and between words and
// words wider than the box wrap as the plain algorithm wraps them, although
// a line after a break is measured only from that break on.
TEST(WrapLines, WrapAsEveryCandidateMeasuredWhole) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(TestFont());
  const wchar_t* pieces[] = {L"a", L"bb", L"cccc", L"wwwwwwww", L" ", L"  ", L"\n", L"\n\n", L"mmmmmmmmmmmmmmmmmmmm"};
  std::uint32_t seed = 99;
  for (int round = 0; round < 300; ++round) {
    wxString text;
    const int count = 1 + round % 40;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    const std::int32_t width = 20 + static_cast<std::int32_t>((seed >> 8) % 120);
    const std::int32_t maxLines = static_cast<std::int32_t>((seed >> 4) % 6);
    ASSERT_EQ(WrapText(text, width, maxLines, dc), wraptest::PlainWrap(text, width, maxLines, dc))
        << "text \"" << text << "\" width " << width << " lines " << maxLines;
  }
}

// Ordinary texts in other fonts and at other scales, where the engine's
// rounding puts a line's words summed a unit or so off the line measured
// whole: the lines are those of every candidate measured whole.
struct FontCase {
  const char* what;
  const char* face;
  int points;
  wxFontWeight weight;
  wxFontStyle style;
  double scale;  // the context's user scale, as pages are drawn
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.what; }

class WrapLinesInFonts : public ::testing::TestWithParam<FontCase> {};

TEST_P(WrapLinesInFonts, WrapAsEveryCandidateMeasuredWhole) {
  const FontCase& c = GetParam();
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetUserScale(c.scale, c.scale);
  dc.SetFont(wxFont(wxFontInfo(c.points).FaceName(c.face).Weight(c.weight).Style(c.style)));
  const wxString texts[] = {
      "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs!",
      "AVAST ye, WAVY Tyrolean fjords; \"quoted\" words, (brackets) and 1,234.56 numbers - dashes too.",
      "Invoice 2024-001 for Mr. T. Wyatt:\nline one of the address\nline two  with  doubled  spaces",
      "short a b c d e f g h i j k l m n o p q r s t u v w x y z aa bb cc dd ee ff gg",
      MakeText(600, Shape::kWords),
      MakeText(600, Shape::kShortLines),
  };
  for (const wxString& text : texts) {
    for (std::int32_t width = 25; width <= 700; width += 9) {
      ASSERT_EQ(WrapText(text, width, 1000, dc), wraptest::PlainWrap(text, width, 1000, dc))
          << "text \"" << text << "\" width " << width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapLinesInFonts,
    ::testing::Values(
        FontCase{"sans 10", "DejaVu Sans", 10, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 1.0},
        FontCase{"serif bold 13 at 2", "DejaVu Serif", 13, wxFONTWEIGHT_BOLD, wxFONTSTYLE_NORMAL, 2.0},
        FontCase{"mono 7 at 3.3", "DejaVu Sans Mono", 7, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 3.3},
        FontCase{"sans italic 24 at 0.37", "DejaVu Sans", 24, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_ITALIC, 0.37},
        FontCase{"serif 9 at 1.5", "DejaVu Serif", 9, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 1.5}),
    testsupport::NameFromWhat());

// Words of a text of 20,000 words are measured once each, not once for
// every word after them on their line: wrapping it to a million units, one
// line, gives the engine about the text once, and to narrower widths, where
// each line's end is measured whole a few times, a few times over. Measured
// whole for every word, the text is given to the engine some ten thousand
// times over, which takes minutes: the wrap runs in a child whose processor
// time is bounded, so that it fails rather than hangs.
TEST(WrapLines, EachWordIsMeasuredOnce) {
  const wxString text = testsupport::Words(testsupport::kWideLabelWords);
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(TestFont());
  ASSERT_GT(dc.GetTextExtent("Wide").x, 0);  // the engine's fonts are loaded before the fork
  const testsupport::ChildOutcome outcome = testsupport::RunInChildWithin(20, [&] {
    std::string figures;
    for (const std::int32_t width : {100000, 300000, testsupport::kWideLabelWidth}) {
      ClearTextExtentCache();
      ResetTextEngineUse();
      const double start = testsupport::ProcessorSeconds();
      const wxString wrapped = WrapText(text, width, 1000000, dc);
      figures += std::to_string(width) + " " + std::to_string(wrapped.Freq('\n') + 1) + " " +
                 std::to_string(TextEngineUseSinceReset().characters) + " " +
                 std::to_string(static_cast<long>((testsupport::ProcessorSeconds() - start) * 1000)) + "\n";
    }
    return figures;
  });
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  ASSERT_EQ(outcome.exitCode, 0) << "the child went on past its processor time";
  std::istringstream figures(outcome.output);
  std::int32_t width = 0;
  std::size_t lines = 0;
  std::uint64_t characters = 0;
  long ms = 0;
  int widths = 0;
  while (figures >> width >> lines >> characters >> ms) {
    ++widths;
    SCOPED_TRACE("width " + std::to_string(width));
    EXPECT_GE(lines, width == 1000000 ? 1u : 2u);
    EXPECT_LE(characters, (width == 1000000 ? 2 : 8) * text.length());
    EXPECT_LT(ms, 10000);
  }
  EXPECT_EQ(widths, 3) << outcome.output;
}

// Wrapped one line at a time, a long text gives the lines WrapText gives,
// with no word measured whole.
TEST(LongTextWrapping, LinesOneByOneAreTheWrappedText) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(TestFont());
  for (const Shape shape : {Shape::kWords, Shape::kOneWord, Shape::kShortLines}) {
    const wxString text = MakeText(4 * kWholeTextLength, shape);
    ResetTextEngineUse();
    const wxString wrapped = WrapText(text, 200, 50, dc);
    EXPECT_LE(TextEngineUseSinceReset().longest, kWholeTextLength);
    wxString joined;
    ShownLines lines(text, 200, 50, dc);
    TextSpan line;
    int count = 0;
    while (lines.Next(line)) {
      if (count++ > 0) joined += '\n';
      joined += SpanText(text, line);
    }
    EXPECT_EQ(joined, wrapped);
    if (shape == Shape::kWords) {
      EXPECT_EQ(count, 50);
    }
    // A word wider than the box ends an empty first line and stands alone.
    if (shape == Shape::kOneWord) {
      EXPECT_EQ(wrapped, "\n" + text);
    }
  }
}

}  // namespace
