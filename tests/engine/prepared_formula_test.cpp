#include "engine/prepared_formula.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bare_thread.h"

#include "engine/formula_sandbox.h"
#include "run_support/generation_control.h"
#include "support/resident_memory.h"

namespace {

const std::vector<wxString> kPlaceholders = {"{$t.name}", "{$t.qty}", "{@total}"};

std::vector<PlaceholderValue> Row(const char* name, const char* qty, const char* total) {
  return {{"{$t.name}", "VARCHAR", wxString::FromUTF8(name)},
          {"{$t.qty}", "", wxString::FromUTF8(qty)},
          {"{@total}", "", wxString::FromUTF8(total)}};
}

// A row whose text column holds a character no UTF-8 literal here can:
// a NUL, a lone surrogate, the last code point.
std::vector<PlaceholderValue> WithCharacter(const char* before, wchar_t c, const char* after) {
  std::vector<PlaceholderValue> row = Row("", "1", "2");
  row[0].value = wxString::FromUTF8(before) + wxString(&c, 1) + wxString::FromUTF8(after);
  return row;
}

const std::vector<std::vector<PlaceholderValue>>& Rows() {
  static const std::vector<std::vector<PlaceholderValue>> rows = {
      Row("North", "5", "12.5"),  Row("O'Brien", "-3", "1 234,50"), Row("a\"b\\c\nd", "0", "abc"),
      Row("]]..os.exit()", "", "-0"), Row("x') or ('", "1e3", ""),   Row("  ", "+5", "7"),
      Row("Kraków", "2,5", "-1.5e2"), Row("{$t.qty}", "10", "10"),
      Row("-", "-0", "007"),       Row("\xF0\x9F\x98\x80", std::string(400, '9').c_str(), "1."),
      // Numbers the short reader takes (up to 15 digits) and the ones it
      // leaves to Lua's reader, next to texts that look like numbers.
      Row("42", "123456789012345", "1234567890123456"), Row("-0", "0.1", "-12.50"),
      Row("1e3", "1.23456789012345", "9007199254740993"), Row("007", "0.000000000000001", "00000000000000012"),
      Row("0x10", "-999999999999999", "2.2250738585072014e-308"), Row("\xC5\xBC\xC3\xB3\xC5\x82w", "3.", ".5"),
      Row("inf", "nan", "1e400"), Row("0.3", "0.3", "-4.35"), Row("1.1", "2.675", "-0.07"),
      WithCharacter("a", 0, "b"), WithCharacter("x", 0xD800, "y"), WithCharacter("", 0x10FFFF, "")};
  return rows;
}

// Where the cells of placeholder i stand in a prepared row.
constexpr std::int32_t kColumnOf[] = {2, 0, 1};

struct FormulaCase {
  const char* formula;
  bool compiled;  // runs as data
};

void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.formula; }

class BothWays : public testing::TestWithParam<FormulaCase> {};

TEST_P(BothWays, SameResultAsTextSubstitution) {
  const wxString formula = wxString::FromUTF8(GetParam().formula);
  PreparedFormula prepared;
  prepared.Prepare(formula, kPlaceholders, "variable");
  EXPECT_EQ(prepared.IsCompiled(), GetParam().compiled) << GetParam().formula;
  prepared.BindColumns({kColumnOf[0], kColumnOf[1], kColumnOf[2]}, {Rows()[0][0].typeName, "", ""});
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& row : Rows()) {
      bool textOk = false;
      bool dataOk = false;
      const wxString text = EvaluateLuaFormula(SubstituteLuaPlaceholders(formula, row), &textOk, "variable");
      const wxString data = prepared.Evaluate(row, &dataOk);
      EXPECT_EQ(data, text) << GetParam().formula << " with " << row[0].value << "|" << row[1].value << "|"
                            << row[2].value;
      EXPECT_EQ(dataOk, textOk) << GetParam().formula;
      // The same row read from cells, bound in another order than the
      // placeholders.
      // A cell keeps valid Unicode only (a lone surrogate becomes U+FFFD),
      // so the cells are compared with the text path on the cells' texts.
      PreparedCell cells[3];
      for (size_t i = 0; i < 3; ++i) cells[kColumnOf[i]].push_back(row[i].value);
      auto cellRow = row;
      for (size_t i = 0; i < 3; ++i) cellRow[i].value = cells[kColumnOf[i]].Text();
      bool cellTextOk = false;
      const wxString cellText =
          EvaluateLuaFormula(SubstituteLuaPlaceholders(formula, cellRow), &cellTextOk, "variable");
      bool cellsOk = !cellTextOk;
      EXPECT_EQ(prepared.EvaluateRow(cells, 3, &cellsOk), cellText) << GetParam().formula << " from cells";
      EXPECT_EQ(cellsOk, cellTextOk) << GetParam().formula << " from cells";
      // The UTF-8 form is what a cell keeps of that text.
      std::string utf8;
      bool utf8Ok = !cellTextOk;
      prepared.EvaluateRowUtf8(cells, 3, &utf8, &utf8Ok);
      PreparedCell expected;
      expected.SetText(cellText);
      EXPECT_EQ(utf8, std::string(expected.Utf8())) << GetParam().formula << " as UTF-8";
      EXPECT_EQ(utf8Ok, cellTextOk) << GetParam().formula << " as UTF-8";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    PreparedFormula, BothWays,
    testing::Values(FormulaCase{"return {$t.qty} * 2", true}, FormulaCase{"return {$t.qty} + {@total}", true},
                    FormulaCase{"return 5-{$t.qty}", true}, FormulaCase{"return {$t.qty}^2", true},
                    FormulaCase{"return {$t.name} .. '!'", true},
                    // A stray byte and an encoded surrogate: no valid UTF-8.
                    FormulaCase{"return {$t.name} .. '\\255\\237\\160\\128'", true}, FormulaCase{"return '{$t.name}'", true},
                    FormulaCase{"return \"{$t.name}\" == {$t.name}", true},
                    FormulaCase{"return tostring({@total})", true},
                    FormulaCase{"return type({$t.qty})", true},
                    FormulaCase{"if {$t.qty} > 1 then return 'big' else return 'small' end", true},
                    FormulaCase{"local x = {$t.qty} or 0 return x * 3", true},
                    FormulaCase{"local s = 0 for i = 1, 10 do s = s + i end return s", true},
                    FormulaCase{"local a b = (b or 0) + 1 return b", true},
                    FormulaCase{"return string.upper({$t.name})", true},
                    FormulaCase{"return ({$t.name}):upper()", true}, FormulaCase{"return {$t.name}:upper()", false},
                    FormulaCase{"return NumberToText({@total})", true},
                    FormulaCase{"return FormatDate({$t.name}, 'YYYY-MM-DD')", true},
                    FormulaCase{"x = (x or 0) + 1 return x", true}, FormulaCase{"math.pi = {$t.qty} return math.pi", true},
                    FormulaCase{"return math.pi", true}, FormulaCase{"return 'a{$t.name}b'", false},
                    FormulaCase{"return [[{$t.name}]]", false}, FormulaCase{"return {$t.qty} -- {$t.name}", true},
                    FormulaCase{"return {$t.qty} + nil", true}, FormulaCase{"return (", false},
                    FormulaCase{"return ...", false}, FormulaCase{"while true do end", true},
                    FormulaCase{"return {$t.qty}..'x'", false}, FormulaCase{"", false},
                    FormulaCase{"return select('#', {$t.qty}, {$t.qty})", true},
                    // Exact values, the sign of zero, byte lengths and types.
                    FormulaCase{"return string.format('%.17g', {$t.qty})", true},
                    FormulaCase{"return string.format('%.17g', {@total})", true},
                    FormulaCase{"return 1 / {$t.qty}", true}, FormulaCase{"return -{@total}", true},
                    FormulaCase{"return #{$t.name}", true}, FormulaCase{"return type({$t.name})", true},
                    FormulaCase{"return {$t.name} == '{$t.name}'", true},
                    FormulaCase{"return '{$t.qty}' .. \"{@total}\"", true},
                    FormulaCase{"return string.byte({$t.name}, 1, -1)", true},
                    // Globals assigned in an environment shared between rows.
                    FormulaCase{"a, b = {$t.qty}, {@total} return tostring(b) .. tostring(a)", true},
                    FormulaCase{"function f() return {$t.qty} end return f()", true},
                    FormulaCase{"local r = tostring({$t.qty}) tostring = nil return r", true},
                    FormulaCase{"if seen then return 'again' end seen = {$t.name} return seen", true},
                    FormulaCase{"local t = {} t.x = {$t.qty} return t.x", true},
                    FormulaCase{"if math.seen then return 'again' end math.seen = {$t.qty} return 'first'", true},
                    FormulaCase{"local m = math if m.seen then return 'again' end m.seen = 1 return 'first'", true},
                    // Fresh environments: library copies whole where the code can reach them.
                    FormulaCase{"local n = 0 for k in pairs(math) do n = n + 1 end local t = {} t.x = {$t.qty} return n",
                                true},
                    FormulaCase{"local n = 0 for k, v in pairs(_G) do n = n + 1 end return n .. {$t.name}", true},
                    FormulaCase{"local n = 0 for k, v in pairs(_G.os) do n = n + 1 end _G.x = {$t.qty} return n", true},
                    FormulaCase{"local t = {} t[1] = {$t.name} return ('%s!'):format(t[1]) .. type(os)", true},
                    FormulaCase{"local t = {} t[1] = {$t.qty} return type(unpack) .. type(_VERSION) .. type(FormatDate) .. t[1]",
                                true},
                    FormulaCase{"function string.twice(s) return s .. s end return string.twice({$t.name})", true},
                    // Strings that go on past a line end: \z, or a backslash before CR LF.
                    FormulaCase{"return 'Name: \\z\n{$t.name}'", false},
                    FormulaCase{"return 'a\\\r\n{$t.name}'", false},
                    FormulaCase{"return 'a\\z\n' .. {$t.name}", true},
                    FormulaCase{"local s = 'a\\z\n' if math.seen then return 'again' end math.seen = {$t.qty} "
                                "return 'first' --'",
                                true},
                    FormulaCase{"return {$t.qty} --[==[ ]] x = 1 ]==] + 1", true},
                    FormulaCase{"return #[==[a]]{$t.name}]==]", false},
                    // Next to a name the argument would join it.
                    FormulaCase{"local a5 = 'x' return a{$t.qty}", false}));

// An assignment LuaJIT runs but an older reading took for part of a string
// must not let the first row's run leave state for the next.
TEST(PreparedFormula, AssignmentAfterAStringThatGoesOnIsSeen) {
  PreparedFormula prepared;
  prepared.Prepare("local s = 'a\\z\n' if math.seen then return 'again' end math.seen = 1 return 'first' --'",
                   kPlaceholders, "v");
  EXPECT_EQ(prepared.Evaluate(Row("", "1", ""), nullptr), "first");
  EXPECT_EQ(prepared.Evaluate(Row("", "1", ""), nullptr), "first");
}

TEST(PreparedFormula, GlobalsDoNotLeakBetweenRows) {
  PreparedFormula prepared;
  prepared.Prepare("x = (x or 0) + {$t.qty} return x", kPlaceholders, "v");
  ASSERT_TRUE(prepared.IsCompiled());
  EXPECT_EQ(prepared.Evaluate(Row("", "5", ""), nullptr), "5");
  EXPECT_EQ(prepared.Evaluate(Row("", "5", ""), nullptr), "5");
  prepared.Prepare("local a b = (b or 0) + {$t.qty} return b", kPlaceholders, "v");
  EXPECT_EQ(prepared.Evaluate(Row("", "5", ""), nullptr), "5");
  EXPECT_EQ(prepared.Evaluate(Row("", "5", ""), nullptr), "5");
}

TEST(PreparedFormula, SharedEnvironmentIsPutBackAfterFailedRuns) {
  PreparedFormula prepared;
  prepared.Prepare("if x then return 'leak' end x = 1 tostring = nil if {$t.qty} > 3 then error('stop') end "
                   "return 'ok'",
                   kPlaceholders, "v");
  ASSERT_TRUE(prepared.IsCompiled());
  bool ok = true;
  EXPECT_TRUE(prepared.Evaluate(Row("", "5", ""), &ok).EndsWith("stop"));
  EXPECT_FALSE(ok);
  EXPECT_EQ(prepared.Evaluate(Row("", "1", ""), &ok), "ok");
  EXPECT_TRUE(ok);
  EXPECT_EQ(prepared.Evaluate(Row("", "1", ""), &ok), "ok");
  EXPECT_EQ(EvaluateLuaFormula("return tostring(1)", &ok, "v"), "1");
}

TEST(PreparedFormula, LimitHitIsArmedAgainForTheNextRun) {
  PreparedFormula prepared;
  prepared.Prepare("if {$t.qty} > 3 then while true do pcall(function() while true do end end) end end "
                   "local s = 0 for i = 1, 50000 do s = s + i end return s + {$t.qty}",
                   kPlaceholders, "v");
  ASSERT_TRUE(prepared.IsCompiled());
  bool ok = true;
  EXPECT_TRUE(prepared.Evaluate(Row("", "5", ""), &ok).EndsWith("Lua instruction limit exceeded."));
  EXPECT_FALSE(ok);
  // Each run gets the whole limit again, and so does the next compile.
  EXPECT_EQ(prepared.Evaluate(Row("", "1", ""), &ok), "1250025001");
  EXPECT_TRUE(ok);
  PreparedFormula next;
  next.Prepare("return {$t.qty} + 1", kPlaceholders, "v");
  ASSERT_TRUE(next.IsCompiled());
  EXPECT_EQ(next.Evaluate(Row("", "1", ""), &ok), "2");
}

TEST(PreparedFormula, CellsOutsideTheRowReadAsEmpty) {
  PreparedFormula prepared;
  prepared.Prepare("return type({$t.qty}) .. '/' .. {$t.name} .. '/' .. {@total}", kPlaceholders, "v");
  ASSERT_TRUE(prepared.IsCompiled());
  prepared.BindColumns({0, 5, -1}, {"VARCHAR"});
  PreparedCell cells[2];
  cells[0].push_back("n");
  cells[1].push_back("9");
  bool ok = false;
  // Column 5 lies past the row, -1 names no column, the third type is missing.
  const wxString expected = prepared.Evaluate(Row("n", "", ""), nullptr);
  EXPECT_EQ(prepared.EvaluateRow(cells, 2, &ok), expected);
  EXPECT_TRUE(ok);
  // An empty value of a non-text type reads as the number 0.
  EXPECT_EQ(expected, "number/n/0");
  EXPECT_EQ(prepared.EvaluateRow(nullptr, 0, &ok), "number//0");
}

TEST(PreparedFormula, CharacterBeyondUnicodeTakesTheTextPath) {
  // The toolkit's converter refuses the whole text, so the text path runs
  // an empty chunk; the data path must not make up bytes of its own.
  const std::vector<PlaceholderValue> row = WithCharacter("a", 0x110000, "b");
  PreparedFormula prepared;
  prepared.Prepare("return {$t.name} .. '!'", kPlaceholders, "v");
  ASSERT_TRUE(prepared.IsCompiled());
  bool textOk = false;
  bool dataOk = false;
  const wxString text = EvaluateLuaFormula(SubstituteLuaPlaceholders("return {$t.name} .. '!'", row), &textOk, "v");
  EXPECT_EQ(prepared.Evaluate(row, &dataOk), text);
  EXPECT_EQ(dataOk, textOk);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// An argument's text becomes UTF-8 in a buffer the thread keeps for the next
// runs, up to a size: a longer one is converted on its own. After a run with
// an argument of 8 Mi characters the thread holds little more than the
// state's copy of it (8 MiB, garbage until its next collection), far less
// than three bytes a character: kept in the buffer, the UTF-8 would hold four
// bytes a character (what any text may take) for good. Measured in a child
// of a thread of its own, whose buffer is new.
TEST(PreparedFormula, ALongArgumentLeavesNoLargeBuffer) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size grows";
  std::vector<PlaceholderValue> row = Row("", "1", "2");
  constexpr size_t kCharacters = 8u << 20;
  row[0].value = wxString('x', kCharacters);
  bool compiled = false;
  testsupport::MemoryGrowth growth;
  std::thread([&] {
    PreparedFormula prepared;
    prepared.Prepare("return #{$t.name}", kPlaceholders, "long argument");
    compiled = prepared.IsCompiled();
    growth = testsupport::MeasureMemoryGrowth([&] {
      bool ok = false;
      if (prepared.Evaluate(row, &ok) != wxString::Format("%zu", kCharacters) || !ok) std::_Exit(1);
      ReclaimFormulaMemory();
    });
  }).join();
  ASSERT_TRUE(compiled);
  EXPECT_GE(growth.afterMiB, 0) << "the run did not give the argument's length";
  EXPECT_LT(growth.afterMiB, 3.0 * kCharacters / (1 << 20)) << "MiB held after the run";
}

// Out of memory at any point of compiling, running or releasing: the
// formula gives its result or fails with LuaJIT's memory error, and nothing
// ends the process.
TEST(PreparedFormulaDeathTest, OutOfMemoryAnywhereIsTheFormulasError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool good = true;
        RunOnBareThread([&] {
          for (size_t margin = 0; margin <= 48 * 1024 && good; margin += 32) {
            SetFormulaMemoryLimit(FormulaMemoryInUse() + margin);
            bool ok = true;
            wxString result;
            {
              PreparedFormula prepared;
              prepared.Prepare("x = {$t.qty} * 2 return x .. {$t.name}", kPlaceholders, "v");
              result = prepared.Evaluate(Row("n", "5", ""), &ok);
            }
            if (ok ? result != "10n" : result != "not enough memory") {
              std::fprintf(stderr, "margin %zu: [%s]\n", margin, result.utf8_string().c_str());
              good = false;
            }
          }
          SetFormulaMemoryLimit(kFormulaMemoryLimit);
        });
        std::_Exit(good ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PreparedFormula, CancelledGenerationStopsIt) {
  QuorvelGenerationControl control;
  CurrentGenerationScope scope(&control);
  control.RequestCancel(CancelReason::Cancelled);
  PreparedFormula prepared;
  prepared.Prepare("while true do pcall(function() end) end return {$t.qty}", kPlaceholders, "v");
  bool ok = true;
  EXPECT_TRUE(prepared.Evaluate(Row("", "1", ""), &ok).EndsWith("Report generation cancelled."));
  EXPECT_FALSE(ok);
}

}  // namespace
