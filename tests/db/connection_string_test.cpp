/*
 * Tests the connection-string parser, builder and redactor, together with the option-map helpers
 * and the server-type and server-input lookups. A table of accepted strings is parsed, each into a
 * fresh DbConnectionInfo, and checked field by field. A second table of rejected strings checks
 * the error text and that the output is left untouched. The remaining tests cover key aliases,
 * round trips through BuildConnectionString, the case rules of the option map and the tokenizer,
 * and copying and moving of DbConnectionInfo.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "db/connection_info.h"
#include "db/driver_registry.h"

namespace {

// One accepted string with the fields the parser must produce; authentication and serverInput are
// looked up in the options map, not in fields.
struct ParseCase {
  const char* text;
  const char* type;
  const char* driver;
  const char* server;
  int port;
  const char* database;
  bool ssl;
  const char* authentication;
  const char* serverInput;
};

// Prints the raw connection text in failure messages, since these cases carry no name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text; }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesTheDescription) {
  const ParseCase& c = GetParam();
  DbConnectionInfo info;
  // Seeded with a marker so the test can tell whether the parser wrote to it.
  wxString error = "stale";
  ASSERT_TRUE(ParseConnectionString(wxString::FromUTF8(c.text), &info, &error)) << error;
  EXPECT_EQ(error, "stale");  // written only on failure
  EXPECT_EQ(GetServerType(info), c.type);
  EXPECT_EQ(info.driver, c.driver);
  EXPECT_EQ(info.server, wxString::FromUTF8(c.server));
  EXPECT_EQ(info.port, c.port);
  EXPECT_EQ(info.database, wxString::FromUTF8(c.database));
  EXPECT_EQ(info.ssl, c.ssl);
  EXPECT_EQ(GetConnectionOption(info.options, "authentication"), c.authentication);
  EXPECT_EQ(GetConnectionOption(info.options, "server_input"), wxString::FromUTF8(c.serverInput));
}

// Port 0 stands for the SQLite cases. Port texts out of range, negative or not numeric fall back
// to the type's default, while an explicit 0 is kept. The table expects SSL=1 and SSL/TLS=on in
// any case to turn ssl on, SSL=true to leave it off, and SSL=1 to win over SSL/TLS=Off. A driver
// name containing the SQL Server type name yields that type. ServerType keeps the letters as
// given, so "sqlite" comes back lowercase.
const ParseCase kParseCases[] = {
    {"Data Source=C:\\a.db;Version=3", "SQLite", "SQLite (sqlite3)", "C:\\a.db", 0, "", false, "sql", "C:\\a.db"},
    // No type, service, TLS switch, data source or driver: SQLite with an empty file.
    {"Server=h;Database=d;User ID=u;Password=p", "SQLite", "SQLite (sqlite3)", "", 0, "d", false, "sql", "h"},
    {"Data Source=srv;Initial Catalog=db", "SQL Server", "SQL Server (FreeTDS)", "srv", 1433, "db", false, "sql",
     "srv"},
    {"Data Source=srv;Initial Catalog=db;Integrated Security=true", "SQL Server", "SQL Server (FreeTDS)", "srv", 1433,
     "db", false, "windows", "srv"},
    {"Data Source=srv;Integrated Security=TRUE", "SQL Server", "SQL Server (FreeTDS)", "srv", 1433, "", false,
     "windows", "srv"},
    {"Host=h;SSL/TLS=Off", "MySQL", "MySQL (MariaDB Connector/C)", "h", 3306, "", false, "sql", "h"},
    {"Host=h;SSL/TLS=oN", "MySQL", "MySQL (MariaDB Connector/C)", "h", 3306, "", true, "sql", "h"},
    {"Host=h;SSL/TLS=Off;SSL=1", "MySQL", "MySQL (MariaDB Connector/C)", "h", 3306, "", true, "sql", "h"},
    {"ServerType=PostgreSQL;Host=h;SSL=1", "PostgreSQL", "PostgreSQL (libpq)", "h", 5432, "", true, "sql", "h"},
    {"ServerType=PostgreSQL;Host=h;SSL=true", "PostgreSQL", "PostgreSQL (libpq)", "h", 5432, "", false, "sql", "h"},
    {"Service=ORCL;Server=h", "Oracle", "Oracle (ODPI-C)", "h", 1521, "ORCL", false, "sql", "h"},
    {"Driver=PostgreSQL (libpq);Server=h;Port=6543", "PostgreSQL", "PostgreSQL (libpq)", "h", 6543, "", false, "sql",
     "h"},
    {"Driver=Some SQL Server client;Server=h", "SQL Server", "Some SQL Server client", "h", 1433, "", false, "sql", "h"},
    {"ServerType=MySQL;Server=h;Port=70000", "MySQL", "MySQL (MariaDB Connector/C)", "h", 3306, "", false, "sql", "h"},
    {"ServerType=MySQL;Server=h;Port=-1", "MySQL", "MySQL (MariaDB Connector/C)", "h", 3306, "", false, "sql", "h"},
    {"ServerType=MySQL;Server=h;Port=abc", "MySQL", "MySQL (MariaDB Connector/C)", "h", 3306, "", false, "sql", "h"},
    {"ServerType=MySQL;Server=h;Port=0", "MySQL", "MySQL (MariaDB Connector/C)", "h", 0, "", false, "sql", "h"},
    // Keys in any letter case; values trimmed; a later equal key replaces the earlier one.
    {"  servertype = sqlite ; data source =  /tmp/x.db  ;", "sqlite", "SQLite (sqlite3)", "/tmp/x.db", 0, "", false,
     "sql", "/tmp/x.db"},
    {"ServerType=SQL Server;Server=a;Server=b;Authentication=ActiveDirectory", "SQL Server", "SQL Server (FreeTDS)",
     "b", 1433, "", false, "ActiveDirectory", "b"},
    {"ServerType=SQL Server;ServerInput=(local)\\sqlexpress;Server=loc", "SQL Server", "SQL Server (FreeTDS)", "loc",
     1433, "", false, "sql", "(local)\\sqlexpress"},
    {"Data Source=/home/zażółć/baza.db;Version=3", "SQLite", "SQLite (sqlite3)", "/home/zażółć/baza.db", 0, "", false,
     "sql", "/home/zażółć/baza.db"},
};

INSTANTIATE_TEST_SUITE_P(ConnectionString, ParseTable, ::testing::ValuesIn(kParseCases));

// One rejected string and the exact error text expected from it.
struct BadCase {
  const char* text;
  const char* message;
};

// Quotes the text so empty and whitespace-only cases stay visible in failure output.
void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BadStrings : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadStrings, FailWithTheirMessageAndLeaveTheOutput) {
  DbConnectionInfo info;
  // A marker value: a failed parse must leave the output exactly as it was.
  info.server = "kept";
  wxString error;
  EXPECT_FALSE(ParseConnectionString(GetParam().text, &info, &error));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_EQ(info.server, "kept");
}

// Strings with no usable key=value pair share one message; a parsed string whose server type has
// no driver gets the second.
const BadCase kBadCases[] = {
    {"", "Connection string is empty or invalid."},
    {";;;", "Connection string is empty or invalid."},
    {"no pairs here", "Connection string is empty or invalid."},
    {" =value; =x", "Connection string is empty or invalid."},
    {"ServerType=DB2;Server=h", "No compatible database driver found for the connection string."},
};

INSTANTIATE_TEST_SUITE_P(ConnectionString, BadStrings, ::testing::ValuesIn(kBadCases));

TEST(ConnectionString, MissingOutputIsRefused) {
  wxString error;
  // A null output is refused before any parsing, even for a valid string.
  EXPECT_FALSE(ParseConnectionString("Data Source=a.db;Version=3", nullptr, &error));
  EXPECT_EQ(error, "Missing DbConnectionInfo output.");
  EXPECT_FALSE(ParseConnectionString("", nullptr, nullptr));  // no error text: no crash
}

// Keys are matched by several spellings and cases, and those without a field of their own land in
// options under one canonical key, such as appname under application_name.
TEST(ConnectionString, AliasesOfKeys) {
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionString(
      "server_type=SQL Server;Server=h;user id=sa;PASSWORD=pw;server_instance=INST;appname=Quorvels;charset=UTF-8",
      &info));
  EXPECT_EQ(info.user, "sa");
  EXPECT_EQ(info.password, "pw");
  EXPECT_EQ(GetConnectionOption(info.options, "server_instance"), "INST");
  EXPECT_EQ(GetConnectionOption(info.options, "application_name"), "Quorvels");
  EXPECT_EQ(GetConnectionOption(info.options, "charset"), "UTF-8");
  // The first non-empty alias wins.
  ASSERT_TRUE(ParseConnectionString("ServerType=PostgreSQL;Application Name=;ApplicationName=B;appname=C", &info));
  EXPECT_EQ(GetConnectionOption(info.options, "application_name"), "B");
  // The same rule holds for fields: the empty Server is passed over for Host.
  ASSERT_TRUE(ParseConnectionString("ServerType=SQL Server;Server=;Host=hh;ServerInstance=I", &info));
  EXPECT_EQ(info.server, "hh");
  EXPECT_EQ(GetConnectionOption(info.options, "server_instance"), "I");
}

TEST(ConnectionString, PasswordIsCutAtSemicolonAndTrimmed) {
  DbConnectionInfo info;
  // The semicolon ends the value even inside a password, so "cd" becomes a token with no '=' that
  // is dropped, and the kept part is trimmed to "ab".
  ASSERT_TRUE(ParseConnectionString("ServerType=MySQL;Host=h;Password=  ab;cd  ", &info));
  EXPECT_EQ(info.password, "ab");
}

TEST(ConnectionString, BuildsTheSqliteExampleAndParsesItBack) {
  // Registration comes first because the builder's output is compared with a string that names the
  // registered driver.
  EnsureDriversRegistered();
  DbConnectionInfo info;
  info.driver = "SQLite (sqlite3)";
  info.server = "C:\\data\\sales.db";
  info.port = 0;
  SetConnectionOption("sql", info.options, "authentication");
  SetConnectionOption("C:\\data\\sales.db", info.options, "server_input");
  SetConnectionOption("SQLite", info.options, "server_type");
  const wxString text = BuildConnectionString(info);
  // The builder writes the core keys in a fixed order, with empty values too, then the known
  // options, and for SQLite a trailing Data Source and Version taken from the server.
  EXPECT_EQ(text,
            "Driver=SQLite (sqlite3);ServerType=SQLite;Server=C:\\data\\sales.db;Port=0;Database=;User ID=;"
            "Password=;SSL=0;authentication=sql;server_input=C:\\data\\sales.db;server_type=SQLite;"
            "Data Source=C:\\data\\sales.db;Version=3;");
  DbConnectionInfo back;
  ASSERT_TRUE(ParseConnectionString(text, &back));
  EXPECT_EQ(back.driver, info.driver);
  EXPECT_EQ(back.server, info.server);
  EXPECT_EQ(back.port, info.port);
  EXPECT_EQ(back.options, info.options);
  // Building the parsed result again gives the same text, so parsing and building are stable over
  // a round trip.
  EXPECT_EQ(BuildConnectionString(back), text);
}

TEST(ConnectionString, BuilderWritesOnlyKnownOptionsAndRoundTripsOtherServers) {
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionString(
      "ServerType=PostgreSQL;Host=db.example;Port=5433;Database=app;User ID=u;Password=s3cret;SSL=1;"
      "Application Name=Q",
      &info));
  // An option key the builder does not know, set after parsing, must not reach the text.
  info.options["custom"] = "dropped";
  const wxString text = BuildConnectionString(info);
  EXPECT_EQ(text.Find("custom"), wxNOT_FOUND);
  DbConnectionInfo back;
  ASSERT_TRUE(ParseConnectionString(text, &back));
  EXPECT_EQ(back.server, "db.example");
  EXPECT_EQ(back.port, 5433);
  EXPECT_EQ(back.database, "app");
  EXPECT_EQ(back.password, "s3cret");
  EXPECT_TRUE(back.ssl);
  EXPECT_EQ(GetConnectionOption(back.options, "application_name"), "Q");
  EXPECT_EQ(back.options.count("custom"), 0u);
}

// A string with Server but no type parses as SQLite. The Server value goes only to server_input
// and the file path stays empty, so the builder has no path to write as Data Source.
TEST(ConnectionString, SqliteServerDifferentFromInputIsNotWrittenAsDataSource) {
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionString("Server=h;Database=d", &info));
  const wxString text = BuildConnectionString(info);
  EXPECT_EQ(text.Find("Data Source="), wxNOT_FOUND);
  DbConnectionInfo back;
  ASSERT_TRUE(ParseConnectionString(text, &back));
  EXPECT_TRUE(back.server.empty());
  EXPECT_EQ(GetConnectionOption(back.options, "server_input"), "h");
}

// Any key spelled password or pwd in any case has its value, spaces included, replaced by three
// asterisks up to the next semicolon. The key and its own spacing are kept, and an empty password
// is left empty.
TEST(ConnectionString, RedactHidesThePasswordOnly) {
  EXPECT_EQ(RedactConnectionString("Server=h;Password=s3cret;User ID=u;"), "Server=h;Password=***;User ID=u;");
  EXPECT_EQ(RedactConnectionString("server=h; password = x ;pwd=y"), "server=h; password =***;pwd=***");
  EXPECT_EQ(RedactConnectionString("Password=;Server=h"), "Password=;Server=h");
}

// SetConnectionOption takes the value first and the key last; an empty value neither adds nor
// erases.
TEST(ConnectionOptions, LookupIgnoresCaseSetSkipsEmpty) {
  ConnectionOptionMap options;
  SetConnectionOption("", options, "a");
  EXPECT_TRUE(options.empty());
  SetConnectionOption("1", options, "Key");
  SetConnectionOption("2", options, "key");
  EXPECT_EQ(options.size(), 2u);  // distinct by ordinal order
  // The lookup ignores case and returns the first match in map order; 'K' sorts before 'k', so
  // "Key" is found.
  EXPECT_EQ(GetConnectionOption(options, "KEY"), "1");  // "Key" sorts before "key"
  SetConnectionOption("", options, "Key");
  EXPECT_EQ(options.at("Key"), "1");
  EXPECT_EQ(GetConnectionOption(options, "missing"), "");
}

// Checks the copy and move operations: a move leaves the source's options empty but its strings
// intact, and self-assignment keeps the options.
TEST(ConnectionInfo, MoveTakesTheOptionsCopyKeepsThem) {
  DbConnectionInfo info;
  info.server = "s";
  info.options["server_type"] = "MySQL";
  DbConnectionInfo copy(info);
  EXPECT_EQ(copy.options, info.options);
  DbConnectionInfo moved(std::move(info));
  EXPECT_EQ(moved.server, "s");
  EXPECT_EQ(moved.options.size(), 1u);
  EXPECT_TRUE(info.options.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(info.server, "s");        // texts are copied
  DbConnectionInfo& self = copy;
  copy = self;
  EXPECT_EQ(copy.options.size(), 1u);
}

// With no server_type option the type comes from the driver name, and a default info reports SQL
// Server; the option, once set, wins over the driver.
TEST(ConnectionInfo, ServerTypeAndInput) {
  DbConnectionInfo info;
  EXPECT_EQ(GetServerType(info), "SQL Server");
  info.driver = "PostgreSQL (libpq)";
  EXPECT_EQ(GetServerType(info), "PostgreSQL");
  info.options["server_type"] = "MySQL";
  EXPECT_EQ(GetServerType(info), "MySQL");

  DbConnectionInfo sqlServer;
  sqlServer.server = "host";
  sqlServer.port = 1433;
  sqlServer.options["server_type"] = "SQL Server";
  // The server input is formatted per type. SQL Server uses host:port, or host\instance without
  // the port once an instance is set. MySQL keeps both as m\i:3307. SQLite gives only the path and
  // ignores the port.
  EXPECT_EQ(FormatServerInput(sqlServer), "host:1433");
  sqlServer.options["server_instance"] = "SQLEXPRESS";
  EXPECT_EQ(FormatServerInput(sqlServer), "host\\SQLEXPRESS");
  EXPECT_EQ(GetServerInput(sqlServer), "host\\SQLEXPRESS");
  sqlServer.options["server_input"] = "(local)\\sqlexpress";
  // A stored server_input is returned as written, ahead of the formatted form.
  EXPECT_EQ(GetServerInput(sqlServer), "(local)\\sqlexpress");

  DbConnectionInfo mysql;
  mysql.server = "m";
  mysql.port = 3307;
  mysql.options["server_type"] = "MySQL";
  mysql.options["server_instance"] = "i";
  EXPECT_EQ(FormatServerInput(mysql), "m\\i:3307");

  DbConnectionInfo sqlite;
  sqlite.server = "/a.db";
  sqlite.port = 5;
  sqlite.options["server_type"] = "sqlite";
  EXPECT_EQ(FormatServerInput(sqlite), "/a.db");
}

TEST(ConnectionInfo, QuoteSqlLiteralDoublesQuotes) {
  // Every single quote is doubled and nothing else changes: O'Brien''s has three quotes and comes
  // back with six.
  EXPECT_EQ(QuoteSqlLiteral("O'Brien''s"), "O''Brien''''s");
  EXPECT_EQ(QuoteSqlLiteral("plain"), "plain");
  EXPECT_EQ(QuoteSqlLiteral(""), "");
}

TEST(ConnectionInfo, DriverNameForEveryServerType) {
  EnsureDriversRegistered();
  EXPECT_EQ(DriverNameForServerType("SQL Server"), "SQL Server (FreeTDS)");
  EXPECT_EQ(DriverNameForServerType("mysql"), "MySQL (MariaDB Connector/C)");
  EXPECT_EQ(DriverNameForServerType("ORACLE"), "Oracle (ODPI-C)");
  EXPECT_EQ(DriverNameForServerType("PostgreSQL"), "PostgreSQL (libpq)");
  EXPECT_EQ(DriverNameForServerType("SQLite"), "SQLite (sqlite3)");
  // Only the exact type names map to drivers, in any letter case; other spellings and unknown
  // types give an empty name.
  EXPECT_EQ(DriverNameForServerType("Postgres"), "");  // aliases are the report layer's
  EXPECT_EQ(DriverNameForServerType("DB2"), "");
}

// The tokenizer splits on ';' and the first '=' and trims both sides. Tokens without '=' or with
// an empty key are dropped. Keys keep their case, so A and a are separate entries, and a repeated
// key keeps its last value.
TEST(ConnectionString, TokenizerKeepsKeysOfOtherCaseSideBySide) {
  ConnectionOptionMap keys;
  EXPECT_FALSE(TokenizeConnectionString("a=1", nullptr));
  ASSERT_TRUE(TokenizeConnectionString("A=1;a=2;A=3;x;=4; b = two words ", &keys));
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys.at("A"), "3");
  EXPECT_EQ(keys.at("a"), "2");
  EXPECT_EQ(keys.at("b"), "two words");
  // Only the first '=' splits, so everything after it, further '=' signs included, is the value.
  EXPECT_TRUE(TokenizeConnectionString("k==v=", &keys));
  EXPECT_EQ(keys.at("k"), "=v=");
}

}  // namespace
