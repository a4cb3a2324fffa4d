/*
 * Checks CalculatePreparedData, which takes a report definition (variables, summaries, groups,
 * parameters) and a working table of query rows and fills the report's prepared table: the data
 * columns first, then one column per variable, summary and parameter, plus a group key per row and
 * group. The fixture's Define loads both sides, Calculate runs the step, and Column reads one
 * finished column back as UTF-8 texts, so each test calls them in that order. Table-driven cases
 * cover the computed values. Separate tests cover the column layout, group keys, reference lookup,
 * memory limits, cancelling and progress.
 */
#include "engine/calculated_columns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "run_support/generation_control.h"
#include "engine/row_sink.h"
#include "model/drag_shape.h"
#include "model/prepared_columns.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

// A name paired with one text, reused for columns, variables, groups and parameters.
struct Named {
  const char* name;
  const char* text;  // formula, type, current value or expression
};

// The type and scope take the kSummary constants. The group names a group id and matters for group
// scope, and an empty source is used by the COUNT cases.
struct SummarySpec {
  const char* name;
  const char* source;
  std::int32_t type;
  std::int32_t scope;
  const char* group;
};

// A report definition and its query's rows; nullptr cells are NULL.
struct Definition {
  std::vector<Named> columns = {};  // result column name and type
  std::vector<std::vector<const char*>> rows = {};
  std::vector<Named> variables = {};
  std::vector<SummarySpec> summaries = {};
  std::vector<Named> groups = {};  // id and expression
  std::vector<Named> parameters = {};
};

// Holds one report, one working table, settings and a generation control, fresh for each test.
class Calculated : public testing::Test {
 protected:
  // Adds the definitions to the report in a fixed order and then builds rows as wide as every
  // column the calculation will add. With one data column, one variable and one summary, each row
  // gets 3 cells, and only the first is filled.
  void Define(const Definition& d) {
    for (const Named& v : d.variables) report.variables->Add(wxString::FromUTF8(v.name), wxString::FromUTF8(v.text));
    for (const SummarySpec& s : d.summaries) report.summaries->Add(s.name, s.source, s.type, s.scope, s.group);
    for (const Named& p : d.parameters) report.parameters->Add(p.name, wxString::FromUTF8(p.text), "");
    for (const Named& g : d.groups) {
      ReportGroup group;
      group.id = g.name;
      group.name = g.name;
      group.expression = wxString::FromUTF8(g.text);
      report.groups->AddGroup(group);
    }
    for (const Named& c : d.columns) table.columns.push_back({c.name, c.text});
    table.hasColumns = true;
    table.columnCount = static_cast<std::int32_t>(d.columns.size() + d.variables.size() + d.summaries.size() +
                                                  d.parameters.size());
    for (const auto& cells : d.rows) {
      PreparedRow row = NewPreparedRow(static_cast<size_t>(table.columnCount));
      // A null cell is stored as an empty text, so it reads back as "" (see DataStaysData).
      for (size_t i = 0; i < cells.size(); ++i) row[i].push_back(cells[i] ? wxString::FromUTF8(cells[i]) : wxString());
      table.rows.push_back(row);
    }
  }

  // The error is seeded with a non-empty text so tests can see it is cleared on success and on
  // cancelling.
  CalculationOutcome Calculate() { return CalculatePreparedData(report, table, settings, control, &error); }

  // The texts of the prepared column named by its placeholder or reference.
  std::vector<std::string> Column(const wxString& reference) const {
    // The lookup first goes through the report's reference rules, then falls back to an exact
    // column-name match. The result is empty if neither finds the column, and each cell must hold
    // exactly one value.
    std::int32_t column = FindPreparedColumn(reference, report.columnTables, report.columnNames, report.columnKinds);
    for (size_t i = 0; column < 0 && i < report.columnNames.size(); ++i)
      if (report.columnNames[i] == reference) column = static_cast<std::int32_t>(i);
    std::vector<std::string> texts;
    if (column < 0) return texts;
    for (std::int32_t r = 0; r < report.rowCount; ++r) {
      const PreparedCell& cell = report.rows[r][column];
      EXPECT_EQ(cell.size(), 1u) << "row " << r;
      texts.push_back(PreparedCellText(cell).utf8_string());
    }
    return texts;
  }

  Quorvel report{"r"};
  WorkingTable table;
  GenerationSettings settings;
  QuorvelGenerationControl control;
  wxString error = "stale";
};

struct CalculationCase {
  const char* name;
  Definition definition;
  const char* column;  // placeholder or reference of the column checked
  std::vector<std::string> expected;
};

const CalculationCase kCases[] = {
    {"CountRunsOneTwoThree",
     {{{"t.a", "TEXT"}}, {{"x"}, {"y"}, {nullptr}}, {}, {{"n", "", kSummaryCount, kSummaryScopeReport, ""}}},
     "{#n}", {"1", "2", "3"}},
    {"SumWithTwoDecimals",
     {{{"t.a", "TEXT"}}, {{"1.5"}, {"2"}}, {}, {{"s", "t.a", kSummarySum, kSummaryScopeReport, ""}}},
     "{#s}", {"1.50", "3.50"}},
    {"SumReadsLocalNumbersAndSkipsText",
     {{{"t.a", "TEXT"}}, {{"1 234,5"}, {"abc"}, {nullptr}, {"-0.25"}},
      {}, {{"s", "{$t.a}", kSummarySum, kSummaryScopeReport, ""}}},
     "{#s}", {"1234.50", "1234.50", "1234.50", "1234.25"}},
    {"SumWithoutSourceIsPuste",
     {{{"t.a", "TEXT"}}, {{"1"}, {"2"}}, {}, {{"s", "t.missing", kSummarySum, kSummaryScopeReport, ""}}},
     "{#s}", {"puste", "puste"}},
    {"GroupCountShowsRunTotalFirst",
     {{{"t.k", "TEXT"}}, {{"A"}, {"A"}, {"B"}}, {}, {{"n", "", kSummaryCount, kSummaryScopeGroup, "g"}},
      {{"g", "{$t.k}"}}},
     "{#n}", {"2", "2", "1"}},
    {"GroupSumRestartsPerRun",
     {{{"t.k", "TEXT"}, {"t.v", "INTEGER"}}, {{"A", "1"}, {"A", "2"}, {"A", "4"}, {"B", "8"}}, {},
      {{"s", "t.v", kSummarySum, kSummaryScopeGroup, "g"}}, {{"g", "t.k"}}},
     "{#s}", {"7.00", "3.00", "7.00", "8.00"}},
    {"GroupCountTwoRuns",
     {{{"t.k", "TEXT"}}, {{"A"}, {"B"}, {"B"}}, {}, {{"n", "", kSummaryCount, kSummaryScopeGroup, "g"}},
      {{"g", "{$t.k}"}}},
     "{#n}", {"1", "2", "2"}},
    {"InnerGroupRestartsWhenTheOuterChanges",
     {{{"t.k1", "TEXT"}, {"t.k2", "TEXT"}}, {{"X", "a"}, {"X", "a"}, {"Y", "a"}, {"Y", "b"}, {"Y", "b"}}, {},
      {{"n", "", kSummaryCount, kSummaryScopeGroup, "inner"}}, {{"outer", "{$t.k1}"}, {"inner", "{$t.k2}"}}},
     "{#n}", {"2", "2", "1", "2", "2"}},
    {"GroupSummaryWithoutUsableGroupKeepsReportScope",
     {{{"t.k", "TEXT"}}, {{"A"}, {"B"}}, {}, {{"n", "", kSummaryCount, kSummaryScopeGroup, "nope"}},
      {{"g", "{$t.k}"}}},
     "{#n}", {"1", "2"}},
    {"VariableTimesTwo",
     {{{"t.a", "INTEGER"}}, {{"21"}, {"-4"}}, {{"v", "return {$t.a} * 2"}}},
     "{@v}", {"42", "-8"}},
    {"NegativeAfterMinusIsNoComment",
     {{{"t.a", "INTEGER"}}, {{"-3"}}, {{"v", "return 10-{$t.a}"}}},
     "{@v}", {"13"}},
    {"TextColumnStaysText",
     {{{"t.a", "TEXT"}}, {{"21"}, {"abc"}}, {{"v", "return type({$t.a})"}}},
     "{@v}", {"string", "string"}},
    {"DataStaysData",
     {{{"t.s", "TEXT"}},
      {{"O'Brien \"x\""}, {"]]..os.exit()"}, {"a\nb\\"}, {"-5"}, {"') or ('1"}, {"-- comment"}, {nullptr}},
      {{"v", "return {$t.s}"}}},
     "{@v}", {"O'Brien \"x\"", "]]..os.exit()", "a\nb\\", "-5", "') or ('1", "-- comment", ""}},
    {"DataInsideQuotesAndLongStrings",
     {{{"t.s", "TEXT"}}, {{"]]'\"x"}}, {{"q", "return '<{$t.s}>'"}, {"l", "return [[<{$t.s}>]]"}}},
     "{@l}", {"<]]'\"x>"}},
    {"FormulaWithoutDollarRunsAsItIs",
     {{{"t.a", "TEXT"}}, {{"1"}}, {{"v", "return 5 + 1"}}},
     "{@v}", {"6"}},
    {"DollarLeftAfterReplacingRunsTheStoredText",
     {{{"t.a", "TEXT"}}, {{"1"}}, {{"v", "return '{$t.a}' .. '$'"}}},
     "{@v}", {"{$t.a}$"}},
    {"DollarInsideAValueDoesNotCount",
     {{{"t.a", "TEXT"}}, {{"$5"}}, {{"v", "return {$t.a} .. '!'"}}},
     "{@v}", {"$5!"}},
    {"NumberToTextWithoutLua",
     {{{"t.a", "TEXT"}}, {{"2"}}, {{"v", "NumberToText({$t.a})"}}},
     "{@v}", {" dwa z\xC5\x82ote zero groszy"}},
    {"NumberToTextWithoutPlaceholders",
     {{{"t.a", "TEXT"}}, {{"1"}, {"2"}}, {{"v", "NumberToText(12)"}}},
     "{@v}", {" dwana\xC5\x9B" "cie z\xC5\x82otych zero groszy", " dwana\xC5\x9B" "cie z\xC5\x82otych zero groszy"}},
    {"SecondPassPutsInTheSummary",
     {{{"t.a", "TEXT"}}, {{"x"}, {"y"}, {"z"}}, {{"v", "return {#total} + 1"}},
      {{"total", "", kSummaryCount, kSummaryScopeReport, ""}}},
     "{@v}", {"2", "3", "4"}},
    {"SecondPassNegativeSumAfterMinus",
     {{{"t.a", "INTEGER"}}, {{"-3"}, {"1"}}, {{"v", "return 10-{#s}"}},
      {{"s", "t.a", kSummarySum, kSummaryScopeReport, ""}}},
     "{@v}", {"13", "12"}},
    {"SecondPassSeesGroupScopeValues",
     {{{"t.k", "TEXT"}}, {{"A"}, {"A"}, {"B"}}, {{"v", "return {#n} * 10"}},
      {{"n", "", kSummaryCount, kSummaryScopeGroup, "g"}}, {{"g", "{$t.k}"}}},
     "{@v}", {"20", "20", "10"}},
    {"GroupSumLongTotalsReachTheFirstRowOfTheirRun",
     {{{"t.k", "TEXT"}, {"t.v", "REAL"}}, {{"A", "1234567.25"}, {"A", "0.25"}, {"B", "99999999"}}, {},
      {{"s", "t.v", kSummarySum, kSummaryScopeGroup, "g"}}, {{"g", "t.k"}}},
     "{#s}", {"1234567.50", "1234567.50", "99999999.00"}},
    {"LongVariableTexts",
     {{{"t.a", "TEXT"}}, {{"abc"}, {"a much longer value"}}, {{"v", "return {$t.a} .. '-suffix'"}}},
     "{@v}", {"abc-suffix", "a much longer value-suffix"}},
    {"VariableTextPastWhatACellBorrows",
     {{{"t.a", "TEXT"}}, {{"x"}, {"y"}}, {{"v", "return string.rep({$t.a}, 9000)"}}},
     "{@v}", {std::string(9000, 'x'), std::string(9000, 'y')}},
    // A column dragged from the schema names its schema table; a query that
    // gives the column no table delivers it as "data".
    {"SchemaTableReferenceReachesAnUntabledColumn",
     {{{"region", "TEXT"}, {"amount", "REAL"}}, {{"East", "10"}, {"West", "2.5"}},
      {{"vat", "return {$sales.amount} * 1.23"}}},
     "{@vat}", {"12.3", "3.075"}},
    {"SchemaTableReferenceAsSummarySource",
     {{{"region", "TEXT"}, {"amount", "REAL"}}, {{"East", "10"}, {"West", "2.5"}}, {},
      {{"s", "sales.amount", kSummarySum, kSummaryScopeReport, ""}}},
     "{#s}", {"10.00", "12.50"}},
    {"SchemaTableReferenceAsGroupKey",
     {{{"region", "TEXT"}}, {{"East"}, {"East"}, {"West"}}, {},
      {{"n", "", kSummaryCount, kSummaryScopeGroup, "g"}}, {{"g", "{$sales.region}"}}},
     "{#n}", {"2", "2", "1"}},
    {"SchemaTableReferenceInsideAGroupFormula",
     {{{"region", "TEXT"}}, {{"East"}, {"west"}, {"WEST"}}, {},
      {{"n", "", kSummaryCount, kSummaryScopeGroup, "g"}}, {{"g", "return ({$sales.region}):upper()"}}},
     "{#n}", {"1", "2", "2"}},
    {"ExactColumnWinsOverTheUntabledOne",
     {{{"sales.amount", "REAL"}, {"amount", "REAL"}}, {{"1", "100"}}, {{"v", "return {$sales.amount}"}}},
     "{@v}", {"1"}},
    {"ReferenceToNoColumnSaysWhichOne",
     {{{"amount", "REAL"}}, {{"1"}, {"2"}}, {{"v", "return {$sales.amount} + {$sales.nothing}"}}},
     "{@v}", {"No column of the report data matches {$sales.nothing}.",
              "No column of the report data matches {$sales.nothing}."}},
    {"AmbiguousUntabledColumnsBindNeither",
     {{{"id", "INTEGER"}, {"id", "INTEGER"}}, {{"1", "2"}}, {{"v", "return {$orders.id}"}}},
     "{@v}", {"No column of the report data matches {$orders.id}."}},
    {"ParameterHoldsItsCurrentValue",
     {{{"t.a", "TEXT"}}, {{"1"}, {"2"}}, {}, {}, {}, {{"city", "Krak\xC3\xB3w"}}},
     "{?city}", {"Krak\xC3\xB3w", "Krak\xC3\xB3w"}},
};

// Makes googletest print the case name instead of the struct's bytes.
void PrintTo(const CalculationCase& c, std::ostream* out) { *out << c.name; }

class CalculationCases : public Calculated, public testing::WithParamInterface<CalculationCase> {};

// Every case must finish, clear the error and produce exactly the expected texts.
TEST_P(CalculationCases, Column) {
  Define(GetParam().definition);
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(Column(wxString::FromUTF8(GetParam().column)), GetParam().expected);
}

// Instance names come from each case's name, which must therefore be unique and valid as an
// identifier.
INSTANTIATE_TEST_SUITE_P(CalculatedColumns, CalculationCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CalculationCase>& info) { return std::string(info.param.name); });

// Checks the finished layout: data columns, then variables, summaries and parameters. "orders|id"
// splits into table "orders" and name "id", and "dbo.orders.name" splits at its last dot.
TEST_F(Calculated, LayoutAndFinishedTable) {
  Define({{{"orders|id", "INTEGER"}, {"dbo.orders.name", "TEXT"}},
          {{"1", "a"}, {"2", nullptr}},
          {{"v", "return 1"}},
          {{"n", "", kSummaryCount, kSummaryScopeReport, ""}, {"s", "orders.id", kSummarySum, kSummaryScopeReport, ""}},
          {{"g", "{$orders.id}"}},
          {{"p", "7"}}});
  // The current value replaces the stored formula, so the variable yields 2 and its expression
  // column shows "return 2".
  report.variables->SetCurrentValue(0, "return 2");
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  EXPECT_EQ(report.columnTables, (std::vector<wxString>{"orders", "dbo.orders", "variable", "summary", "summary",
                                                         "parameter"}));
  EXPECT_EQ(report.columnNames, (std::vector<wxString>{"id", "name", "{@v}", "{#n}", "{#s}", "{?p}"}));
  EXPECT_EQ(report.columnTypes, (std::vector<wxString>{"INTEGER", "TEXT", "string", "COUNT", "SUM", "string"}));
  // Read in parallel with the other vectors: 4 for both data columns, 5 for the variable, 7 for
  // both summaries, 6 for the parameter.
  EXPECT_EQ(report.columnKinds, (std::vector<std::int32_t>{4, 4, 5, 7, 7, 6}));
  EXPECT_EQ(report.columnExpressions, (std::vector<wxString>{"", "", "return 2", "", "orders.id", "7"}));
  EXPECT_EQ(report.dataColumnCount, 2);
  EXPECT_EQ(report.rowCount, 2);
  EXPECT_EQ(report.rowCapacity, 2);
  // The rows end up in the report, and the working table is left without any.
  EXPECT_TRUE(table.rows.empty());
  ASSERT_EQ(report.groupKeys.size(), 2u);
  // Row 1's only group key is its orders.id value, "2".
  EXPECT_EQ(report.groupKeys.RowKeys(1), (std::vector<wxString>{"2"}));
  EXPECT_EQ(Column("{@v}"), (std::vector<std::string>{"2", "2"}));
  // The running sum of orders.id is 1, then 1+2=3.
  EXPECT_EQ(Column("{#s}"), (std::vector<std::string>{"1.00", "3.00"}));
  EXPECT_EQ(Column("dbo.orders.name"), (std::vector<std::string>{"a", ""}));
  const GenerationProgress progress = control.GetProgress();
  // A finished calculation leaves progress at the Finalizing stage, 96 percent.
  EXPECT_EQ(progress.stage, GenerationStage::Finalizing);
  EXPECT_EQ(progress.percent, 96);
}

// With no rows, the report holds no row storage at all. The three columns (data, variable,
// summary) are still laid out, and the group adds none.
TEST_F(Calculated, NoRows) {
  Define({{{"t.a", "TEXT"}}, {}, {{"v", "return 1"}}, {{"n", "", kSummaryCount, kSummaryScopeReport, ""}},
          {{"g", "{$t.a}"}}});
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_EQ(report.rows, nullptr);
  EXPECT_EQ(report.columnNames.size(), 3u);
}

// The formula holds a "$" but no placeholder to replace, so the cell must equal what the formula
// "puste" would give for that column.
TEST_F(Calculated, PusteWhenNothingWasReplaced) {
  Define({{{"t.a", "TEXT"}}, {{"1"}}, {{"v", "return '$'"}}});
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  const std::vector<std::string> texts = Column("{@v}");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], report.EvaluateVariableFormula("puste", "{@v}").utf8_string());
  EXPECT_NE(texts[0], "$");  // the formula itself did not run
  EXPECT_FALSE(texts[0].empty());
}

TEST_F(Calculated, FirstPassLeavesTheSummaryPlaceholderInPlace) {
  // Only a variable naming a summary is evaluated again; the others keep
  // their first-pass values.
  Define({{{"t.a", "INTEGER"}}, {{"5"}}, {{"v", "return {#n}"}, {"w", "return {$t.a}"}},
          {{"n", "", kSummaryCount, kSummaryScopeReport, ""}}});
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  // The second pass puts in the final count, 1 on the only row.
  EXPECT_EQ(Column("{@v}"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Column("{@w}"), (std::vector<std::string>{"5"}));
}

// Group keys are built after the first pass, so they hold what the variable gave before summaries
// existed. The column itself ends as 2, 3, 4 after the second pass.
TEST_F(Calculated, GroupKeysSeeTheFirstPassValueOfAVariableUsingASummary) {
  Define({{{"t.a", "TEXT"}}, {{"x"}, {"y"}, {"z"}}, {{"v", "return {#n} + 1"}},
          {{"n", "", kSummaryCount, kSummaryScopeReport, ""}}, {{"g", "{@v}"}}});
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  const wxString firstPass = report.EvaluateVariableFormula("return {#n} + 1", "{@v}");
  EXPECT_FALSE(firstPass.empty());
  for (std::int32_t r = 0; r < report.rowCount; ++r) EXPECT_EQ(report.groupKeys.Key(r, 0), firstPass) << r;
  EXPECT_EQ(Column("{@v}"), (std::vector<std::string>{"2", "3", "4"}));
}

// The error text names the chunk after the column and is the same for every row.
TEST_F(Calculated, SyntaxErrorGivesTheSameTextOnEveryRow) {
  Define({{{"t.a", "TEXT"}}, {{"x"}, {"y"}}, {{"v", "return 1 +"}}});
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  const std::string expected = report.EvaluateVariableFormula("return 1 +", "{@v}").utf8_string();
  EXPECT_NE(expected.find("{@v}"), std::string::npos);  // the chunk is named after the column
  EXPECT_EQ(Column("{@v}"), (std::vector<std::string>{expected, expected}));
}

TEST_F(Calculated, ColumnsToTheRightAreStillEmpty) {
  // A "$" kept by a later column's placeholder lets a variable's own name
  // be replaced; a variable to the right has no value yet, one to the left
  // has, and the parameter column at the end is still empty.
  Define({{{"t.a", "TEXT"}},
          {{"1"}},
          {{"v0", "return {@w} .. '{$parameter.{?p}}'"}, {"w", "return 'w'"},
           {"v", "return {@w} .. '{$parameter.{?p}}'"}},
          {},
          {},
          {{"p", "P"}}});
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  // v0 refers to w, which lies to its right and so has no value yet; v, to the right of w, sees
  // "w".
  EXPECT_EQ(Column("{@v0}"), (std::vector<std::string>{""}));
  EXPECT_EQ(Column("{@v}"), (std::vector<std::string>{"w"}));
  EXPECT_EQ(Column("{?p}"), (std::vector<std::string>{"P"}));
}

// Group keys made by the calculation equal the report's own expression
// evaluation on the finished table.
TEST_F(Calculated, GroupKeysMatchExpressionEvaluation) {
  // Indices used below are 0 for "{$t.k}", 4 for the upper-case formula, 5 for the doubling, 13
  // for the summary reference and 17 for the "#" line.
  const char* expressions[] = {"{$t.k}",          "t.k",           " {$t.k} ",        "{$t.k} .. 'x'",
                               "return ({$t.k}):upper()", "return {$t.n} * 2", "{@v}",     "variable.v",
                               "v",               "{?p}",          "parameter.p",     "return '{$t.k}'",
                               "return {$t.k} ..", "{#c}",         "c",               "  plain text  ",
                               "return {@v} .. {?p}", "#{$t.k}"};
  Definition d{{{"t.k", "TEXT"}, {"t.n", "INTEGER"}},
               {{"North", "1"}, {"O'Brien", "-2"}, {nullptr, "x"}, {"]]", "3"}},
               {{"v", "return {$t.n} + 1"}},
               {{"c", "", kSummaryCount, kSummaryScopeReport, ""}},
               {},
               {{"p", "P"}}};
  std::vector<std::string> ids;
  // All ids are built before any c_str pointer is taken, so no later push_back can move the
  // strings those pointers point into.
  for (size_t i = 0; i < std::size(expressions); ++i) ids.push_back("g" + std::to_string(i));
  for (size_t i = 0; i < std::size(expressions); ++i) d.groups.push_back({ids[i].c_str(), expressions[i]});
  Define(d);
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  for (size_t g = 0; g < std::size(expressions); ++g) {
    for (std::int32_t r = 0; r < report.rowCount; ++r) {
      EXPECT_EQ(report.groupKeys.Key(r, g),
                report.EvaluateExpression(wxString::FromUTF8(expressions[g]), r, report.rows, report.rowCount,
                                          report.columnTables, report.columnNames, report.columnTypes,
                                          report.columnKinds))
          << expressions[g] << " row " << r;
    }
  }
  // Worked results: row 1's "O'Brien" upper-cased gives "O'BRIEN", and row 3's t.n of 3 doubled
  // gives "6".
  EXPECT_EQ(report.groupKeys.Key(0, 0), "North");
  EXPECT_EQ(report.groupKeys.Key(1, 4), "O'BRIEN");
  EXPECT_EQ(report.groupKeys.Key(3, 5), "6");
  EXPECT_EQ(report.groupKeys.Key(0, 13), "");  // refers to a summary
  EXPECT_EQ(report.groupKeys.Key(0, 17), "#'North'");  // never loaded: its "#" line is no skipped line
}

// Each reference reaches the same column whoever looks it up: a summary's
// source, a group key, a whole-reference expression and a chart's category
// and series. The query gave "region" and the ids no table ("data"), and
// "sales.product" the table of its alias.
TEST_F(Calculated, EveryUserOfAReferenceFindsTheSameColumn) {
  // "region" and both "id" columns come untabled, and "sales.product" carries its table. A
  // duplicated untabled "id" binds neither to "orders.id", yet "data.id" gives the first one's
  // "1". Matching respects letter case, and an unclosed brace matches nothing.
  const struct {
    const char* reference;
    const char* cell;  // of the only row; nullptr when no column matches
  } cases[] = {{"sales.region", "East"},     {" {$sales.region} ", "East"}, {"data.region", "East"},
               {"dbo.sales.region", "East"}, {"sales.product", "Pen"},      {"data.product", nullptr},
               {"orders.id", nullptr},       {"{$orders.id}", nullptr},     {"data.id", "1"},
               {"region", nullptr},          {"sales.Region", nullptr},     {"{$sales.region", nullptr},
               {"variable.v", "7"},          {"v", "7"},                    {"{@v}", "7"}};
  Definition d{{{"region", "TEXT"}, {"id", "INTEGER"}, {"id", "INTEGER"}, {"sales.product", "TEXT"}},
               {{"East", "1", "2", "Pen"}},
               {{"v", "return 7"}}};
  // Each reference serves at once as a group expression and as the source of a SUM summary with
  // the same id.
  std::vector<std::string> ids;
  for (size_t i = 0; i < std::size(cases); ++i) ids.push_back("g" + std::to_string(i));
  for (size_t i = 0; i < std::size(cases); ++i) d.groups.push_back({ids[i].c_str(), cases[i].reference});
  for (size_t i = 0; i < std::size(cases); ++i)
    d.summaries.push_back({ids[i].c_str(), cases[i].reference, kSummarySum, kSummaryScopeReport, ""});
  Define(d);
  // Every chart sits in one Details section so PrepareChartData can find it.
  auto* section = new QuorvelSection("Details", 100, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  std::vector<const DragShape*> charts;
  for (const auto& c : cases) {
    auto* chart = new DragShape(ShapeKind::Chart, c.reference, wxString(), section);
    chart->chart.categoryExpression = c.reference;
    chart->chart.series.front().valueExpression = c.reference;
    chart->chart.nullPolicy = reportchart::ChartNullPolicy::UseZero;  // a text counts as 0
    section->shapes.push_back(chart);
    charts.push_back(chart);
  }
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished) << error;
  // Chart data is prepared from the already calculated table, so it must come after Calculate.
  ASSERT_TRUE(report.PrepareChartData(settings, nullptr, nullptr, &error)) << error;

  for (size_t i = 0; i < std::size(cases); ++i) {
    const wxString reference = cases[i].reference;
    SCOPED_TRACE(reference.utf8_string());
    const std::int32_t column =
        FindPreparedColumn(reference, report.columnTables, report.columnNames, report.columnKinds);
    ASSERT_EQ(column >= 0, cases[i].cell != nullptr);
    const wxString cell = cases[i].cell ? wxString::FromUTF8(cases[i].cell) : wxString();
    if (column >= 0) {
      EXPECT_EQ(report.rows[0][column].Text(), cell);
    }

    // Unbound, a key or an expression is the text itself, never run.
    const wxString key = column >= 0 ? cell : wxString(reference).Trim(true).Trim(false);
    EXPECT_EQ(report.groupKeys.Key(0, i), key);
    EXPECT_EQ(report.EvaluateExpression(reference, 0, report.rows, report.rowCount, report.columnTables,
                                        report.columnNames, report.columnTypes, report.columnKinds),
              key);
    // The expected SUM text is "puste" when unbound. A numeric cell gets ".00" appended, so "7"
    // becomes "7.00", and a text such as "East" counts as 0.00.
    double number = 0;
    const bool numeric = cell.ToCDouble(&number);
    EXPECT_EQ(Column("{#" + wxString(ids[i]) + "}"),
              (std::vector<std::string>{column < 0 ? "puste" : numeric ? cell.utf8_string() + ".00" : "0.00"}));

    const auto data = report.FindPreparedChartData(charts[i], 0);
    ASSERT_TRUE(data);
    if (column < 0) {
      // An unbound category yields no data, only a message naming the reference.
      EXPECT_EQ(data->message, "Category field was not found: " + reference);
    } else {
      ASSERT_EQ(data->categories.size(), 1u) << data->message;
      EXPECT_EQ(data->categories[0].label, cell);
      EXPECT_EQ(data->categories[0].values, (std::vector<double>{numeric ? number : 0}));
    }
  }
}

// With the outer group disabled, its key is empty and it starts no runs.
TEST_F(Calculated, DisabledGroupHasNoKeysAndStartsNoRuns) {
  Define({{{"t.k1", "TEXT"}, {"t.k2", "TEXT"}}, {{"X", "a"}, {"Y", "a"}, {"Z", "a"}}, {},
          {{"n", "", kSummaryCount, kSummaryScopeGroup, "inner"}}, {{"outer", "{$t.k1}"}, {"inner", "{$t.k2}"}}});
  report.groups->groups[0].enabled = false;
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  EXPECT_EQ(report.groupKeys.RowKeys(1), (std::vector<wxString>{"", "a"}));
  // The inner key is "a" on all three rows, so it forms one run of 3: total 3 on the first row,
  // then running counts 2 and 3.
  EXPECT_EQ(Column("{#n}"), (std::vector<std::string>{"3", "2", "3"}));
}

// One COUNT over three rows charges "1", "2" and "3": 6 bytes.
class MemoryBoundary : public Calculated, public testing::WithParamInterface<int> {};

// The start sits 6 bytes below the limit, shifted by the parameter. With -1 or 0 all three counts
// fit. With 1 the start is limit-5, "1" and "2" bring it to limit-1, and "3" would end at limit+1,
// so it fails.
TEST_P(MemoryBoundary, CalculatedCellsAtTheLimit) {
  settings.maxDataMiB = 1;
  Define({{{"t.a", "TEXT"}}, {{"x"}, {"y"}, {"z"}}, {}, {{"n", "", kSummaryCount, kSummaryScopeReport, ""}}});
  const std::uint64_t limit = 1048576;
  table.usedBytes = limit - 6 + static_cast<std::uint64_t>(GetParam());
  const CalculationOutcome outcome = Calculate();
  if (GetParam() <= 0) {
    EXPECT_EQ(outcome, CalculationOutcome::Finished);
    EXPECT_EQ(table.usedBytes, limit + static_cast<std::uint64_t>(GetParam()));
  } else {
    EXPECT_EQ(outcome, CalculationOutcome::Failed);
    EXPECT_EQ(error, "Report data memory limit exceeded (1 MiB).");
    // A failed calculation leaves the report with no rows and no columns.
    EXPECT_EQ(report.rowCount, 0);
    EXPECT_TRUE(report.columnNames.empty());
    // A refused charge adds nothing: the first two counts were charged.
    EXPECT_EQ(table.usedBytes, limit - 6 + static_cast<std::uint64_t>(GetParam()) + 4);
  }
}

INSTANTIATE_TEST_SUITE_P(CalculatedColumns, MemoryBoundary, testing::Values(-1, 0, 1));

// The parameter "long" is charged 8 bytes, but only 7 remain. The message uses the configured 7
// MiB.
TEST_F(Calculated, MemoryLimitMessageNamesTheLimit) {
  settings.maxDataMiB = 7;
  Define({{{"t.a", "TEXT"}}, {{"x"}}, {}, {}, {}, {{"p", "long"}}});
  table.usedBytes = 7u * 1048576u - 7;
  EXPECT_EQ(Calculate(), CalculationOutcome::Failed);
  EXPECT_EQ(error, "Report data memory limit exceeded (7 MiB).");
}

TEST_F(Calculated, GroupScopeChargesEveryRunningValue) {
  settings.maxDataMiB = 1;
  // Report scope charges "1" and "2" (4 bytes), group scope "1" and "1" again.
  Define({{{"t.k", "TEXT"}}, {{"A"}, {"B"}}, {}, {{"n", "", kSummaryCount, kSummaryScopeGroup, "g"}},
          {{"g", "{$t.k}"}}});
  // Here 7 bytes remain, while the charges total 8 (4 for report scope plus 4 for group scope), so
  // the last charge fails.
  table.usedBytes = 1048576 - 7;
  EXPECT_EQ(Calculate(), CalculationOutcome::Failed);
  EXPECT_EQ(error, "Report data memory limit exceeded (1 MiB).");
}

// A cancel requested before the call stops it with no error text and no rows.
TEST_F(Calculated, CancelledBeforeStart) {
  Define({{{"t.a", "TEXT"}}, {{"x"}}, {{"v", "return 1"}}});
  control.RequestCancel(CancelReason::Cancelled);
  EXPECT_EQ(Calculate(), CalculationOutcome::Cancelled);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(report.rowCount, 0);
}

TEST_F(Calculated, CancelledInsideFormulas) {
  Definition d{{{"t.a", "TEXT"}}, {}, {{"v", "while true do end"}}};
  for (int i = 0; i < 100000; ++i) d.rows.push_back({"x"});
  Define(d);
  // The scope lives until the test ends, covering the whole Calculate call on this thread while
  // the endless formula runs.
  CurrentGenerationScope current(&control);
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    control.RequestCancel(CancelReason::Cancelled);
  });
  const CalculationOutcome outcome = Calculate();
  canceller.join();
  EXPECT_EQ(outcome, CalculationOutcome::Cancelled);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(report.rowCount, 0);
  // Row processing spans 12 to 78 percent (see 12 + 66 * done / total below), so a value under 78
  // shows the stop came mid-rows.
  EXPECT_LT(control.GetProgress().percent, 78);
}

TEST_F(Calculated, ProgressWhileRowsAreProcessed) {
  // With batches of 2 rows, the final progress must still count all 4 rows and the table's full
  // byte total.
  settings.batchRows = 2;
  Definition d{{{"t.a", "TEXT"}}, {}, {{"v", "return {#n}"}}, {{"n", "", kSummaryCount, kSummaryScopeReport, ""}}};
  for (int i = 0; i < 4; ++i) d.rows.push_back({"x"});
  Define(d);
  ASSERT_EQ(Calculate(), CalculationOutcome::Finished);
  EXPECT_EQ(control.GetProgress().rows, 4u);
  EXPECT_EQ(control.GetProgress().bytes, table.usedBytes);
}

TEST_F(Calculated, ProgressWhereTheFirstPassStopped) {
  // Each row charges its count (2 bytes) and the parameter (8 bytes); the
  // parameter of the third row no longer fits.
  settings.maxDataMiB = 1;
  settings.batchRows = 2;
  Definition d{{{"t.a", "TEXT"}}, {}, {}, {{"n", "", kSummaryCount, kSummaryScopeReport, ""}}, {}, {{"p", "abcd"}}};
  for (int i = 0; i < 4; ++i) d.rows.push_back({"x"});
  Define(d);
  // Rows 1 and 2 charge 10 bytes each, ending at limit-5. Row 3's count brings the total to
  // limit-3, and its 8-byte parameter no longer fits.
  table.usedBytes = 1048576 - 25;
  ASSERT_EQ(Calculate(), CalculationOutcome::Failed);
  const GenerationProgress progress = control.GetProgress();
  EXPECT_EQ(progress.stage, GenerationStage::ProcessingRows);
  // Progress was last published after the second batch: 2 of 4 rows gives 12 + 66*2/4 = 45
  // percent.
  EXPECT_EQ(progress.percent, 12 + 66 * 2 / 4);
  EXPECT_EQ(progress.rows, 2u);
  EXPECT_EQ(progress.bytes, 1048576u - 25 + 20);
  EXPECT_EQ(table.usedBytes, 1048576u - 3);
}

TEST_F(Calculated, MismatchedRowWidthFailsWithoutTouchingRows) {
  Define({{{"t.a", "TEXT"}}, {{"x"}}, {{"v", "return 1"}}});
  // Define already built 2-cell rows (data plus variable), so the column count no longer matches
  // their width.
  table.columnCount = 1;  // rows too narrow for the variable
  EXPECT_EQ(Calculate(), CalculationOutcome::Failed);
  EXPECT_FALSE(error.empty());
}

}  // namespace
