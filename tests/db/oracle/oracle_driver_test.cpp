// The Oracle driver against the scripted client: connect parameters, values,
// errors, limits, cancellation and time-outs as the real client reports them.

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "db/connection_info.h"
#include "db/driver_factories.h"
#include "db/oracle/oracle_driver.h"
#include "support/oracle_client_fake.h"

namespace {

// Converts a UTF-8 literal to wxString so non-ASCII text in this file is read correctly.
wxString U8(const char* text) { return wxString::FromUTF8(text); }

// Returns a cell's raw bytes from the set's arena, or the marker <NULL> when the length is
// negative, so tests can compare the exact encoding.
std::string CellBytes(const ResultSet& set, uint32_t row, uint32_t column) {
  const ResultCellRef& ref = set.CellAt(row, column);
  if (ref.length < 0) return "<NULL>";
  return std::string(set.arena.data() + ref.offset, static_cast<size_t>(ref.length));
}

FakeOracleStatement Query(std::vector<FakeOracleColumn> columns, std::vector<FakeOracleRow> rows) {
  FakeOracleStatement s;
  s.columns = std::move(columns);
  s.rows = std::move(rows);
  return s;
}

// One NUMBER column ID with rows 1, 2 and 3, used as the base for most cases below.
FakeOracleStatement ThreeRowQuery() {
  return Query({{"ID", kOracleTypeNumber}}, {{FakeOracleValue::Int64(1)}, {FakeOracleValue::Int64(2)},
                                             {FakeOracleValue::Int64(3)}});
}

DbConnectionInfo OracleInfo() {
  DbConnectionInfo info;
  info.server = "dbhost";
  info.port = 1521;
  info.database = "ORCL";
  info.user = "scott";
  info.password = "tiger";
  return info;
}

class OracleDriverTest : public ::testing::Test {
 protected:
  // Builds the driver on the scripted client with the given buffer limits and connects; any
  // failure stops the test.
  void Open(OracleBufferLimits limits = {}) {
    driver_ = CreateOracleDriver(fake_, limits);
    connection_ = driver_->CreateConnection();
    ASSERT_TRUE(connection_);
    wxString error;
    ASSERT_TRUE(connection_->Connect(OracleInfo(), &error)) << error;
  }

  // Null when the connection does not offer streaming.
  IDbStreamingConnection* Streaming() { return dynamic_cast<IDbStreamingConnection*>(connection_.get()); }

  // The connection is released first so the driver frees its statements, connections and contexts
  // before the live-handle counts are checked. Any misuse the scripted client recorded, such as a
  // call on a released handle, fails the test.
  void TearDown() override {
    connection_.reset();
    EXPECT_EQ(fake_->LiveStatements(), 0);
    EXPECT_EQ(fake_->LiveConnections(), 0);
    EXPECT_EQ(fake_->LiveContexts(), 0);
    for (const std::string& v : fake_->Violations()) ADD_FAILURE() << "client misuse: " << v;
  }

  std::shared_ptr<FakeOracleClient> fake_ = std::make_shared<FakeOracleClient>();
  std::unique_ptr<IDatabaseDriver> driver_;
  std::shared_ptr<IDbConnection> connection_;
};

// --- Connect parameters ---

struct DescriptorCase {
  const char* name;
  const char* connectionString;
  const char* descriptor;
};

// Prints the connection string when a parameter appears in a failure message.
void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.connectionString; }

class OracleDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

// Parses the string as a user would give it, then checks the exact connect string, user, password
// and encodings the driver hands to the client, and the client version it asks for.
TEST_P(OracleDescriptorTest, ConnectionStringBecomesConnectParameters) {
  ConnectionOptionMap keys;
  ASSERT_TRUE(TokenizeConnectionString(U8(GetParam().connectionString), &keys));
  DbConnectionInfo info;
  ParseConnectionInfo(keys, &info);
  ASSERT_EQ(GetServerType(info), "Oracle");

  auto fake = std::make_shared<FakeOracleClient>();
  auto connection = CreateOracleDriver(fake)->CreateConnection();
  wxString error;
  ASSERT_TRUE(connection->Connect(info, &error)) << error;
  EXPECT_TRUE(connection->IsConnected());
  const auto calls = fake->ConnectCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].connectString, GetParam().descriptor);
  EXPECT_EQ(calls[0].user, "app");
  EXPECT_EQ(calls[0].password, "secret");
  EXPECT_EQ(calls[0].encoding, "UTF-8");
  EXPECT_EQ(calls[0].nencoding, "UTF-8");
  EXPECT_EQ(fake->LastMajorVersion(), 6u);
  EXPECT_EQ(fake->LastMinorVersion(), 0u);
}

// A missing port takes 1521, and a port inside Server wins over the Port key. Port=0 leaves the
// port out. A Server that is already an easy-connect URL, contains a slash, is a bare alias or is
// a full descriptor is passed as it stands, ignoring Service or Database. An IPv6 host keeps its
// brackets.
INSTANTIATE_TEST_SUITE_P(
    EasyConnect, OracleDescriptorTest,
    ::testing::Values(
        DescriptorCase{"HostAndService", "Service=ORCL;Server=dbhost;User ID=app;Password=secret", "dbhost:1521/ORCL"},
        DescriptorCase{"HostPortKey", "Service=XE;Host=dbhost;Port=1600;User ID=app;Password=secret", "dbhost:1600/XE"},
        DescriptorCase{"HostWithPort", "Service=XE;Server=dbhost:1522;Port=1600;User ID=app;Password=secret", "dbhost:1522/XE"},
        DescriptorCase{"PortZero", "Service=XE;Server=dbhost;Port=0;User ID=app;Password=secret", "dbhost/XE"},
        DescriptorCase{"EasyConnectUrl", "Service=other;Server=//dbhost:1521/ORCLPDB1;User ID=app;Password=secret",
                       "//dbhost:1521/ORCLPDB1"},
        DescriptorCase{"ServerWithSlash", "ServerType=Oracle;Server=dbhost/PDB;Database=other;User ID=app;Password=secret", "dbhost/PDB"},
        DescriptorCase{"TnsAlias", "ServerType=Oracle;Server=PRODALIAS;User ID=app;Password=secret", "PRODALIAS"},
        DescriptorCase{"Ipv6Host", "ServerType=Oracle;Server=[::1];Service=S;User ID=app;Password=secret", "[::1]/S"},
        DescriptorCase{"FullDescriptor", "Service=S;Server=(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521))"
                       "(CONNECT_DATA=(SERVICE_NAME=S)));User ID=app;Password=secret",
                       "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=S)))"}),
    [](const ::testing::TestParamInfo<DescriptorCase>& info) { return std::string(info.param.name); });

TEST_F(OracleDriverTest, DriverNameAndFactory) {
  // The default factory, with no scripted client, gives a connection that offers streaming.
  auto driver = CreateOracleDriver();
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->Name(), "Oracle (ODPI-C)");
  auto connection = driver->CreateConnection();
  ASSERT_TRUE(connection);
  EXPECT_FALSE(connection->IsConnected());
  EXPECT_NE(dynamic_cast<IDbStreamingConnection*>(connection.get()), nullptr);
}

// With server and database both empty there is no descriptor to build: the connect is refused with
// its own message and no client context is left alive.
TEST_F(OracleDriverTest, EmptyServerIsRefusedAndTheContextDestroyed) {
  auto connection = CreateOracleDriver(fake_)->CreateConnection();
  DbConnectionInfo info = OracleInfo();
  info.server.clear();
  info.database.clear();
  wxString error;
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_EQ(error, "Oracle connect descriptor is empty.");
  EXPECT_FALSE(connection->IsConnected());
  EXPECT_EQ(fake_->LiveContexts(), 0);
}

// The library's own text is passed through. An empty text, or a context call that gives no context
// and no error, falls back to a generic message.
TEST_F(OracleDriverTest, ContextFailureCarriesTheLibraryMessage) {
  fake_->contextError = FakeOracleError{1047, "DPI-1047: Cannot locate a 64-bit Oracle Client library"};
  auto connection = CreateOracleDriver(fake_)->CreateConnection();
  wxString error;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_EQ(error, "DPI-1047: Cannot locate a 64-bit Oracle Client library");

  fake_->contextError = FakeOracleError{0, ""};
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_EQ(error, "ODPI-C context init failed.");

  fake_->contextError.reset();
  fake_->contextGivesNothing = true;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_EQ(error, "ODPI-C context init failed.");
  EXPECT_FALSE(connection->IsConnected());
}

// A failed connect leaves no context alive. An empty error text falls back to the generic
// execution message, and a connect that gives no connection also frees its context.
TEST_F(OracleDriverTest, ConnectFailureReleasesEverything) {
  fake_->connectError = FakeOracleError{12541, "ORA-12541: TNS:no listener"};
  auto connection = CreateOracleDriver(fake_)->CreateConnection();
  wxString error;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_EQ(error, "ORA-12541: TNS:no listener");
  EXPECT_FALSE(connection->IsConnected());
  EXPECT_EQ(fake_->LiveContexts(), 0);

  fake_->connectError = FakeOracleError{1017, ""};
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_EQ(error, "Oracle execution failed.");
  fake_->connectError.reset();
  fake_->connectGivesNothing = true;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_EQ(fake_->LiveContexts(), 0);
}

TEST_F(OracleDriverTest, ReconnectClosesFirstAndDisconnectIsRepeatable) {
  Open();
  wxString error = "kept";
  // Connecting an open connection again closes the first one, leaving one live connection and one
  // context.
  ASSERT_TRUE(connection_->Connect(OracleInfo(), &error));
  EXPECT_EQ(error, "kept");  // not cleared on success
  EXPECT_EQ(fake_->LiveConnections(), 1);
  EXPECT_EQ(fake_->LiveContexts(), 1);
  connection_->Disconnect();
  connection_->Disconnect();
  EXPECT_FALSE(connection_->IsConnected());
  EXPECT_EQ(fake_->LiveConnections(), 0);
  connection_->Cancel();  // harmless when closed
  // A cancel on a closed connection sends no break to the client.
  EXPECT_EQ(fake_->BreakCount(), 0);
}

// --- Values ---

TEST_F(OracleDriverTest, TypesAndNullsBecomeText) {
  // A value marked as having no data is read as NULL whatever text it carries.
  FakeOracleValue noData = FakeOracleValue::Text("ignored");
  noData.noData = true;
  fake_->AddStatement(
      "SELECT * FROM T",
      Query({{"N", kOracleTypeNumber}, {"D", kOracleTypeNumber}, {"F", kOracleTypeNativeFloat},
             {"S", kOracleTypeVarchar}, {"TS", kOracleTypeTimestamp}, {"C", kOracleTypeClob}, {"", kOracleTypeDate}},
            {{FakeOracleValue::Int64(-9223372036854775807LL), FakeOracleValue::Double(123456.78),
              FakeOracleValue::Float(0.1f), FakeOracleValue::Text("abc"),
              FakeOracleValue::Timestamp(2024, 3, 1, 0, 0, 0, 123456789), FakeOracleValue::Other(kOracleNativeLob),
              FakeOracleValue::Timestamp(1999, 12, 31, 23, 59, 58)},
             {FakeOracleValue::Uint64(18446744073709551615ULL), FakeOracleValue::Double(1234.5678),
              FakeOracleValue::Float(3.4e38f), FakeOracleValue::Text(""), FakeOracleValue::Null(kOracleNativeTimestamp),
              FakeOracleValue::Other(kOracleNativeLob), noData},
             {FakeOracleValue::Null(kOracleNativeInt64), FakeOracleValue::Double(0.0000123),
              FakeOracleValue::Float(-2.5f), FakeOracleValue::Null(), FakeOracleValue::Null(),
              FakeOracleValue::Null(kOracleNativeLob), FakeOracleValue::Null()}}));
  Open();
  QueryResult result;
  wxString error;
  ASSERT_TRUE(connection_->Execute("SELECT * FROM T", &result, &error)) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(result.affected, -1);
  EXPECT_TRUE(result.message.empty());
  const ResultSet& set = result.sets[0];
  ASSERT_EQ(set.ColumnCount(), 7u);
  EXPECT_EQ(set.columns[0].name, "N");
  // Column types come back as digit strings, not type names.
  EXPECT_EQ(set.columns[0].type, "2010");
  EXPECT_EQ(set.columns[2].type, "2007");
  EXPECT_EQ(set.columns[5].type, "2017");
  EXPECT_EQ(set.columns[6].name, "");
  ASSERT_EQ(set.rowCount, 3u);

  // Integers print in full at both 64-bit extremes, and doubles and floats in their shortest
  // round-trip form. Timestamps print to the second with the fraction dropped, a LOB as
  // <unsupported>, and each kind of NULL or no-data value as <NULL>.
  const std::vector<std::vector<std::string>> expected = {
      {"-9223372036854775807", "123456.78", "0.1", "abc", "2024-03-01 00:00:00", "<unsupported>",
       "1999-12-31 23:59:58"},
      {"18446744073709551615", "1234.5678", "3.4e+38", "", "<NULL>", "<unsupported>", "<NULL>"},
      {"<NULL>", "1.23e-05", "-2.5", "<NULL>", "<NULL>", "<NULL>", "<NULL>"}};
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 7; ++c) EXPECT_EQ(CellBytes(set, r, c), expected[r][c]) << "row " << r << " col " << c;
  }
  // An empty text is not NULL.
  EXPECT_EQ(set.CellAt(1, 3).length, 0);
  EXPECT_EQ(set.CellAt(2, 3).length, -1);
}

// Each value must come back from its text exactly, with a point and never a comma. The fixed cases
// show plain notation where it is short and exponent form for small values such as 1.23e-05.
TEST(OracleNumberText, RoundTripsWithoutLosingDigits) {
  const double values[] = {123456.78, 1234.5678, 0.0000123, 0.1, 1.0 / 3.0, 1e300, -4.9e-324, 100.0,
                           9007199254740993.0};
  for (double v : values) {
    const std::string text = FormatOracleDouble(v);
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    double back = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    EXPECT_EQ(back, v) << text;
  }
  EXPECT_EQ(FormatOracleDouble(123456.78), "123456.78");
  EXPECT_EQ(FormatOracleDouble(0.0000123), "1.23e-05");
  EXPECT_EQ(FormatOracleDouble(100.0), "100");
  EXPECT_EQ(FormatOracleFloat(0.1f), "0.1");
  EXPECT_EQ(FormatOracleFloat(16777216.0f), "16777216");
}

TEST_F(OracleDriverTest, UnicodeCrossesAsUtf8) {
  // Non-ASCII text appears in the column alias, the values, the login and an error message,
  // checking UTF-8 in each direction.
  const std::string sql = "SELECT 'Zażółć' AS \"Gęś\" FROM DUAL";
  fake_->AddStatement(sql, Query({{"Gęś", kOracleTypeVarchar}},
                                 {{FakeOracleValue::Text("Zażółć gęślą jaźń")}, {FakeOracleValue::Text("日本語")},
                                  {FakeOracleValue::Text("😀")}}));
  driver_ = CreateOracleDriver(fake_);
  connection_ = driver_->CreateConnection();
  DbConnectionInfo info = OracleInfo();
  info.user = U8("użytkownik");
  info.password = U8("hasło€");
  wxString error;
  ASSERT_TRUE(connection_->Connect(info, &error)) << error;
  // Login names and passwords reach the client as UTF-8 bytes.
  EXPECT_EQ(fake_->ConnectCalls().at(0).user, "użytkownik");
  EXPECT_EQ(fake_->ConnectCalls().at(0).password, "hasło€");

  QueryResult result;
  ASSERT_TRUE(connection_->Execute(U8(sql.c_str()), &result, &error)) << error;
  // The SQL is prepared as the same UTF-8 bytes as in the source.
  EXPECT_EQ(fake_->PreparedSql().back(), sql);
  ASSERT_EQ(result.sets.size(), 1u);
  const ResultSet& set = result.sets[0];
  EXPECT_EQ(set.columns[0].name, U8("Gęś"));
  EXPECT_EQ(GetCellText(set, 0, 0), U8("Zażółć gęślą jaźń"));
  EXPECT_EQ(GetCellText(set, 1, 0), U8("日本語"));
  EXPECT_EQ(GetCellText(set, 2, 0), U8("😀"));
  // The four-byte emoji is stored in the arena unchanged as UTF-8.
  EXPECT_EQ(CellBytes(set, 2, 0), "😀");

  FakeOracleStatement failing;
  failing.executeError = FakeOracleError{942, "ORA-00942: tabela lub perspektywa nie istnieje — „Zażółć”"};
  fake_->AddStatement("SELECT * FROM BRAK", failing);
  EXPECT_FALSE(connection_->Execute("SELECT * FROM BRAK", &result, &error));
  EXPECT_EQ(error, U8("ORA-00942: tabela lub perspektywa nie istnieje — „Zażółć”"));
}

// --- Errors ---

TEST_F(OracleDriverTest, NotConnectedOrNoResult) {
  // Both entry points refuse before connecting with the same message; after Open, a null result
  // pointer is refused with it too.
  auto connection = CreateOracleDriver(fake_)->CreateConnection();
  QueryResult result;
  wxString error;
  EXPECT_FALSE(connection->Execute("SELECT 1 FROM DUAL", &result, &error));
  EXPECT_EQ(error, "Oracle is not connected.");
  error.clear();
  EXPECT_FALSE(dynamic_cast<IDbStreamingConnection*>(connection.get())->ExecuteStreaming("SELECT 1 FROM DUAL",
                                                                                           nullptr, nullptr, &error));
  EXPECT_EQ(error, "Oracle is not connected.");
  Open();
  error.clear();
  EXPECT_FALSE(connection_->Execute("SELECT 1 FROM DUAL", nullptr, &error));
  EXPECT_EQ(error, "Oracle is not connected.");
}

struct FailureCase {
  const char* name;
  FakeOracleStatement statement;
  const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OracleFailureTest : public OracleDriverTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure passes the library's message through, or a generic one when it is empty. It frees
// the statement and leaves no partial set, while the connection stays open for the next statement.
TEST_P(OracleFailureTest, FailsWithTheLibraryMessageAndDropsPartialRows) {
  fake_->AddStatement("Q", GetParam().statement);
  Open();
  QueryResult result;
  result.affected = 7;
  wxString error;
  EXPECT_FALSE(connection_->Execute("Q", &result, &error));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_TRUE(result.sets.empty());
  EXPECT_EQ(fake_->LiveStatements(), 0);
  // A failure inside Execute leaves the connection open and usable.
  EXPECT_TRUE(connection_->IsConnected());
  fake_->AddStatement("OK", ThreeRowQuery());
  ASSERT_TRUE(connection_->Execute("OK", &result, &error)) << error;
  EXPECT_EQ(result.sets.at(0).rowCount, 3u);
}

// Starts from the three-row query and applies one fault, so every case fails on a statement that
// would otherwise succeed.
FailureCase MakeFailure(const char* name, const char* message, void (*edit)(FakeOracleStatement&)) {
  FakeOracleStatement s = ThreeRowQuery();
  edit(s);
  return {name, s, message};
}

// A prepare or execute that fails with empty text, or a prepare that reports success but gives no
// statement, falls back to the generic execution message; the other cases pass the library's text.
INSTANTIATE_TEST_SUITE_P(
    Failures, OracleFailureTest,
    ::testing::Values(
        MakeFailure("prepare", "ORA-00900: invalid SQL statement",
                    [](FakeOracleStatement& s) { s.prepareError = FakeOracleError{900, "ORA-00900: invalid SQL statement"}; }),
        MakeFailure("prepareNoStatement", "Oracle execution failed.",
                    [](FakeOracleStatement& s) { s.prepareGivesNoStatement = true; }),
        MakeFailure("execute", "ORA-00942: table or view does not exist",
                    [](FakeOracleStatement& s) {
                      s.executeError = FakeOracleError{942, "ORA-00942: table or view does not exist"};
                    }),
        MakeFailure("executeWithoutText", "Oracle execution failed.",
                    [](FakeOracleStatement& s) { s.executeError = FakeOracleError{1, ""}; }),
        // Rows read before a failed fetch are not passed off as the result.
        MakeFailure("fetchAfterRows", "ORA-03113: end-of-file on communication channel",
                    [](FakeOracleStatement& s) {
                      s.failFetchAt = 2;
                      s.fetchError = FakeOracleError{3113, "ORA-03113: end-of-file on communication channel"};
                    }),
        // The client's own call time-out reaches the caller with its text,
        // which the report engine reads as a time-out.
        MakeFailure("fetchCallTimeout", "DPI-1067: call timeout of 500 ms exceeded with ORA-3156",
                    [](FakeOracleStatement& s) {
                      s.failFetchAt = 1;
                      s.fetchError = FakeOracleError{1067, "DPI-1067: call timeout of 500 ms exceeded with ORA-3156"};
                    }),
        MakeFailure("value", "ORA-01406: fetched column value was truncated",
                    [](FakeOracleStatement& s) {
                      // The fetch itself succeeds, and the failure comes when reading the value at
                      // row 1, column 1.
                      s.failValueRow = 1;
                      s.failValueColumn = 1;
                      s.valueError = FakeOracleError{1406, "ORA-01406: fetched column value was truncated"};
                    })),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A statement with no columns gives no set. Affected is the client's row count for DML and -1 for
// a CREATE. It is the raw count when the statement type cannot be read, and capped at 2147483647
// when 5000000000 does not fit in 32 bits.
TEST_F(OracleDriverTest, ChangedRowsAndOtherStatements) {
  FakeOracleStatement update;
  update.statementType = kOracleStmtUpdate;
  update.rowCount = 3;
  fake_->AddStatement("UPDATE T SET A = 1", update);
  FakeOracleStatement create;
  create.statementType = kOracleStmtCreate;
  create.rowCount = 0;
  fake_->AddStatement("CREATE TABLE T (A NUMBER)", create);
  FakeOracleStatement unknownType;
  unknownType.statementInfoFails = true;
  unknownType.rowCount = 5;
  fake_->AddStatement("MERGE 1", unknownType);
  FakeOracleStatement huge;
  huge.statementType = kOracleStmtDelete;
  huge.rowCount = 5000000000ULL;
  fake_->AddStatement("DELETE FROM BIG", huge);
  Open();

  const struct {
    const char* sql;
    int32_t affected;
  } cases[] = {{"UPDATE T SET A = 1", 3}, {"CREATE TABLE T (A NUMBER)", -1}, {"MERGE 1", 5},
               {"DELETE FROM BIG", 2147483647}};
  for (const auto& c : cases) {
    QueryResult result;
    wxString error;
    ASSERT_TRUE(connection_->Execute(c.sql, &result, &error)) << c.sql << ": " << error;
    EXPECT_TRUE(result.sets.empty()) << c.sql;
    EXPECT_EQ(result.affected, c.affected) << c.sql;
  }
}

// --- Schema listing queries ---

TEST_F(OracleDriverTest, RunsTheSchemaListingQueries) {
  fake_->AddStatement("SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME",
                      Query({{"TABLE_NAME", kOracleTypeVarchar}},
                            {{FakeOracleValue::Text("CUSTOMERS")}, {FakeOracleValue::Text("O'BRIEN")}}));
  fake_->AddStatement(
      "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME='O''BRIEN' ORDER BY COLUMN_ID",
      Query({{"COLUMN_NAME", kOracleTypeVarchar}}, {{FakeOracleValue::Text("ID")}, {FakeOracleValue::Text("NAZWA")}}));
  Open();

  QueryResult tables;
  wxString error;
  ASSERT_TRUE(connection_->Execute("SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME", &tables, &error));
  ASSERT_EQ(tables.sets.size(), 1u);
  ASSERT_EQ(tables.sets[0].rowCount, 2u);
  EXPECT_EQ(GetCellText(tables.sets[0], 1, 0), "O'BRIEN");

  // The name is lower-cased and upper-cased again. QuoteSqlLiteral must double its apostrophe so
  // the SQL matches the registered text with O''BRIEN exactly.
  const wxString table = GetCellText(tables.sets[0], 1, 0).Lower();
  const wxString sql = "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME='" +
                       QuoteSqlLiteral(table.Upper()) + "' ORDER BY COLUMN_ID";
  QueryResult columns;
  ASSERT_TRUE(connection_->Execute(sql, &columns, &error)) << error;
  ASSERT_EQ(columns.sets.size(), 1u);
  ASSERT_EQ(columns.sets[0].rowCount, 2u);
  EXPECT_EQ(GetCellText(columns.sets[0], 0, 0), "ID");
  EXPECT_EQ(GetCellText(columns.sets[0], 1, 0), "NAZWA");
}

// --- Limits ---

FakeOracleStatement EndlessQuery(size_t textBytes) {
  // One text column of textBytes x characters per row with no practical end, so only a limit can
  // stop it.
  FakeOracleStatement s;
  s.columns = {{"X", kOracleTypeVarchar}};
  s.rowGenerator = [textBytes](uint64_t) { return FakeOracleRow{FakeOracleValue::Text(std::string(textBytes, 'x'))}; };
  s.generatedRows = UINT64_MAX;
  return s;
}

// The row limit is inclusive: exactly 10 rows succeed, while the endless query fails with no
// partial set.
TEST_F(OracleDriverTest, BufferedResultStopsAtTheRowLimit) {
  fake_->AddStatement("ENDLESS", EndlessQuery(1));
  FakeOracleStatement ten = EndlessQuery(1);
  ten.generatedRows = 10;
  fake_->AddStatement("TEN", ten);
  OracleBufferLimits limits;
  limits.maxRows = 10;
  Open(limits);
  QueryResult result;
  wxString error;
  ASSERT_TRUE(connection_->Execute("TEN", &result, &error)) << error;
  EXPECT_EQ(result.sets.at(0).rowCount, 10u);
  EXPECT_FALSE(connection_->Execute("ENDLESS", &result, &error));
  EXPECT_EQ(error, "Oracle result row limit exceeded.");
  EXPECT_TRUE(result.sets.empty());
}

// With 1000-byte rows the 64 KiB limit is crossed long before the endless query ends, and the
// partial set is dropped.
TEST_F(OracleDriverTest, BufferedResultStopsAtTheByteLimit) {
  fake_->AddStatement("ENDLESS", EndlessQuery(1000));
  OracleBufferLimits limits;
  limits.maxBytes = 64 * 1024;
  Open(limits);
  QueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->Execute("ENDLESS", &result, &error));
  EXPECT_EQ(error, "Oracle result byte limit exceeded.");
  EXPECT_TRUE(result.sets.empty());
}

// Without explicit limits a buffered result is capped at 5,000,000 rows and at 2047 MiB.
TEST(OracleBufferLimits, DefaultsAreTheLargestReportLimits) {
  OracleBufferLimits limits;
  EXPECT_EQ(limits.maxRows, 5000000u);
  EXPECT_EQ(limits.maxBytes, 2047ull * 1048576ull);
}

// A sink that records the protocol and can refuse a row.
class RecordingSink : public IDbStreamSink {
 public:
  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) override {
    events.push_back("begin " + std::to_string(columns.size()));
    return true;
  }
  // Counts the row before deciding, so rows includes a refused row; only accepted rows are logged,
  // with their first cell or NULL. A refuseAt of 0 never refuses.
  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override {
    ++rows;
    if (refuseAt && rows == refuseAt) {
      if (error) *error = "sink is full";
      return false;
    }
    events.push_back("row " + (cells[0].isNull ? std::string("NULL") : std::string(cells[0].data, cells[0].length)));
    return true;
  }
  bool EndResultSet(int32_t affected, wxString* error) override {
    events.push_back("end " + std::to_string(affected));
    return true;
  }
  std::vector<std::string> events;
  uint32_t rows = 0;
  uint32_t refuseAt = 0;
};

TEST_F(OracleDriverTest, StreamsUnderTheCallersLimits) {
  fake_->AddStatement("Q", ThreeRowQuery());
  FakeOracleStatement update;
  update.statementType = kOracleStmtInsert;
  update.rowCount = 2;
  fake_->AddStatement("INSERT", update);
  fake_->AddStatement("ENDLESS", EndlessQuery(100));
  Open();
  wxString error;

  RecordingSink all;
  // A query gives begin, one event per row, and end with -1; an INSERT gives an empty set whose
  // end carries the 2 changed rows.
  ASSERT_TRUE(Streaming()->ExecuteStreaming("Q", &all, nullptr, &error)) << error;
  EXPECT_EQ(all.events, (std::vector<std::string>{"begin 1", "row 1", "row 2", "row 3", "end -1"}));

  RecordingSink changed;
  ASSERT_TRUE(Streaming()->ExecuteStreaming("INSERT", &changed, nullptr, &error));
  EXPECT_EQ(changed.events, (std::vector<std::string>{"begin 0", "end 2"}));

  StreamingOptions options;
  options.maxRows = 2;
  RecordingSink limited;
  EXPECT_FALSE(Streaming()->ExecuteStreaming("Q", &limited, &options, &error));
  EXPECT_EQ(error, "Oracle result row limit exceeded.");
  // With a limit of 2, the third row fails the call before reaching the sink.
  EXPECT_EQ(limited.rows, 2u);

  StreamingOptions bytes;
  bytes.maxBytes = 1000;
  RecordingSink byteLimited;
  EXPECT_FALSE(Streaming()->ExecuteStreaming("ENDLESS", &byteLimited, &bytes, &error));
  EXPECT_EQ(error, "Oracle result byte limit exceeded.");
  // Ten 100-byte rows reach exactly 1000 bytes and pass; the eleventh would cross the limit, so
  // the sink sees ten.
  EXPECT_EQ(byteLimited.rows, 10u);

  RecordingSink refusing;
  refusing.refuseAt = 2;
  error.clear();
  EXPECT_FALSE(Streaming()->ExecuteStreaming("Q", &refusing, nullptr, &error));
  // The sink's own error text comes back and the statement is still freed.
  EXPECT_EQ(error, "sink is full");
  EXPECT_EQ(fake_->LiveStatements(), 0);
}

// --- Cancellation and time-outs ---

TEST_F(OracleDriverTest, CancelFromAnotherThreadStopsAFetch) {
  FakeOracleStatement s = ThreeRowQuery();
  // Blocks at the second fetch; the canceller waits until it is blocked so the Cancel cannot land
  // before the query starts.
  s.blockAtFetch = 2;
  fake_->AddStatement("SLOW", s);
  Open();
  std::thread canceller([this] {
    ASSERT_TRUE(fake_->WaitUntilBlocked(5000));
    connection_->Cancel();
  });
  QueryResult result;
  wxString error = "not cleared";
  const bool ok = connection_->Execute("SLOW", &result, &error);
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.empty()) << error;  // cancelled: false with no message
  EXPECT_TRUE(result.sets.empty());
  // Exactly one break was sent, and the connection stays open.
  EXPECT_EQ(fake_->BreakCount(), 1);
  EXPECT_TRUE(connection_->IsConnected());

  // The next statement runs normally.
  fake_->AddStatement("OK", ThreeRowQuery());
  ASSERT_TRUE(connection_->Execute("OK", &result, &error)) << error;
}

TEST_F(OracleDriverTest, CancelFromAnotherThreadStopsAnExecute) {
  FakeOracleStatement s;
  s.blockInExecute = true;
  s.statementType = kOracleStmtUpdate;
  fake_->AddStatement("LONG UPDATE", s);
  Open();
  std::thread canceller([this] {
    ASSERT_TRUE(fake_->WaitUntilBlocked(5000));
    connection_->Cancel();
  });
  QueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->Execute("LONG UPDATE", &result, &error));
  canceller.join();
  EXPECT_TRUE(error.empty()) << error;
  // A cancelled execute leaves no changed-row count.
  EXPECT_EQ(result.affected, -1);
}

TEST_F(OracleDriverTest, StreamingCancelFlagBreaksTheStatement) {
  FakeOracleStatement s;
  s.blockInExecute = true;
  fake_->AddStatement("SLOW", s);
  Open();
  DbCancelFlag flag{0};
  StreamingOptions options;
  options.cancelFlag = &flag;
  std::thread canceller([&] {
    ASSERT_TRUE(fake_->WaitUntilBlocked(5000));
    // Setting the flag makes the driver send a break on the blocked execute, as the break count
    // shows.
    flag = 1;
  });
  RecordingSink sink;
  wxString error = "x";
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SLOW", &sink, &options, &error));
  canceller.join();
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(fake_->BreakCount(), 1);
}

TEST_F(OracleDriverTest, StreamingTimeOutBreaksTheStatement) {
  FakeOracleStatement s = ThreeRowQuery();
  // Blocks after the first row, so the 100 ms time-out has to break a statement that already
  // delivered data.
  s.blockAtFetch = 1;
  fake_->AddStatement("SLOW", s);
  Open();
  StreamingOptions options;
  options.timeoutMs = 100;
  RecordingSink sink;
  wxString error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SLOW", &sink, &options, &error));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(error, "Oracle query timed out.");
  // The row fetched before the block stays delivered; the time-out still ends in a break and
  // leaves the connection open.
  EXPECT_EQ(sink.rows, 1u);
  EXPECT_EQ(fake_->BreakCount(), 1);
  EXPECT_TRUE(connection_->IsConnected());
}

TEST_F(OracleDriverTest, CancelWhileDisconnectingNeverReachesAReleasedHandle) {
  Open();
  std::mutex gateMutex;
  std::condition_variable gate;
  bool inBreak = false;
  bool letGo = false;
  // The break hook holds Cancel inside the client's break call until released, keeping a break in
  // progress for as long as the test needs.
  fake_->onBreak = [&] {
    std::unique_lock lock(gateMutex);
    inBreak = true;
    gate.notify_all();
    gate.wait(lock, [&] { return letGo; });
  };
  std::thread canceller([this] { connection_->Cancel(); });
  {
    std::unique_lock lock(gateMutex);
    ASSERT_TRUE(gate.wait_for(lock, std::chrono::seconds(5), [&] { return inBreak; }));
  }
  std::atomic<bool> disconnected{false};
  std::thread closer([&] {
    connection_->Disconnect();
    disconnected = true;
  });
  // Gives Disconnect time to finish if it did not wait for the break.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The handle is not released while the break on it is in progress.
  EXPECT_FALSE(disconnected);
  EXPECT_EQ(fake_->LiveConnections(), 1);
  {
    std::lock_guard lock(gateMutex);
    letGo = true;
  }
  // Releasing the break lets Cancel return, and Disconnect then frees the connection.
  gate.notify_all();
  canceller.join();
  closer.join();
  EXPECT_TRUE(disconnected);
  EXPECT_EQ(fake_->LiveConnections(), 0);
  fake_->onBreak = nullptr;
}

// Runs 300 connect and disconnect cycles while another thread calls Cancel without pause, so
// cancels hit every stage of opening and closing.
TEST_F(OracleDriverTest, CancelRacingConnectAndDisconnectStaysSafe) {
  Open();
  std::atomic<bool> stop{false};
  std::thread canceller([&] {
    while (!stop) connection_->Cancel();
  });
  for (int i = 0; i < 300; ++i) {
    wxString error;
    ASSERT_TRUE(connection_->Connect(OracleInfo(), &error)) << error;
    connection_->Disconnect();
  }
  stop = true;
  canceller.join();
  // TearDown checks that no call reached a released handle.
}

}  // namespace
