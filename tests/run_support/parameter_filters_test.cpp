/*
 * Checks how ApplyParameterFilters turns a query plus parameters into a filtered query. Each
 * parameter with a filter column and a non-blank current value becomes one condition, and the
 * conditions are joined with and into a top-level where clause. That clause goes before group by,
 * order by, limit, offset or a trailing semicolon. Table-driven cases feed one parameter through
 * the parallel arrays names, filters and currentValues. Failure cases check that out still holds
 * the input SQL and that error holds a fixed message, and the lower-level keyword, column and
 * literal helpers are checked directly at the end.
 */
#include "run_support/parameter_filters.h"

#include "model/report_tables.h"

#include <gtest/gtest.h>

namespace {

// One row of the success table. name becomes the GoogleTest case name, so it must be unique and
// use only letters, digits and underscores; type is passed as given, in any spelling; expected is
// compared byte for byte with the UTF-8 output.
struct FilterCase {
  const char* name;
  const char* sql;
  const char* type;
  // Filter column text, optionally followed by a comparison operator; a bare > is widened to >=,
  // as GreaterMeansAtLeast shows.
  const char* filter;
  // The raw current value as typed. NULL in any case gives IS NULL or IS NOT NULL, 1 234,50
  // becomes 1234.50, a quoted value stays text, and anything else that is not a plain number is
  // quoted as text.
  const char* value;
  const char* expected;
};

class ApplyParameterFiltersTest : public ::testing::TestWithParam<FilterCase> {};

// Builds the single parameter p by appending to names, filters and currentValues directly, so
// entry 0 of each array belongs to it.
TEST_P(ApplyParameterFiltersTest, ProducesSql) {
  const FilterCase& c = GetParam();
  QuorvelParameters parameters;
  parameters.names.Add("p");
  parameters.filters.Add(wxString::FromUTF8(c.filter));
  parameters.currentValues.Add(wxString::FromUTF8(c.value));
  wxString out;
  // Starts non-empty so the empty check below proves that a successful call clears error rather
  // than leaving it untouched.
  wxString error = "stale";
  // Streams error on failure, so a broken case shows the message instead of a bare false.
  ASSERT_TRUE(ApplyParameterFilters(wxString::FromUTF8(c.sql), c.type, &parameters, &out, &error)) << error;
  EXPECT_TRUE(error.empty());
  // utf8_string makes non-ASCII results, such as the N'...' case, comparable with the UTF-8
  // literals in the table.
  EXPECT_EQ(out.utf8_string(), c.expected);
}

// An existing where condition is wrapped in parentheses, so its top-level or stays inside it
// (TopLevelOrBound). A condition after a trailing -- or # comment starts on a new line, so it does
// not end up in the comment. Keywords inside strings, comments, dollar quotes, brackets,
// subqueries or longer names are not taken as clauses. limit counts as a clause keyword but is
// still used as a name on SQL Server. MySQL and MariaDB text goes in as hex, PostgreSQL text goes
// through decode, and SQL Server text is written as N'...'.
const FilterCase kFilterCases[] = {
    {"NewWhere", "select * from t", "SQLite", "t.year", "2020", "select * from t where t.year=2020"},
    {"ExistingWhereOrderBy", "select * from t where a = 1 order by b", "SQL Server", "t.name", "O'Brien",
     "select * from t where (a = 1) and t.name='O''Brien' order by b"},
    {"MySqlHex", "select * from t where a = 1 order by b", "MySQL", "t.name", "O'Brien",
     "select * from t where (a = 1) and t.name=CONVERT(X'4F27427269656E' USING utf8mb4) order by b"},
    {"MariaDbHex", "select * from t", "MariaDB", "t.name", "a\\' or 1=1 -- ",
     "select * from t where t.name=CONVERT(X'615C27206F7220313D31202D2D' USING utf8mb4)"},
    {"PostgreSqlHex", "select * from t", "postgres", "t.name", "zł",
     "select * from t where t.name=pg_catalog.convert_from(pg_catalog.decode('7AC582','hex'),'UTF8')"},
    {"SqlServerUnicode", "select * from t", "SQL Server", "t.name", "Łódź",
     "select * from t where t.name=N'Łódź'"},
    {"OracleText", "select * from t", "Oracle", "t.name", "x' or 'a'='a", "select * from t where t.name='x'' or ''a''=''a'"},
    {"TopLevelOrBound", "select * from t where a = 1 or 1 = 1", "SQLite", "t.id", "5",
     "select * from t where (a = 1 or 1 = 1) and t.id=5"},
    {"GroupBy", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1", "SQLite", "t.b", "2",
     "SELECT a, count(*) FROM t where t.b=2 GROUP BY a HAVING count(*) > 1"},
    {"OffsetFetch", "select * from t order by a offset 5 rows fetch next 5 rows only", "SQL Server", "t.b", "2",
     "select * from t where t.b=2 order by a offset 5 rows fetch next 5 rows only"},
    {"WhereInStringSubqueryAndName",
     "select somewhere_flag, 'where' from t join (select x from u where y=1) s on 1=1", "SQLite", "t.b", "2",
     "select somewhere_flag, 'where' from t join (select x from u where y=1) s on 1=1 where t.b=2"},
    {"OrderByInComment", "select * from t /* order by x */", "SQLite", "t.b", "2",
     "select * from t /* order by x */ where t.b=2"},
    {"TrailingLineComment", "select * from t -- all rows", "SQLite", "t.b", "2",
     "select * from t -- all rows\n where t.b=2"},
    {"LineCommentInsideWhere", "select * from t where a = 1 -- note\norder by b", "SQLite", "t.b", "2",
     "select * from t where (a = 1 -- note\n) and t.b=2 order by b"},
    {"MySqlHashComment", "select * from t # note", "MySQL", "t.b", "2", "select * from t # note\n where t.b=2"},
    {"MySqlBackslashString", "select * from t where a = 'it\\' order by' order by b", "MySQL", "t.b", "2",
     "select * from t where (a = 'it\\' order by') and t.b=2 order by b"},
    {"PostgreSqlDollarQuote", "select $$ order by $$ from t", "PostgreSQL", "t.b", "2",
     "select $$ order by $$ from t where t.b=2"},
    {"SqlServerBrackets", "select [order by] from t", "SQL Server", "t.b", "2",
     "select [order by] from t where t.b=2"},
    {"Semicolon", "select 1 from t;", "SQLite", "t.a", "1", "select 1 from t where t.a=1;"},
    {"GreaterMeansAtLeast", "select * from t", "SQLite", "t.amount>", "5", "select * from t where t.amount>=5"},
    {"IsNotNull", "select * from t", "SQLite", "t.amount<>", "null", "select * from t where t.amount IS NOT NULL"},
    {"IsNull", "select * from t", "SQLite", "t.amount", "NULL", "select * from t where t.amount IS NULL"},
    {"LocalNumber", "select * from t", "SQLite", "t.amount", "1 234,50", "select * from t where t.amount=1234.50"},
    {"QuotedNumberIsText", "select * from t", "SQLite", "t.code", "'12'", "select * from t where t.code='12'"},
    {"BooleanPostgreSql", "select * from t", "PostgreSQL", "t.ok", "True", "select * from t where t.ok=TRUE"},
    {"BooleanElsewhere", "select * from t", "SQLite", "t.ok", "false", "select * from t where t.ok=0"},
    {"NotANumber", "select * from t", "SQLite", "t.v", "1e5; drop table t", "select * from t where t.v='1e5; drop table t'"},
    {"LimitAfterTheFilter", "select * from t limit 5", "SQLite", "t.v", "1", "select * from t where t.v=1 limit 5"},
    {"LimitAfterExistingWhere", "select * from t where a = 1 limit 5 offset 2", "PostgreSQL", "t.v", "1",
     "select * from t where (a = 1) and t.v=1 limit 5 offset 2"},
    {"LimitAfterOrderMySql", "select * from t order by a limit 2", "MySQL", "t.v", "1",
     "select * from t where t.v=1 order by a limit 2"},
    {"LimitIsANameOnSqlServer", "select [a] as limit from t", "SQL Server", "t.v", "1",
     "select [a] as limit from t where t.v=1"},
};

// Uses each case's name field as the test name, so failures are reported per row.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyParameterFiltersTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Parameter b has an empty filter, so its value 7 is skipped. a and c give t.a=1 and t.c<=9,
// joined with and in the order the parameters were added; the written <= is kept as is.
TEST(ParameterFilters, JoinsSeveralConditionsAndSkipsEmptyOnes) {
  QuorvelParameters parameters;
  parameters.Add("a", "", "t.a");
  parameters.Add("b", "", "");
  parameters.Add("c", "", "t.c<=");
  // Values are set by index, matching the order of the Add calls above.
  parameters.SetCurrentValue(0, "1");
  parameters.SetCurrentValue(1, "7");
  parameters.SetCurrentValue(2, "9");
  wxString out;
  ASSERT_TRUE(ApplyParameterFilters("select * from t", "SQLite", &parameters, &out));
  EXPECT_EQ(out, "select * from t where t.a=1 and t.c<=9");
}

// A value of two spaces adds no condition, so the SQL, trailing line comment included, comes back
// unchanged with no added newline. A null parameter set is also accepted and leaves the SQL as it
// is.
TEST(ParameterFilters, NothingToAddLeavesSqlUnchanged) {
  QuorvelParameters parameters;
  parameters.Add("a", "", "t.a");
  parameters.SetCurrentValue(0, "  ");
  wxString out;
  ASSERT_TRUE(ApplyParameterFilters("select * from t -- x", "SQLite", &parameters, &out));
  EXPECT_EQ(out, "select * from t -- x");
  ASSERT_TRUE(ApplyParameterFilters("select 1", "SQLite", nullptr, &out));
  EXPECT_EQ(out, "select 1");
}

// Every failure case runs as SQLite; message must match the error text exactly.
struct FailureCase {
  const char* sql;
  const char* filter;
  const char* value;
  const char* message;
};

// Rejected inputs include filter columns that are not a dotted identifier with an optional
// operator: a semicolon, a leading digit, an empty part between dots, an operator with no column,
// or trailing words. Also rejected are NULL with >=, SQL that ends inside a comment or a string,
// and a union of selects.
class ParameterFilterFailureTest : public ::testing::TestWithParam<FailureCase> {};

// On failure out is expected to equal the input SQL rather than stay empty.
TEST_P(ParameterFilterFailureTest, FailsAndKeepsSql) {
  const FailureCase& c = GetParam();
  QuorvelParameters parameters;
  parameters.names.Add("year");
  parameters.filters.Add(c.filter);
  parameters.currentValues.Add(c.value);
  wxString out;
  wxString error;
  EXPECT_FALSE(ApplyParameterFilters(c.sql, "SQLite", &parameters, &out, &error));
  EXPECT_EQ(out, c.sql);
  EXPECT_EQ(error, c.message);
}

// The quoted name comes from names; the unnamed case further down shows the fallback.
const char kUnsafe[] = "Parameter 'year' has an unsafe filter column. Use a dotted identifier such as table.column.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterFilterFailureTest,
    ::testing::Values(FailureCase{"select * from t", "t.name; drop table x", "1", kUnsafe},
                      FailureCase{"select * from t", "1abc", "1", kUnsafe},
                      FailureCase{"select * from t", "t..x", "1", kUnsafe},
                      FailureCase{"select * from t", " >=", "1", kUnsafe},
                      FailureCase{"select * from t", "t.x or 1=1 --", "1", kUnsafe},
                      FailureCase{"select * from t", "t.amount>=", "null",
                                  "NULL can only be used with equality or inequality filters."},
                      FailureCase{"select * from t /* open", "t.a", "1",
                                  "The SQL ends inside a comment or a quoted text, so the parameter filters cannot "
                                  "be added."},
                      FailureCase{"select * from t where a = 'open", "t.a", "1",
                                  "The SQL ends inside a comment or a quoted text, so the parameter filters cannot "
                                  "be added."},
                      FailureCase{"select a from t union select a from u", "t.a", "1",
                                  "Parameter filters cannot be added to a query that combines several SELECT "
                                  "statements."}));

// With no entry in names, the parameter is called #1 in the message, counting from one.
TEST(ParameterFilters, UnnamedParameterIsNumbered) {
  QuorvelParameters parameters;
  parameters.filters.Add("bad filter");
  parameters.currentValues.Add("1");
  wxString out;
  wxString error;
  EXPECT_FALSE(ApplyParameterFilters("select 1", "SQLite", &parameters, &out, &error));
  EXPECT_EQ(error, "Parameter '#1' has an unsafe filter column. Use a dotted identifier such as table.column.");
  // A null out pointer fails with its own message, which replaces the earlier error.
  EXPECT_FALSE(ApplyParameterFilters("select 1", "SQLite", &parameters, nullptr, &error));
  EXPECT_EQ(error, "SQL output target is null.");
}

// Gives the index of the keyword's first character, matched regardless of case, or -1. In the
// first text WHERE starts at index 16. Keywords in single or double quotes do not count, group  by
// with two spaces does not match group by, and an unmatched closing parenthesis still leaves where
// at index 2.
TEST(ParameterFilters, FindTopLevelKeyword) {
  EXPECT_EQ(FindTopLevelSqlKeyword("select a from t WHERE x", "where"), 16);
  EXPECT_EQ(FindTopLevelSqlKeyword("select 'it''s where' from t", "where"), -1);
  EXPECT_EQ(FindTopLevelSqlKeyword("select \"where\" from t", "where"), -1);
  EXPECT_EQ(FindTopLevelSqlKeyword("select a from t group  by a", "group by"), -1);
  EXPECT_EQ(FindTopLevelSqlKeyword(") where", "where"), 2);
  EXPECT_EQ(FindTopLevelSqlKeyword("", "where"), -1);
}

// Trims spaces and splits column from operator; with no operator the operator is =, and a trailing
// < becomes <=. Column parts may hold $ and letters outside ASCII but not quotes. After the
// rejected t. the column is empty and the operator reads =.
TEST(ParameterFilters, ParseFilterColumn) {
  wxString column;
  wxString op;
  EXPECT_TRUE(ParseFilterColumn(" t.customer_id ", &column, &op));
  EXPECT_EQ(column, "t.customer_id");
  EXPECT_EQ(op, "=");
  EXPECT_TRUE(ParseFilterColumn("s.t$1 <", &column, &op));
  EXPECT_EQ(column, "s.t$1");
  EXPECT_EQ(op, "<=");
  EXPECT_TRUE(ParseFilterColumn("x!=", &column, &op));
  EXPECT_EQ(op, "!=");
  EXPECT_TRUE(ParseFilterColumn(wxString::FromUTF8("t.ilość"), &column, &op));
  EXPECT_FALSE(ParseFilterColumn("t.", &column, &op));
  EXPECT_TRUE(column.empty());
  EXPECT_EQ(op, "=");
  EXPECT_FALSE(ParseFilterColumn("t.'x'", &column, &op));
}

// UnquoteSqlValue trims spaces and strips a matching pair of single or double quotes, collapsing
// doubled quotes inside; mismatched quotes or a lone quote come back unchanged. HexEncodeUtf8
// gives uppercase hex of the UTF-8 bytes. SqlLiteral keeps a quoted null as text and quotes inf
// instead of passing it as a number.
TEST(ParameterFilters, UnquoteAndHex) {
  EXPECT_EQ(UnquoteSqlValue(" 'O''Brien' "), "O'Brien");
  EXPECT_EQ(UnquoteSqlValue("\"a\"\"b\""), "a\"b");
  EXPECT_EQ(UnquoteSqlValue("'x\""), "'x\"");
  EXPECT_EQ(UnquoteSqlValue("'"), "'");
  EXPECT_EQ(HexEncodeUtf8(wxString::FromUTF8("Aż")), "41C5BC");
  EXPECT_EQ(SqlLiteral("'null'", "SQLite"), "'null'");
  EXPECT_EQ(SqlLiteral("inf", "SQLite"), "'inf'");
}

}  // namespace
