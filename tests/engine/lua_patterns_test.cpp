/*
 * Checks the formula library's pattern functions against LuaJIT's own by running the same chunk in
 * both states of a LuaOracle and requiring identical text results, errors included. Calls turns
 * one subject and pattern into twelve chunks covering find, match, gmatch and gsub with varied
 * starts, plain flags, replacement kinds and counts. ExpectSameAsLuaJit runs each chunk through
 * Plain first, then Ours. Three sources feed it: a fixed list of parameterised cases, a list of
 * whole chunks that probe how arguments are read, and 1500 random pattern and subject pairs from a
 * seeded generator.
 */
#include "engine/lua_patterns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lua_oracle.h"

namespace {

// Every pattern function, in the forms a formula calls them, for one
// subject and pattern.
std::vector<std::string> Calls(const std::string& subject, const std::string& pattern) {
  // Both go in as escaped literals, so NULs and any other bytes reach the functions unchanged and
  // cannot break the chunk.
  const std::string s = LuaOracle::Quote(subject);
  const std::string p = LuaOracle::Quote(pattern);
  // The replacements cover whole-match and capture references, a lone trailing %, a count limit, a
  // function that returns nil to keep the match, and a table holding a false value. The gmatch
  // loop breaks after 21 results so that a long run of matches stays bounded.
  return {
      "return string.find(" + s + ", " + p + ")",
      "local r = {(" + s + "):find(" + p + ", 2)} return unpack(r)",
      "local r = {string.find(" + s + ", " + p + ", -3)} return unpack(r)",
      "local r = {string.find(" + s + ", " + p + ", 1, true)} return unpack(r)",
      "local r = {string.match(" + s + ", " + p + ")} return unpack(r)",
      "local r = {(" + s + "):match(" + p + ", 3)} return unpack(r)",
      "local r = {} for a, b in string.gmatch(" + s + ", " + p +
          ") do r[#r + 1] = tostring(a) .. '/' .. tostring(b) if #r > 20 then break end end return unpack(r)",
      "local r = {string.gsub(" + s + ", " + p + ", '<%0>')} return unpack(r)",
      "local r = {string.gsub(" + s + ", " + p + ", '%1-%%', 2)} return unpack(r)",
      "local r = {string.gsub(" + s + ", " + p + ", '%2%')} return unpack(r)",
      "local r = {string.gsub(" + s + ", " + p + ", function(a, b) return b and a .. b or nil end)} return unpack(r)",
      "local r = {string.gsub(" + s + ", " + p + ", {a = 'A', b = 1, [''] = false})} return unpack(r)",
  };
}

void ExpectSameAsLuaJit(LuaOracle& oracle, const std::string& subject, const std::string& pattern) {
  for (const std::string& code : Calls(subject, pattern)) {
    // ASSERT_EQ in this helper returns from the helper only, so the remaining calls of this pair
    // are skipped while the calling test goes on with its other cases.
    const std::string expected = oracle.Plain(code);
    ASSERT_EQ(oracle.Ours(code), expected) << code;
  }
}

struct PatternCase {
  std::string subject;
  std::string pattern;
};

// The subject is printed quoted byte by byte because it may hold NULs or bytes past ASCII; the
// pattern is printed as it is.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << LuaOracle::Quote(c.subject) << " ~ " << c.pattern; }

class Patterns : public testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, SameResultsAsLuaJit) {
  // Each case builds a fresh oracle, so no case sees globals left by another.
  LuaOracle oracle;
  ExpectSameAsLuaJit(oracle, GetParam().subject, GetParam().pattern);
}

const std::string kText = "The (quick) [brown] fox_1 jumps-over 2 lazy%dogs, 0x1F!";
// The explicit length 6 keeps the embedded NULs; built from the literal alone, the string would
// stop at the first NUL.
const std::string kNul("a\0b\0\0c", 6);

INSTANTIATE_TEST_SUITE_P(
    Lua, Patterns,
    testing::Values(
        // Classes, their complements and sets.
        PatternCase{kText, "%a+"}, PatternCase{kText, "%d+"}, PatternCase{kText, "%l+"}, PatternCase{kText, "%u"},
        PatternCase{kText, "%p+"}, PatternCase{kText, "%s+"}, PatternCase{kText, "%w+"}, PatternCase{kText, "%x+"},
        PatternCase{"a\tb\x01\x7f", "%c+"}, PatternCase{kText, "%A+"}, PatternCase{kText, "%S+"},
        PatternCase{kText, "%W"}, PatternCase{kText, "[%a_][%w_]*"}, PatternCase{kText, "[^%s]+"},
        PatternCase{kText, "[a-f]+"}, PatternCase{kText, "[^a-z ]+"}, PatternCase{"a]b", "[]]"},
        PatternCase{"a]b", "[^]]+"}, PatternCase{"a-b", "[a-]+"}, PatternCase{"a-b]", "[%]]"},
        PatternCase{"az-", "[%a-z]+"}, PatternCase{"a-z", "[a%-z]+"}, PatternCase{"x^y", "[%^x]+"},
        PatternCase{"x^y", "[x^]+"}, PatternCase{kText, "%%%a"}, PatternCase{kText, "%.%."},
        // Bytes past ASCII are in no class, and NULs.
        PatternCase{"caf\xC3\xA9 \xC5\xBC", "%a+"}, PatternCase{"caf\xC3\xA9", "[\x80-\xFF]+"},
        PatternCase{"\xE9\xE9", "%W+"}, PatternCase{kNul, "%z"}, PatternCase{kNul, "%z+"}, PatternCase{kNul, "%Z+"},
        PatternCase{kNul, std::string("\0", 1)}, PatternCase{kNul, std::string("a\0b", 3)},
        PatternCase{kNul, std::string("b\0(", 3)}, PatternCase{kNul, std::string("[\0]", 3)},
        PatternCase{kNul, ".-%z"}, PatternCase{kNul, "%f[%z]"},
        // Anchors and quantifiers.
        PatternCase{"aab", "^a"}, PatternCase{"aab", "^b"}, PatternCase{"aab", "b$"}, PatternCase{"aab", "a$"},
        PatternCase{"", "^$"}, PatternCase{"abc", "^"}, PatternCase{"abc", "$"}, PatternCase{"a$b", "a$b"},
        PatternCase{"a$", "$$"}, PatternCase{"^a", "a^"}, PatternCase{"aaab", "a*"}, PatternCase{"aaab", "a+"},
        PatternCase{"aaab", "a-"}, PatternCase{"aaab", "a-b"}, PatternCase{"aaab", "a?a?b"},
        PatternCase{"xaaab", ".-b"}, PatternCase{"xaaab", ".*a"}, PatternCase{"  trim me  ", "^%s*(.-)%s*$"},
        // Captures, back references, positions, balances and frontiers.
        PatternCase{kText, "(%a+) (%a+)"}, PatternCase{kText, "()%a+()"}, PatternCase{"abab", "(ab)%1"},
        PatternCase{"abcabc", "((a)(b)c)%1"}, PatternCase{"key = value", "(%w+)%s*=%s*(%w+)"},
        PatternCase{"2024-03-05", "(%d+)-(%d+)-(%d+)"}, PatternCase{"(foo(bar))baz(", "%b()"},
        PatternCase{"[a[b]c]", "%b[]"}, PatternCase{"((", "%b()"}, PatternCase{"THE (quick) fox", "%f[%a]%a+"},
        PatternCase{"THE (quick) fox", "%f[%a]%a+%f[%A]"}, PatternCase{"x", "%f[^%z]"}, PatternCase{"ab", "()"},
        PatternCase{"aaa", "(a*(.)%w(%s*))"}, PatternCase{"ab", "(()b)"}, PatternCase{"ab", "()%1"},
        // Malformed patterns give LuaJIT's errors.
        PatternCase{"abc", "%"}, PatternCase{"abc", "[a"}, PatternCase{"abc", "[^"}, PatternCase{"abc", "[a%"},
        PatternCase{"abc", "("}, PatternCase{"abc", ")"}, PatternCase{"abc", "a)"}, PatternCase{"abc", "%1"},
        PatternCase{"abc", "(a)%2"}, PatternCase{"abc", "(a%1)"}, PatternCase{"abc", "%b"},
        PatternCase{"abc", "%bx"}, PatternCase{"abc", "%f"}, PatternCase{"abc", "%fa"}, PatternCase{"abc", "(()"},
        // The nesting and capture limits.
        PatternCase{std::string(200, 'a'), [] {
                      std::string p;
                      // This case and the next use 199 and 200 optional items, one apart, so the
                      // point where matching is refused must fall at the same item in both
                      // libraries.
                      for (int i = 0; i < 199; ++i) p += "a?";
                      return p;
                    }()},
        PatternCase{std::string(200, 'a'), [] {
                      std::string p;
                      for (int i = 0; i < 200; ++i) p += "a?";
                      return p;
                    }()},
        PatternCase{std::string(200, 'a'), [] {
                      std::string p;
                      // Sixty-six captures, each of which may be empty, go well past the capture
                      // count the next cases bracket.
                      for (int i = 0; i < 66; ++i) p += "(a?)";
                      return p;
                    }()},
        PatternCase{std::string(200, 'a'), [] {
                      std::string p;
                      for (int i = 0; i < 200; ++i) p += "a*";
                      return p;
                    }()},
        PatternCase{std::string(40, 'a'), [] {
                      std::string p;
                      // This case and the next use 32 and 33 captures, one apart, so both sides of
                      // the capture limit are compared.
                      for (int i = 0; i < 32; ++i) p += "(a)";
                      return p;
                    }()},
        PatternCase{std::string(40, 'a'), [] {
                      std::string p;
                      for (int i = 0; i < 33; ++i) p += "()";
                      return p;
                    }()}));

TEST(Patterns, ArgumentsAsLuaJitReadsThem) {
  LuaOracle oracle;
  // These are whole chunks rather than Calls forms, so that argument reading can be compared:
  // out-of-range, NaN, fractional and string starts and counts, numbers as subject, pattern or
  // replacement, wrong replacement types, missing or extra arguments, and gmatch iterators called
  // past their end.
  const char* const cases[] = {
      "local r = {('abc'):find('b', 10)} return unpack(r)", "local r = {('abc'):find('', 10)} return unpack(r)",
      "local r = {('abc'):find('b', 1e10)} return unpack(r)", "local r = {('abc'):find('b', -1e10)} return unpack(r)",
      "local r = {('abc'):find('b', 0/0)} return unpack(r)", "local r = {('abc'):find('b', 2.7)} return unpack(r)",
      "local r = {('abc'):find('b', '2')} return unpack(r)", "local r = {('abc'):find('b', 0)} return unpack(r)",
      "local r = {('abc'):find('%w+', 1, 0)} return unpack(r)", "local r = {('abc'):find('c', -1, true)} return unpack(r)",
      "local r = {('abc'):gsub('b', 'x', 1e10)} return unpack(r)", "local r = {('abc'):gsub('', 'x', 2^31)} return unpack(r)",
      "local r = {('abc'):gsub('', 'x', 2^32 + 1)} return unpack(r)", "local r = {('abc'):gsub('.', 'x', 0/0)} return unpack(r)",
      "local r = {('abc'):gsub('.', 'x', -1)} return unpack(r)", "local r = {('abc'):gsub('.', 'x', 1.5)} return unpack(r)",
      "local r = {string.gsub(123, 2, 9)} return unpack(r)", "local r = {string.find(12345, 34)} return unpack(r)",
      "local r = {('a'):gsub('a', 5)} return unpack(r)", "local r = {('a'):gsub('a', function() return 5.5 end)} return unpack(r)",
      "local r = {('a'):gsub('a', function() return {} end)} return unpack(r)",
      "local r = {('abc'):gsub('.', {a = true})} return unpack(r)", "local r = {('abc'):gsub('.', nil)} return unpack(r)",
      "local r = {('abc'):gsub('.', nil, 'x')} return unpack(r)", "local r = {('x'):gsub('x', 'y', 'z')} return unpack(r)",
      "local r = {string.find()} return unpack(r)", "local r = {string.find('a')} return unpack(r)",
      "local r = {('x'):find({})} return unpack(r)", "local r = {string.find('a', 'a', 'x')} return unpack(r)",
      "local f = string.find local r = {f()} return unpack(r)", "return string.find()",
      "local r = {string.gmatch('a')} return unpack(r)", "local r = {string.match('abc', 'b', 2, 'extra')} return unpack(r)",
      "local it = ('a1b2'):gmatch('%a(%d)') return it(), it(), it()", "local it = ('ab'):gmatch('') return it(), it(), it(), it()",
      "local it = ('^a^a'):gmatch('^a') return it(), it()", "local r = {('abc'):gsub('^b*', '-')} return unpack(r)",
      "local r = {('hello world'):gsub('o', '0', 1)} return unpack(r)", "local r = {('abc'):gsub('(a)(b)(c)', '%3%2%1%0')} return unpack(r)",
  };
  // EXPECT_EQ rather than ASSERT_EQ, so every differing chunk is reported, not only the first.
  for (const char* code : cases) EXPECT_EQ(oracle.Ours(code), oracle.Plain(code)) << code;
}

// Random patterns over random subjects: the matcher gives LuaJIT's answer
// for every call, errors included.
TEST(Patterns, RandomCasesSameAsLuaJit) {
  // Unbalanced "(", ")", "[", "]", a lone "%" and "%1" make many drawn patterns malformed, so
  // error texts are compared as often as matches.
  static const char* const kFragments[] = {"a",    "b",   ".",  "%a",  "%d",     "%s", "[ab]", "[^a]", "[a-c]",
                                        "*",    "+",   "-",  "?",   "^",      "$",  "(",    ")",    "()",
                                        "%b()", "%f[%a]", "%1", "%", "[",     "]",  "%z",   "%%",   " "};
  static const char kSubjectBytes[] = "ab1 ()a-b";
  // The fixed seed draws the same 1500 cases on every run, so a failure repeats.
  std::mt19937 random(8461);
  LuaOracle oracle;
  for (int n = 0; n < 1500; ++n) {
    std::string pattern;
    // Each pattern has one to six fragments.
    const int fragments = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < fragments; ++k) pattern += kFragments[random() % std::size(kFragments)];
    std::string subject;
    // Subjects are 0 to 10 bytes long, so the empty subject is drawn too.
    const int length = static_cast<int>(random() % 11);
    // The "- 1" keeps the terminating NUL of the literal out of the draw; NULs come only from the
    // next step.
    for (int k = 0; k < length; ++k) subject += kSubjectBytes[random() % (sizeof kSubjectBytes - 1)];
    // About one subject in eight gets a trailing NUL.
    if (random() % 8 == 0) subject += '\0';
    ExpectSameAsLuaJit(oracle, subject, pattern);
  }
}

}  // namespace
