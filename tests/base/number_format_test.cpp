/*
 * Checks the number text helpers along the path a value takes. Locale-styled input is normalised
 * to dot-decimal text and read strictly into a double or an integer. It is then written back with
 * a fixed digit count or a pattern, grouped with a thousands separator and, for display, fitted to
 * a width. The last part spells integers and złoty amounts in Polish words, using a one/few/many
 * plural choice. Each case struct has its own PrintTo, so a failing case is named by its input.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Builds every input from UTF-8 explicitly, so multi-byte cases such as no-break spaces and Polish
// letters are not passed through the narrow-string conversion.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

// --- NormalizeNumberText and ParseNumber ------------------------------------

struct NormalizeCase {
  const char* text;
  const char* normal;
};

// googletest calls this to print the parameter of a failing case. Only the input is shown, since
// the assertion already prints both the expected and the actual text.
void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NormalizeNumberTextTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeNumberTextTest, Normalises) {
  EXPECT_EQ(NormalizeNumberText(U(GetParam().text)).utf8_string(), GetParam().normal);
}

// Whichever of ',' and '.' comes last is the decimal mark, and the other is dropped as grouping. A
// comma alone is decimal, but repeated commas all become dots: "1,234,567" gives "1.234.567",
// which ParseNumber then refuses. Spaces, no-break spaces and apostrophes are removed, and
// surrounding whitespace is trimmed. Blank text gives "0", a lone apostrophe gives "", and letters
// are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeNumberTextTest,
    ::testing::Values(NormalizeCase{"1 234,56", "1234.56"},
                      NormalizeCase{"1.234,56", "1234.56"},
                      NormalizeCase{"1,234.56", "1234.56"},
                      NormalizeCase{"12'345", "12345"},
                      NormalizeCase{"1,5", "1.5"},
                      NormalizeCase{"1,234,567", "1.234.567"},
                      NormalizeCase{"1.234.567,8", "1234567.8"},
                      NormalizeCase{"1,234,567.8", "1234567.8"},
                      NormalizeCase{"1\xC2\xA0" "234\xC2\xA0" "567", "1234567"},  // no-break spaces
                      NormalizeCase{" \t-1 234,5 \n", "-1234.5"},
                      NormalizeCase{"abc", "abc"},
                      NormalizeCase{"", "0"},
                      NormalizeCase{"   ", "0"},
                      NormalizeCase{"'", ""}));

struct ParseCase {
  const char* text;
  bool ok;
  double value;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, ReadsOnlyPlainDecimalNumbers) {
  const ParseCase& c = GetParam();
  // This sentinel is not any case's expected value, so the failure branch can show that the
  // out-parameter was left untouched rather than reset.
  double value = -12345.25;
  EXPECT_EQ(ParseNumber(U(c.text), value), c.ok) << c.text;
  // EXPECT_DOUBLE_EQ allows a few units in the last place, since texts such as 1234.56 have no
  // exact binary value. The refused branch compares exactly because the sentinel must be
  // unchanged.
  if (c.ok) EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  else EXPECT_EQ(value, -12345.25) << "written on failure: " << c.text;
}

// Plain decimal text has a short path; a leading space sends the same text
// through the general one, and both must give the same bits.
TEST(ParseNumber, PlainDecimalsReadAsTheGeneralPathReadsThem) {
  // The list mixes accepted and refused texts. "-0" tests the sign of zero, and some digit strings
  // are longer than a double can hold. "5." has a bare trailing dot, and several malformed forms
  // must be refused alike by both paths.
  const char* const texts[] = {"0",   "-0",  "7",     "007",  "-12.50", "3.14159265358979323846", "0.1",
                               "123456789012345678901234567890", "99999999999999999999.5",
                               "-0.000000000000000000001", "5.", "1-", "-", "1.2.3", "12a"};
  for (const char* text : texts) {
    double shortValue = -1, generalValue = -1;
    const bool shortOk = ParseNumber(U(text), shortValue);
    // The leading space is removed during normalisation, as "- 5" in the Accepted list shows, so
    // both calls must read the same number.
    const bool generalOk = ParseNumber(" " + U(text), generalValue);
    EXPECT_EQ(shortOk, generalOk) << text;
    if (shortOk && generalOk) {
      // -0.0 and 0.0 compare equal, so only signbit catches "-0" losing its sign on one path.
      EXPECT_EQ(std::signbit(shortValue), std::signbit(generalValue)) << text;
      EXPECT_EQ(shortValue, generalValue) << text;
    }
  }
}

// Accepted forms are a sign, a bare leading or trailing dot, and an exponent with an optional
// sign. Text that normalises to "0" or to nothing (empty, blank or apostrophe-only) reads as 0. An
// exponent below the smallest double reads as 0, while one above the largest is refused.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseNumberTest,
    ::testing::Values(ParseCase{"2e3", true, 2000},
                      ParseCase{"0,00", true, 0},
                      ParseCase{"1 234,56", true, 1234.56},
                      ParseCase{"-1.5", true, -1.5},
                      ParseCase{"+1.5", true, 1.5},
                      ParseCase{"- 5", true, -5},  // spaces go before reading
                      ParseCase{"5.", true, 5},
                      ParseCase{".5", true, 0.5},
                      ParseCase{"-.5e1", true, -5},
                      ParseCase{"1E+2", true, 100},
                      ParseCase{"1e-2", true, 0.01},
                      ParseCase{"007", true, 7},
                      ParseCase{"1e-400", true, 0},  // underflow reads as zero
                      ParseCase{"", true, 0},
                      ParseCase{"  ", true, 0},
                      ParseCase{"'", true, 0}));

// Besides the strtod-only forms, these are refused: an exponent with no digits or with a fraction,
// a sign or dot with no digit, doubled or trailing signs, and digits outside ASCII. "1,234,567" is
// refused too, because it normalises to text with two dots.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseNumberTest,
    ::testing::Values(ParseCase{"12abc", false, 0},
                      ParseCase{"1,234,567", false, 0},
                      ParseCase{"abc", false, 0},
                      // Forms strtod would take.
                      ParseCase{"0x41", false, 0},
                      ParseCase{"0X1p3", false, 0},
                      ParseCase{"0x1.8p1", false, 0},
                      ParseCase{"inf", false, 0},
                      ParseCase{"-INF", false, 0},
                      ParseCase{"infinity", false, 0},
                      ParseCase{"nan", false, 0},
                      ParseCase{"NAN(123)", false, 0},
                      ParseCase{"1e", false, 0},
                      ParseCase{"1e+", false, 0},
                      ParseCase{"1e5.5", false, 0},
                      ParseCase{"e5", false, 0},
                      ParseCase{".", false, 0},
                      ParseCase{"-", false, 0},
                      ParseCase{"+", false, 0},
                      ParseCase{"+-1", false, 0},
                      ParseCase{"--1", false, 0},
                      ParseCase{"1-", false, 0},
                      ParseCase{"1e400", false, 0},  // beyond a double
                      ParseCase{"1..2", false, 0},
                      ParseCase{"\xD9\xA1\xD9\xA2", false, 0},  // Arabic-Indic digits
                      ParseCase{"１２", false, 0}));             // full-width digits

TEST(ParseNumber, IgnoresTheCLocale) {
  // The test binaries run with a comma decimal separator in LC_NUMERIC.
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale with a null locale only queries the current name and may return null. The trace adds
  // that name to any failure below.
  SCOPED_TRACE(numeric ? numeric : "(null)");
  double value = 0;
  ASSERT_TRUE(ParseNumber("1234.5", value));
  EXPECT_EQ(value, 1234.5);
  EXPECT_EQ(FormatFixed(1234.5, 2), "1234.50");
  EXPECT_EQ(FormatNumberByPattern("1234.5", false, "1.00", ""), "1234.50");
}

// --- FormatFixed, LeadingInteger, FormatNumberByPattern ----------------------

TEST(FormatFixed, WritesLikePrintfInTheCLocale) {
  EXPECT_EQ(FormatFixed(1234.5, 2), "1234.50");
  EXPECT_EQ(FormatFixed(12.7, 0), "13");
  EXPECT_EQ(FormatFixed(0.125, 2), "0.12");  // the binary value is exactly 0.125: ties to even
  EXPECT_EQ(FormatFixed(-0.001, 2), "-0.00");
  EXPECT_EQ(FormatFixed(1e12, 2), "1000000000000.00");
  // Only the length is checked: with no decimals, 1e300 is written as its 301 integer digits and
  // no point.
  EXPECT_EQ(FormatFixed(1e300, 0).length(), 301u);
  // A negative digit count writes the same text as zero digits. 2.5 then ties to even and gives
  // "2".
  EXPECT_EQ(FormatFixed(2.5, -3), "2");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 2), "inf");
}

// Reading works like strtoll in base 10. Leading whitespace is skipped and one sign may follow,
// but it must touch a digit, so "- 5" gives 0. Reading stops at the first non-digit, so "1 234"
// gives 1. No digit gives 0, and values past the int64 range saturate at its limits.
TEST(LeadingInteger, ReadsLikeStrtoll) {
  EXPECT_EQ(LeadingInteger("12.7"), 12);
  EXPECT_EQ(LeadingInteger(" \t-1234567xyz"), -1234567);
  EXPECT_EQ(LeadingInteger("+5"), 5);
  EXPECT_EQ(LeadingInteger("- 5"), 0);
  EXPECT_EQ(LeadingInteger("abc"), 0);
  EXPECT_EQ(LeadingInteger(""), 0);
  EXPECT_EQ(LeadingInteger("1 234"), 1);
  EXPECT_EQ(LeadingInteger("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(LeadingInteger("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(LeadingInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(LeadingInteger("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());
}

// integer_mode takes the integer part instead of a rounded value. The pattern sets the decimals,
// and decimal_separator replaces the '.' in the result unless it is empty.
struct PatternCase {
  const char* text;
  bool integer_mode;
  const char* pattern;
  const char* decimal_separator;
  const char* expected;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" " << (c.integer_mode ? "integer" : "decimal") << " \"" << c.pattern
      << "\" \"" << c.decimal_separator << '"';
}

class FormatNumberByPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FormatNumberByPatternTest, Formats) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(FormatNumberByPattern(U(c.text), c.integer_mode, U(c.pattern), U(c.decimal_separator))
                .utf8_string(),
            c.expected);
}

// Integer mode takes the leading integer ("12.7" gives 12) without rounding through a double, so
// all 19 digits of the int64 maximum survive. Decimal mode rounds, so "12.7" with no decimals
// gives 13. The decimal count follows the pattern as listed: "1.00" gives two, "0.00" three and
// "#,##0.00" seven, so the pattern is not read as a spreadsheet mask. Unreadable text, hexadecimal
// included, is written as zero, and an empty pattern returns the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatNumberByPatternTest,
    ::testing::Values(PatternCase{"1234.5", false, "1.00", ",", "1234,50"},
                      PatternCase{"1234.5", false, "1.00", "", "1234.50"},
                      PatternCase{"1 234,5", false, "1.000", ".", "1234.500"},
                      PatternCase{"12.7", true, "1", ",", "12"},    // the leading integer
                      PatternCase{"12.7", false, "1", ",", "13"},   // rounded
                      PatternCase{"12.7", true, "1.00", ",", "12,00"},
                      PatternCase{"-1234567", true, "1", ",", "-1234567"},
                      PatternCase{"9223372036854775807", true, "1.0", ",",
                                  "9223372036854775807,0"},  // every digit kept
                      PatternCase{"abc", false, "1.00", ",", "0,00"},
                      PatternCase{"abc", true, "1.00", ",", "0,00"},
                      PatternCase{"0x41", false, "1.00", ",", "0,00"},
                      PatternCase{"2.5", false, "0.00", ",", "2,500"},  // "0" counts too
                      PatternCase{"2.5", false, "#,##0.00", ",", "2,5000000"},
                      PatternCase{"2.5", false, "1.00", "\xC2\xB7", "2\xC2\xB7" "50"},
                      PatternCase{"2.5", false, "1.00", "<>", "2<>50"},
                      PatternCase{"1234.5", false, "", ",", "1234.5"},    // no pattern
                      PatternCase{"anything", true, "", ",", "anything"}));

// --- Grouping ---------------------------------------------------------------

struct GroupCase {
  // The fields are the text to group, the separator put between groups of three digits, the
  // decimal separator that ends the integer digits, and the expected result.
  const char* text;
  const char* thousands;
  const char* decimal;
  const char* expected;
};

void PrintTo(const GroupCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" \"" << c.thousands << "\" \"" << c.decimal << '"';
}

class InsertThousandsSeparatorsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(InsertThousandsSeparatorsTest, Groups) {
  const GroupCase& c = GetParam();
  wxString text = U(c.text);
  InsertThousandsSeparators(text, U(c.thousands), U(c.decimal));
  EXPECT_EQ(text.utf8_string(), c.expected);
}

// Digits are grouped in threes, counting left from the end of the integer digits; a sign before
// the first digit stays outside the groups. When the decimal separator is empty or absent, the
// integer digits end at the first non-digit, so "1234567.891" groups only 1234567. Three or fewer
// integer digits get no separator. An empty separator, or text without digits, leaves the text as
// it was.
INSTANTIATE_TEST_SUITE_P(
    Texts, InsertThousandsSeparatorsTest,
    ::testing::Values(GroupCase{"1234,50", " ", ",", "1 234,50"},
                      GroupCase{"-1234567", " ", ",", "-1 234 567"},  // starts at the first digit
                      GroupCase{"1234567.891", ".", ",", "1.234.567.891"},  // no "," in the text
                      GroupCase{"1234567.891", " ", "", "1 234 567.891"},   // no stray space
                      GroupCase{"1234.5", " ", "", "1 234.5"},
                      GroupCase{"123,45", " ", ",", "123,45"},
                      GroupCase{"1000", "'", ",", "1'000"},
                      GroupCase{"12345678", "\xC2\xA0", ",", "12\xC2\xA0" "345\xC2\xA0" "678"},
                      GroupCase{"1234567", "--", ",", "1--234--567"},
                      GroupCase{"1234,5", "", ",", "1234,5"},   // no separator: nothing
                      GroupCase{"abc", " ", ",", "abc"},         // no digit: nothing
                      GroupCase{"", " ", ",", ""}));

// --- Display formatting with width ------------------------------------------

// Every character is 10 layout units wide; counts the measurements.
struct FixedPitch {
  // Counts the calls to the measure, showing how many candidate texts were tried.
  int calls = 0;
  // The returned function captures this object, so the FixedPitch must outlive every call to it.
  TextWidthMeasure Measure() {
    return [this](const wxString& text) {
      ++calls;
      return static_cast<int>(text.length()) * 10;
    };
  }
};

struct DisplayCase {
  const char* text;
  bool integer_mode;
  const char* pattern;
  const char* decimal;
  const char* thousands;
  int width;
  const char* expected;
  int measurements;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" pattern \"" << c.pattern << "\" width " << c.width;
}

class FormatNumberForDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(FormatNumberForDisplayTest, FitsTheWidth) {
  const DisplayCase& c = GetParam();
  FixedPitch pitch;
  wxString text = U(c.text);
  // The option fields go in the order pattern, decimal separator, thousands separator, width,
  // which differs from the case struct's order.
  FormatNumberForDisplay(text, c.integer_mode, {U(c.pattern), U(c.decimal), U(c.thousands), c.width},
                         pitch.Measure());
  EXPECT_EQ(text.utf8_string(), c.expected);
  EXPECT_EQ(pitch.calls, c.measurements);
}

// With "1.00" and ",", 1234.5 becomes "1234,50" (70 units) and, grouped, "1 234,50" (80 units).
// The grouped text is measured first and fits at width 80. From 79 down to 70 the ungrouped text
// is measured second and kept. At 69 neither fits, and the text becomes one '#' per ungrouped
// character. Only one text is measured when there is no thousands separator, or when grouping
// inserts nothing, as with "12,50".
INSTANTIATE_TEST_SUITE_P(
    Widths, FormatNumberForDisplayTest,
    ::testing::Values(
        DisplayCase{"1234.5", false, "1.00", ",", " ", 80, "1 234,50", 1},   // grouped fits
        DisplayCase{"1234.5", false, "1.00", ",", " ", 79, "1234,50", 2},    // only ungrouped fits
        DisplayCase{"1234.5", false, "1.00", ",", " ", 70, "1234,50", 2},
        DisplayCase{"1234.5", false, "1.00", ",", " ", 69, "#######", 2},    // one "#" a character
        DisplayCase{"1234.5", false, "1.00", ",", "", 69, "#######", 1},
        DisplayCase{"1234.5", false, "1.00", ",", "", 70, "1234,50", 1},
        DisplayCase{"12.5", false, "1.00", ",", " ", 10, "#####", 1},        // nothing grouped
        DisplayCase{"-1234567", true, "1", ",", " ", 100, "-1 234 567", 1},
        DisplayCase{"1234.5", false, "1.00", ",", ",", 80, "1,234,50", 1},
        DisplayCase{"1234.5", false, "1.00", ",", ",", 70, "1234,50", 2},    // decimal comma kept
        DisplayCase{"1234.5", false, "1.00", "", " ", 70, "1234.50", 2},
        DisplayCase{"1234567.5", false, "1.0", "", " ", 200, "1 234 567.5", 1},
        DisplayCase{"2.5", false, "1.00", "\xF0\x9F\x98\x80", " ", 10, "#####", 1},  // 2 units
        DisplayCase{"1234.5", false, "", ",", " ", 0, "1234.5", 0}));                 // no pattern

TEST(FormatNumberForDisplay, WithoutMeasureOnlyFormats) {
  wxString text = "1234.5";
  // With a default-constructed measure, the number is formatted but, although a thousands
  // separator is given, not grouped.
  FormatNumberForDisplay(text, false, {"1.00", ",", " ", 0}, TextWidthMeasure());
  EXPECT_EQ(text, "1234,50");
}

// --- Polish words -----------------------------------------------------------

TEST(PolishPluralForm, ChoosesOneFewMany) {
  struct Case {
    std::int64_t n;
    const char* form;
  };
  // Only 1 and -1 take the first form. A last digit of 2 to 4 takes the second, unless the last
  // two digits are 12 to 14. Everything else, zero included, takes the third. The sign is ignored,
  // and the int64 minimum, ending in 8, takes the third.
  const Case cases[] = {{1, "one"},    {-1, "one"},   {0, "many"},  {2, "few"},    {4, "few"},
                        {5, "many"},   {11, "many"},  {12, "many"}, {14, "many"},  {21, "many"},
                        {22, "few"},   {24, "few"},   {25, "many"}, {101, "many"}, {102, "few"},
                        {112, "many"}, {-23, "few"},  {1000, "many"},
                        {std::numeric_limits<std::int64_t>::min(), "many"}};  // ...808
  for (const Case& c : cases)
    EXPECT_EQ(PolishPluralForm(c.n, "one", "few", "many"), c.form) << c.n;
}

struct WordsCase {
  std::int64_t n;
  const char* words;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.n; }

class IntegerToPolishWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(IntegerToPolishWordsTest, Writes) {
  EXPECT_EQ(IntegerToPolishWords(GetParam().n).utf8_string(), GetParam().words);
}

// Positive numbers start with a space, negatives with "minus", and zero is the bare word. Each
// group of three digits is spelled and followed by its scale word in the one/few/many form for
// that group's value, as in "dwa tysiące", "pięć tysięcy" and "jeden tysiąc". Magnitudes from
// 10^12 up are written as decimal digits, down to the int64 minimum.
INSTANTIATE_TEST_SUITE_P(
    Numbers, IntegerToPolishWordsTest,
    ::testing::Values(
        WordsCase{0, "zero"},
        WordsCase{1, " jeden"},
        WordsCase{7, " siedem"},
        WordsCase{10, " dziesięć"},
        WordsCase{11, " jedenaście"},
        WordsCase{15, " piętnaście"},
        WordsCase{19, " dziewiętnaście"},
        WordsCase{20, " dwadzieścia"},
        WordsCase{21, " dwadzieścia jeden"},
        WordsCase{99, " dziewięćdziesiąt dziewięć"},
        WordsCase{100, " sto"},
        WordsCase{110, " sto dziesięć"},
        WordsCase{213, " dwieście trzynaście"},
        WordsCase{999, " dziewięćset dziewięćdziesiąt dziewięć"},
        WordsCase{1000, " jeden tysiąc"},
        WordsCase{1001, " jeden tysiąc jeden"},
        WordsCase{2000, " dwa tysiące"},
        WordsCase{4000, " cztery tysiące"},
        WordsCase{5000, " pięć tysięcy"},
        WordsCase{11000, " jedenaście tysięcy"},
        WordsCase{12000, " dwanaście tysięcy"},
        WordsCase{14000, " czternaście tysięcy"},
        WordsCase{21000, " dwadzieścia jeden tysięcy"},
        WordsCase{22000, " dwadzieścia dwa tysiące"},
        WordsCase{24000, " dwadzieścia cztery tysiące"},
        WordsCase{100000, " sto tysięcy"},
        WordsCase{102000, " sto dwa tysiące"},
        WordsCase{112000, " sto dwanaście tysięcy"},
        WordsCase{1000000, " jeden milion"},
        WordsCase{3000000, " trzy miliony"},
        WordsCase{5000000, " pięć milionów"},
        WordsCase{1001001, " jeden milion jeden tysiąc jeden"},
        WordsCase{1000000000, " jeden miliard"},
        WordsCase{2000000000, " dwa miliardy"},
        WordsCase{7000000000, " siedem miliardów"},
        WordsCase{999999999999, " dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset"
                                " dziewięćdziesiąt dziewięć milionów dziewięćset dziewięćdziesiąt"
                                " dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć"},
        WordsCase{-2, "minus dwa"},
        WordsCase{-1000, "minus jeden tysiąc"},
        // Beyond the four groups of words: digits rather than a wrong text.
        WordsCase{1000000000000, "1000000000000"},
        WordsCase{-1000000000000, "-1000000000000"},
        WordsCase{std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}));

struct AmountCase {
  double amount;
  const char* words;
};

// A failing amount is printed with six decimals, so that values such as 0.005 and 0.004 print
// differently.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << FormatFixed(c.amount, 6).utf8_string(); }

class AmountInWordsTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountInWordsTest, Writes) {
  EXPECT_EQ(AmountInWords(GetParam().amount).utf8_string(), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, AmountInWordsTest,
    ::testing::Values(
        AmountCase{1234.56, " jeden tysiąc dwieście trzydzieści cztery złote  pięćdziesiąt sześć groszy"},
        AmountCase{1, " jeden złoty zero groszy"},
        AmountCase{0, "zero złotych zero groszy"},
        AmountCase{0.5, "zero złotych  pięćdziesiąt groszy"},
        AmountCase{0.01, "zero złotych  jeden grosz"},
        AmountCase{0.02, "zero złotych  dwa grosze"},
        AmountCase{0.12, "zero złotych  dwanaście groszy"},
        AmountCase{0.22, "zero złotych  dwadzieścia dwa grosze"},
        AmountCase{0.005, "zero złotych  jeden grosz"},      // halves away from zero
        AmountCase{0.004, "zero złotych zero groszy"},
        AmountCase{0.999, " jeden złoty zero groszy"},
        AmountCase{2, " dwa złote zero groszy"},
        AmountCase{5, " pięć złotych zero groszy"},
        AmountCase{12, " dwanaście złotych zero groszy"},
        AmountCase{22, " dwadzieścia dwa złote zero groszy"},
        AmountCase{1000000, " jeden milion złotych zero groszy"},
        AmountCase{2000000000.99, " dwa miliardy złotych  dziewięćdziesiąt dziewięć groszy"},
        AmountCase{-2.01, "minus dwa złote  jeden grosz"},
        AmountCase{-1, "minus jeden złoty zero groszy"},
        // Below one złoty the sign stays, with a space of its own.
        AmountCase{-0.5, "minus zero złotych  pięćdziesiąt groszy"},
        AmountCase{-0.005, "minus zero złotych  jeden grosz"},
        AmountCase{-0.994, "minus zero złotych  dziewięćdziesiąt dziewięć groszy"},
        AmountCase{-0.995, "minus jeden złoty zero groszy"},
        AmountCase{-0.004, "zero złotych zero groszy"},   // rounds to no grosz: no sign
        AmountCase{-0.0, "zero złotych zero groszy"},
        // Beyond the words.
        AmountCase{1e12, "1000000000000.00"},
        AmountCase{-1e12, "-1000000000000.00"},
        AmountCase{999999999999.999, "1000000000000.00"},
        AmountCase{std::numeric_limits<double>::infinity(), "inf"},
        AmountCase{-std::numeric_limits<double>::infinity(), "-inf"}));

TEST(AmountInWords, NotANumberIsWrittenAsSuch) {
  // std::nan with an empty tag gives a quiet NaN, which is written as the bare word rather than
  // spelled out.
  EXPECT_EQ(AmountInWords(std::nan("")), "nan");
}

TEST(AmountInWords, TakesWhatParseNumberReads) {
  // The way NumberToText reads a text argument.
  double value = 0;
  // "1 234,5" normalises to 1234.5, which is spelled with fifty groszy.
  ASSERT_TRUE(ParseNumber("1 234,5", value));
  EXPECT_EQ(AmountInWords(value).utf8_string(),
            " jeden tysiąc dwieście trzydzieści cztery złote  pięćdziesiąt groszy");
}

}  // namespace
