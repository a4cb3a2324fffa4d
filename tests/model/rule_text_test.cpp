// Rule text needs the toolkit for colour names.
#include <gtest/gtest.h>

#include <ostream>

#include "model/rule_text.h"

namespace {

// Converting from UTF-8 keeps non-ASCII literals independent of the locale's default conversion.
wxString U8(const char* text) { return wxString::FromUTF8(text); }

struct RoundTrip {
  const char* label;
  const char* text;
  const char* formatted;  // after one parse and format
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.label; }

class StyleRuleText : public ::testing::TestWithParam<RoundTrip> {};

// Parsing and formatting the formatted text again must give it back unchanged.
TEST_P(StyleRuleText, ParsesAndFormatsBack) {
  const wxString formatted = FormatStyleRules(ParseStyleRules(U8(GetParam().text)));
  EXPECT_EQ(formatted.utf8_string(), GetParam().formatted);
  // The formatted form is stable.
  EXPECT_EQ(FormatStyleRules(ParseStyleRules(formatted)), formatted);
}

// Comment lines, blank lines and a missing name drop a line, and "\r\n" ends a line. "colour",
// "background" and "text" are read as color, back and color, and colours are written as uppercase
// #RRGGBB. Keys come out as font, color, back, border, borderWidth, align. A later key wins, an
// unreadable colour unsets its key, and borderWidth reads leading digits: none gives 0, a negative
// value unsets it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleRuleText,
    ::testing::Values(
        RoundTrip{"empty", "", ""}, RoundTrip{"comments_only", "# one\r\n\n   # two\r\n\r\n", ""},
        RoundTrip{"name_only", "Title", "Title"}, RoundTrip{"arrow_without_attributes", " Title =>  ", "Title"},
        RoundTrip{"line_starting_with_arrow", "=> color:red\nKept", "Kept"},
        RoundTrip{"colour_alias_and_centre", "Head => colour : Red ; align: CENTRE",
                  "Head => color:#FF0000; align:center"},
        RoundTrip{"all_keys_in_fixed_order",
                  "S => align:right; borderwidth: 2; border:#00ff00; background:blue; text:#010203; font:Sans Bold 10",
                  "S => font:Sans Bold 10; color:#010203; back:#0000FF; border:#00FF00; borderWidth:2; align:right"},
        RoundTrip{"later_key_wins", "S => color:red; colour:#00FF00", "S => color:#00FF00"},
        RoundTrip{"unreadable_colour_ignored", "S => back:nonsense", "S"},
        RoundTrip{"later_unreadable_colour_unsets", "S => color:red; color:nonsense; back:blue; background",
                  "S"},
        RoundTrip{"later_readable_colour_after_unreadable", "S => border:nonsense; border:#00FF00",
                  "S => border:#00FF00"},
        RoundTrip{"negative_border_width_is_unset", "S => borderWidth:-3", "S"},
        RoundTrip{"border_width_leading_digits", "S => borderWidth: 12px", "S => borderWidth:12"},
        RoundTrip{"border_width_no_digits", "S => borderWidth:wide", "S => borderWidth:0"},
        RoundTrip{"unknown_align_keeps_value", "S => align:left; align:middle", "S => align:left"},
        RoundTrip{"unknown_keys_and_empty_pieces", "S => ;; bogus:1; :x; color", "S"},
        RoundTrip{"arrow_twice", "A => B => color:red", "A"},
        RoundTrip{"two_lines_cr_lf", "A => back:white\r\nB", "A => back:#FFFFFF\nB"},
        RoundTrip{"unicode_name", "Nagłówek => font:DejaVu Sans 9", "Nagłówek => font:DejaVu Sans 9"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.label); });

// Spaces around values are trimmed, and colours may be given as hex, rgb() or names. The unstyled
// line shows what unset means: empty font, invalid colours, and -1 for border width and align.
TEST(ParseStyleRules, ReadsEveryAttribute) {
  const std::vector<StyleRule> rules =
      ParseStyleRules("# styles\nTitle => font: Sans 14 ; color:#102030; back:rgb(1, 2, 3); border:black;"
                      " borderwidth:4; align:Right\nPlain");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].name, "Title");
  EXPECT_EQ(rules[0].font, "Sans 14");
  EXPECT_EQ(rules[0].textColour, wxColour(0x10, 0x20, 0x30));
  EXPECT_EQ(rules[0].backColour, wxColour(1, 2, 3));
  EXPECT_EQ(rules[0].borderColour, wxColour(0, 0, 0));
  EXPECT_EQ(rules[0].borderWidth, 4);
  EXPECT_EQ(rules[0].align, 512);
  EXPECT_EQ(rules[1].name, "Plain");
  EXPECT_TRUE(rules[1].font.empty());
  EXPECT_FALSE(rules[1].textColour.IsOk());
  EXPECT_FALSE(rules[1].backColour.IsOk());
  EXPECT_FALSE(rules[1].borderColour.IsOk());
  EXPECT_EQ(rules[1].borderWidth, -1);
  EXPECT_EQ(rules[1].align, -1);
}

// Align words ignore case; an unknown or empty value leaves align at -1.
TEST(ParseStyleRules, AlignValues) {
  struct Case {
    const char* value;
    int align;
  } cases[] = {{"center", 2304}, {"Centre", 2304}, {"RIGHT", 512}, {"left", 0}, {"top", -1}, {"", -1}};
  for (const Case& c : cases) {
    const auto rules = ParseStyleRules(wxString("S => align:") + c.value);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].align, c.align) << c.value;
  }
}

// An empty font value overwrites the earlier one, and it reads back the same as a font never set.
TEST(ParseStyleRules, EmptyFontValueIsStored) {
  const auto rules = ParseStyleRules("S => font:Sans 9; font:");
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_TRUE(rules[0].font.empty());
}

// A value that includes 512 is written as right even with 256 set; 256 without 512 is center; 2048
// alone, like 0, is left; -1 writes no align.
TEST(FormatStyleRules, AlignFlagsChooseTheWord) {
  struct Case {
    int align;
    const char* text;
  } cases[] = {{0, "S => align:left"},  {512, "S => align:right"}, {2304, "S => align:center"},
               {256, "S => align:center"}, {512 | 256, "S => align:right"}, {2048, "S => align:left"},
               {-1, "S"}};
  for (const Case& c : cases) {
    StyleRule rule;
    rule.name = "S";
    rule.align = c.align;
    EXPECT_EQ(FormatStyleRules({rule}), c.text) << c.align;
  }
}

// Alpha is dropped from colours, borderWidth 0 is still written since only negatives mean unset,
// and rules are joined by "\n" with no newline at the end.
TEST(FormatStyleRules, ColoursAreWrittenWithoutAlpha) {
  StyleRule rule;
  rule.name = "S";
  rule.textColour = wxColour(0xAB, 0xCD, 0xEF, 0x10);
  rule.borderWidth = 0;
  EXPECT_EQ(FormatStyleRules({rule, rule}), "S => color:#ABCDEF; borderWidth:0\nS => color:#ABCDEF; borderWidth:0");
}

class ConditionalFormatText : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ConditionalFormatText, ParsesAndFormatsBack) {
  const wxString formatted = FormatConditionalFormats(ParseConditionalFormats(U8(GetParam().text)));
  EXPECT_EQ(formatted.utf8_string(), GetParam().formatted);
  EXPECT_EQ(FormatConditionalFormats(ParseConditionalFormats(formatted)), formatted);
}

// A bare key turns bold or italic on; only a trimmed lowercase "off" or "0" turns it off, so
// "false" and "OFF" count as on. Output order is color, back, bold, italic; style-only keys are
// ignored, the condition may hold ":" and ";", and a line with an empty condition is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionalFormatText,
    ::testing::Values(
        RoundTrip{"empty", "", ""}, RoundTrip{"bare_bold", "{$t.x} > 5 => bold", "{$t.x} > 5 => bold"},
        RoundTrip{"bold_false_is_on", "c => bold:false", "c => bold"},
        RoundTrip{"bold_OFF_is_on", "c => bold:OFF", "c => bold"},
        RoundTrip{"bold_off", "c => bold:off", "c => bold:off"},
        RoundTrip{"bold_zero", "c => bold: 0 ", "c => bold:off"},
        RoundTrip{"italic", "c => italic:yes; italic:0", "c => italic:off"},
        RoundTrip{"order", "c => italic; bold; back:yellow; text:red", "c => color:#FF0000; back:#FFFF00; bold; italic"},
        RoundTrip{"style_keys_ignored", "c => font:Sans 9; border:red; align:right; borderWidth:2", "c"},
        RoundTrip{"condition_with_colon_and_semicolon", "a:b;c => color:#000000", "a:b;c => color:#000000"},
        RoundTrip{"no_condition_dropped", "  => bold\n#x\nok", "ok"},
        RoundTrip{"later_unreadable_colour_unsets", "c => text:red; colour:#12; back:white; back:no such",
                  "c"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.label); });

TEST(ParseConditionalFormats, ReadsTheRecords) {
  const auto formats = ParseConditionalFormats("{?p} == 1 => color:#FF0000; bold\nx => italic:off\ny");
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0].condition, "{?p} == 1");
  EXPECT_EQ(formats[0].textColour, wxColour(255, 0, 0));
  EXPECT_FALSE(formats[0].backColour.IsOk());
  // bold and italic use 1 for on, 0 for off and -1 for not given; a line without an arrow becomes
  // a condition with no attributes.
  EXPECT_EQ(formats[0].bold, 1);
  EXPECT_EQ(formats[0].italic, -1);
  EXPECT_EQ(formats[1].italic, 0);
  EXPECT_EQ(formats[1].bold, -1);
  EXPECT_EQ(formats[2].condition, "y");
}

}  // namespace
