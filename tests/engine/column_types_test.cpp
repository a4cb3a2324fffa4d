// Column types from a real SQLite file decide how values reach formulas:
// numbers of INTEGER, REAL and computed columns go in bare, so comparisons
// with numbers work, and a TEXT column holding digits stays a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation_run_test_support.h"
#include "model/quorvel.h"
#include "model/report_tables.h"
#include "support/report_fixture.h"

namespace {

using generationtest::PreparedTable;

// Each test gets its own temporary folder and database. SetUp only prepares the connection and the
// query, so a test adds its variables or groups first and then calls Generate.
class ColumnTypesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // There are three rows, and code and memo hold digit texts such as '007', '0012' and '1e3'
    // that would lose their form if read as numbers. memo is declared CLOB to show that a text
    // type other than TEXT also keeps its texts.
    ASSERT_TRUE(CreateSqliteDatabase(database,
                                     "CREATE TABLE t(id INTEGER PRIMARY KEY, qty INTEGER, price REAL, code TEXT, memo CLOB);"
                                     "INSERT INTO t VALUES (1, 40, 2.5, '007', '0012'), (2, 60, 10.25, '120', '5'),"
                                     " (3, 75, 0.5, '9', '1e3');",
                                     &error))
        << error;
    // The connection string is built from the path of the database just created, so every
    // generation reads this file.
    report.SetConnectionString(SqliteConnectionString(database));
    // total is computed (REAL), late is computed and NULL in the first row.
    report.sql =
        "SELECT qty AS \"t.qty\", price AS \"t.price\", code AS \"t.code\", qty * price AS \"t.total\","
        " CASE WHEN id > 1 THEN qty + 1 END AS \"t.late\", memo AS \"t.memo\" FROM t ORDER BY id";
  }

  // Runs the whole generation and requires all three rows, so the per-row expectations below can
  // rely on rows 0 to 2.
  void Generate() {
    wxString error;
    ASSERT_TRUE(report.RunGeneration(&error)) << error;
    ASSERT_EQ(report.rowCount, 3);
  }

  // Finds the column by its exact name. When no name matches, c ends at the column count,
  // EXPECT_LT records the failure and every row gives an empty string, so the caller's comparison
  // fails without reading past a row.
  std::vector<std::string> Column(const std::string& name) {
    std::vector<std::string> values;
    std::size_t c = 0;
    while (c < report.columnNames.size() && report.columnNames[c] != wxString::FromUTF8(name)) ++c;
    EXPECT_LT(c, report.columnNames.size()) << name;
    for (const auto& row : PreparedTable(report)) values.push_back(c < row.size() ? row[c] : std::string());
    return values;
  }

  // Declared before database, which is initialized from folder.File, because members are
  // initialized in declaration order.
  TempFolder folder;
  std::string database = folder.File("typed.db");
  Quorvel report{"Typed"};
};

TEST_F(ColumnTypesTest, VariablesCompareNumbersAndKeepDigitTextsAsTexts) {
  // qty is 40, 60 and 75, and only the first is not above 50, which gives small, big, big.
  report.variables->Add("size", "if {$t.qty} > 50 then return 'big' else return 'small' end");
  // price is 2.5, 10.25 and 0.5, so the first two meet >= 2.5: dear, dear, cheap.
  report.variables->Add("dear", "if {$t.price} >= 2.5 then return 'dear' end return 'cheap'");
  // total is 40 * 2.5 = 100, 60 * 10.25 = 615 and 75 * 0.5 = 37.5. 100 is not above 100, which
  // gives n, y, n.
  report.variables->Add("large", "if {$t.total} > 100 then return 'y' end return 'n'");
  report.variables->Add("lateKind", "return type({$t.late})");
  // late is NULL, 61 and 76, and with the NULL read as 0 this gives 1, 62, 77.
  report.variables->Add("latePlusOne", "return {$t.late} + 1");
  report.variables->Add("codeKind", "return type({$t.code})");
  // Concatenating with an empty text shows whether the value kept its leading zeros.
  report.variables->Add("code", "return {$t.code} .. ''");
  report.variables->Add("memo", "return type({$t.memo}) .. ' ' .. {$t.memo}");
  Generate();
  // The indexes follow the select list: qty, price, code, total, late, and then memo at index 5.
  EXPECT_EQ(report.columnTypes[0], "INTEGER");
  EXPECT_EQ(report.columnTypes[1], "REAL");
  EXPECT_EQ(report.columnTypes[2], "TEXT");
  EXPECT_EQ(report.columnTypes[3], "REAL");
  EXPECT_EQ(report.columnTypes[4], "INTEGER");
  EXPECT_EQ(Column("{@size}"), (std::vector<std::string>{"small", "big", "big"}));
  EXPECT_EQ(Column("{@dear}"), (std::vector<std::string>{"dear", "dear", "cheap"}));
  EXPECT_EQ(Column("{@large}"), (std::vector<std::string>{"n", "y", "n"}));
  // A NULL of a numeric column reads as 0, as a blank number text does.
  EXPECT_EQ(Column("{@lateKind}"), (std::vector<std::string>{"number", "number", "number"}));
  EXPECT_EQ(Column("{@latePlusOne}"), (std::vector<std::string>{"1", "62", "77"}));
  EXPECT_EQ(Column("{@codeKind}"), (std::vector<std::string>{"string", "string", "string"}));
  EXPECT_EQ(Column("{@code}"), (std::vector<std::string>{"007", "120", "9"}));
  EXPECT_EQ(report.columnTypes[5], "CLOB");
  EXPECT_EQ(Column("{@memo}"), (std::vector<std::string>{"string 0012", "string 5", "string 1e3"}));
  EXPECT_TRUE(report.lastError.empty()) << report.lastError;
}

TEST_F(ColumnTypesTest, GroupExpressionsCompareNumbersAndKeepDigitTextsAsTexts) {
  const char* const expressions[] = {"return {$t.qty} > 50 and 'big' or 'small'",
                                     "return {$t.total} >= 100 and 'y' or 'n'", "return type({$t.code})",
                                     "return {$t.code} .. '|' .. {$t.price} * 2"};
  for (const char* expression : expressions) {
    ReportGroup group;
    // The ids g0 to g3 come from the group count before each AddGroup.
    group.id = group.name = wxString::Format("g%zu", report.groups->groups.size());
    group.expression = expression;
    report.groups->AddGroup(group);
  }
  Generate();
  const std::vector<std::vector<std::string>> keys = {
      {"small", "y", "string", "007|5"}, {"big", "y", "string", "120|20.5"}, {"big", "n", "string", "9|1"}};
  for (std::size_t r = 0; r < keys.size(); ++r)
    EXPECT_EQ(generationtest::Utf8(report.groupKeys.RowKeys(r)), keys[r]) << "row " << r;
}

TEST_F(ColumnTypesTest, ConditionsCompareNumbers) {
  Generate();
  const char* const condition = "{$t.qty} > 50 and {$t.total} < 100 and {$t.price} ~= 10.25";
  // Row 0 fails on qty 40 and row 1 on total 615. Only row 2, with qty 75, total 37.5 and price
  // 0.5, meets all three terms.
  EXPECT_FALSE(report.EvaluateCondition(0, condition, true));
  EXPECT_FALSE(report.EvaluateCondition(1, condition, true));
  EXPECT_TRUE(report.EvaluateCondition(2, condition, false));
  // In row 1, late is 60 + 1, compared as a number.
  EXPECT_TRUE(report.EvaluateCondition(1, "{$t.late} == 61", false));
  EXPECT_TRUE(report.lastError.empty()) << report.lastError;
}

}  // namespace
