/*
 * Unit tests for the PostgreSQL driver pieces that need no server. They cover building the libpq
 * connection string from a DbConnectionInfo, quoting its values, choosing the application name,
 * naming type oids, loading libpq from a list of candidate library names, and how a connection
 * that was never opened or was refused behaves. Each test builds its own inputs and its own PqApi
 * or driver, so no state passes between tests. Only the last test touches the network, and it
 * relies on nothing listening on port 1 of the loopback address.
 */
#include <gtest/gtest.h>

#include "db/postgresql/postgresql_driver.h"
#include "db/postgresql/pq_api.h"

namespace {

// Starts from a default description with port forced to 0, which the expected strings show is
// replaced by 5432.
DbConnectionInfo Info() {
  DbConnectionInfo info;
  info.port = 0;
  return info;
}

TEST(PgConnInfo, EmptyDescriptionUsesDefaults) {
  // With no server, database, user or password set, host and dbname get defaults, user and
  // password are left out altogether, and ssl false maps to sslmode=prefer.
  EXPECT_EQ(BuildPgConnInfo(Info()),
            "host='localhost' port=5432 dbname='postgres' sslmode=prefer application_name='Quorvels'");
}

TEST(PgConnInfo, ValuesAreQuotedSoTheyCannotAddKeywords) {
  DbConnectionInfo info = Info();
  info.server = "db.example";
  info.port = 6543;
  info.database = "sales db";
  info.user = "o'neil";
  // The password holds a backslash and a quote followed by a would-be keyword. Escaping both keeps
  // sslmode=disable inside the quoted password value, and the sslmode that follows comes from
  // ssl=true.
  info.password = "a\\b' sslmode=disable";
  info.ssl = true;
  EXPECT_EQ(BuildPgConnInfo(info),
            "host='db.example' port=6543 dbname='sales db' user='o\\'neil' "
            "password='a\\\\b\\' sslmode=disable' sslmode=verify-full application_name='Quorvels'");
}

TEST(PgConnInfo, ApplicationNameTakesFirstNonBlankAlias) {
  DbConnectionInfo info = Info();
  // Only one alias holds a non-blank value, so this checks that blanks are skipped and the chosen
  // value is trimmed, not which alias wins among several.
  info.options["Application Name"] = "  ";
  info.options["appname"] = " Monthly ";
  EXPECT_EQ(PgApplicationName(info), "Monthly");
  info.options.clear();
  // With no options the built-in default name comes back.
  EXPECT_EQ(PgApplicationName(info), "Quorvels");
}

TEST(PgConnInfo, QuoteValue) {
  // Empty input still yields a quoted empty value, and non-ASCII text passes through with nothing
  // escaped.
  EXPECT_EQ(QuotePgConnValue(""), "''");
  EXPECT_EQ(QuotePgConnValue("x'y\\z"), "'x\\'y\\\\z'");
  EXPECT_EQ(QuotePgConnValue(wxString::FromUTF8("zażółć")), wxString::FromUTF8("'zażółć'"));
}

TEST(PgTypeNames, KnownAndUnknownOids) {
  const struct {
    PgOid oid;
    const char* name;
  } cases[] = {{16, "boolean"},  {17, "bytea"},        {20, "bigint"},  {21, "smallint"},
               {23, "integer"},  {25, "text"},         {700, "real"},   {701, "double precision"},
               {1042, "char"},   {1043, "varchar"},    {1082, "date"},  {1083, "time"},
               {1114, "timestamp"}, {1184, "timestamp with time zone"}, {1700, "numeric"},
               {2950, "uuid"},   {114, "oid:114"},     {0, "oid:0"},    {4294967295u, "oid:4294967295"}};
  // Unknown oids, including 0 and the largest 32-bit value, fall back to an oid: prefix with the
  // unsigned decimal number.
  for (const auto& c : cases) EXPECT_EQ(PgTypeName(c.oid), c.name) << c.oid;
}

TEST(PqApiLoad, MissingLibraryIsReportedAndNotRetried) {
  // Both candidates fail to open: one is an absolute path that does not exist, the other a name no
  // library search resolves.
  PqApi api({"/nonexistent/libpq.so.5", "libquorvels-no-such-pq.so.5"});
  wxString error;
  EXPECT_FALSE(api.Load(&error));
  EXPECT_EQ(error, wxString::FromUTF8(kPqNotFoundMessage));
  // Clearing the error first shows that a second Load reports the same message again, and a null
  // error pointer must also be accepted.
  error.clear();
  EXPECT_FALSE(api.Load(&error));
  EXPECT_EQ(error, wxString::FromUTF8(kPqNotFoundMessage));
  EXPECT_FALSE(api.Load(nullptr));
}

TEST(PqApiLoad, LibraryWithoutTheEntryPointsNamesTheFirstMissing) {
  // The zlib library opens but exports none of libpq's functions, so Load fails at symbol lookup,
  // and the message names PQconnectdb as the first one it could not find.
  PqApi api({"libz.so.1"});
  wxString error;
  EXPECT_FALSE(api.Load(&error));
  EXPECT_EQ(error, "PostgreSQL client library is missing symbol: PQconnectdb");
}

TEST(PqApiLoad, SystemLibraryLoads) {
  // The first candidate is missing, so this passes only if Load moves on to the next name; it
  // needs libpq installed on the test machine.
  PqApi api({"libquorvels-no-such-pq.so.5", "libpq.so.5"});
  wxString error;
  ASSERT_TRUE(api.Load(&error)) << error;
  // Loading an already loaded api succeeds again, and the function pointers stay filled in.
  EXPECT_TRUE(api.Load(&error));
  EXPECT_NE(api.PQsetSingleRowMode, nullptr);
}

TEST(PostgreSqlDriverObject, NameAndClosedConnection) {
  PostgreSqlDriver driver;
  EXPECT_EQ(driver.Name(), "PostgreSQL (libpq)");
  auto connection = driver.CreateConnection();
  ASSERT_TRUE(connection);
  EXPECT_FALSE(connection->IsConnected());
  QueryResult result;
  wxString error;
  // Execute on a connection that was never connected fails with a fixed message.
  EXPECT_FALSE(connection->Execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "PostgreSQL is not connected.");
  connection->Cancel();  // harmless while closed
  // Disconnect is called twice to show that closing an already closed connection is accepted.
  connection->Disconnect();
  connection->Disconnect();
}

TEST(PostgreSqlDriverObject, RefusedConnectionGivesLibpqMessage) {
  auto connection = PostgreSqlDriver().CreateConnection();
  DbConnectionInfo info;
  info.server = "127.0.0.1";
  info.port = 1;  // nothing listens there
  wxString error;
  EXPECT_FALSE(connection->Connect(info, &error));
  // The refusal text comes from libpq and names the host it tried, which is why it contains the
  // address.
  EXPECT_NE(error.Find("127.0.0.1"), wxNOT_FOUND) << error;
  EXPECT_FALSE(connection->IsConnected());
}

}  // namespace
