// The lines a layout kept for the drawing of growing texts: each text, font,
// width and maximum of lines has its own, and a long report's lines stay
// until its pages are drawn, however many the store has room for.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include "model/quorvel.h"
#include "render/layout_scope.h"
#include "render/measured_lines.h"
#include "support/case_names.h"

namespace {

using Lines = std::shared_ptr<const MeasuredLines>;

const wxFont& Font10() {
  static const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
  return font;
}

const wxFont& Font20() {
  static const wxFont font(wxFontInfo(20).FaceName("DejaVu Sans"));
  return font;
}

// A 1 x 1 context as the layout measures on.
class MeasuringContext {
 public:
  MeasuringContext() : bitmap_(1, 1, 24), dc_(bitmap_) {}
  Lines Measure(const wxString& text, const wxFont& font, std::int32_t width, std::int32_t maxLines) {
    dc_.SetFont(font);
    return MeasureLines(dc_, text, width, maxLines);
  }

 private:
  wxBitmap bitmap_;
  wxMemoryDC dc_;
};

struct Measurement {
  wxString text;
  const wxFont* font;
  std::int32_t width;
  std::int32_t maxLines;
};

struct KeyCase {
  const char* what;
  Measurement one;
  Measurement other;  // differs from one in the part the case names
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

const wxString kWords = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi";
// As long, with the words in another order: it wraps elsewhere.
const wxString kOtherWords = "omicron pi alpha xi nu beta mu gamma lambda delta kappa iota epsilon theta eta zeta";

const KeyCase kKeyCases[] = {
    {"text", {kWords, &Font10(), 200, 100}, {kOtherWords, &Font10(), 200, 100}},
    {"font", {kWords, &Font10(), 200, 100}, {kWords, &Font20(), 200, 100}},
    {"width", {kWords, &Font10(), 200, 100}, {kWords, &Font10(), 300, 100}},
    {"maximum lines", {kWords, &Font10(), 200, 100}, {kWords, &Font10(), 200, 2}},
};

class KeptLinesKey : public ::testing::TestWithParam<KeyCase> {};

// Both measured, the one after the other: drawing finds the lines of each,
// not the other's, which would break its lines elsewhere than its band was
// measured for.
TEST_P(KeptLinesKey, EachPartOfTheKeyKeepsItsOwnLines) {
  const KeyCase& c = GetParam();
  ASSERT_EQ(c.one.text.length(), c.other.text.length());
  MeasuringContext context;
  const Lines one = context.Measure(c.one.text, *c.one.font, c.one.width, c.one.maxLines);
  const Lines other = context.Measure(c.other.text, *c.other.font, c.other.width, c.other.maxLines);
  ASSERT_TRUE(one && other);
  ASSERT_GT(one->lines.size(), 2u) << "the text must wrap for the test to mean anything";
  const Lines foundOne = LinesAsMeasured(c.one.text, c.one.width, c.one.maxLines, *c.one.font, -1);
  const Lines foundOther = LinesAsMeasured(c.other.text, c.other.width, c.other.maxLines, *c.other.font, -1);
  EXPECT_TRUE(foundOne == one) << (foundOne == other ? "the first found the other's lines" : "not kept");
  EXPECT_TRUE(foundOther == other) << (foundOther == one ? "the other found the first's lines" : "not kept");
}

INSTANTIATE_TEST_SUITE_P(Parts, KeptLinesKey, ::testing::ValuesIn(kKeyCases), testsupport::NameFromWhat());

// Texts of a thousand lines each (one word a line), numbered: a few hundred
// of them fill the store.
wxString LongText(int n) {
  wxString text = wxString::Format("text%d", n);
  for (int i = 0; i < 999; ++i) text += " ab";
  return text;
}

constexpr std::int32_t kNarrow = 1;
constexpr std::int32_t kAllLines = 100000;
constexpr int kTexts = 1200;  // more than the store holds

class KeptLinesOfALongReport : public ::testing::Test {
 protected:
  // The texts measured in one layout, in order; their lines as kept.
  std::vector<Lines> LayOut(int first, int count) {
    Quorvel report("long");
    LayoutInProgressScope layout(&report);
    std::vector<Lines> kept;
    for (int n = first; n < first + count; ++n) kept.push_back(context_.Measure(LongText(n), Font10(), kNarrow, kAllLines));
    return kept;
  }
  Lines Drawn(int n) { return LinesAsMeasured(LongText(n), kNarrow, kAllLines, Font10(), -1); }

  MeasuringContext context_;
};

// The pages are drawn in order after the layout: the first pages find the
// lines the layout measured, although it measured more than the store
// holds (a store emptied whole when full held only the last ones).
TEST_F(KeptLinesOfALongReport, TheFirstPagesFindTheirLines) {
  const std::vector<Lines> kept = LayOut(0, kTexts);
  for (int n = 0; n < 200; ++n) ASSERT_TRUE(Drawn(n) == kept[n]) << "text " << n << " wrapped again";
}

// Lines that a drawing wrapped itself, past what the store held, take the
// room of lines already drawn, not of those the pages to come need; and
// they stay for a repaint of their page.
TEST_F(KeptLinesOfALongReport, WhatIsDrawnMakesRoomForWhatIsDrawnNext) {
  const std::vector<Lines> kept = LayOut(0, kTexts);
  for (int n = 0; n < 100; ++n) ASSERT_TRUE(Drawn(n) == kept[n]) << "text " << n << " wrapped again";
  std::vector<Lines> wrapped;
  for (int n = kTexts; n < kTexts + 100; ++n) wrapped.push_back(Drawn(n));
  for (int n = 100; n < 300; ++n) ASSERT_TRUE(Drawn(n) == kept[n]) << "text " << n << " wrapped again";
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(Drawn(kTexts + i) == wrapped[i]) << "text " << kTexts + i << " wrapped again";
}

// A new layout's lines replace those of an older one whose pages were not
// drawn (they may never be).
TEST_F(KeptLinesOfALongReport, ANewLayoutTakesTheRoomOfAnOlderOnesLines) {
  LayOut(0, kTexts);
  const std::vector<Lines> kept = LayOut(kTexts, kTexts);
  for (int n = 0; n < 200; ++n) ASSERT_TRUE(Drawn(kTexts + n) == kept[n]) << "text " << kTexts + n << " wrapped again";
}

}  // namespace
