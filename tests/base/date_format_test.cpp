/*
 * Tests reading and writing dates with ParseDateTime, MatchMonthName, ParseLooseDate,
 * FormatDateByPattern and FormatShortDate. Table-driven cases give each input text an expected
 * stamp or a refusal, and each pattern an expected output. The SYSTEM pattern is tested under a
 * ScopedShortDatePatternSource that holds a FixedShortDatePatternSource while the scope lasts.
 * Every fixture test routes toolkit assertions into test failures and puts the previous handler
 * back afterwards.
 */
#include "base/date_format.h"

#include <gtest/gtest.h>
#include <wx/debug.h>

#include <ostream>

#include "platform/short_date_pattern.h"

namespace {

// A toolkit assertion would open a dialog in the program: fail the test instead.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  // Records the failure and returns, so the test goes on running and no dialog blocks an
  // unattended run.
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " " << msg.utf8_string()
                << " at " << file.utf8_string() << ":" << line;
}

class DateFormatTest : public ::testing::Test {
 protected:
  // Keeps the handler that was installed before; TearDown puts it back so later tests are not left
  // with this one.
  void SetUp() override { previous_ = wxSetAssertHandler(FailOnAssert); }
  void TearDown() override { wxSetAssertHandler(previous_); }

 private:
  wxAssertHandler_t previous_ = nullptr;
};

// Uses only numeric fields, so the stamp is the same in every locale and can be compared as text.
std::string Stamp(const wxDateTime& d) { return d.Format("%Y-%m-%d %H:%M:%S").utf8_string(); }

struct ReadCase {
  const char* text;  // UTF-8
  const char* expected;  // "%Y-%m-%d %H:%M:%S", or nullptr for no date
};

// GoogleTest calls this to name a case in failure messages, printing only the input text.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseDateTimeTest : public DateFormatTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ParseDateTimeTest, ReadsOrRefuses) {
  const ReadCase& c = GetParam();
  // Starts from a known value, noon on 2000-01-01, so a refusal that still writes to the output
  // shows up at the check below.
  wxDateTime parsed(1, wxDateTime::Jan, 2000, 12, 0, 0);
  const wxDateTime untouched = parsed;
  const bool ok = ParseDateTime(wxString::FromUTF8(c.text), parsed);
  if (c.expected) {
    ASSERT_TRUE(ok);
    EXPECT_EQ(Stamp(parsed), c.expected);
  } else {
    EXPECT_FALSE(ok) << Stamp(parsed);
    EXPECT_EQ(parsed, untouched);  // written only on success
  }
}

// By these rows, a seconds-less or out-of-range time keeps only the date at midnight, numeric
// dates need a four-digit year, and "Jan 15 2024 10:30:00:000AM" loses its time. The same kind of
// text with a plain "%b %d %Y %I:%M:%S %p" shape and the year 0999 keeps its time; "12:05:00:am"
// gives 00:05.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDateTimeTest,
    ::testing::Values(
        // The reading formats, each token.
        ReadCase{"2024-01-15 10:30:45", "2024-01-15 10:30:45"},
        ReadCase{"2024-01-15T10:30:45", "2024-01-15 10:30:45"},
        ReadCase{"2024-01-15T10:30:45.5+01:00", "2024-01-15 10:30:45"},
        ReadCase{"2024-01-15", "2024-01-15 00:00:00"},
        ReadCase{"2024-1-5", "2024-01-05 00:00:00"},
        ReadCase{"  2024-01-15\t", "2024-01-15 00:00:00"},
        ReadCase{"2024-01-15 10:30:00.123", "2024-01-15 10:30:00"},
        ReadCase{"2024-01-15 10:30", "2024-01-15 00:00:00"},      // no seconds: date only
        ReadCase{"2024-01-15 24:00:00", "2024-01-15 00:00:00"},   // bad time: date only
        ReadCase{"15-01-2024", "2024-01-15 00:00:00"},            // not year 15, day 20
        ReadCase{"05-03-2024", "2024-03-05 00:00:00"},
        ReadCase{"15.01.2024", "2024-01-15 00:00:00"},
        ReadCase{"15.01.2024 10:30", "2024-01-15 00:00:00"},      // loses its time
        ReadCase{"5.3.2024", "2024-03-05 00:00:00"},
        ReadCase{"15/01/2024", "2024-01-15 00:00:00"},
        ReadCase{"Jan 15 0999 10:30:05 PM", "0999-01-15 22:30:05"},  // %b %d %Y %I:%M:%S %p
        ReadCase{"Jan 15 0999 12:05:00:am", "0999-01-15 00:05:00"},  // %b ... :%p
        ReadCase{"Jan 15 0999 12:05:00 PM", "0999-01-15 12:05:00"},
        // The month-name reader comes first.
        ReadCase{"Jan 15 2024 10:30:00:000AM", "2024-01-15 00:00:00"},
        ReadCase{"January 15, 2024", "2024-01-15 00:00:00"},
        ReadCase{"jan15 2024", "2024-01-15 00:00:00"},
        ReadCase{"DEC 31 1999", "1999-12-31 00:00:00"},
        ReadCase{"Dec\xC2\xA0" "31\xC2\xA0" "1999", "1999-12-31 00:00:00"},  // no-break spaces
        ReadCase{"Feb 29 2024", "2024-02-29 00:00:00"},
        ReadCase{"sept 3rd 2024", "2024-09-03 00:00:00"},
        // No dates.
        ReadCase{"15-01-24", nullptr},
        ReadCase{"24-01-15", nullptr},
        ReadCase{"20240115", nullptr},
        ReadCase{"2024-02-30", nullptr},
        ReadCase{"2023-02-29", nullptr},
        ReadCase{"2024-13-01", nullptr},
        ReadCase{"2024-00-10", nullptr},
        ReadCase{"2024-01-00", nullptr},
        ReadCase{"31.04.2024", nullptr},
        ReadCase{"20245-01-01", nullptr},
        ReadCase{"0000-01-01", nullptr},
        ReadCase{"Feb 30 2024", nullptr},
        ReadCase{"Feb 29 2023", nullptr},
        ReadCase{"March 2024", nullptr},
        ReadCase{"Jan 15 999", nullptr},
        ReadCase{"Jan 15 0999 13:00:00 PM", nullptr},
        ReadCase{"Jan 32 2024", nullptr},
        ReadCase{"Jan 99999999999999999999 2024", nullptr},
        ReadCase{"abc", nullptr},
        ReadCase{"", nullptr},
        ReadCase{"   ", nullptr}));

// Any case is accepted and only the first three letters count, so "MARCH" and "December" match
// with a length of 3. The result is the month index from 0 to 11.
TEST_F(DateFormatTest, MatchMonthNameTakesThreeLetterPrefixes) {
  const char* names[] = {"jan", "Feb", "MARCH", "apr", "may", "june",
                         "jul", "August", "sep", "oct", "nov", "December"};
  for (int month = 0; month < 12; ++month) {
    int length = 0;
    EXPECT_EQ(MatchMonthName(names[month], &length), month) << names[month];
    EXPECT_EQ(length, 3);
  }
  // Starts at -7 so the check after the loop shows that a failed match leaves the length
  // unwritten.
  int length = -7;
  // A leading space or digit already fails, so the name must start the text.
  for (const char* text : {"", "ja", "xyz", " jan", "1jan"}) {
    EXPECT_EQ(MatchMonthName(text, &length), -1) << text;
  }
  EXPECT_EQ(length, -7);  // untouched without a match
  // The length argument can be left out.
  EXPECT_EQ(MatchMonthName("jan"), 0);
}

// The loose reader alone needs a month name and drops any time, so "23:59:59" comes out as
// midnight.
TEST_F(DateFormatTest, LooseDateReaderAloneRefusesNumericDates) {
  wxDateTime d;
  EXPECT_FALSE(ParseLooseDate("2024-01-15", d));
  EXPECT_FALSE(ParseLooseDate("  ,  ", d));
  ASSERT_TRUE(ParseLooseDate("Mar 5 2024 23:59:59", d));
  EXPECT_EQ(Stamp(d), "2024-03-05 00:00:00");
}

struct WriteCase {
  const char* value;
  const char* pattern;
  const char* expected;
};

// GoogleTest calls this to name a case by its value and pattern.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << '"' << c.value << "\" with \"" << c.pattern << '"';
}

class FormatDateByPatternTest : public DateFormatTest,
                                public ::testing::WithParamInterface<WriteCase> {};

TEST_P(FormatDateByPatternTest, Writes) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(FormatDateByPattern(wxString::FromUTF8(c.value), wxString::FromUTF8(c.pattern))
                .utf8_string(),
            c.expected);
}

// By these rows, only upper-case DD, MM and YYYY are word tokens, and %-style tokens are written
// as in strftime with flags such as "-" dropped. An unknown token or a lone "%" is copied as it
// stands, and a value that does not read as a date comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatDateByPatternTest,
    ::testing::Values(
        WriteCase{"2024-01-15", "DD-MM-YYYY", "15-01-2024"},
        WriteCase{"2024-01-15", "MM-DD-YYYY", "01-15-2024"},
        WriteCase{"2024-01-15", "YYYY-MM-DD", "2024-01-15"},
        WriteCase{"15-01-2024", "YYYY-MM-DD", "2024-01-15"},
        WriteCase{"2024-01-15", "dd-mm-yyyy", "dd-mm-yyyy"},  // only the exact case is special
        WriteCase{"2024-01-15", "Yyyy-MM-DD", "Yyyy-MM-DD"},
        WriteCase{"2024-01-15 10:30:45", "%d.%m.%Y %H:%M", "15.01.2024 10:30"},
        WriteCase{"2024-01-15 22:30:45", "%I:%M:%S %y %j", "10:30:45 24 015"},
        WriteCase{"2024-01-15 10:30:45", "100%% %d", "100% 15"},
        WriteCase{"Jan 15 2024 10:30:00:000AM", "%Y-%m-%d %H:%M:%S", "2024-01-15 00:00:00"},
        WriteCase{"2024-03-05", "%-d.%-m.%Y", "05.03.2024"},  // flags are dropped
        WriteCase{"2024-03-05", "%e|%F|%D", "05|2024-03-05|03/05/24"},
        WriteCase{"1500-03-05", "%e %d.%m.%Y", "05 05.03.1500"},  // same for every year
        WriteCase{"1500-03-05", "%q %G", "%q %G"},                // unknown: literal, no assert
        WriteCase{"2024-03-05", "%", "%"},
        WriteCase{"2024-01-15", "", ""},                          // a date with no pattern
        // Not dates: unchanged with every pattern.
        WriteCase{"abc", "DD-MM-YYYY", "abc"},
        WriteCase{"20240115", "YYYY-MM-DD", "20240115"},
        WriteCase{"Feb 30 2024", "%d", "Feb 30 2024"},
        WriteCase{"  abc ", "SYSTEM", "  abc "},
        WriteCase{"", "YYYY-MM-DD", ""},
        WriteCase{"", "", ""}));

TEST_F(DateFormatTest, SystemPatternFollowsTheUsersShortDate) {
  // For the scope below, the SYSTEM pattern is taken from this fixed source instead of the user's
  // settings.
  platform::FixedShortDatePatternSource polish("%d.%m.%Y");
  {
    platform::ScopedShortDatePatternSource scope(polish);
    EXPECT_EQ(FormatDateByPattern("2024-03-05 17:45:00", "SYSTEM"), "05.03.2024");
    // SYSTEM is matched in any case.
    EXPECT_EQ(FormatDateByPattern("2024-03-05", "system"), "05.03.2024");
    EXPECT_EQ(FormatDateByPattern("2024-03-05", "System"), "05.03.2024");
  }
  platform::FixedShortDatePatternSource us("%m/%d/%Y %H:%M");
  {
    platform::ScopedShortDatePatternSource scope(us);
    // The short date carries no time.
    EXPECT_EQ(FormatDateByPattern("2024-03-05 17:45:00", "SYSTEM"), "03/05/2024 00:00");
    EXPECT_EQ(FormatShortDate(wxDateTime(5, wxDateTime::Mar, 2024, 17, 45)), "03/05/2024 00:00");
  }
  platform::FixedShortDatePatternSource glibc("%-d/%-m/%y");
  {
    platform::ScopedShortDatePatternSource scope(glibc);
    // Drops the "-" flags and keeps %y, so 2024-03-05 becomes "05/03/24".
    EXPECT_EQ(FormatDateByPattern("2024-03-05", "SYSTEM"), "05/03/24");
  }
}

TEST_F(DateFormatTest, ShortDateWithoutPatternFallsBackToLocaleDate) {
  // With an empty pattern, FormatShortDate falls back to the locale's %x date.
  platform::FixedShortDatePatternSource empty("");
  platform::ScopedShortDatePatternSource scope(empty);
  const wxDateTime date(5, wxDateTime::Mar, 2024);
  EXPECT_EQ(FormatShortDate(date), date.Format("%x"));
  EXPECT_FALSE(FormatShortDate(date).empty());
}

TEST_F(DateFormatTest, SystemSourceGivesADate) {
  // Whatever the machine's locale, SYSTEM writes something readable again.
  const wxString text = FormatDateByPattern("2024-03-05", "SYSTEM");
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text, "2024-03-05 00:00:00");
}

// strftime, to which the toolkit hands the pattern, stops at a NUL and has
// room for 4096 characters: a NUL is written as itself, and a long pattern
// comes out whole, with no toolkit assertion.
TEST_F(DateFormatTest, PatternsStrftimeCannotTakeAreWrittenWhole) {
  const wxString nul(wxUniChar(0));
  EXPECT_EQ(FormatDateByPattern("2024-03-05", nul), nul);
  // The part after the NUL must be written too, so "%Y", NUL, "%m" gives "2024", NUL, "03".
  EXPECT_EQ(FormatDateByPattern("2024-03-05", "%Y" + nul + "%m"), "2024" + nul + "03");
  wxString years, expectedYears;
  for (int i = 0; i < 3000; ++i) {
    years += "%Y";
    expectedYears += "2024";
  }
  // 3000 copies of "%Y" expand to 12000 characters, well past strftime's 4096-character buffer.
  EXPECT_EQ(FormatDateByPattern("2024-03-05", years), expectedYears);
  const wxString letters(wxUniChar('x'), 5000);
  EXPECT_EQ(FormatDateByPattern("2024-03-05", letters), letters);
  EXPECT_EQ(FormatDateByPattern("2024-03-05", letters + "%d"), letters + "05");
}

// Long texts are read in one pass: these once took time growing with the
// square of their length.
TEST_F(DateFormatTest, LongTextsAreReadInOnePass) {
  wxString digits = "jan";
  digits += wxString(wxUniChar('0'), 300000);
  // "jan" followed by 300000 zeros is not read as a date, so the text comes back whole.
  EXPECT_EQ(FormatDateByPattern(digits, "%d"), digits);
  wxString spaced;
  for (int i = 0; i < 100000; ++i) spaced += "x  ";
  EXPECT_EQ(FormatDateByPattern(spaced, "%d"), spaced);
  // Two spaces between the day and the year are still accepted.
  EXPECT_EQ(FormatDateByPattern("jan15  2024", "%d.%m.%Y"), "15.01.2024");
}

}  // namespace
