// Real-number rows read and write "." whatever the locale (the test locale
// has a decimal comma) and take no text that is not a finite number.
#include <gtest/gtest.h>

#include "inspector/property_values.h"
#include "inspector/real_number_property.h"

namespace {

TEST(RealNumberText, ShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{1.5, "1.5"}, {-0.25, "-0.25"}, {0.0, "0"}, {100.0, "100"},
                        {0.1, "0.1"}, {1e21, "1e+21"}, {123456.789, "123456.789"}};
  for (const Case& c : cases) {
    EXPECT_EQ(RealNumberText(c.value), c.text) << c.value;
    double back = 0.0;
    ASSERT_TRUE(ReadRealNumber(RealNumberText(c.value), back)) << c.text;
    EXPECT_EQ(back, c.value);
  }
}

TEST(ReadRealNumber, AcceptsOnlyAFiniteNumberWithAPoint) {
  struct Case {
    const char* text;
    bool reads;
    double value;
  };
  const Case cases[] = {{"2.75", true, 2.75},   {"  -3.5 ", true, -3.5}, {"+4", true, 4.0},  {"1e3", true, 1000.0},
                        {"1,5", false, 0},       {"", false, 0},          {"  ", false, 0},   {"nan", false, 0},
                        {"inf", false, 0},       {"-inf", false, 0},      {"1e999", false, 0}, {"12abc", false, 0},
                        {"+-1", false, 0},       {"++1", false, 0},       {"0x10", false, 0}};
  for (const Case& c : cases) {
    double value = -99.0;
    EXPECT_EQ(ReadRealNumber(c.text, value), c.reads) << c.text;
    EXPECT_EQ(value, c.reads ? c.value : -99.0) << c.text;
  }
}

TEST(RealNumberProperty, RowTextUsesAPoint) {
  RealNumberProperty row("Target 1 value", wxPG_LABEL, 1.5);
  wxVariant shown(1.5);
  EXPECT_EQ(row.ValueToString(shown), "1.5");
  wxVariant typed;
  EXPECT_TRUE(row.StringToValue(typed, "0.125"));
  EXPECT_DOUBLE_EQ(typed.GetDouble(), 0.125);
  // The same number again is no change.
  EXPECT_FALSE(row.StringToValue(typed, "0.125"));
  // A text that is no number is kept for the change handler to refuse.
  EXPECT_TRUE(row.StringToValue(typed, "nan"));
  EXPECT_TRUE(IsUnreadNumber(typed));
}

}  // namespace
