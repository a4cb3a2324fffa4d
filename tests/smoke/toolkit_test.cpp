// The test environment itself: the toolkit starts and the locale stays sane.
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/string.h>

TEST(TestEnvironment, ToolkitIsRunningWithUtf8CharacterType) {
  ASSERT_NE(wxTheApp, nullptr);
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(ctype, nullptr);
  EXPECT_NE(std::string(ctype).find("UTF-8"), std::string::npos) << ctype;
}
