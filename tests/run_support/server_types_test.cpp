/*
 * Checks how free-form server type text is mapped onto canonical names and how per-server settings
 * are read from JSON. CanonicalServerType folds aliases, counts MariaDB as MySQL, and gives an
 * empty string for unknown or blank text; NormalizeServerType lowercases and drops spaces,
 * underscores and hyphens. The readers fill a map keyed by canonical name, and the earlier
 * contents of that map do not survive a call. The connection-string reader takes the server type
 * from the string itself rather than from its key.
 */
#include "run_support/server_types.h"

#include <gtest/gtest.h>

namespace {

struct CanonicalCase {
  const char* text;
  const char* canonical;
};

class CanonicalServerTypeTest : public ::testing::TestWithParam<CanonicalCase> {};

// Converts both sides from UTF-8 so the comparison is between wxStrings.
TEST_P(CanonicalServerTypeTest, MapsAliases) {
  EXPECT_EQ(CanonicalServerType(wxString::FromUTF8(GetParam().text)), wxString::FromUTF8(GetParam().canonical));
}

INSTANTIATE_TEST_SUITE_P(Aliases, CanonicalServerTypeTest,
                         ::testing::Values(CanonicalCase{"Microsoft SQL Server", "SQL Server"},
                                           CanonicalCase{"MS-SQL", "SQL Server"},
                                           CanonicalCase{"ms_sql", "SQL Server"},
                                           CanonicalCase{"FreeTDS", "SQL Server"},
                                           CanonicalCase{"TDS", "SQL Server"},
                                           CanonicalCase{"sql server", "SQL Server"},
                                           CanonicalCase{"SQLITE", "SQLite"},
                                           CanonicalCase{"MariaDB", "MySQL"},
                                           CanonicalCase{"my-sql", "MySQL"},
                                           CanonicalCase{"Postgres", "PostgreSQL"},
                                           CanonicalCase{"Postgre SQL", "PostgreSQL"},
                                           CanonicalCase{"ORACLE", "Oracle"},
                                           CanonicalCase{"DB2", ""},
                                           CanonicalCase{"Sybase", ""},
                                           CanonicalCase{"  ", ""},
                                           CanonicalCase{"", ""}));

TEST(ServerTypes, NormalizeFoldsCaseAndDropsSeparators) {
  EXPECT_EQ(NormalizeServerType("Microsoft SQL_Server-X"), "microsoftsqlserverx");
  EXPECT_EQ(NormalizeServerType(wxString::FromUTF8("ŻÓŁW db")), wxString::FromUTF8("żółwdb"));
}

// An alias matches its canonical name, but two aliases do not match each other, as mssql with tds
// or MSSQL with the long name show. MariaDB does not match MySQL here, and empty text never
// matches.
TEST(ServerTypes, MatchOnlyAgainstCanonicalNames) {
  EXPECT_TRUE(ServerTypesMatch("sql server", "SQLSERVER"));
  EXPECT_TRUE(ServerTypesMatch("MSSQL", "SQL Server"));
  EXPECT_TRUE(ServerTypesMatch("SQL Server", "Microsoft SQL Server"));
  EXPECT_TRUE(ServerTypesMatch("postgres", "PostgreSQL"));
  EXPECT_FALSE(ServerTypesMatch("mssql", "tds"));
  EXPECT_FALSE(ServerTypesMatch("MSSQL", "Microsoft SQL Server"));
  EXPECT_FALSE(ServerTypesMatch("", ""));
  EXPECT_FALSE(ServerTypesMatch("MySQL", ""));
  EXPECT_FALSE(ServerTypesMatch("MySQL", "MariaDB"));
}

// Data Source with Version=3 reads as SQLite and a PostgreSQL driver as PostgreSQL; empty text or
// text without key=value pairs gives an empty type.
TEST(ServerTypes, TypeOfConnectionString) {
  EXPECT_EQ(ServerTypeFromConnectionString("Data Source=a.db;Version=3"), "SQLite");
  EXPECT_EQ(ServerTypeFromConnectionString("Driver=PostgreSQL (libpq);Server=h;Port=6543"), "PostgreSQL");
  EXPECT_EQ(ServerTypeFromConnectionString(""), "");
  EXPECT_EQ(ServerTypeFromConnectionString("no pairs at all"), "");
}

// A parse error is recorded as a test failure, but the document is still returned, so the calling
// test goes on.
rapidjson::Document Parse(const char* json) {
  rapidjson::Document doc;
  doc.Parse(json);
  EXPECT_FALSE(doc.HasParseError());
  return doc;
}

// The stale Oracle entry is gone afterwards, and sqlByDb is ignored while sqlByServerType is
// present. Sybase is dropped as unknown and pg because its value is a number. mariadb and MySQL
// both land on MySQL, and the result holds c.
TEST(ServerTypes, ReadSqlByServerTypeCanonicalisesAndDropsUnknown) {
  std::map<wxString, wxString> map{{"Oracle", "stale"}};
  const auto doc = Parse(R"({"sqlByServerType":{"mssql":"a","Sybase":"x","mariadb":"b","MySQL":"c","pg":1,
                             "postgres":"d"},"sqlByDb":{"oracle":"ignored"}})");
  ReadSqlByServerType(doc, map);
  const std::map<wxString, wxString> expected{{"SQL Server", "a"}, {"MySQL", "c"}, {"PostgreSQL", "d"}};
  EXPECT_EQ(map, expected);
}

// sqlByDriver is read when sqlByServerType is absent. When sqlByServerType is present but not an
// object, the map ends up empty and sqlByDb is not consulted.
TEST(ServerTypes, ReadSqlByServerTypeFallsBackToOlderKeys) {
  std::map<wxString, wxString> map;
  ReadSqlByServerType(Parse(R"({"sqlByDriver":{"SQLite":"s"}})"), map);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map["SQLite"], "s");
  ReadSqlByServerType(Parse(R"({"sqlByServerType":"not an object","sqlByDb":{"SQLite":"s"}})"), map);
  EXPECT_TRUE(map.empty());
}

// The mysql entry holds a PostgreSQL string, so it is stored under PostgreSQL. The empty oracle
// value and the unparseable x value are dropped.
TEST(ServerTypes, ReadConnectionStringsPreferTheTypeInsideTheString) {
  std::map<wxString, wxString> map;
  const auto doc = Parse(R"({"csByServerType":{"mysql":"Driver=PostgreSQL (libpq);Server=h;Port=6543",
                             "sqlite":"Data Source=a.db;Version=3","oracle":"","x":"garbage"}})");
  ReadConnectionStringByServerType(doc, map);
  const std::map<wxString, wxString> expected{{"PostgreSQL", "Driver=PostgreSQL (libpq);Server=h;Port=6543"},
                                              {"SQLite", "Data Source=a.db;Version=3"}};
  EXPECT_EQ(map, expected);
}

}  // namespace
