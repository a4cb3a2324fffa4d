#include "engine/lua_lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One letter per character: Code, Short string, Long string, coMment, Broken.
std::string Places(const wxString& text, bool chunkStart = true) {
  std::string letters;
  for (LuaPlace place : LuaPlaces(text, chunkStart)) {
    switch (place) {
      case LuaPlace::Code: letters += 'C'; break;
      case LuaPlace::ShortString: letters += 'S'; break;
      case LuaPlace::LongString: letters += 'L'; break;
      case LuaPlace::Comment: letters += 'M'; break;
      case LuaPlace::Broken: letters += 'B'; break;
    }
  }
  return letters;
}

struct PlaceCase {
  const wchar_t* text;
  const char* places;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << wxString(c.text).utf8_string(); }

class LexerPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(LexerPlaces, FollowLuaJit) { EXPECT_EQ(Places(GetParam().text), GetParam().places); }

// The places checked here were read off LuaJIT 2.1 (loading each text and
// probing where a string or comment ends); the substitution tests compare
// with LuaJIT itself.
INSTANTIATE_TEST_SUITE_P(
    Lua, LexerPlaces,
    testing::Values(
        PlaceCase{L"a = 'x'", "CCCCSSS"},
        PlaceCase{L"'a\"b' \"c'd\"", "SSSSSCSSSSS"},
        // \z skips white space, line ends included: the string goes on.
        PlaceCase{L"'a\\z\n  b'x", "SSSSSSSSSC"},
        // A backslash before any line end, a pair counting as one.
        PlaceCase{L"'a\\\r\nb'x", "SSSSSSSC"},
        PlaceCase{L"'a\\\n\rb'x", "SSSSSSSC"},
        PlaceCase{L"'a\\\rb'x", "SSSSSSC"},
        PlaceCase{L"'a\\\r\rb'", "SSSSBBB"},
        PlaceCase{L"'a\nb'", "SSBBB"},
        // Escapes: decimal, hexadecimal, Unicode, and the ones LuaJIT refuses.
        PlaceCase{L"'\\1\\12\\123'x", "SSSSSSSSSSSC"},
        PlaceCase{L"'\\256'", "SSSSBB"},
        PlaceCase{L"'\\x41\\x4g'", "SSSSSSSSBB"},
        PlaceCase{L"'\\u{10FFFF}'x", "SSSSSSSSSSSSC"},
        PlaceCase{L"'\\u{110000}'", "SSSSSSSSSBBB"},
        PlaceCase{L"'\\u{D800}'", "SSSSSSSSBB"},
        PlaceCase{L"'\\u{}'", "SSSSBB"},
        PlaceCase{L"'\\q'", "SSBB"},
        PlaceCase{L"'\\\\'x'", "SSSSCS"},
        // Long brackets of any level; only the same level closes.
        PlaceCase{L"[[a]]x", "LLLLLC"},
        PlaceCase{L"[==[a]]]=]]==]x", "LLLLLLLLLLLLLLC"},
        PlaceCase{L"[[x]=]]y", "LLLLLLLC"},
        PlaceCase{L"a[b]", "CCCC"},
        PlaceCase{L"[=x", "CCB"},
        PlaceCase{L"-[[x]]", "CLLLLL"},
        // Comments: to the end of the line (LF or CR), or long.
        PlaceCase{L"x--a\ny", "CMMMCC"},
        PlaceCase{L"x--a\ry", "CMMMCC"},
        PlaceCase{L"--[==[a]]\n]==]x", "MMMMMMMMMMMMMMC"},
        PlaceCase{L"--[=x\ny", "MMMMMCC"},
        PlaceCase{L"--[[a]]x", "MMMMMMMC"},
        PlaceCase{L"5-3", "CCC"},
        // The loader skips a byte-order mark and a first "#" line.
        PlaceCase{L"#!x\nreturn", "MMMCCCCCCC"},
        PlaceCase{L"\xFEFF#x\ny", "MMMCC"},
        PlaceCase{L"x\n#y", "CCCC"}));

TEST(LuaLexer, BodyIsNoChunkStart) { EXPECT_EQ(Places("#x", false), "CC"); }

TEST(LuaLexer, OpenEscapes) {
  struct Case {
    const char* text;
    LuaOpenEscape escape;
  };
  const Case cases[] = {{"'a", LuaOpenEscape::None},       {"'\\", LuaOpenEscape::Required},
                        {"'\\x", LuaOpenEscape::Required}, {"'\\x4", LuaOpenEscape::Required},
                        {"'\\u{4", LuaOpenEscape::Required}, {"'\\1", LuaOpenEscape::Optional},
                        {"'\\12", LuaOpenEscape::Optional}, {"'\\123", LuaOpenEscape::None},
                        {"'\\z \n", LuaOpenEscape::Optional}, {"'\\\r", LuaOpenEscape::Optional},
                        {"'\\\r\n", LuaOpenEscape::None}};
  for (const Case& c : cases) {
    LuaLexer lexer;
    for (const char* p = c.text; *p; ++p) lexer.Feed(static_cast<unsigned char>(*p));
    EXPECT_EQ(lexer.OpenEscape(), c.escape) << c.text;
  }
  LuaLexer decimal;
  for (char c : std::string("'\\1")) decimal.Feed(static_cast<unsigned char>(c));
  EXPECT_TRUE(decimal.ContinuesEscape('7'));
  EXPECT_FALSE(decimal.ContinuesEscape('x'));
  LuaLexer spaces;
  for (char c : std::string("'\\z")) spaces.Feed(static_cast<unsigned char>(c));
  EXPECT_TRUE(spaces.ContinuesEscape('\t'));
  EXPECT_FALSE(spaces.ContinuesEscape('a'));
}

TEST(LuaLexer, PartialCloseOfLongString) {
  LuaLexer lexer;
  for (char c : std::string("[==[a]=")) lexer.Feed(static_cast<unsigned char>(c));
  EXPECT_EQ(lexer.Place(), LuaPlace::LongString);
  EXPECT_EQ(lexer.Level(), 2u);
  EXPECT_EQ(lexer.PartialClose(), 1);
  lexer.Feed('x');
  EXPECT_EQ(lexer.PartialClose(), -1);
}

}  // namespace
