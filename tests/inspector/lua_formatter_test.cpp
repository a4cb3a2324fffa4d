// The formatter and the syntax check of the formula editor's buttons.
#include "inspector/lua_formatter.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "run_support/work_beat.h"
#include "support/processor_time.h"
#include "support/slow_compile.h"

namespace {

// Converts a UTF-8 literal to wxString so that cases with non-ASCII text, such as "żend" or
// "zamówienia", compare as whole characters whatever the process locale is.
wxString U(const char* text) { return wxString::FromUTF8(text); }

// One formatter case: input and expected text as UTF-8. The name becomes the gtest case name
// through the lambda at instantiation, so it must be unique and hold only letters, digits or
// underscores.
struct FormatCase {
  const char* name;
  const char* input;
  const char* expected;
};

class FormatLuaSourceTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLuaSourceTest, GivesTheExpectedLines) {
  // Compares the whole output, so any stray blank, line break or trailing space fails the case.
  EXPECT_EQ(FormatLuaSource(U(GetParam().input)), U(GetParam().expected));
}

// Expected output puts one statement per line, indents four spaces per open block and drops empty
// lines. Comments and strings are kept exactly. Keywords count only in lower case and as whole
// words. In NestedBlocks, "for" sits at depth 0, "if" at depth 1 (four spaces) and "s=s+i" at
// depth 2 (eight spaces). Surplus "end"s never indent below zero.
const FormatCase kFormatCases[] = {
    {"Empty", "", ""},
    {"IfElseifElse", "if a then x=1 elseif b then x=2 else x=3 end return x",
     "if a then\n    x=1\nelseif b then\n    x=2\nelse\n    x=3\nend\nreturn x"},
    {"LocalFunction", "local function f(a, b) return a + b end",
     "local function f(a, b)\n    return a + b\nend"},
    {"NestedBlocks", "for i=1,3 do if i>1 then s=s+i end end",
     "for i=1,3 do\n    if i>1 then\n        s=s+i\n    end\nend"},
    {"FunctionHeaderWithCall", "f = function(t, g(x)) return 1 end", "f = function(t, g(x))\n    return 1\nend"},
    {"RepeatUntil", "repeat x=x+1 until x>5", "repeat\n    x=x+1\nuntil x>5"},
    {"BlanksCollapse", "  local   x\t=\t 1  ", "local x = 1"},
    {"EmptyLinesDropped", "a=1\r\n\r\n\nb=2\r", "a=1\nb=2"},
    {"ReindentsIndentedInput", "if a then\n\t\t  return 1\n      end", "if a then\n    return 1\nend"},
    {"TwoSemicolons", "a=1;;b=2", "a=1;\nb=2"},
    {"LoneSemicolon", " ; x=1", "x=1"},
    {"TrailingComment", "x=1 -- then end\ny=2", "x=1 -- then end\ny=2"},
    {"LeadingComment", "-- the total\nreturn 1", "-- the total\nreturn 1"},
    {"LongComment", "--[[ if then\nend ]] return 1", "--[[ if then\nend ]]\nreturn 1"},
    {"StringWithKeywords", "return 'then -- end' .. \"do \\\" end\"", "return 'then -- end' .. \"do \\\" end\""},
    {"LongStringWithKeywords", "s = [[if then\nend]] return s", "s = [[if then\nend]] return s"},
    {"KeywordPrefixes", "endx = doit + ending", "endx = doit + ending"},
    {"KeywordCase", "IF a THEN b END", "IF a THEN b END"},
    {"NonAsciiNameEndingInKeyword", "if a then żend = 1 end", "if a then\n    żend = 1\nend"},
    {"UnbalancedEnds", "end end x=1", "end\nend\nx=1"},
    {"UnterminatedString", "x = 'abc then", "x = 'abc then"},
    {"UnterminatedLongString", "x = [[abc then", "x = [[abc then"},
    {"UnterminatedLongComment", "x=1 --[[ then", "x=1 --[[ then"},
    {"SingleMinusAndBracket", "x = a - b[1]", "x = a - b[1]"},
    {"NoSpacesAdded", "x=a*b", "x=a*b"},
};

// Names each instance after its case, e.g.
// Cases/FormatLuaSourceTest.GivesTheExpectedLines/IfElseifElse.
INSTANTIATE_TEST_SUITE_P(Cases, FormatLuaSourceTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Formatting must be idempotent: already formatted text, with its indents and line breaks, comes
// back unchanged.
TEST(FormatLuaSource, FormattedTextIsUnchangedByASecondRun) {
  const wxString once = FormatLuaSource("if a then x=1 elseif b then x=2 else x=3 end return x");
  EXPECT_EQ(FormatLuaSource(once), once);
}

// 20,000 repeated blocks check that the formatter's work grows with the input and that the result
// stays exact at this size.
TEST(FormatLuaSource, HugeFormulaFinishes) {
  wxString text;
  for (int i = 0; i < 20000; ++i) text += "if a then x=1 else x=2 end ";
  const wxString formatted = FormatLuaSource(text);
  // Each copy becomes five lines ("if a then", "x=1", "else", "x=2", "end"). That gives 100,000
  // lines joined by 99,999 line breaks, so the trailing blank of each copy must leave no empty
  // line.
  EXPECT_EQ(formatted.Freq('\n'), 20000 * 5 - 1);
  // Indentation is spaces only, so no tab may survive, not even from the input's separating
  // blanks.
  EXPECT_EQ(formatted.find('\t'), wxString::npos);
}

// One masking case, with the same naming rules as FormatCase.
struct MaskCase {
  const char* name;
  const char* input;
  const char* expected;
};

class MaskFormulaPlaceholdersTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskFormulaPlaceholdersTest, MasksCodeOnly) {
  EXPECT_EQ(MaskFormulaPlaceholders(U(GetParam().input)), U(GetParam().expected));
}

const MaskCase kMaskCases[] = {
    {"AllKinds", "return {$t.f} + {@v} + {?p} + {#s}",
     "return __quorvel_value + __quorvel_value + __quorvel_value + __quorvel_value"},
    {"ParentLinks", "{??p}..{@@v}", "__quorvel_value..__quorvel_value"},
    {"NonAsciiName", "return {$zamówienia.kwota}*2", "return __quorvel_value*2"},
    {"InQuotes", "return '{$t.f}' .. \"{@v}\"", "return '{$t.f}' .. \"{@v}\""},
    {"EscapedQuote", "return 'a\\'{@v}' .. {@v}", "return 'a\\'{@v}' .. __quorvel_value"},
    {"InLineComment", "return 1 -- {@v}\n+{@v}", "return 1 -- {@v}\n+__quorvel_value"},
    {"InLongString", "return [[{@v}]] .. {@v}", "return [[{@v}]] .. __quorvel_value"},
    // A long comment spanning lines: a quote on its later lines opens no string.
    {"InLongComment", "--[[ first\nit's {@v} ]] return {@v}", "--[[ first\nit's {@v} ]] return __quorvel_value"},
    {"InLeveledLongString", "return [==[ ' ]] ]==] .. {@v}", "return [==[ ' ]] ]==] .. __quorvel_value"},
    {"TableConstructorStays", "return {1, 2}", "return {1, 2}"},
    {"NoClosingBrace", "return {$t.f + 1", "return {$t.f + 1"},
    {"UnterminatedString", "return '{@v}", "return '{@v}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MaskFormulaPlaceholdersTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One syntax case. The line is 1-based and 0 when the formula compiles; messagePart is searched
// only when ok is false.
struct SyntaxCase {
  const char* name;
  const char* formula;
  bool ok;
  int line;
  const char* messagePart;  // expected in the message when not ok
};

class CheckLuaSyntaxTest : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(CheckLuaSyntaxTest, ReportsFirstError) {
  const SyntaxCase& c = GetParam();
  // Sentinels that CheckLuaSyntax must overwrite: on success the message is cleared and the line
  // set to 0, not left as they were.
  wxString message = "stale";
  int line = -7;
  EXPECT_EQ(CheckLuaSyntax(U(c.formula), message, line), c.ok) << message.utf8_string();
  EXPECT_EQ(line, c.line) << message.utf8_string();
  if (c.ok) {
    EXPECT_TRUE(message.empty());
  } else {
    // The chunk is named "formula", so Lua's messages begin with its standard [string "..."]
    // prefix.
    EXPECT_TRUE(message.StartsWith("[string \"formula\"]")) << message.utf8_string();
    EXPECT_TRUE(message.Contains(c.messagePart)) << message.utf8_string();
  }
}

const SyntaxCase kSyntaxCases[] = {
    {"Empty", "", true, 0, ""},
    {"PlaceholderTimesTwo", "return {$orders.amount} * 2", true, 0, ""},
    {"CutAfterOperator", "return {$orders.amount} *", false, 1, "near '<eof>'"},
    {"PlaceholderInString", "return 'total {@v} '", true, 0, ""},
    {"OpenPlaceholder", "return {$orders.amount * 2", false, 1, "near '$'"},
    {"ErrorOnThirdLine", "local a = 1\nlocal b = 2\nreturn a +* b", false, 3, "unexpected symbol"},
    {"UnbalancedParenthesis", "return (1 + 2", false, 1, "')' expected"},
    {"UnbalancedEnd", "if a then return 1", false, 1, "'end' expected"},
    {"UnterminatedString", "return 'abc", false, 1, "unfinished string"},
    {"UnterminatedLongComment", "return 1 --[[ never closed\n\n", false, 3, "unfinished long comment"},
    {"QuoteInLongCommentLaterLine", "--[[ note\nit's done ]] return {@v}", true, 0, ""},
    {"NonAsciiIdentifierAndText", "local zł = 'żółw'\nreturn zł", true, 0, ""},
    {"MultiLineOk", "if {@v} > 1 then\n    return 'a'\nelse\n    return 'b'\nend", true, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CheckLuaSyntaxTest, ::testing::ValuesIn(kSyntaxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each formula would hang, leave the process or create a marker file if it were run. The check
// must still return true quickly, and the marker must not exist afterwards.
TEST(CheckLuaSyntax, CodeIsCompiledAndNeverRun) {
  std::string folder = (std::filesystem::temp_directory_path() / "quorvels_syntax_XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why the path is edited through
  // folder.data().
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const char* path = folder.c_str();
  const std::string marker = std::string(path) + "/ran";
  // Running either chunk would never return, leave the process or write the file.
  const wxString formulas[] = {
      "while true do end",
      "os.execute('touch " + wxString(marker) + "') os.exit(3)",
      "io.open('" + wxString(marker) + "', 'w'):write('x') repeat until false",
  };
  for (const wxString& formula : formulas) {
    wxString message;
    int line = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CheckLuaSyntax(formula, message, line)) << message.utf8_string();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(access(marker.c_str(), F_OK), -1) << formula;
  }
  // rmdir removes only an empty folder, which this one is as long as no formula created the
  // marker.
  rmdir(path);
}

TEST(CheckLuaSyntax, InvalidCharacterIsReportedWithItsLine) {
  // A lone surrogate cannot be written as UTF-8; the check must not compile
  // some other text in its place and call it correct.
  wxString formula = "local a = 1\nreturn '";
  // 0xD800 is appended as one wxUniChar on the second line, inside the string literal.
  formula.Append(wxUniChar(0xD800));
  formula.Append("'");
  wxString message;
  int line = 0;
  EXPECT_FALSE(CheckLuaSyntax(formula, message, line));
  EXPECT_EQ(line, 2);
  EXPECT_TRUE(message.Contains("not valid text")) << message.utf8_string();
}

// A 50,002-line formula must compile. A nesting of 100,000 parentheses must fail with a message
// naming the chunk rather than crash, and it is reported on its single line.
TEST(CheckLuaSyntax, HugeAndDeeplyNestedFormulasGiveAnAnswer) {
  wxString big = "local t = 0\n";
  for (int i = 0; i < 50000; ++i) big += "t = t + {$orders.amount} * 2\n";
  big += "return t";
  wxString message;
  int line = -1;
  EXPECT_TRUE(CheckLuaSyntax(big, message, line)) << message.utf8_string();

  wxString deep = "return " + wxString('(', 100000) + "1" + wxString(')', 100000);
  EXPECT_FALSE(CheckLuaSyntax(deep, message, line));
  EXPECT_TRUE(message.Contains("formula")) << message.utf8_string();
  EXPECT_EQ(line, 1);
}

// CPU time of the calling thread, so the bounds below measure the check's own work and not time
// spent waiting or by other threads.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The longest stretch of processor time between two beats, from its start.
class BeatGaps final : public WorkHeartbeat {
 public:
  BeatGaps() : WorkHeartbeat(true) {}
  // Beats once more so that the stretch from the last real beat up to now is counted too.
  double Longest() {
    Beat();
    return longest_;
  }

 private:
  // Called for each heartbeat beat and keeps the largest CPU-time gap between consecutive beats.
  void Beat() override {
    const double now = ThreadSeconds();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  // Starts at construction, so the first gap is measured from when the object was made.
  double last_ = ThreadSeconds();
  double longest_ = 0;
};

// A chain of 80,000 "or" (400 KB) took the check 7 to 14 s of processor
// time, the window held all along. The check gives the compile the second
// a report gives a formula's run, beating the window's heartbeat meanwhile.
TEST(CheckLuaSyntax, ACompileTooLongForAReportStopsAndSaysSo) {
  // Builds the chain of 80,000 " or x" described in the comment above the test.
  const wxString chain = wxString::FromUTF8(testsupport::CompileChain("local x return x", " or x", 80000));
  wxString message;
  int line = -1;
  BeatGaps gaps;
  const double start = ThreadSeconds();
  EXPECT_FALSE(CheckLuaSyntax(chain, message, line));
  // The whole check, including its stop, must use at most 2.5 × kProcessorTimeScale seconds of
  // thread CPU time.
  EXPECT_LT(ThreadSeconds() - start, 2.5 * testsupport::kProcessorTimeScale);
  // No stretch of work between beats may exceed the bound, so the heartbeat keeps beating during
  // the compile.
  EXPECT_LT(gaps.Longest(), testsupport::kMemoryWorkBeatBound);
  EXPECT_TRUE(message.Contains("too long to compile")) << message.utf8_string();
  EXPECT_EQ(line, 0);
}

}  // namespace
