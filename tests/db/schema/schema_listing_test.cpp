// Schema listing: the catalogue queries of every server type and the listing
// of real SQLite files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/schema/schema_listing.h"

// Readable failures: gtest would print a wxString as code points.
void PrintTo(const wxString& text, std::ostream* os) { *os << '"' << text.utf8_string() << '"'; }

namespace {

class TempFile {
 public:
  // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder; if it fails,
  // folder_ stays empty and Path yields a bare file name.
  TempFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvels-schema-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) folder_ = made;
  }
  ~TempFile() {
    // The error_code overload keeps the destructor from throwing, and an empty folder_ means there
    // is nothing to remove.
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }

 private:
  std::filesystem::path folder_;
};

// Creates a database file with the given statements run through SQLite itself.
void MakeDatabase(const std::string& path, const std::vector<std::string>& statements) {
  sqlite3* db = nullptr;
  // An ASSERT in a void helper returns only from the helper; the calling test goes on, already
  // marked failed.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  for (const std::string& sql : statements) {
    char* message = nullptr;
    // The statements run in order through sqlite3_exec, and its message is printed with the
    // failing statement.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
  }
  sqlite3_close(db);
}

wxString SqliteConnection(const std::string& path) {
  return "Data Source=" + wxString::FromUTF8(path) + ";Version=3";
}

// Copied into a std::vector so that EXPECT_EQ compares whole lists in order and prints them
// through the PrintTo above.
std::vector<wxString> ToVector(const wxArrayString& list) { return {list.begin(), list.end()}; }

// Server types match regardless of case, and a type without a query of its own, here DB2, gets the
// SQLite query.
TEST(SchemaQueries, TableQueriesPerServerType) {
  EXPECT_EQ(TablesQueryForServerType("SQL Server"),
            "SELECT TABLE_SCHEMA + '.' + TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE' "
            "ORDER BY TABLE_SCHEMA, TABLE_NAME");
  EXPECT_EQ(TablesQueryForServerType("mysql"),
            "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME");
  EXPECT_EQ(TablesQueryForServerType("ORACLE"), "SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME");
  EXPECT_EQ(TablesQueryForServerType("PostgreSQL"),
            "SELECT table_schema || '.' || table_name FROM information_schema.tables WHERE table_type='BASE TABLE' "
            "AND table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY table_schema, table_name");
  EXPECT_EQ(TablesQueryForServerType("SQLite"), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
  EXPECT_EQ(TablesQueryForServerType("DB2"), TablesQueryForServerType("SQLite"));
}

// One row of the table below: name labels the test, type and table are the inputs, and query is
// the exact text expected.
struct ColumnsCase {
  const char* name;
  const char* type;
  const char* table;
  const char* query;
};

// Prints only the case name, so a failure shows which case failed rather than all four strings.
void PrintTo(const ColumnsCase& c, std::ostream* os) { *os << c.name; }

class SchemaColumnsQuery : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(SchemaColumnsQuery, BuildsTheCatalogueQuery) {
  const ColumnsCase& c = GetParam();
  EXPECT_EQ(ColumnsQueryForServerType(wxString::FromUTF8(c.type), wxString::FromUTF8(c.table)),
            wxString::FromUTF8(c.query));
}

// The cases fix each server's quoting. SQL Server splits at the first dot, defaults the schema to
// dbo and doubles quotes inside N'' literals. MySQL keeps the dot and doubles both backslash and
// quote, so x\' becomes x\\''. Oracle upper-cases and doubles quotes. PostgreSQL defaults to
// public and doubles backslashes and quotes inside E'' literals. SQLite wraps the name in double
// quotes and doubles those inside, and an unknown type does the same. The last argument names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    AllServers, SchemaColumnsQuery,
    ::testing::Values(
        ColumnsCase{"SqlServerDefaultSchema", "SQL Server", "orders",
                    "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=N'dbo' AND "
                    "TABLE_NAME=N'orders' ORDER BY ORDINAL_POSITION"},
        // Two dots: the schema is the part before the first, the rest is the name.
        ColumnsCase{"SqlServerTwoDots", "sql server", "sales.q1.orders",
                    "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=N'sales' AND "
                    "TABLE_NAME=N'q1.orders' ORDER BY ORDINAL_POSITION"},
        ColumnsCase{"SqlServerQuotes", "SQL Server", "o'brien.it's",
                    "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=N'o''brien' AND "
                    "TABLE_NAME=N'it''s' ORDER BY ORDINAL_POSITION"},
        ColumnsCase{"MySqlDotKept", "MySQL", "a.b",
                    "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                    "TABLE_NAME='a.b' ORDER BY ORDINAL_POSITION"},
        // A backslash before the quote must not swallow the escaping of the quote.
        ColumnsCase{"MySqlBackslashBeforeQuote", "MySQL", "x\\' OR 1=1 -- ",
                    "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                    "TABLE_NAME='x\\\\'' OR 1=1 -- ' ORDER BY ORDINAL_POSITION"},
        ColumnsCase{"OracleUpperCase", "Oracle", "emp's",
                    "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME='EMP''S' ORDER BY COLUMN_ID"},
        ColumnsCase{"PostgreSqlDefaultSchema", "PostgreSQL", "orders",
                    "SELECT column_name FROM information_schema.columns WHERE table_schema=E'public' AND "
                    "table_name=E'orders' ORDER BY ordinal_position"},
        ColumnsCase{"PostgreSqlBackslashAndQuote", "PostgreSQL", "s\\x.it's",
                    "SELECT column_name FROM information_schema.columns WHERE table_schema=E's\\\\x' AND "
                    "table_name=E'it''s' ORDER BY ordinal_position"},
        ColumnsCase{"SqliteIdentifier", "SQLite", "we\"ird)", "PRAGMA table_info(\"we\"\"ird)\")"},
        ColumnsCase{"UnknownTypeIsSqlite", "Unknown", "t", "PRAGMA table_info(\"t\")"}),
    [](const ::testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });

// A null output list fails with its own message even when the SQLite connection string is well
// formed.
TEST(SchemaListing, MissingOutputs) {
  wxString error;
  EXPECT_FALSE(ListTables("Data Source=x.db;Version=3", nullptr, &error));
  EXPECT_EQ(error, "Missing table output container.");
  EXPECT_FALSE(ListColumns("Data Source=x.db;Version=3", "t", nullptr, &error));
  EXPECT_EQ(error, "Missing column output container.");
}

TEST(SchemaListing, BadConnectionStringCarriesTheParserMessage) {
  wxArrayString list;
  // The stale entry shows that a failed listing still clears the list.
  list.push_back("stale");
  wxString error;
  EXPECT_FALSE(ListTables(";;;", &list, &error));
  EXPECT_EQ(error, "Connection string is empty or invalid.");
  EXPECT_TRUE(list.empty());
  // This string gets past parsing but finds no driver for DB2, so the message is the driver one,
  // not the parser one.
  EXPECT_FALSE(ListColumns("ServerType=DB2;Server=h", "t", &list, &error));
  EXPECT_EQ(error, "No compatible database driver found for the connection string.");
}

TEST(SchemaListing, EmptySqliteFileHasNoTables) {
  TempFile temp;
  const std::string path = temp.Path("empty.db");
  // With no statements the file holds no tables, and the stale entry must still be cleared on
  // success.
  MakeDatabase(path, {});
  wxArrayString tables;
  tables.push_back("stale");
  wxString error;
  ASSERT_TRUE(ListTables(SqliteConnection(path), &tables, &error)) << error;
  EXPECT_TRUE(tables.empty());
}

class SqliteSchemaTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, each with its own temp_ folder, so every test starts
  // from the same fresh file.
  void SetUp() override {
    path_ = temp_.Path("schema.db");
    // Table names carry a single quote, a doubled quote with a closing parenthesis, a backslash
    // and non-ASCII letters; the view checks that only tables are listed.
    MakeDatabase(path_, {
                            "CREATE TABLE zeta (id INTEGER, label TEXT)",
                            "CREATE TABLE \"it's\" (\"o'col\" TEXT, plain INTEGER)",
                            "CREATE TABLE \"we\"\"ird)\" (\"a\"\"b\" TEXT, \"c)d\" TEXT, e TEXT)",
                            "CREATE TABLE \"back\\slash\" (\"x\\y\" TEXT)",
                            "CREATE TABLE \"zażółć\" (\"gęś\" TEXT)",
                            "CREATE VIEW not_a_table AS SELECT 1 AS v",
                        });
  }

  std::vector<wxString> Columns(const wxString& table) {
    wxArrayString list;
    wxString error;
    // EXPECT is used because ASSERT cannot appear in a function that returns a value; on failure
    // the list is returned as it was filled.
    EXPECT_TRUE(ListColumns(SqliteConnection(path_), table, &list, &error)) << table << ": " << error;
    return ToVector(list);
  }

  // temp_ is built before SetUp runs and removes the folder, database included, when the fixture
  // is destroyed.
  TempFile temp_;
  std::string path_;
};

TEST_F(SqliteSchemaTest, ListsTablesByName) {
  wxArrayString tables;
  wxString error;
  ASSERT_TRUE(ListTables(SqliteConnection(path_), &tables, &error)) << error;
  // Names come back in SQLite's byte order, so the backslash, quote and double-quote names sort
  // before the two z names, and zażółć comes before zeta because a precedes e.
  EXPECT_EQ(ToVector(tables),
            (std::vector<wxString>{"back\\slash", "it's", "we\"ird)", wxString::FromUTF8("zażółć"), "zeta"}));
}

TEST_F(SqliteSchemaTest, ListsColumnsOfNamesWithQuotesAndParentheses) {
  EXPECT_EQ(Columns("zeta"), (std::vector<wxString>{"id", "label"}));
  EXPECT_EQ(Columns("it's"), (std::vector<wxString>{"o'col", "plain"}));
  EXPECT_EQ(Columns("we\"ird)"), (std::vector<wxString>{"a\"b", "c)d", "e"}));
  EXPECT_EQ(Columns("back\\slash"), (std::vector<wxString>{"x\\y"}));
  EXPECT_EQ(Columns(wxString::FromUTF8("zażółć")), (std::vector<wxString>{wxString::FromUTF8("gęś")}));
}

TEST_F(SqliteSchemaTest, NameThatTriesToCloseTheIdentifierListsNothing) {
  // Unquoted, this text would end the pragma and start a second statement.
  EXPECT_TRUE(Columns("zeta\"); DROP TABLE zeta; --").empty());
  // An unknown table lists nothing yet still counts as success.
  EXPECT_TRUE(Columns("missing").empty());
  // zeta still has both columns, so the injected text ran no second statement.
  EXPECT_EQ(Columns("zeta"), (std::vector<wxString>{"id", "label"}));
}

TEST_F(SqliteSchemaTest, MissingFileFailsWithTheDriverMessage) {
  wxArrayString tables;
  wxString error;
  // The folder does not exist, so the file cannot be created and the driver's own message must
  // reach error.
  EXPECT_FALSE(ListTables(SqliteConnection(temp_.Path("no/such/folder/x.db")), &tables, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(tables.empty());
}

}  // namespace
