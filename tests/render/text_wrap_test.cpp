// Word wrapping where a word's width measured alone is not what it adds to
// its line: a tab reaches to a stop counted from the line's start, and a
// word the font lacks is drawn from another font, which takes the space next
// to it along. The lines must be those of every candidate measured whole, so
// that no line of more than one word is wider than its box.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <wx/cmndata.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/tokenzr.h>

#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "render/element_drawing.h"
#include "render/long_text.h"
#include "render/text_label.h"
#include "render/text_wrap.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/drawing_canvas.h"
#include "support/processor_time.h"
#include "support/report_fixture.h"
#include "support/wide_label.h"

#include "plain_wrap.h"

namespace {

// The first line in which a wrapped text differs from the plain wrap's, or
// nothing when they are the same.
std::string FirstDifference(const wxString& wrapped, const wxString& plain) {
  const wxArrayString got = wxSplit(wrapped, '\n', '\0');
  const wxArrayString want = wxSplit(plain, '\n', '\0');
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    const wxString a = i < got.size() ? got[i] : wxString("(none)");
    const wxString b = i < want.size() ? want[i] : wxString("(none)");
    if (a != b)
      return "line " + std::to_string(i + 1) + " \"" + a.utf8_string() + "\", measured whole \"" + b.utf8_string() + "\"";
  }
  return "";
}

// The lines of more than one word that are wider than width, measured whole.
std::vector<wxString> WideLines(const wxString& wrapped, std::int32_t width, wxDC& dc) {
  std::vector<wxString> wide;
  for (const wxString& line : wxSplit(wrapped, '\n', '\0')) {
    if (line.Find(' ') != wxNOT_FOUND && dc.GetTextExtent(line).x > width) wide.push_back(line);
  }
  return wide;
}

// Polish words, most with a letter outside ASCII.
const wchar_t kPolishText[] =
    L"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144. Pchn\u0105\u0107 w t\u0119 \u0142\u00F3d\u017A "
    L"je\u017Ca lub o\u015Bm skrzy\u0144 fig. \u015Awi\u0119ty \u017C\u00F3\u0142w \u017Ale \u015Bpi, a "
    L"\u0141\u00F3d\u017A \u015Aniadanie \u0106ma \u0118ko \u0104\u017Aw.";
const wchar_t kPolishNumbers[] =
    L"Cena: 12,50 z\u0142 \u00ABbrutto\u00BB \u2014 p\u0142atne w ci\u0105gu 14 dni \u201Ebez zw\u0142oki\u201D, "
    L"\u2116 7/2024 \u2013 \u00A7 3 ust. 2.";
const wchar_t kAccentedText[] =
    L"Cr\u00E8me br\u00FBl\u00E9e \u00E0 la fa\u00E7on de l'\u00E9t\u00E9 \u2014 na\u00EFve r\u00E9sum\u00E9, "
    L"\u00C6r\u00F8sk\u00F8bing \u00D8resund S\u00E3o Paulo, Stra\u00DFe \u00FCber M\u00FCnchen: 5 \u20AC.";
const wchar_t kGreekText[] =
    L"\u0397 \u03B3\u03C1\u03AE\u03B3\u03BF\u03C1\u03B7 \u03BA\u03B1\u03C6\u03AD \u03B1\u03BB\u03B5\u03C0\u03BF\u03CD "
    L"\u03C0\u03B7\u03B4\u03AC\u03B5\u03B9 \u03C0\u03AC\u03BD\u03C9 \u03B1\u03C0\u03CC \u03C4\u03BF\u03BD "
    L"\u03C4\u03B5\u03BC\u03C0\u03AD\u03BB\u03B7 (\u0395\u03BB\u03BB\u03AC\u03B4\u03B1) "
    L"\u03C3\u03BA\u03CD\u03BB\u03BF, "
    L"12,5 \u20AC \u03C4\u03AD\u03BB\u03BF\u03C2.";
const wchar_t kCyrillicText[] =
    L"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
    L"\u043C\u044F\u0433\u043A\u0438\u0445 \u0444\u0440\u0430\u043D\u0446\u0443\u0437\u0441\u043A\u0438\u0445 "
    L"\u0431\u0443\u043B\u043E\u043A, \u0434\u0430 \u0432\u044B\u043F\u0435\u0439 \u0447\u0430\u044E. "
    L"\u0426\u0435\u043D\u0430 \u2116 5: 1200 \u0440\u0443\u0431. \u00AB\u0432\u0441\u0451\u00BB.";
const wchar_t kMixedScripts[] =
    L"abc (\u03B1\u03B2\u03B3 \u03B4\u03B5\u03B6) \u00AB\u0436\u0437\u0438\u00BB def-\u03B1\u03B2\u03B3 1,5 "
    L"\u03B1\u03B2\u03B3 \u0436\u0437\u0438 (wave \u0436\u0437\u0438) AV\u03B1 \u0416\u0430\u0432 To, 7 \u03A4\u03BF.";

const wchar_t kScriptChanges[] =
    L"ab \u00AB\u03A5\u03B1 \u03B1\u03B2 \u201EVa \u0430\u0431 \u201ETa \u03B1\u03B2 -Ta ab -\u0423\u0430 "
    L"\u0430\u0431 \u00AB\u03A5\u03B1 ab \u00AB\u0422\u0430 \u03B1\u03B2 -Va ab -\u0423\u0430 \u03B1\u03B2 \u201EVa";

struct FontCase {
  const char* what;
  const char* face;
  int points;
  double scale;  // the context's user scale, as pages are drawn
  std::vector<const wchar_t*> texts;
  std::int32_t fromWidth;
  std::int32_t toWidth;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.what; }

const FontCase kFontCases[] = {
    {"tabs in sans 10",
     "DejaVu Sans",
     10,
     1.0,
     {L"Total amount\tdue: 1,234.56 EUR net\tpayable within 30 days",
      L"a\tb c\td e\tf gg\thh ii\tjj kkk\tlll mmm\tnnn", L"Name:\tJ. Wyatt Phone:\t555 0101 Fax:\t555 0102"},
     60,
     260},
    {"tabs in mono 8", "DejaVu Sans Mono", 8, 1.0, {L"Item\tQty\tPrice total\tnet\tgross", L"x\ty\tz w\tv u"}, 40, 300},
    {"tabs in serif 9 at 1.5", "DejaVu Serif", 9, 1.5, {L"Total amount\tdue: 1,234.56 EUR net\tpayable within 30 days"},
     60, 260},
    {"Arabic from a font without it", "Nimbus Sans", 11, 1.0,
     {L"\x0628\x0627\x0644\x0639\x0627\x0644\x0645 P.\x0628\x0627\x0644\x0639\x0627\x0644\x0645 and on",
      L"\x0628\x0627\x0644\x0639\x0627\x0644\x0645 P.\x0628\x0627\x0644\x0639\x0627\x0644\x0645 \x0628\x0627\x0644\x0639\x0627\x0644\x0645 P. Q.",
      L"Hello \x0645\x0631\x062D\x0628\x0627 world \x0628\x0627\x0644\x0639\x0627\x0644\x0645 P. again and again"},
     30, 240},
    {"Hebrew from a font without it", "Nimbus Roman", 12, 1.0,
     {L"\x05E9\x05DC\x05D5\x05DD P. and on", L"\x05E9\x05DC\x05D5\x05DD P.\x05E9\x05DC\x05D5\x05DD P. Q. R.", L"A \x05E9\x05DC\x05D5\x05DD B. \x05E9\x05DC\x05D5\x05DD \x05E2\x05D5\x05DC\x05DD C D E"},
     20, 200},
    {"CJK and accents in sans 10 at 2", "DejaVu Sans", 10, 2.0,
     {L"Caf\x00E9 \x4F60\x597D world \x00FC\x00F1\x00EE c\x00F6d\x00E9 \x65E5\x672C P.Q. r\x00E9sum\x00E9 na\x00EFve"}, 20,
     300},
    // Latin, Greek and Cyrillic letters the font has add up word by word,
    // as printable ASCII does; the lines must not change for it.
    {"Polish in sans 10", "DejaVu Sans", 10, 1.0, {kPolishText, kPolishNumbers}, 20, 320},
    {"Polish in mono 7 at 3.3", "DejaVu Sans Mono", 7, 3.3, {kPolishText}, 40, 400},
    {"Polish in Nimbus Roman 12", "Nimbus Roman", 12, 1.0, {kPolishText, kPolishNumbers}, 20, 320},
    {"accents in serif 9 at 1.5", "DejaVu Serif", 9, 1.5, {kAccentedText}, 20, 320},
    {"Greek in serif 11", "DejaVu Serif", 11, 1.0, {kGreekText}, 20, 320},
    {"Greek in Nimbus Sans 10 at 0.75", "Nimbus Sans", 10, 0.75, {kGreekText}, 20, 240},
    {"Cyrillic in sans 10 at 2", "DejaVu Sans", 10, 2.0, {kCyrillicText}, 40, 400},
    {"Cyrillic in Nimbus Roman 9", "Nimbus Roman", 9, 1.0, {kCyrillicText}, 20, 320},
    // Runs of several scripts, brackets that pair across them, and letters
    // drawn from another face than the font's.
    {"scripts side by side in sans 10", "DejaVu Sans", 10, 1.0, {kMixedScripts}, 20, 320},
    {"scripts side by side in Nimbus Sans 11 at 1.5", "Nimbus Sans", 11, 1.5, {kMixedScripts}, 20, 320},
    // A bracket, quote or dash before a word of another script joins the
    // run of the word before it in the line, but the word's own alone, and
    // the pair is kerned only alone.
    {"script changes after kerned punctuation in P052 36", "P052", 36, 1.0, {kScriptChanges}, 100, 900},
    {"script changes after kerned punctuation in DejaVu Sans 36", "DejaVu Sans", 36, 1.0, {kScriptChanges}, 100,
     900},
    {"Polish and Cyrillic from another face", "Standard Symbols PS", 10, 1.0, {kPolishText, kCyrillicText}, 20, 320},
};

class WrapWhereWordsDoNotAddUp : public ::testing::TestWithParam<FontCase> {};

// At every width the lines are those of every candidate measured whole, and
// so none of more than one word is wider than the width.
TEST_P(WrapWhereWordsDoNotAddUp, AsEveryCandidateMeasuredWhole) {
  const FontCase& c = GetParam();
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetUserScale(c.scale, c.scale);
  dc.SetFont(wxFont(wxFontInfo(c.points).FaceName(c.face)));
  ASSERT_EQ(dc.GetFont().GetFaceName(), c.face) << "the font is not installed";
  for (const wchar_t* text : c.texts) {
    for (std::int32_t width = c.fromWidth; width <= c.toWidth; ++width) {
      ClearTextExtentCache();
      const wxString wrapped = WrapText(text, width, 1000, dc);
      ASSERT_EQ(wrapped.utf8_string(), wraptest::PlainWrap(text, width, 1000, dc).utf8_string()) << "width " << width;
      ASSERT_TRUE(WideLines(wrapped, width, dc).empty()) << "width " << width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WrapWhereWordsDoNotAddUp, ::testing::ValuesIn(kFontCases),
                         testsupport::NameFromWhat());

// Random texts of Latin words, tabs and words of scripts the font lacks, in
// fonts with Latin letters and in one without (its letters come from
// another font).
TEST(WrapWhereWordsDoNotAddUp, RandomTextsAsEveryCandidateMeasuredWhole) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  const wchar_t* pieces[] = {L"a",     L"Total", L"due:", L"P.",   L"\t",     L"x\ty",  L" ",
                             L"  ",    L"\n",    L"\x05E9\x05DC\x05D5\x05DD", L"\x0645\x0631\x062D\x0628\x0627",
                             L"\x4F60\x597D", L"1,234.56", L"WAVE"};
  const char* faces[] = {"Nimbus Sans", "Nimbus Roman", "DejaVu Sans", "Standard Symbols PS"};
  std::uint32_t seed = 4242;
  for (int round = 0; round < 240; ++round) {
    dc.SetFont(wxFont(wxFontInfo(9 + round % 7).FaceName(faces[round % 4])));
    wxString text;
    const int count = 2 + round % 14;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
      if ((seed >> 8) % 3 != 0) text += ' ';
    }
    for (std::int32_t width = 20; width <= 200; width += 3) {
      const wxString wrapped = WrapText(text, width, 1000, dc);
      ASSERT_EQ(wrapped.utf8_string(), wraptest::PlainWrap(text, width, 1000, dc).utf8_string())
          << "text \"" << text << "\" in " << dc.GetFont().GetNativeFontInfoUserDesc() << " width " << width;
      ASSERT_TRUE(WideLines(wrapped, width, dc).empty());
    }
  }
}

// Random texts of Polish, accented, Greek and Cyrillic words with
// punctuation, brackets and digits between them, and now and then a tab, a
// combining mark or a word of another script, in several fonts and scales.
TEST(WrapWhereWordsDoNotAddUp, RandomTextsOfLatinGreekAndCyrillicAsEveryCandidateMeasuredWhole) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  const wchar_t* pieces[] = {L"za\u017C\u00F3\u0142\u0107",
                             L"g\u0119\u015Bl\u0105",
                             L"\u0141\u00F3d\u017A,",
                             L"ja\u017A\u0144",
                             L"r\u00E9sum\u00E9",
                             L"\u00FCber",
                             L"Stra\u00DFe",
                             L"\u03B1\u03B2\u03B3",
                             L"(\u0395\u03BB\u03BB\u03AC\u03B4\u03B1)",
                             L"\u03C4\u03AD\u03BB\u03BF\u03C2.",
                             L"\u0436\u0437\u0438",
                             L"\u00AB\u0431\u0443\u043B\u043E\u043A\u00BB",
                             L"\u0426\u0435\u043D\u0430",
                             L"\u2116",
                             L"12,50",
                             L"\u20AC",
                             L"\u2014",
                             L"\u201Ebez",
                             L"zw\u0142oki\u201D",
                             L"AV",
                             L"To",
                             L"(wave",
                             L"x)",
                             L"e\u0301t\u0301",
                             L"x\ty",
                             L"\u05E9\u05DC\u05D5\u05DD",
                             L" ",
                             L"\n"};
  const struct {
    const char* face;
    double scale;
  } fonts[] = {{"DejaVu Sans", 1.0}, {"DejaVu Serif", 1.5}, {"Nimbus Sans", 1.0}, {"Nimbus Roman", 0.75},
               {"DejaVu Sans Mono", 2.0}, {"Standard Symbols PS", 1.0}};
  std::uint32_t seed = 5151;
  for (int round = 0; round < 240; ++round) {
    const auto& font = fonts[round % (sizeof(fonts) / sizeof(fonts[0]))];
    dc.SetUserScale(font.scale, font.scale);
    dc.SetFont(wxFont(wxFontInfo(8 + round % 7).FaceName(font.face)));
    wxString text;
    const int count = 2 + round % 14;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Mostly words that add up; the last four pieces (a tab, Hebrew, a
      // space more and a line feed) less often.
      const std::size_t kinds = sizeof(pieces) / sizeof(pieces[0]);
      const std::size_t pick = (seed >> 16) % (kinds + 16);
      text += pieces[pick < kinds ? pick : pick % (kinds - 4)];
      if ((seed >> 8) % 4 != 0) text += ' ';
    }
    for (std::int32_t width = 20; width <= 240; width += 3) {
      const wxString wrapped = WrapText(text, width, 1000, dc);
      ASSERT_EQ(wrapped.utf8_string(), wraptest::PlainWrap(text, width, 1000, dc).utf8_string())
          << "text \"" << text << "\" in " << dc.GetFont().GetNativeFontInfoUserDesc() << " at " << font.scale
          << " width " << width;
    }
  }
}

// Words like "xxxxxx\tzz", whose tab reaches to a stop counted from the
// line's start, so that such a word adds about half again what it measures
// alone; and words that are each tabs between letters. Each word of its own
// letters, so that lines do not repeat.
wxString TabbedWords(std::size_t characters, std::uint32_t seed = 777) {
  wxString text;
  while (text.length() < characters) {
    if (!text.empty()) text += ' ';
    seed = seed * 1103515245u + 12345u;
    const bool tabs = (seed >> 24) % 5 == 0;
    for (int i = 0; i < 9; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += (tabs ? i % 2 == 1 : i == 6) ? L'\t' : static_cast<wchar_t>(L'a' + (seed >> 16) % 26);
    }
  }
  return text;
}

// Wide boxes, each line of hundreds of tabbed words whose sum is far short
// of the line: the same lines as every candidate measured whole.
TEST(WrapWhereWordsDoNotAddUp, TabbedWordsInWideBoxesAsEveryCandidateMeasuredWhole) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  const wxString text = TabbedWords(3000);
  for (const char* face : {"DejaVu Sans Mono", "DejaVu Sans"}) {
    dc.SetFont(wxFont(wxFontInfo(10).FaceName(face)));
    for (const std::int32_t width : {300, 777, 1000, 2345, 5000, 10007, 20000}) {
      ClearTextExtentCache();
      EXPECT_EQ(FirstDifference(WrapText(text, width, 100000, dc), wraptest::PlainWrap(text, width, 100000, dc)), "")
          << face << " width " << width;
    }
  }
}

// Lines of tabbed words longer than the engine is given whole, measured in
// chunks: each line of more than one word fits, and with the word after it
// it would not, as each candidate measured in chunks says.
TEST(WrapWhereWordsDoNotAddUp, LongTabbedLinesEndWhereTheNextWordPassesTheWidth) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  const wxString text = TabbedWords(60000);
  const wchar_t* data = text.wc_str();
  for (const char* face : {"DejaVu Sans Mono", "DejaVu Sans"}) {
    dc.SetFont(wxFont(wxFontInfo(10).FaceName(face)));
    for (const std::int32_t width : {300000, 500000}) {
      SCOPED_TRACE(std::string(face) + " width " + std::to_string(width));
      WrappedLines lines(text, width, 1000000, dc);
      TextSpan line;
      std::size_t longest = 0;
      std::size_t count = 0;
      while (lines.Next(line)) {
        ++count;
        longest = std::max(longest, line.length());
        const bool oneWord = std::find(data + line.begin, data + line.end, L' ') == data + line.end;
        EXPECT_TRUE(oneWord || !SpanWiderThan(dc, text, line, width)) << "line " << count << " is wider";
        std::size_t next = line.end;
        while (next < text.length() && data[next] == L' ') ++next;
        if (next >= text.length()) continue;
        while (next < text.length() && data[next] != L' ') ++next;
        EXPECT_TRUE(SpanWiderThan(dc, text, TextSpan{line.begin, next, true}, width))
            << "line " << count << " had room for the next word";
      }
      EXPECT_GT(longest, kWholeTextLength);
      EXPECT_GE(count, 2u);
    }
  }
}

// Printing measures on a PostScript context, which adds up the widths of
// a text's letters itself, tabs and all: there too the lines are those of
// every candidate measured whole.
TEST(WrapWhereWordsDoNotAddUp, OnAPostScriptContextAsEveryCandidateMeasuredWhole) {
  TempFolder folder;
  wxPrintData data;
  data.SetFilename(wxString::FromUTF8(folder.File("wrap.ps")));
  data.SetPrintMode(wxPRINT_MODE_FILE);
  wxPostScriptDC dc(data);
  ASSERT_TRUE(dc.IsOk());
  ASSERT_TRUE(dc.StartDoc("wrap"));
  dc.StartPage();
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
  const wxString texts[] = {kPolishText, kGreekText, kMixedScripts, TabbedWords(600)};
  for (const wxString& text : texts) {
    for (std::int32_t width = 20; width <= 3000; width += width < 400 ? 7 : 500) {
      ASSERT_EQ(FirstDifference(WrapText(text, width, 1000, dc), wraptest::PlainWrap(text, width, 1000, dc)), "")
          << "text \"" << text << "\" width " << width;
    }
  }
  dc.EndPage();
  dc.EndDoc();
}

// Drawn as a growing label, the tab's line keeps its ink inside the box.
TEST(WrapWhereWordsDoNotAddUp, DrawnLabelKeepsItsInkInsideTheBox) {
  const wxString text = "Total amount\tdue: 1,234.56 EUR net\tpayable within 30 days";
  QuorvelSection section("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  for (std::int32_t width = 170; width <= 185; ++width) {
    DragShape label(ShapeKind::Label, "label", text, &section);
    label.x = 10;
    label.y = 10;
    label.width = width;
    label.height = 20;
    label.font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
    label.canGrow = true;
    label.maxLines = 100;
    rendertest::Canvas canvas(400, 200);
    label.Draw(canvas.dc(), 200, text, 0, 0);
    const wxImage& image = canvas.Image();
    const int right = label.x + 1 + width;  // the text is laid out a unit in
    EXPECT_GT(rendertest::InkInside(image, wxRect(0, 0, right, 200)), 100) << "width " << width;
    EXPECT_EQ(rendertest::InkInside(image, wxRect(right, 0, 400 - right, 200)), 0) << "width " << width;
  }
}

// A short text that does not fit, once measured whole (as the height of a
// growing field measures it first), wraps without another measurement: the
// candidate of its last word is the whole text.
TEST(WrapLinesCost, WholeTextMeasuredOnceServesItsLastCandidate) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(8).FaceName("DejaVu Sans")));
  const struct {
    const char* text;
    std::int32_t width;
    const char* wrapped;
  } cases[] = {
      {"customer 977", 60, "customer\n977"},
      {"customer 5", 200, "customer 5"},
  };
  for (const auto& c : cases) {
    ClearTextExtentCache();
    CachedTextExtent(dc, c.text);
    // The first word, as another row of the same column measured it.
    CachedTextExtent(dc, wxString(c.text).BeforeFirst(' '));
    ResetTextEngineUse();
    EXPECT_EQ(WrapText(c.text, c.width, 3, dc), c.wrapped);
    EXPECT_EQ(TextEngineUseSinceReset().characters, 0u) << c.text;
  }
}

// So many words of 2 to 9 letters, every third ending in an accented letter,
// a tab or a Hebrew letter in turn.
wxString MarkedWords(std::size_t count) {
  wxString text = testsupport::Words(count);
  const wchar_t marks[] = {L'\x00E9', L'\t', L'\x05E9'};
  int word = 0;
  for (size_t i = 0; i < text.length(); ++i) {
    if (text[i] != ' ') continue;
    if (++word % 3 == 0) text[i - 1] = marks[(word / 3) % 3];
  }
  return text;
}

// A text too long to measure whole, of such words, and short ones with at
// most so many lines: the lines are those of every candidate measured whole.
TEST(WrapWhereWordsDoNotAddUp, LongTextAndFewLinesAsEveryCandidateMeasuredWhole) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("Nimbus Sans")));
  const wxString text = MarkedWords(3000);
  ASSERT_GT(text.length(), kWholeTextLength);
  for (const std::int32_t width : {90, 333}) {
    EXPECT_EQ(FirstDifference(WrapText(text, width, 100000, dc), wraptest::PlainWrap(text, width, 100000, dc)), "")
        << "width " << width;
  }
  const wxString shorter = MarkedWords(40);
  for (std::int32_t maxLines = 0; maxLines <= 4; ++maxLines) {
    for (std::int32_t width = 30; width <= 400; width += 7) {
      ASSERT_EQ(WrapText(shorter, width, maxLines, dc).utf8_string(),
                wraptest::PlainWrap(shorter, width, maxLines, dc).utf8_string())
          << "width " << width << " lines " << maxLines;
    }
  }
}

// The wide label's 20,000 words with every third one holding an accent, a
// tab or a Hebrew letter, none of which adds up word by word: wrapped to a
// million units (one line) and to narrower widths, the text goes to the
// engine a few times over, not once for every word on a line. Measured
// whole for every such word, it goes some thousand times over and takes
// minutes: the wrap runs in a child whose processor time is bounded.
TEST(WrapLinesCost, WordsThatDoNotAddUpAreNotMeasuredWithTheirWholeLine) {
  const wxString text = MarkedWords(testsupport::kWideLabelWords);
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
  ASSERT_GT(dc.GetTextExtent(text.substr(0, 200)).x, 0);  // the fonts are loaded before the fork
  const testsupport::ChildOutcome outcome = testsupport::RunInChildWithin(20, [&] {
    std::string figures;
    for (const std::int32_t width : {20000, 300000, testsupport::kWideLabelWidth}) {
      ClearTextExtentCache();
      ResetTextEngineUse();
      const wxString wrapped = WrapText(text, width, 1000000, dc);
      figures += std::to_string(width) + " " + std::to_string(wrapped.Freq('\n') + 1) + " " +
                 std::to_string(TextEngineUseSinceReset().characters) + "\n";
    }
    return figures;
  });
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  ASSERT_EQ(outcome.exitCode, 0) << "the child went on past its processor time";
  std::istringstream figures(outcome.output);
  std::int32_t width = 0;
  std::size_t lines = 0;
  std::uint64_t characters = 0;
  int widths = 0;
  while (figures >> width >> lines >> characters) {
    ++widths;
    SCOPED_TRACE("width " + std::to_string(width));
    EXPECT_GE(lines, width == testsupport::kWideLabelWidth ? 1u : 2u);
    EXPECT_LE(characters, 8 * text.length());
  }
  EXPECT_EQ(widths, 3) << outcome.output;
}

// The ASCII letters of a text of words replaced one by one.
wxString LettersOf(const wxString& ascii, wchar_t (*letter)(wchar_t)) {
  wxString text = ascii;
  for (size_t i = 0; i < text.length(); ++i) {
    if (text[i] != ' ') text[i] = letter(static_cast<wchar_t>(text[i]));
  }
  return text;
}

wxString EveryThirdWordEndingInAccent(const wxString& ascii) {
  wxString text = ascii;
  std::size_t word = 0;
  for (size_t i = 1; i <= text.length(); ++i) {
    if ((i == text.length() || text[i] == ' ') && ++word % 3 == 0) text[i - 1] = L'\u00E9';
  }
  return text;
}

// Polish letters for a to z, seven of them outside ASCII.
const wchar_t kPolishLetters[] = L"\u0105b\u0107d\u0119fghijk\u0142m\u0144\u00F3pqr\u015Btuvwx\u017C\u017A";

// Polish text (most words with a letter outside ASCII), accented, Greek
// and Cyrillic words, each made of the same random words as a text of ASCII
// letters: each goes to the text engine about as often as the ASCII text
// does, not measured whole at the end of every line. Their letters are
// the font's own, which add up as ASCII letters do.
TEST(WrapLinesCost, LettersOfTheFontsFaceAreSummedAsAsciiLettersAre) {
  const wxString ascii = testsupport::Words(4000);
  const struct {
    const char* what;
    wxString text;
  } cases[] = {
      {"Polish", LettersOf(ascii, [](wchar_t c) { return kPolishLetters[c - L'a']; })},
      {"every third word ending in an accent", EveryThirdWordEndingInAccent(ascii)},
      {"Greek", LettersOf(ascii, [](wchar_t c) { return static_cast<wchar_t>(0x03B1 + (c - L'a') % 24); })},
      {"Cyrillic", LettersOf(ascii, [](wchar_t c) { return static_cast<wchar_t>(0x0430 + (c - L'a')); })},
  };
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
  const auto engineCharacters = [&](const wxString& text, std::int32_t width) {
    ClearTextExtentCache();
    ResetTextEngineUse();
    WrapText(text, width, 1000000, dc);
    return TextEngineUseSinceReset().characters;
  };
  for (const auto& c : cases) {
    for (const std::int32_t width : {300, testsupport::kWideLabelWidth}) {
      SCOPED_TRACE(std::string(c.what) + " width " + std::to_string(width));
      const std::uint64_t plain = engineCharacters(ascii, width);
      const std::uint64_t lettered = engineCharacters(c.text, width);
      EXPECT_LE(lettered, plain + plain / 8) << plain << " characters for the ASCII text";
    }
  }
}

// Tabbed words wrapped into boxes from a page's width to a million units:
// what goes to the engine stays in proportion to the text at every width,
// a few times its characters. Measured whole word by word back from where
// the sum of their widths ends, a line of them took minutes: the wraps run
// in a child whose processor time is bounded.
TEST(WrapLinesCost, TabbedWordsCostInProportionToTheTextAtEveryWidth) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  const struct {
    std::int32_t width;
    std::size_t characters;
  } runs[] = {{1000, 20000}, {100000, 60000}, {testsupport::kWideLabelWidth, 200000}};
  for (const char* face : {"DejaVu Sans Mono", "DejaVu Sans"}) {
    dc.SetFont(wxFont(wxFontInfo(10).FaceName(face)));
    ASSERT_GT(dc.GetTextExtent(TabbedWords(200)).x, 0);  // the fonts are loaded before the fork
    const testsupport::ChildOutcome outcome = testsupport::RunInChildWithin(30, [&] {
      std::string figures;
      for (const auto& run : runs) {
        const wxString text = TabbedWords(run.characters);
        ClearTextExtentCache();
        ResetTextEngineUse();
        const wxString wrapped = WrapText(text, run.width, 1000000, dc);
        figures += std::to_string(run.width) + " " + std::to_string(wrapped.Freq('\n') + 1) + " " +
                   std::to_string(text.length()) + " " + std::to_string(TextEngineUseSinceReset().characters) + "\n";
      }
      return figures;
    });
    SCOPED_TRACE(face);
    ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    ASSERT_EQ(outcome.exitCode, 0) << "the child went on past its processor time";
    std::istringstream figures(outcome.output);
    std::int32_t width = 0;
    std::size_t lines = 0;
    std::size_t characters = 0;
    std::uint64_t measured = 0;
    int widths = 0;
    while (figures >> width >> lines >> characters >> measured) {
      ++widths;
      SCOPED_TRACE("width " + std::to_string(width));
      EXPECT_GE(lines, 2u);
      EXPECT_LE(measured, 12 * characters);
    }
    EXPECT_EQ(widths, 3) << outcome.output;
  }
}

// Two words that together are too long to measure whole, so that the line
// is measured in chunks, each cut between a kerned pair of letters: summed,
// the words come out narrower than the line measured as it is drawn. At
// every width around it the line is one line only where it fits measured in
// chunks.
TEST(WrapLongLine, FitsOnlyWhereItsChunksFit) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(72).FaceName("DejaVu Sans")));
  wxString first;
  wxString second;
  for (int i = 0; i < 4500; ++i) first += "AV";
  for (int i = 0; i < 4000; ++i) second += "AV";
  const wxString text = first + " " + second;
  ASSERT_GT(text.length(), kWholeTextLength);
  const wxCoord chunked = SpanWidth(dc, text, TextSpan{0, text.length(), true});
  const wxCoord summed = dc.GetTextExtent(first).x + dc.GetTextExtent(" " + second).x;
  // Wider measured in chunks by more than the rounding of a join.
  ASSERT_GT(chunked, summed + 4);
  for (wxCoord width = summed - 8; width <= chunked + 8; ++width) {
    const wxString wrapped = WrapText(text, width, 10, dc);
    EXPECT_EQ(wrapped == text, width >= chunked) << "width " << width << ", " << summed << " summed, " << chunked
                                                  << " in chunks";
  }
}

}  // namespace
