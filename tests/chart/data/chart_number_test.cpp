/*
 * Tests ParseChartNumber and FormatLikeSample. ParseChartNumber reads a number written with local
 * group and decimal marks into a double; on failure it returns false and leaves the output
 * untouched. FormatLikeSample writes a value with as many decimals as a sample text and groups
 * thousands with a separator. The last tests check that the decimal sign stays a point whatever
 * the C locale. They also check, in a child process, that the default separator comes from the
 * user's numeric locale.
 */
#include "chart/data/chart_number.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include <gtest/gtest.h>

#include "platform/thousands_separator.h"

namespace {

using reportchart::FormatLikeSample;
using reportchart::ParseChartNumber;

struct ParseCase {
  const wchar_t* text;
  bool ok;
  double value;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << wxString(c.text).utf8_string(); }

class ParseChartNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseChartNumberTest, ReadsOrRefuses) {
  const ParseCase& c = GetParam();
  // -777 is a sentinel that no case expects, so any write on a refused text shows up.
  double value = -777.0;
  EXPECT_EQ(ParseChartNumber(wxString(c.text), value), c.ok) << wxString(c.text);
  // A refused text leaves the output alone.
  EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -777.0) << wxString(c.text);
}

// A single comma or point after the digits is the decimal sign, and a repeated mark is grouping.
// "1.234.567,25" is read, but "1,234,567" is refused. Spaces and the other separator characters
// between digits group, so "1 2" is 12, but a tab between digits is refused; surrounding
// whitespace is fine. inf, nan, hex, overflow past the double range, doubled signs, trailing
// letters and the last text are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseChartNumberTest,
    ::testing::Values(
        ParseCase{L"1 234,5", true, 1234.5}, ParseCase{L"1.234,5", true, 1234.5},
        ParseCase{L"1,234.5", true, 1234.5}, ParseCase{L"12,5", true, 12.5},
        ParseCase{L"1,234,567", false, 0}, ParseCase{L"1.234.567,25", true, 1234567.25},
        ParseCase{L"  7 \t", true, 7.0}, ParseCase{L"-3e2", true, -300.0}, ParseCase{L"+4", true, 4.0},
        ParseCase{L".5", true, 0.5}, ParseCase{L"1\u00a0234,5", true, 1234.5},
        ParseCase{L"1\u202f234.5", true, 1234.5}, ParseCase{L"1 2", true, 12.0},
        ParseCase{L"1e308", true, 1e308}, ParseCase{L"", false, 0}, ParseCase{L"   ", false, 0},
        ParseCase{L"abc", false, 0}, ParseCase{L"inf", false, 0}, ParseCase{L"-INF", false, 0},
        ParseCase{L"nan", false, 0}, ParseCase{L"0x10", false, 0}, ParseCase{L"1e999", false, 0},
        ParseCase{L"-1e999", false, 0}, ParseCase{L"1.2.3", false, 0}, ParseCase{L"--1", false, 0},
        ParseCase{L"+-1", false, 0}, ParseCase{L"+", false, 0}, ParseCase{L"12abc", false, 0},
        ParseCase{L"1\t2", false, 0}, ParseCase{L"\u0661\u0662", false, 0}));

struct FormatCase {
  const char* sample;
  double value;
  const wchar_t* separator;
  const wchar_t* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.sample << " " << wxString(c.expected).utf8_string(); }

class FormatLikeSampleTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLikeSampleTest, WritesDecimalsOfTheSample) {
  const FormatCase& c = GetParam();
  // The separator is passed explicitly here, so these cases do not depend on the user's locale.
  EXPECT_EQ(FormatLikeSample(c.sample, c.value, wxString(c.separator)), wxString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, FormatLikeSampleTest,
    ::testing::Values(FormatCase{"1.00", 1234567.891, L" ", L"1 234 567.89"},
                      FormatCase{"", 3.14159, L"", L"3.14"},
                      FormatCase{"0", 2.6, L",", L"3"},
                      FormatCase{"0.0000000000", 1.5, L"", L"1.50000000"},
                      FormatCase{"1.0", -1234.56, L",", L"-1,234.6"},
                      FormatCase{"x.y.z", 1.2345, L"", L"1.234"},
                      FormatCase{"1.00", 999.999, L"\u00a0", L"1\u00a0000.00"},
                      FormatCase{"1.00", 123456.0, L"", L"123456.00"}));

TEST(FormatLikeSample, PointIsTheDecimalSignWhateverTheCLocale) {
  // The test binary runs with a comma-decimal LC_NUMERIC.
  EXPECT_EQ(FormatLikeSample("1.00", 0.5), "0.50");
  EXPECT_EQ(FormatLikeSample("0.000", -0.25), "-0.250");
}

// Only ". is not the separator" is needed, so exactly one point remains, before "50", whatever the
// environment's separator is.
TEST(FormatLikeSample, UserSeparatorIsNeverThePoint) {
  EXPECT_NE(reportchart::UserThousandsSeparator(), ".");
  const wxString text = FormatLikeSample("1.00", 1234567.5);
  EXPECT_TRUE(text.EndsWith(".50")) << text;
  EXPECT_EQ(text.Freq('.'), 1) << text;
}

// The user's separator is read once per process, so the locale is set in a
// fresh process that runs only this check.
TEST(FormatLikeSampleDeathTest, GroupsWithTheSeparatorOfTheUsersNumericLocale) {
  // newlocale only checks that the locale is installed; freelocale releases that check's handle
  // before the child runs.
  locale_t polish = newlocale(LC_NUMERIC_MASK, "pl_PL.UTF-8", static_cast<locale_t>(nullptr));
  if (polish == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "pl_PL.UTF-8 is not installed (scripts/setup.sh makes it)";
  freelocale(polish);
  // The threadsafe style runs the child as a fresh run of the test binary rather than a fork. The
  // child therefore reads the separator for the first time after setting its own environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // LC_ALL is cleared so LC_NUMERIC takes effect, and LANG is set to C so only LC_NUMERIC names
  // the Polish locale. The child exits 0 only when the platform reports a separator and the
  // grouped text uses it. The text is printed to stderr so a failure shows it.
  EXPECT_EXIT(
      {
        ::unsetenv("LC_ALL");
        ::setenv("LC_NUMERIC", "pl_PL.UTF-8", 1);
        ::setenv("LANG", "C", 1);
        const wxString separator = platform::ThousandsSeparatorForLocale("pl_PL.UTF-8");
        const wxString text = FormatLikeSample("1.00", 1234567.5);
        std::fprintf(stderr, "[%s]\n", text.utf8_string().c_str());
        std::exit(!separator.empty() && text == "1" + separator + "234" + separator + "567.50" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
