// Schema listing against the PostgreSQL and MariaDB servers that
// scripts/services/postgresql.sh and mariadb.sh start. Names carry quotes and
// backslashes so that only correct escaping finds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "db/driver_registry.h"
#include "db/schema/schema_listing.h"

void PrintTo(const wxString& text, std::ostream* os) { *os << '"' << text.utf8_string() << '"'; }

namespace {

// Treats an unset variable and an empty one alike, both as null.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

struct ServerCase {
  const char* label;
  const char* prefix;  // of the QUORVELS_*_ variables
  const char* serverType;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.label; }

// All five QUORVELS_<prefix>_ variables must be set and non-empty for a server to count as
// configured.
bool Configured(const ServerCase& c) {
  for (const char* part : {"HOST", "PORT", "USER", "PASSWORD", "DB"})
    if (!Env((wxString("QUORVELS_") + c.prefix + "_" + part).utf8_str())) return false;
  return true;
}

wxString Var(const ServerCase& c, const char* part) {
  return wxString::FromUTF8(Env((wxString("QUORVELS_") + c.prefix + "_" + part).utf8_str()));
}

// The password is an argument so that a wrong one can be swapped in while the other parts still
// come from the environment.
wxString ConnectionString(const ServerCase& c, const wxString& password) {
  return wxString("ServerType=") + c.serverType + ";Server=" + Var(c, "HOST") + ";Port=" + Var(c, "PORT") +
         ";Database=" + Var(c, "DB") + ";User ID=" + Var(c, "USER") + ";Password=" + password + ";";
}

bool Contains(const wxArrayString& list, const wxString& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

class SchemaServerTest : public ::testing::TestWithParam<ServerCase> {
 protected:
  void SetUp() override {
    // Without the variables the test is skipped; TearDown still runs, but cleanup_ is empty and
    // connection_ is null, so it does nothing.
    if (!Configured(GetParam())) GTEST_SKIP() << GetParam().label << " server variables not set: run scripts/test.sh";
    connectionString_ = ConnectionString(GetParam(), Var(GetParam(), "PASSWORD"));
    wxString error;
    ASSERT_TRUE(OpenConnection(connectionString_, &connection_, nullptr, &error)) << error;
    // Unique per process: the driver suites share the database.
    suffix_ = wxString::Format("%ld", static_cast<long>(getpid()));
  }

  void TearDown() override {
    // Cleanup runs unchecked, since a drop may find nothing to drop, and it runs before the
    // Disconnect it depends on.
    for (const wxString& sql : cleanup_) Run(sql, false);
    if (connection_) connection_->Disconnect();
  }

  bool IsPostgreSql() const { return wxString(GetParam().serverType) == "PostgreSQL"; }

  void Run(const wxString& sql, bool mustWork = true) {
    QueryResult result;
    wxString error;
    const bool ok = connection_->Execute(sql, &result, &error);
    if (mustWork) {
      EXPECT_TRUE(ok) << sql << ": " << error;
    }
  }

  // Creates a table whose name and first column carry a quote and a backslash.
  // Returns the name as ListTables reports it.
  wxString CreateAwkwardTable() {
    // With pid 1234 the table becomes sch_it's\1234; the quote and backslash test the escaping,
    // and the suffix keeps concurrent runs apart.
    const wxString table = "sch_it's\\" + suffix_;
    if (IsPostgreSql()) {
      const wxString schema = "sch_o'k\\" + suffix_;
      const wxString qschema = "\"" + schema + "\"";
      const wxString qtable = qschema + ".\"" + table + "\"";
      // Each drop is registered before its create, so a test that fails midway still removes what
      // it made; CASCADE also drops the table inside the schema.
      cleanup_.push_back("DROP SCHEMA IF EXISTS " + qschema + " CASCADE");
      Run("CREATE SCHEMA " + qschema);
      Run("CREATE TABLE " + qtable + " (\"o'c\\1\" integer, \"se\"\"cond\" text, third text)");
      // A second table of the same name in public: the schema must select.
      cleanup_.push_back("DROP TABLE IF EXISTS public.\"" + table + "\"");
      Run("CREATE TABLE public.\"" + table + "\" (only_public integer)");
      // Returned as schema.table, the form the PostgreSQL listing joins with a dot.
      return schema + "." + table;
    }
    const wxString qtable = "`" + table + "`";
    cleanup_.push_back("DROP TABLE IF EXISTS " + qtable);
    Run("CREATE TABLE " + qtable + " (`o'c\\1` INT, `se\"cond` TEXT, third TEXT)");
    // MySQL lists bare table names, so no schema is prefixed.
    return table;
  }

  wxString connectionString_;
  std::shared_ptr<IDbConnection> connection_;
  wxString suffix_;
  std::vector<wxString> cleanup_;
};

TEST_P(SchemaServerTest, ListsTablesAndColumnsOfAwkwardNames) {
  const wxString listed = CreateAwkwardTable();
  wxArrayString tables;
  wxString error;
  ASSERT_TRUE(ListTables(connectionString_, &tables, &error)) << error;
  // Finding the table shows that ListTables reported the quote and backslash unchanged.
  EXPECT_TRUE(Contains(tables, listed)) << listed;

  wxArrayString columns;
  ASSERT_TRUE(ListColumns(connectionString_, listed, &columns, &error)) << error;
  // Columns must come back in declared order and from the schema-qualified table only.
  EXPECT_EQ(std::vector<wxString>(columns.begin(), columns.end()),
            (std::vector<wxString>{"o'c\\1", "se\"cond", "third"}));
}

TEST_P(SchemaServerTest, DefaultSchemaOnPostgreSql) {
  if (!IsPostgreSql()) GTEST_SKIP() << "PostgreSQL only";
  const wxString listed = CreateAwkwardTable();
  // The schema name has no dot, so AfterFirst leaves just the table name, which must resolve to
  // the public copy.
  const wxString bare = listed.AfterFirst('.');
  wxArrayString columns;
  wxString error;
  ASSERT_TRUE(ListColumns(connectionString_, bare, &columns, &error)) << error;
  EXPECT_EQ(std::vector<wxString>(columns.begin(), columns.end()), (std::vector<wxString>{"only_public"}));
}

TEST_P(SchemaServerTest, TableTextCannotWidenTheQuery) {
  // The table exists so that a widened query would have columns to leak.
  CreateAwkwardTable();
  // Each would list every column of the database if it escaped its literal.
  for (const wxString& attack : {wxString("x' OR '1'='1"), wxString("x\\' OR 1=1 -- "),
                                 wxString("public.x' OR '1'='1"), wxString("x\\'' OR 1=1 -- ")}) {
    wxArrayString columns;
    wxString error;
    EXPECT_TRUE(ListColumns(connectionString_, attack, &columns, &error)) << attack << ": " << error;
    // Success with an empty list: each attempt was read as a literal name that matches no table.
    EXPECT_TRUE(columns.empty()) << attack << " listed " << columns.size() << " columns";
  }
}

TEST_P(SchemaServerTest, WrongPasswordFailsWithTheDriverMessage) {
  wxArrayString tables;
  tables.push_back("stale");
  wxString error;
  // The pid makes the wrong password a text that cannot turn up in the message by chance.
  const wxString wrong = "wrong-" + suffix_;
  EXPECT_FALSE(ListTables(ConnectionString(GetParam(), wrong), &tables, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.Find(wrong), wxNOT_FOUND) << "the message shows the password";
  EXPECT_TRUE(tables.empty());
}

// Labels name the instances, and the prefixes PG and MY select the QUORVELS_PG_ and QUORVELS_MY_
// variables.
INSTANTIATE_TEST_SUITE_P(Servers, SchemaServerTest,
                         ::testing::Values(ServerCase{"PostgreSQL", "PG", "PostgreSQL"},
                                           ServerCase{"MariaDB", "MY", "MySQL"}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return info.param.label; });

}  // namespace
