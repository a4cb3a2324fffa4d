/*
 * Checks the short-date pattern code. TranslateStrftimePattern rewrites a C strftime pattern into
 * the toolkit's form, ShortDatePatternForLocale and ShortDatePatternFromEnvironment read a
 * locale's pattern, and scoped pattern sources replace what UserShortDatePattern returns. The
 * translation cases show the rules: padding flags, widths and the E and O modifiers are dropped,
 * and %D, %F, %T and %R are spelled out. %C followed by %y becomes %Y, and anything the toolkit
 * cannot express is escaped into a literal with %%. Tests that need pl_PL.UTF-8 are skipped
 * without it, and ScopedEnv puts back each environment variable it changes.
 */
#include "platform/short_date_pattern.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace {

struct TranslateCase {
  const char* strftime_pattern;
  const char* expected;
};

// gtest finds this PrintTo and names a failing parameter by its input pattern rather than by raw
// struct bytes.
void PrintTo(const TranslateCase& c, std::ostream* os) { *os << '"' << c.strftime_pattern << '"'; }

class TranslateStrftimePatternTest : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateStrftimePatternTest, GivesToolkitPattern) {
  const TranslateCase& c = GetParam();
  // The result is turned into UTF-8 so the multibyte case compares byte for byte with its literal.
  EXPECT_EQ(platform::TranslateStrftimePattern(wxString::FromUTF8(c.strftime_pattern)).utf8_string(),
            c.expected)
      << c.strftime_pattern;
}

// Each case pairs a strftime input with the expected toolkit pattern; the trailing comments give
// the locale or rule it stands for.
INSTANTIATE_TEST_SUITE_P(
    Directives, TranslateStrftimePatternTest,
    ::testing::Values(
        TranslateCase{"%d.%m.%Y", "%d.%m.%Y"},                 // pl_PL, de_DE
        TranslateCase{"%m/%d/%y", "%m/%d/%y"},                 // C
        TranslateCase{"%Y-%m-%d", "%Y-%m-%d"},                 // sv_SE
        TranslateCase{"%-d/%-m/%y", "%d/%m/%y"},               // glibc "no padding" flag
        TranslateCase{"%_d %^b %#Y %0m", "%d %b %Y %m"},       // the other flags
        TranslateCase{"%10Y", "%Y"},                           // a field width
        TranslateCase{"%e.%m.%Y", "%d.%m.%Y"},                 // bg_BG
        TranslateCase{"%D", "%m/%d/%y"},
        TranslateCase{"%F", "%Y-%m-%d"},
        TranslateCase{"%T %R", "%H:%M:%S %H:%M"},
        TranslateCase{"%h %d", "%b %d"},
        TranslateCase{"%d//%m//%Ey", "%d//%m//%y"},            // E modifier
        TranslateCase{"%Oy/%Om/%Od", "%y/%m/%d"},              // O modifier
        TranslateCase{"%OC%Oy %b %Od %A", "%Y %b %d %A"},      // century and year
        TranslateCase{"%C%y", "%Y"},
        TranslateCase{"%C", "%%C"},                            // century alone: literal
        TranslateCase{"%A %d %b %Y", "%A %d %b %Y"},
        TranslateCase{"%a %B %j %U %W %w %x %X %c %p %I %H %M %S %l %z %Z",
                      "%a %B %j %U %W %w %x %X %c %p %I %H %M %S %l %z %Z"},
        TranslateCase{"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",   // zh_CN
                      "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5"},
        TranslateCase{"%%d", "%%d"},                           // an escaped percent
        TranslateCase{"%q", "%%q"},                            // unknown: printed as is
        TranslateCase{"%-q", "%%-q"},
        TranslateCase{"%G-%u", "%%G-%%u"},
        TranslateCase{"100%", "100%%"},                        // unfinished at the end
        TranslateCase{"%-", "%%-"},
        TranslateCase{"dd-mm-yyyy", "dd-mm-yyyy"},
        TranslateCase{"", ""}));

TEST(TranslateStrftimePattern, IsIdempotent) {
  // Translating twice gives the same as once, so an already translated pattern can pass through
  // again: "100%" becomes "100%%", and that escaped "%%" is left as it is.
  for (const char* pattern : {"%-d.%-m.%Y", "%q %%", "100%", "%OC%Oy", "%D"}) {
    const wxString once = platform::TranslateStrftimePattern(pattern);
    EXPECT_EQ(platform::TranslateStrftimePattern(once), once) << pattern;
  }
}

bool LocaleExists(const char* name) {
  // Only LC_TIME_MASK is asked for, so this tests that the locale's time data is installed without
  // touching the process locale; the handle is freed.
  locale_t locale = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  freelocale(locale);
  return true;
}

TEST(ShortDatePatternForLocale, ReadsTheLocalesShortDate) {
  if (!LocaleExists("pl_PL.UTF-8")) GTEST_SKIP() << "pl_PL.UTF-8 is not installed";
  EXPECT_EQ(platform::ShortDatePatternForLocale("pl_PL.UTF-8"), "%d.%m.%Y");
}

TEST(ShortDatePatternForLocale, NoRegionalChoiceGivesEmpty) {
  // Empty, the C and POSIX locales, an unknown name and a path-like name all give an empty
  // pattern.
  for (const char* name : {"", "C", "POSIX", "C.UTF-8", "C.utf8", "xx_NOWHERE.UTF-8", "../etc"})
    EXPECT_EQ(platform::ShortDatePatternForLocale(name), "") << name;
}

// Sets or clears an environment variable for one test and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the string getenv returned may not stay valid once setenv
    // changes the variable; a null value unsets it.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    // A variable that was unset before is unset again rather than set to an empty string.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ShortDatePatternFromEnvironment, FollowsLcAllThenLcTimeThenLang) {
  if (!LocaleExists("pl_PL.UTF-8")) GTEST_SKIP() << "pl_PL.UTF-8 is not installed";
  {
    ScopedEnv all("LC_ALL", nullptr), time("LC_TIME", nullptr), lang("LANG", "pl_PL.UTF-8");
    EXPECT_EQ(platform::ShortDatePatternFromEnvironment(), "%d.%m.%Y");
  }
  {
    ScopedEnv all("LC_ALL", nullptr), time("LC_TIME", "pl_PL.UTF-8"), lang("LANG", "C");
    EXPECT_EQ(platform::ShortDatePatternFromEnvironment(), "%d.%m.%Y");
  }
  {
    // LC_ALL overrides the other two; its C locale has no regional choice, so the fallback is used
    // rather than Polish from LC_TIME.
    ScopedEnv all("LC_ALL", "C"), time("LC_TIME", "pl_PL.UTF-8"), lang("LANG", "pl_PL.UTF-8");
    EXPECT_EQ(platform::ShortDatePatternFromEnvironment(), platform::kFallbackShortDatePattern);
  }
}

TEST(ShortDatePatternFromEnvironment, FallsBackWhenNothingUsableIsSet) {
  {
    ScopedEnv all("LC_ALL", nullptr), time("LC_TIME", nullptr), lang("LANG", nullptr);
    EXPECT_EQ(platform::ShortDatePatternFromEnvironment(), platform::kFallbackShortDatePattern);
  }
  {
    // A locale that is set but not installed also gives the fallback.
    ScopedEnv all("LC_ALL", nullptr), time("LC_TIME", "xx_NOWHERE.UTF-8"), lang("LANG", nullptr);
    EXPECT_EQ(platform::ShortDatePatternFromEnvironment(), platform::kFallbackShortDatePattern);
  }
}

TEST(ShortDatePatternSource, SystemSourceGivesAPattern) {
  const wxString pattern = platform::LinuxShortDatePatternSource().ShortDatePattern();
  EXPECT_FALSE(pattern.empty());
  // The system pattern is already in toolkit form, so translating it again changes nothing.
  EXPECT_EQ(platform::TranslateStrftimePattern(pattern), pattern);
}

TEST(ShortDatePatternSource, TestDoubleIsInstalledForItsScope) {
  const wxString system = platform::UserShortDatePattern();
  {
    platform::FixedShortDatePatternSource fixed("%d/%m/%Y");
    // Scopes nest: an inner source replaces the outer one for its lifetime, and each destructor
    // restores the source that was active before, ending with the system one.
    platform::ScopedShortDatePatternSource scope(fixed);
    EXPECT_EQ(platform::UserShortDatePattern(), "%d/%m/%Y");
    {
      platform::FixedShortDatePatternSource inner("%Y.%m.%d");
      platform::ScopedShortDatePatternSource inner_scope(inner);
      EXPECT_EQ(platform::UserShortDatePattern(), "%Y.%m.%d");
    }
    EXPECT_EQ(platform::UserShortDatePattern(), "%d/%m/%Y");
  }
  EXPECT_EQ(platform::UserShortDatePattern(), system);
}

}  // namespace
