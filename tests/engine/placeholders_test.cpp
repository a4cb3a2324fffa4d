#include "engine/placeholders.h"

#include <gtest/gtest.h>

#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// A report with prepared columns t.name, t.qty (INTEGER), t.flag, t.note
// (TEXT), {@total}, {?city} and the summary {#sum}.
class PreparedReport : public testing::Test {
 protected:
  void SetUp() override {
    report.columnTables = {"t", "t", "t", "t", "variable", "parameter", "summary"};
    report.columnNames = {"name", "qty", "flag", "note", "{@total}", "{?city}", "{#sum}"};
    report.columnTypes = {"VARCHAR", "INTEGER", "", "TEXT", "string", "string", "SUM"};
    report.columnKinds = {4, 4, 4, 4, 5, 6, 7};
    report.dataColumnCount = 4;
    report.summaries = new QuorvelSummaries();
    report.summaries->Add("sum", "t.qty", 0, 0, "");
  }
  void AddRow(std::vector<wxString> cells) {
    PreparedRow* old = report.rows;
    report.rows = NewPreparedRowArray(report.rowCount + 1);
    for (int i = 0; i < report.rowCount; ++i) report.rows[i] = old[i];
    delete[] old;
    PreparedRow row = NewPreparedRow(report.columnNames.size());
    for (size_t i = 0; i < cells.size(); ++i)
      if (!cells[i].empty()) row[i].push_back(cells[i]);
    report.rows[report.rowCount++] = row;
    report.rowCapacity = report.rowCount;
  }
  wxString Expression(const wxString& expression, int row = 0) {
    return report.EvaluateExpression(expression, row, report.rows, report.rowCount, report.columnTables,
                                     report.columnNames, report.columnTypes, report.columnKinds);
  }
  Quorvel report{"r"};
};

TEST_F(PreparedReport, FindPreparedColumnForms) {
  const auto find = [&](const char* ref) {
    return FindPreparedColumn(ref, report.columnTables, report.columnNames, report.columnKinds);
  };
  EXPECT_EQ(find("t.qty"), 1);
  EXPECT_EQ(find(" {$t.qty} "), 1);
  EXPECT_EQ(find("{@total}"), 4);
  EXPECT_EQ(find("total"), 4);
  EXPECT_EQ(find("variable.total"), 4);
  EXPECT_EQ(find("parameter.city"), 5);
  EXPECT_EQ(find("variable.city"), -1);
  EXPECT_EQ(find("{#sum}"), -1);
  EXPECT_EQ(find("T.qty"), -1);
}

TEST(TextToBoolTest, Table) {
  for (const char* text : {"", "  ", "0", "false", "FALSE", "no", "Nie", "off", "null", "0.00", "0,0", " 0 "})
    EXPECT_FALSE(TextToBool(text)) << text;
  for (const char* text : {"1", "2", "abc", "true", "-0.5", "yes"}) EXPECT_TRUE(TextToBool(text)) << text;
}

TEST(EscapeTest, AllSpecials) {
  EXPECT_EQ(EscapeLuaStringLiteral("a\\b'c\"d\re\nf"), "a\\\\b\\'c\\\"d\\re\\nf");
}

struct ConditionCase {
  const char* condition;
  std::vector<const char*> cells;  // name, qty, flag, note, total, city
  bool expected;
};

class Conditions : public PreparedReport, public testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, Evaluate) {
  std::vector<wxString> cells;
  for (const char* c : GetParam().cells) cells.push_back(wxString::FromUTF8(c));
  cells.resize(7);
  AddRow(cells);
  EXPECT_EQ(report.EvaluateCondition(0, wxString::FromUTF8(GetParam().condition), false), GetParam().expected)
      << GetParam().condition << " / " << report.lastError;
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, Conditions,
    testing::Values(
        ConditionCase{"", {}, true}, ConditionCase{"   ", {}, true},
        ConditionCase{"{$t.flag}", {"", "", "Nie"}, false}, ConditionCase{"{$t.flag}", {"", "", "0,00"}, false},
        ConditionCase{"{$t.flag}", {"", "", ""}, false}, ConditionCase{"{$t.flag}", {"", "", "2"}, true},
        ConditionCase{"{$t.flag}", {"", "", "abc"}, true},
        ConditionCase{"{$t.qty} >= 10", {"", "1 234,5"}, true},
        ConditionCase{"{$t.qty} >= 10", {"", "9"}, false},
        ConditionCase{"'{$t.name}' == 'O\\'Brien'", {"O'Brien"}, true},
        ConditionCase{"{$t.name} == 'O\\'Brien'", {"O'Brien"}, true},
        ConditionCase{"{$t.name} == \"a\\\"b\"", {"a\"b"}, true},
        ConditionCase{"not {$t.flag}", {"", "", "x"}, false},
        ConditionCase{"NOT {$t.flag}", {"", "", "0"}, true},
        // Negative numbers after a minus do not start a comment.
        ConditionCase{"5-{$t.qty} == 8", {"", "-3"}, true},
        ConditionCase{"{$t.qty}^2 == 9", {"", "-3"}, true},
        // Values that look like code stay strings.
        ConditionCase{"{$t.name} == 'x'", {"x' or 'a'=='a"}, false},
        ConditionCase{"{$t.name} == 'x'", {"x') or true or ('"}, false},
        ConditionCase{"{$t.name} == 'x'", {"os.exit()"}, false},
        ConditionCase{"{$t.note} == 'a\\nb'", {"", "", "", "a\nb"}, true},
        ConditionCase{"[[{$t.note}]] == 'a]]b'", {"", "", "", "a]]b"}, true},
        ConditionCase{"[==[x{$t.note}]==] == 'x]]..os.exit()..[['", {"", "", "", "]]..os.exit()..[["}, true},
        ConditionCase{"'{$t.note}' ~= '' -- {$t.note}", {"", "", "", "a\n]] os.exit() --"}, true},
        // A value is not searched for other placeholders.
        ConditionCase{"{$t.name} == '{$t.note}'", {"{$t.note}", "", "", "z"}, false},
        ConditionCase{"{$t.name} == '{$t.note}'", {"z", "", "", "z"}, true},
        ConditionCase{"{@total} > 1 and {?city} == 'Kraków'", {"", "", "", "", "2", "Kraków"}, true},
        // The quoting is decided for each occurrence.
        ConditionCase{"'{$t.name}' == {$t.name}", {"a'b"}, true}));

TEST_F(PreparedReport, NoRowsIsFalseWithoutLua) {
  EXPECT_FALSE(report.EvaluateCondition(0, "{$t.qty} > 1", true));
  EXPECT_TRUE(report.EvaluateCondition(0, "1 < 2", false));
}

TEST_F(PreparedReport, FailingConditionKeepsFirstError) {
  AddRow({"", "abc"});
  EXPECT_TRUE(report.EvaluateCondition(0, "{$t.qty} >= 10", true));
  EXPECT_TRUE(report.lastError.StartsWith("Section condition failed: [string \"section condition\"]:1:"))
      << report.lastError;
  const wxString first = report.lastError;
  EXPECT_FALSE(report.EvaluateCondition(0, "nil + 1 == 2", false));
  EXPECT_EQ(report.lastError, first);
}

TEST_F(PreparedReport, BrokenConditionsKeepSectionVisible) {
  AddRow({"a"});
  QuorvelSection section("s", 10, 0, 0, true, 0, *wxWHITE, "nil + 1 == 1", "nil + 1 == 1");
  EXPECT_TRUE(report.IsSectionVisible(&section, 0));
  section.hideWhen = "{$t.name} == 'a'";
  EXPECT_FALSE(report.IsSectionVisible(&section, 0));
  EXPECT_FALSE(report.IsSectionVisible(nullptr, 0));
}

TEST_F(PreparedReport, SubstituteRowValuesPlain) {
  AddRow({"North", "5", "", "", "7", "Gdańsk", "12"});
  EXPECT_EQ(report.SubstituteRowValues(9, "{$t.name}/{#sum}/{@total}/{?city}/{$t.flag}"), "North/12/7/Gdańsk/");
  EXPECT_EQ(report.SubstituteRowLiterals(0, "{$t.name} {$t.qty} {$t.flag}"), "'North' 5 ''");
}

struct ExpressionCase {
  const char* expression;
  const char* cell;
  const char* expected;
};

class Expressions : public PreparedReport, public testing::WithParamInterface<ExpressionCase> {};

TEST_P(Expressions, Evaluate) {
  AddRow({wxString::FromUTF8(GetParam().cell), "12"});
  EXPECT_EQ(Expression(wxString::FromUTF8(GetParam().expression)), wxString::FromUTF8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, Expressions,
    testing::Values(ExpressionCase{"{$t.name}", "North", "North"}, ExpressionCase{"t.name", "North", "North"},
                    ExpressionCase{"{$t.name} .. 'x'", "North", "'North' .. 'x'"},
                    ExpressionCase{"return ({$t.name}):upper()", "North", "NORTH"},
                    ExpressionCase{"return {$t.name} .. '|'", "1,5", "1,5|"},
                    ExpressionCase{"return {$t.qty} + 1", "", "13"},
                    ExpressionCase{"return {$t.name}", "a'b\"c]]\n", "a'b\"c]]\n"},
                    ExpressionCase{"{#sum}", "x", ""}, ExpressionCase{"summary.sum", "x", ""},
                    ExpressionCase{"Summary.sum", "x", ""}));

TEST_F(PreparedReport, GroupKeysStopOnCancel) {
  for (int i = 0; i < 600; ++i) AddRow({wxString::Format("n%d", i)});
  report.groups = new QuorvelGroups();
  ReportGroup group;
  group.name = "g";
  group.expression = "{$t.name}";
  report.groups->AddGroup(group);
  report.ComputeGroupKeys();
  ASSERT_EQ(report.groupKeys.size(), 600u);
  EXPECT_EQ(report.groupKeys.Key(599, 0), "n599");

  QuorvelGenerationControl control;
  CurrentGenerationScope scope(&control);
  report.groups->groups[0].expression = "return {$t.name} == 'n300' and CANCEL() or {$t.name}";
  // The formula cannot reach the control; cancel from the test between rows
  // by using a second group whose first rows run before the check.
  control.RequestCancel(CancelReason::Cancelled);
  report.ComputeGroupKeys();
  EXPECT_TRUE(report.groupKeys.Key(0, 0).empty());
}

}  // namespace
