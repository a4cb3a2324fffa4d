/*
 * Checks ThousandsSeparatorForLocale and ThousandsSeparatorFromEnvironment against the Polish
 * locale, which groups digits with a no-break space, and against locales that do not group. Tests
 * that need pl_PL.UTF-8 are skipped without it, and failures print the separator as code points
 * through Hex, since both space characters are invisible in output.
 */
#include "platform/thousands_separator.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;

constexpr const char* kPolish = "pl_PL.UTF-8";

bool LocaleExists(const char* name) {
  locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  freelocale(locale);
  return true;
}

std::string Hex(const wxString& text) {
  std::string out;
  // Prints each character as U+ and at least four hex digits, for example U+202F, so a failure
  // shows which space came back.
  for (wxUniChar c : text) out += wxString::Format("U+%04X ", static_cast<unsigned>(c.GetValue())).utf8_string();
  return out;
}

TEST(ThousandsSeparatorForLocale, PolishGroupsWithANoBreakSpace) {
  if (!LocaleExists(kPolish)) GTEST_SKIP() << "pl_PL.UTF-8 is not installed (scripts/setup.sh makes it)";
  const wxString separator = platform::ThousandsSeparatorForLocale(kPolish);
  // glibc 2.36 (Debian 12) gives the narrow no-break space; older ones U+00A0.
  ASSERT_EQ(separator.length(), 1u) << Hex(separator);
  // Either no-break space is accepted here; the exact one is checked only under the glibc version
  // test below.
  EXPECT_TRUE(separator[0] == 0x202F || separator[0] == 0x00A0) << Hex(separator);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 36))
  EXPECT_EQ(separator, wxString(wxUniChar(0x202F))) << Hex(separator);
#endif
}

TEST(ThousandsSeparatorForLocale, NoGroupingOrNoLocaleGivesEmpty) {
  for (const char* name : {"", "C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"})
    EXPECT_EQ(platform::ThousandsSeparatorForLocale(name), "") << name;
}

TEST(ThousandsSeparatorForLocale, LeavesTheProcessLocaleAlone) {
  if (!LocaleExists(kPolish)) GTEST_SKIP() << "pl_PL.UTF-8 is not installed";
  // The current LC_NUMERIC and LC_CTYPE names are copied first, since the string setlocale returns
  // may be overwritten by later calls.
  const std::string numeric = setlocale(LC_NUMERIC, nullptr);
  const std::string ctype = setlocale(LC_CTYPE, nullptr);
  ASSERT_FALSE(platform::ThousandsSeparatorForLocale(kPolish).empty());
  EXPECT_EQ(setlocale(LC_NUMERIC, nullptr), numeric);
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), ctype);
}

TEST(ThousandsSeparatorFromEnvironment, FollowsLcAllThenLcNumericThenLang) {
  if (!LocaleExists(kPolish)) GTEST_SKIP() << "pl_PL.UTF-8 is not installed";
  const wxString polish = platform::ThousandsSeparatorForLocale(kPolish);
  // Each case sets or clears LC_ALL, LC_NUMERIC and LANG, and grouped says whether the Polish
  // separator is expected. An empty string counts as unset, so {"", "", kPolish} falls through to
  // LANG.
  struct Case {
    const char* all;
    const char* numeric;
    const char* lang;
    bool grouped;
  } cases[] = {
      {nullptr, nullptr, kPolish, true},   {nullptr, kPolish, "C", true},   {"C", kPolish, kPolish, false},
      {kPolish, "C", "C", true},           {"", "", kPolish, true},         {nullptr, nullptr, nullptr, false},
      {nullptr, "xx_NOWHERE.UTF-8", kPolish, false},
  };
  for (const Case& c : cases) {
    ScopedEnv all("LC_ALL", c.all), numeric("LC_NUMERIC", c.numeric), lang("LANG", c.lang);
    EXPECT_EQ(platform::ThousandsSeparatorFromEnvironment(), c.grouped ? polish : wxString())
        << (c.all ? c.all : "-") << " " << (c.numeric ? c.numeric : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
