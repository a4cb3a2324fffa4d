#include "engine/prepared_formula.h"

#include <gtest/gtest.h>

#include "engine/formula_sandbox.h"
#include "engine/common/generation_control.h"

namespace {

const std::vector<wxString> kPlaceholders = {"{$t.name}", "{$t.qty}", "{@total}"};

std::vector<PlaceholderValue> Row(const char* name, const char* qty, const char* total) {
  return {{"{$t.name}", "VARCHAR", wxString::FromUTF8(name)},
          {"{$t.qty}", "", wxString::FromUTF8(qty)},
          {"{@total}", "", wxString::FromUTF8(total)}};
}

const std::vector<std::vector<PlaceholderValue>>& Rows() {
  static const std::vector<std::vector<PlaceholderValue>> rows = {
      Row("North", "5", "12.5"),  Row("O'Brien", "-3", "1 234,50"), Row("a\"b\\c\nd", "0", "abc"),
      Row("]]..os.exit()", "", "-0"), Row("x') or ('", "1e3", ""),   Row("  ", "+5", "7"),
      Row("Kraków", "2,5", "-1.5e2"), Row("{$t.qty}", "10", "10"),
      Row("-", "-0", "007"),       Row("\xF0\x9F\x98\x80", std::string(400, '9').c_str(), "1.")};
  return rows;
}

struct FormulaCase {
  const char* formula;
  bool compiled;  // runs as data
};

class BothWays : public testing::TestWithParam<FormulaCase> {};

TEST_P(BothWays, SameResultAsTextSubstitution) {
  const wxString formula = wxString::FromUTF8(GetParam().formula);
  PreparedFormula prepared;
  prepared.Prepare(formula, kPlaceholders, "variable");
  EXPECT_EQ(prepared.IsCompiled(), GetParam().compiled) << GetParam().formula;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& row : Rows()) {
      bool textOk = false;
      bool dataOk = false;
      const wxString text = EvaluateLuaFormula(SubstituteLuaPlaceholders(formula, row), &textOk, "variable");
      const wxString data = prepared.Evaluate(row, &dataOk);
      EXPECT_EQ(data, text) << GetParam().formula << " with " << row[0].value << "|" << row[1].value << "|"
                            << row[2].value;
      EXPECT_EQ(dataOk, textOk) << GetParam().formula;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    PreparedFormula, BothWays,
    testing::Values(FormulaCase{"return {$t.qty} * 2", true}, FormulaCase{"return {$t.qty} + {@total}", true},
                    FormulaCase{"return 5-{$t.qty}", true}, FormulaCase{"return {$t.qty}^2", true},
                    FormulaCase{"return {$t.name} .. '!'", true}, FormulaCase{"return '{$t.name}'", true},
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
                    FormulaCase{"return select('#', {$t.qty}, {$t.qty})", true}));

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
