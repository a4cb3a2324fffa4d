// The SQL Server driver through the real FreeTDS client against the TDS peer
// that scripts/services/tds_peer.sh starts.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "db/connection_info.h"
#include "db/driver_factories.h"
#include "db/driver_registry.h"
#include "db/legacy_result_collector.h"
#include "db/result_set.h"
#include "platform/sql_server_client_config.h"

namespace {

// Where the TDS peer listens and how to log in, as read from the environment; a zero port or
// browserPort and empty strings mean the value was not given.
struct PeerAddress {
  wxString host, user, password, instance, log;
  int32_t port = 0;
  uint16_t browserPort = 0;
};

bool ReadPeerAddress(PeerAddress* peer) {
  const char* port = std::getenv("QUORVELS_TDS_PORT");
  const char* user = std::getenv("QUORVELS_TDS_USER");
  const char* password = std::getenv("QUORVELS_TDS_PASSWORD");
  if (!port || !user || !password) return false;
  const char* host = std::getenv("QUORVELS_TDS_HOST");
  peer->host = host ? host : "127.0.0.1";
  peer->port = std::atoi(port);
  peer->user = user;
  peer->password = password;
  const char* browser = std::getenv("QUORVELS_TDS_BROWSER_PORT");
  peer->browserPort = browser ? static_cast<uint16_t>(std::atoi(browser)) : 0;
  const char* instance = std::getenv("QUORVELS_TDS_INSTANCE");
  peer->instance = instance ? instance : "";
  const char* log = std::getenv("QUORVELS_TDS_LOG");
  peer->log = log ? log : "";
  return true;
}

// Reads the whole file as bytes. When the file cannot be opened the result is empty, so
// WaitForBatch simply keeps polling.
std::string ReadFile(const wxString& path) {
  std::ifstream in(std::string(path.utf8_str()));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets a fresh driver and a fresh client configuration, and it is skipped when the
// peer's address is not in the environment.
class SqlServerDriverTest : public ::testing::Test {
 protected:
  // The skip comes before the configuration is installed, so a skipped test leaves the client
  // configuration untouched.
  void SetUp() override {
    if (!ReadPeerAddress(&peer_)) {
      GTEST_SKIP() << "QUORVELS_TDS_PORT, QUORVELS_TDS_USER and QUORVELS_TDS_PASSWORD are not set "
                      "(scripts/services/tds_peer.sh starts the TDS peer)";
    }
    // No aliases or local instances from the user's own file.
    scoped_ = std::make_unique<platform::ScopedSqlServerClientConfig>(config_);
    // The driver is created after the scoped configuration. Tests later change config_ in place
    // (browser port, aliases, instances) and expect the next Connect to see the change.
    driver_ = CreateFreeTdsDriver();
  }

  // The baseline connection to the peer. Tests copy it and change single fields such as port,
  // server, database or options.
  DbConnectionInfo Info() const {
    DbConnectionInfo info;
    info.driver = kFreeTdsDriverName;
    info.server = peer_.host;
    info.port = peer_.port;
    info.user = peer_.user;
    info.password = peer_.password;
    info.options[kOptionServerType] = "SQL Server";
    return info;
  }

  // EXPECT rather than ASSERT, so a failed connect is reported but the connection object is still
  // returned and the test goes on.
  std::shared_ptr<IDbConnection> Open(const DbConnectionInfo& info) {
    auto connection = driver_->CreateConnection();
    wxString error;
    EXPECT_TRUE(connection->Connect(info, &error)) << error;
    return connection;
  }
  std::shared_ptr<IDbConnection> Open() { return Open(Info()); }

  // A table name of this test, so tests can run side by side on one database.
  std::string Table(const char* suffix) const {
    // The name comes from the running test. For example, TypesNullsAndUnicode with the suffix
    // "types" gives t_TypesNullsAndUnicode_types.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("t_") + info->name() + "_" + suffix;
  }

  // The error pointer is optional; when it is null, the local buffer receives the message so
  // Execute always has somewhere to write.
  static bool Run(IDbConnection& connection, const std::string& sql, QueryResult* result, wxString* error = nullptr) {
    wxString ignored;
    return connection.Execute(wxString::FromUTF8(sql), result, error ? error : &ignored);
  }

  // Waits until the peer has received a batch holding the marker; false when
  // it has not within a generous bound.
  bool WaitForBatch(const std::string& marker) const {
    // Rereads the whole log every 20 ms until the marker appears or 60 seconds pass.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (ReadFile(peer_.log).find(marker) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The tests that wait for a batch at the peer need its log.
  bool HasPeerLog() const { return !peer_.log.empty(); }
  // The process id keeps markers of concurrent test processes apart, e.g. "cancel_wait_4242".
  // Tests use the marker as a column alias, so it shows up in the batch text the peer logs.
  static std::string Marker(const char* name) { return std::string(name) + "_" + std::to_string(getpid()); }

  // Filled by SetUp from the environment.
  PeerAddress peer_;
  // Declared before scoped_, so members are destroyed in reverse order and the scope ends before
  // the configuration it was given.
  platform::FixedSqlServerClientConfig config_;
  std::unique_ptr<platform::ScopedSqlServerClientConfig> scoped_;
  // Declared last, so it is destroyed first.
  std::unique_ptr<IDatabaseDriver> driver_;
};

// The password here is the literal "wrong", so the check that "wrong'" is absent from the message
// shows the password is not echoed in quotes.
TEST_F(SqlServerDriverTest, NameAndWrongPasswordMessage) {
  EXPECT_EQ(driver_->Name(), "SQL Server (FreeTDS)");
  DbConnectionInfo info = Info();
  info.password = "wrong";
  auto connection = driver_->CreateConnection();
  wxString error;
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_FALSE(connection->IsConnected());
  EXPECT_TRUE(error.StartsWith("FreeTDS: connection to '" + peer_.host + "," + wxString::Format("%d", peer_.port) +
                               "' failed (TDS auto).\n\nMsg 18456, Level 14"))
      << error;
  // The server's own login message is expected, not the client library's generic connection
  // failure text.
  EXPECT_EQ(error.Find("DB-Lib error 20002"), wxNOT_FOUND) << error;
  EXPECT_EQ(error.Find(info.password + "'"), wxNOT_FOUND);
  // The connection object is still usable for a correct login.
  EXPECT_TRUE(connection->Connect(Info(), &error)) << error;
  EXPECT_TRUE(connection->IsConnected());
  connection->Disconnect();
  // A second Disconnect on a closed connection must be harmless.
  connection->Disconnect();
  EXPECT_FALSE(connection->IsConnected());
}

TEST_F(SqlServerDriverTest, NoServerListeningGivesTheHint) {
  DbConnectionInfo info = Info();
  // A port where nothing listens, so the connect fails at the network level rather than at login.
  info.port = 1;  // nothing listens there
  auto connection = driver_->CreateConnection();
  wxString error;
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_TRUE(error.StartsWith("FreeTDS: connection to '" + peer_.host + ",1' failed (TDS auto).")) << error;
}

TEST_F(SqlServerDriverTest, UnsupportedProtocolVersion) {
  DbConnectionInfo info = Info();
  // An unknown version is rejected with a fixed message listing the accepted values.
  info.options["tds_version"] = "8.0";
  wxString error;
  EXPECT_FALSE(driver_->CreateConnection()->Connect(info, &error));
  EXPECT_EQ(error, "Unsupported FreeTDS protocol version '8.0'. Use auto, 4.2, or 7.0-7.4.");
  // Surrounding spaces are trimmed, so " 7.4 " is accepted and the connect goes through.
  info.options["tds_version"] = " 7.4 ";
  auto connection = Open(info);
  EXPECT_TRUE(connection->IsConnected());
}

TEST_F(SqlServerDriverTest, TypesNullsAndUnicode) {
  auto connection = Open();
  const std::string t = Table("types");
  QueryResult result;
  wxString error;
  ASSERT_TRUE(Run(*connection,
                  "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t +
                      " (i INT, b INTEGER, r REAL, s NVARCHAR(50), d DATETIME, f BIT, x BLOB);"
                      "INSERT INTO " + t + " VALUES (-7, -9223372036854775808, 0.1, 'Zażółć gęślą 😀', "
                      "'2024-03-05 10:30:15', 1, X'00FF');"
                      "INSERT INTO " + t + " VALUES (NULL, 5, NULL, '', NULL, 0, NULL);",
                  &result, &error))
      << error;
  // ORDER BY b puts the -9223372036854775808 row before the row with 5, so row 0 is the first
  // insert.
  ASSERT_TRUE(Run(*connection, "SELECT i, b, r, s, d, f, x FROM " + t + " ORDER BY b", &result, &error)) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  const ResultSet& set = result.sets[0];
  ASSERT_EQ(set.rowCount, 2u);
  // The reported types are not the declared ones: INTEGER comes back as BIGINT, REAL as FLOAT,
  // NVARCHAR as CHAR and BLOB as BINARY.
  const char* types[] = {"INT", "BIGINT", "FLOAT", "CHAR", "DATETIME", "BIT", "BINARY"};
  const char* names[] = {"i", "b", "r", "s", "d", "f", "x"};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(set.columns[c].type, types[c]) << c;
    EXPECT_EQ(set.columns[c].name, names[c]) << c;
  }
  // Row 0 is the minimum bigint.
  EXPECT_EQ(GetCellText(set, 0, 0), "-7");
  EXPECT_EQ(GetCellText(set, 0, 1), "-9223372036854775808");
  // The REAL value prints as "0.1", not as the full binary expansion.
  EXPECT_EQ(GetCellText(set, 0, 2), "0.1");
  EXPECT_EQ(GetCellText(set, 0, 3), wxString::FromUTF8("Zażółć gęślą 😀"));
  // DATETIME text always carries milliseconds, here ".000".
  EXPECT_EQ(GetCellText(set, 0, 4), "2024-03-05 10:30:15.000");
  EXPECT_EQ(GetCellText(set, 0, 5), "1");
  // Hex digits are compared in lower case, since the case of the bytes' text is not pinned down.
  EXPECT_EQ(GetCellText(set, 0, 6).Lower(), "00ff");
  // Row 1: NULLs and an empty text are told apart.
  EXPECT_TRUE(set.IsNull(1, 0));
  EXPECT_EQ(GetCellText(set, 1, 1), "5");
  EXPECT_TRUE(set.IsNull(1, 2));
  EXPECT_FALSE(set.IsNull(1, 3));
  // An empty string is a present cell of length 0, unlike the NULLs around it.
  EXPECT_EQ(set.CellAt(1, 3).length, 0);
  EXPECT_TRUE(set.IsNull(1, 4));
  EXPECT_EQ(GetCellText(set, 1, 5), "0");
  EXPECT_TRUE(set.IsNull(1, 6));
}

TEST_F(SqlServerDriverTest, DatesKeepTheirTimeForTheDateReader) {
  auto connection = Open();
  const std::string t = Table("dates");
  QueryResult result;
  wxString error;
  ASSERT_TRUE(Run(*connection,
                  "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t + " (d DATE, ts DATETIME);" +
                      "INSERT INTO " + t + " VALUES ('1999-12-31', '2024-02-29 23:59:59.997');" + "SELECT d, ts FROM " +
                      t,
                  &result, &error))
      << error;
  ASSERT_EQ(result.sets.size(), 1u);
  // A DATE column comes back with a midnight time part, so readers of dates get the same shape as
  // for DATETIME.
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "1999-12-31 00:00:00.000");
  // The .997 milliseconds survive the round trip unchanged.
  EXPECT_EQ(GetCellText(result.sets[0], 0, 1), "2024-02-29 23:59:59.997");
}

TEST_F(SqlServerDriverTest, SeveralResultSetsRowCountsAndMessages) {
  auto connection = Open();
  const std::string t = Table("rows");
  QueryResult result;
  wxString error;
  ASSERT_TRUE(Run(*connection,
                  "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t + " (a INT);" + "INSERT INTO " + t +
                      " VALUES (1), (2), (3);" + "PRINT 'half way';" + "SELECT a FROM " + t + " ORDER BY a;" +
                      "SELECT 'x' AS one;" + "SELECT 'x' AS one;",
                  &result, &error))
      << error;
  // DDL, INSERT and PRINT make no result set; only the three SELECTs do.
  ASSERT_EQ(result.sets.size(), 3u);
  EXPECT_EQ(result.sets[0].rowCount, 3u);
  EXPECT_EQ(GetCellText(result.sets[0], 2, 0), "3");
  EXPECT_EQ(result.sets[1].rowCount, 1u);
  // Taken from the last SELECT, which returned one row, not from the INSERT of three.
  EXPECT_EQ(result.affected, 1);  // the last result's count
  EXPECT_NE(result.message.Find("(3 rows affected)"), wxNOT_FOUND) << result.message;
  EXPECT_NE(result.message.Find("half way"), wxNOT_FOUND) << result.message;
  // Two one-row SELECTs leave one paragraph.
  const wxString once = "(1 row affected)";
  // First and last occurrence coincide, so the two one-row SELECTs produce no more than one "(1
  // row affected)" line.
  EXPECT_EQ(result.message.Find(once), result.message.rfind(once)) << result.message;

  // No row matches, so there is no set, affected is 0 and the message is exactly the zero-rows
  // line.
  ASSERT_TRUE(Run(*connection, "UPDATE " + t + " SET a = 0 WHERE a > 100", &result, &error)) << error;
  EXPECT_TRUE(result.sets.empty());
  EXPECT_EQ(result.affected, 0);
  EXPECT_EQ(result.message, "(0 rows affected)");
}

TEST_F(SqlServerDriverTest, ServerErrorFailsWithItsMessageAndConnectionStaysUsable) {
  auto connection = Open();
  QueryResult result;
  wxString error;
  EXPECT_FALSE(Run(*connection, "SELECT * FROM no_such_table_here", &result, &error));
  EXPECT_TRUE(error.StartsWith("Msg 208, Level 16, State ")) << error;
  EXPECT_NE(error.Find("no such table"), wxNOT_FOUND) << error;
  // The same text also lands in the result's message, not just in the error.
  EXPECT_EQ(result.message, error);

  // An error after a good statement: the batch fails, the earlier set stays.
  EXPECT_FALSE(Run(*connection, "SELECT 1 AS a; SELECT * FROM no_such_table_here", &result, &error));
  EXPECT_NE(error.Find("Msg 208"), wxNOT_FOUND) << error;

  // After both failures the connection still runs a query.
  ASSERT_TRUE(Run(*connection, "SELECT 42 AS answer", &result, &error)) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "42");
}

TEST_F(SqlServerDriverTest, CancelFromAnotherThreadStopsTheBatch) {
  if (!HasPeerLog()) GTEST_SKIP() << "QUORVELS_TDS_LOG is not set";
  auto connection = Open();
  // Cancel with nothing running must not disturb the next Execute.
  connection->Cancel();  // nothing runs: harmless
  QueryResult result;
  // Preset, so the emptiness check below proves the cancelled call cleared the error.
  wxString error = "unchanged";
  const std::string marker = Marker("cancel_wait");
  // The thread cancels only after the peer has logged the batch, so Cancel lands while the WAITFOR
  // runs.
  std::thread canceller([&] {
    EXPECT_TRUE(WaitForBatch(marker));
    connection->Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const bool ok = Run(*connection, "WAITFOR DELAY '00:00:10'; SELECT 1 AS " + marker, &result, &error);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Joined before the checks, since the thread captures the connection and locals by reference.
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.empty()) << error;  // a cancelled call has no message
  // Well under the 10-second delay, so the cancel actually cut the batch short.
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  ASSERT_TRUE(Run(*connection, "SELECT 7 AS a", &result, &error)) << error;
  EXPECT_EQ(GetCellText(result.sets.at(0), 0, 0), "7");
}

TEST_F(SqlServerDriverTest, CancelWhileReadingManyRows) {
  if (!HasPeerLog()) GTEST_SKIP() << "QUORVELS_TDS_LOG is not set";
  auto connection = Open();
  QueryResult result;
  wxString error;
  const std::string marker = Marker("cancel_rows");
  std::thread canceller([&] {
    EXPECT_TRUE(WaitForBatch(marker));
    // The short pause lets the counting get under way before the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    connection->Cancel();
  });
  // Counting 30 million recursive rows keeps the server busy for a long time before it sends a
  // single row.
  const bool ok = Run(*connection,
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000000) "
                      "SELECT count(*) AS " + marker + " FROM n a",
                      &result, &error);
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.empty()) << error;
  ASSERT_TRUE(Run(*connection, "SELECT 8 AS a", &result, &error)) << error;
  EXPECT_EQ(GetCellText(result.sets.at(0), 0, 0), "8");
}

TEST_F(SqlServerDriverTest, DisconnectWaitsForRunningExecute) {
  if (!HasPeerLog()) GTEST_SKIP() << "QUORVELS_TDS_LOG is not set";
  auto connection = Open();
  QueryResult result;
  wxString error;
  bool ok = false;
  std::atomic<bool> executeDone{false};
  const std::string marker = Marker("disconnect");
  // The worker keeps the connection busy with a three-second batch while the main thread
  // disconnects.
  std::thread worker([&] {
    ok = Run(*connection, "WAITFOR DELAY '00:00:03'; SELECT 3 AS " + marker, &result, &error);
    executeDone = true;
  });
  // Disconnect comes only once the batch has reached the server.
  EXPECT_TRUE(WaitForBatch(marker));  // Disconnect only once the batch is at the server
  const auto disconnectStart = std::chrono::steady_clock::now();
  connection->Disconnect();
  // It waited for the rest of the three-second batch, which then ended well
  // (a bound that leaves room for a slow poll of the log).
  EXPECT_GT(std::chrono::steady_clock::now() - disconnectStart, std::chrono::milliseconds(1000));
  worker.join();
  EXPECT_TRUE(executeDone.load());
  EXPECT_TRUE(ok) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "3");
  QueryResult after;
  wxString afterError;
  // After Disconnect, Execute fails with the fixed "Not connected" text.
  EXPECT_FALSE(Run(*connection, "SELECT 1", &after, &afterError));
  EXPECT_EQ(afterError, "Not connected");
}

TEST_F(SqlServerDriverTest, DatabaseNameIsQuotedNotPasted) {
  const std::string t = Table("victim");
  auto setup = Open();
  QueryResult result;
  wxString error;
  ASSERT_TRUE(Run(*setup, "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t + " (a INT)", &result, &error)) << error;
  // True only when the setup connection gets exactly one set whose first cell is "1", i.e. the
  // table is still listed in sqlite_master.
  auto tableExists = [&] {
    QueryResult check;
    wxString checkError;
    EXPECT_TRUE(Run(*setup, "SELECT count(*) AS c FROM sqlite_master WHERE name = '" + t + "'", &check, &checkError))
        << checkError;
    return check.sets.size() == 1 && GetCellText(check.sets[0], 0, 0) == "1";
  };

  DbConnectionInfo info = Info();
  // The database name itself holds SQL text that would drop the table if it were pasted into a
  // statement.
  info.database = wxString::FromUTF8("x; DROP TABLE " + t + "; --");
  auto connection = Open(info);
  ASSERT_TRUE(Run(*connection, "SELECT DB_NAME() AS name", &result, &error)) << error;
  // DB_NAME returns the whole text, showing it was used as a single name.
  EXPECT_EQ(GetCellText(result.sets.at(0), 0, 0), info.database);
  EXPECT_TRUE(tableExists());

  // A name already in brackets is quoted again, "]" doubled (db-lib's own
  // dbuse would pass it through as SQL). The peer's USE does not know "]]",
  // so only what was sent and the table's survival are checked here.
  info.database = wxString::FromUTF8("[x]; DROP TABLE " + t + "; --]");
  // The result is ignored; only what reached the peer and whether the table survived matter.
  driver_->CreateConnection()->Connect(info, &error);
  EXPECT_TRUE(tableExists());
  if (!peer_.log.empty()) {
    const std::string log = ReadFile(peer_.log);
    // The plain name is sent wrapped in brackets.
    EXPECT_NE(log.find("BATCH USE [x; DROP TABLE " + t + "; --]\n"), std::string::npos);
    // Each "]" is doubled and the whole name wrapped: "[x]; DROP TABLE t; --]" becomes "[[x]];
    // DROP TABLE t; --]]]".
    EXPECT_NE(log.find("BATCH USE [[x]]; DROP TABLE " + t + "; --]]]\n"), std::string::npos);
  }
}

TEST_F(SqlServerDriverTest, NamedInstanceThroughTheBrowser) {
  if (peer_.browserPort == 0 || peer_.instance.empty()) GTEST_SKIP() << "QUORVELS_TDS_BROWSER_PORT is not set";
  // The browser port is changed after SetUp, so the driver must pick it up from the installed
  // configuration.
  config_.browserPort = peer_.browserPort;
  DbConnectionInfo info = Info();
  // Port 0, so the instance lookup through the browser decides the port.
  info.port = 0;
  // The instance is lower-cased to show the lookup ignores case.
  info.server = peer_.host + "\\" + peer_.instance.Lower();
  auto connection = Open(info);
  EXPECT_TRUE(connection->IsConnected());

  info.server = peer_.host + "\\NOSUCHINSTANCE";
  wxString error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(driver_->CreateConnection()->Connect(info, &error));
  // An unknown instance must fail quickly with a resolve message, not wait out a long timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(error.Find("Cannot resolve SQL Server instance '" + peer_.host + "\\NOSUCHINSTANCE'"), wxNOT_FOUND)
      << error;
}

TEST_F(SqlServerDriverTest, ClientAliasAndLocalInstancePort) {
  // A TCP alias of the form "DBMSSOCN,host,port".
  config_.aliases["ReportServer"] = "DBMSSOCN," + peer_.host + "," + wxString::Format("%d", peer_.port);
  config_.instances["LOCALPEER"] = wxString::Format("%d", peer_.port);
  DbConnectionInfo info = Info();
  info.port = 0;
  // "reportserver" matches the alias "ReportServer" despite the different case.
  info.server = "reportserver";
  EXPECT_TRUE(Open(info)->IsConnected());
  // "(local)" with an instance name finds the port in the local instance list, again ignoring
  // case.
  info.server = "(local)\\LocalPeer";
  EXPECT_TRUE(Open(info)->IsConnected());

  // A named-pipe alias cannot be used, and the error names the alias and its protocol.
  config_.aliases["PipeServer"] = "DBNMPNTW,\\\\box\\pipe\\sql\\query";
  info.server = "PipeServer";
  wxString error;
  EXPECT_FALSE(driver_->CreateConnection()->Connect(info, &error));
  EXPECT_TRUE(error.StartsWith("SQL Server alias 'PipeServer' is configured as DBNMPNTW")) << error;
}

TEST_F(SqlServerDriverTest, ParallelConnections) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i) {
    // i is captured by value so each thread selects its own number. A thread whose connect fails
    // just returns, which leaves good below 4.
    threads.emplace_back([&, i] {
      auto connection = driver_->CreateConnection();
      wxString error;
      if (!connection->Connect(Info(), &error)) return;
      QueryResult result;
      if (Run(*connection, "SELECT " + std::to_string(i) + " AS v", &result, &error) &&
          GetCellText(result.sets.at(0), 0, 0) == wxString::Format("%d", i)) {
        ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  // All four connections succeeded independently with their own results.
  EXPECT_EQ(good.load(), 4);
}

// Records the stream; stops at a chosen row with a chosen message.
class RecordingSink : public IDbStreamSink {
 public:
  // "B<columns> " per set begin, "R<cells> " per row with "~" for NULL, and "E<affected> " per set
  // end.
  std::string events;
  // Counts every Row call, including the one that stops.
  uint32_t rows = 0;
  // Zero means never stop.
  uint32_t stopAtRow = 0;
  wxString stopMessage;

  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString*) override {
    events += "B" + std::to_string(columns.size()) + " ";
    return true;
  }
  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override {
    ++rows;
    // The stopping row is counted but not recorded; the error is set only when a message was
    // given, so an empty message lets the caller see what the driver reports on its own.
    if (stopAtRow != 0 && rows == stopAtRow) {
      if (!stopMessage.empty()) *error = stopMessage;
      return false;
    }
    events += "R";
    for (uint32_t i = 0; i < count; ++i) {
      // Cells are joined without a separator, so the row (1, 'x') becomes "R1x".
      events += cells[i].isNull ? std::string("~") : std::string(cells[i].data, cells[i].length);
    }
    events += " ";
    return true;
  }
  bool EndResultSet(int32_t affected, wxString*) override {
    events += "E" + std::to_string(affected) + " ";
    return true;
  }
};

// Null when the connection does not implement streaming; tests assert it is non-null before use.
IDbStreamingConnection* Streaming(const std::shared_ptr<IDbConnection>& connection) {
  return dynamic_cast<IDbStreamingConnection*>(connection.get());
}

TEST_F(SqlServerDriverTest, StreamingProtocolAndCollector) {
  auto connection = Open();
  ASSERT_NE(Streaming(connection), nullptr);
  const std::string t = Table("s");
  QueryResult setup;
  ASSERT_TRUE(Run(*connection, "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t + " (a INT, b TEXT)", &setup));
  RecordingSink sink;
  wxString error;
  ASSERT_TRUE(Streaming(connection)->ExecuteStreaming(
      wxString::FromUTF8("INSERT INTO " + t + " VALUES (1, 'x'), (2, NULL); SELECT a, b FROM " + t + " ORDER BY a"),
      &sink, nullptr, &error))
      << error;
  // The INSERT yields a set with no columns and 2 affected; the SELECT yields two columns, rows
  // "1x" and "2~", and -1 affected.
  EXPECT_EQ(sink.events, "B0 E2 B2 R1x R2~ E-1 ");

  QueryResult result;
  // The collector turns the stream back into a QueryResult, the same shape Execute fills.
  LegacyResultCollector collector(&result);
  ASSERT_TRUE(Streaming(connection)->ExecuteStreaming(
      wxString::FromUTF8("UPDATE " + t + " SET a = a + 10; SELECT a FROM " + t + " ORDER BY a"), &collector, nullptr,
      &error))
      << error;
  ASSERT_EQ(result.sets.size(), 1u);
  // After adding 10, the rows are 11 and 12, so row 1 holds "12".
  EXPECT_EQ(GetCellText(result.sets[0], 1, 0), "12");
  // Taken from the UPDATE, which changed two rows.
  EXPECT_EQ(result.affected, 2);
}

TEST_F(SqlServerDriverTest, StreamingLimitsStopTheQuery) {
  auto connection = Open();
  const std::string rows10 =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) SELECT i FROM n";
  const std::string rows11 =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 11) SELECT i FROM n";
  StreamingOptions options;
  options.maxRows = 10;
  RecordingSink exact;
  wxString error;
  // Exactly ten rows under a limit of ten succeed.
  EXPECT_TRUE(Streaming(connection)->ExecuteStreaming(wxString::FromUTF8(rows10), &exact, &options, &error)) << error;
  EXPECT_EQ(exact.rows, 10u);
  RecordingSink over;
  // An eleventh row fails the call after ten rows have reached the sink.
  EXPECT_FALSE(Streaming(connection)->ExecuteStreaming(wxString::FromUTF8(rows11), &over, &options, &error));
  EXPECT_EQ(error, "SQL Server streaming row limit exceeded.");
  EXPECT_EQ(over.rows, 10u);

  options.maxRows = 0;
  options.maxBytes = 5;  // "1".."5" fit, "6" does not
  RecordingSink bytes;
  EXPECT_FALSE(Streaming(connection)->ExecuteStreaming(wxString::FromUTF8(rows10), &bytes, &options, &error));
  EXPECT_EQ(error, "SQL Server streaming byte limit exceeded.");
  EXPECT_EQ(bytes.rows, 5u);

  RecordingSink stopping;
  // The sink's own refusal at row 3 fails the call, and its message becomes the error.
  stopping.stopAtRow = 3;
  stopping.stopMessage = "sink is full";
  EXPECT_FALSE(Streaming(connection)->ExecuteStreaming(wxString::FromUTF8(rows10), &stopping, nullptr, &error));
  EXPECT_EQ(error, "sink is full");

  // The connection is still usable after each stop.
  QueryResult result;
  ASSERT_TRUE(Run(*connection, "SELECT 5 AS a", &result, &error)) << error;
  EXPECT_EQ(GetCellText(result.sets.at(0), 0, 0), "5");
}

TEST_F(SqlServerDriverTest, StreamingTimeoutAndCancelFlag) {
  auto connection = Open();
  StreamingOptions options;
  // A 300 ms timeout against a 10-second WAITFOR.
  options.timeoutMs = 300;
  RecordingSink sink;
  wxString error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Streaming(connection)->ExecuteStreaming("WAITFOR DELAY '00:00:10'; SELECT 1 AS a", &sink, &options,
                                                       &error));
  EXPECT_EQ(error, "SQL Server query timed out.");
  // The call ends far sooner than the delay would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

  // The flag is set from another thread 200 ms in; the driver must notice it mid-wait.
  DbCancelFlag flag{0};
  StreamingOptions cancelOptions;
  cancelOptions.cancelFlag = &flag;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    flag = 1;
  });
  error = "unchanged";
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Streaming(connection)->ExecuteStreaming("WAITFOR DELAY '00:00:10'; SELECT 1 AS a", &sink,
                                                       &cancelOptions, &error));
  setter.join();
  // A cancel through the flag, like Cancel, leaves no message.
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

  QueryResult result;
  ASSERT_TRUE(Run(*connection, "SELECT 6 AS a", &result, &error)) << error;
  EXPECT_EQ(GetCellText(result.sets.at(0), 0, 0), "6");
}

TEST_F(SqlServerDriverTest, OpensFromAConnectionStringThroughTheRegistry) {
  const wxString text = "Data Source=" + peer_.host + "," + wxString::Format("%d", peer_.port) +
                        ";Initial Catalog=reports;User ID=" + peer_.user + ";Password=" + peer_.password +
                        ";Application Name=Quorvels tests";
  std::shared_ptr<IDbConnection> connection;
  DbConnectionInfo info;
  wxString error;
  // The registry parses the connection string and chooses the driver; Initial Catalog becomes the
  // database.
  ASSERT_TRUE(OpenConnection(text, &connection, &info, &error)) << error;
  EXPECT_EQ(info.driver, "SQL Server (FreeTDS)");
  wxArrayString names;
  ASSERT_TRUE(QueryStringList(*connection, "SELECT DB_NAME() AS n", &names, &error)) << error;
  ASSERT_EQ(names.size(), 1u);
  // The catalog from the string was applied at login.
  EXPECT_EQ(names[0], "reports");
  connection->Disconnect();
}

// Counts the rows of a stream as they arrive, for a canceller on another thread.
class ArrivingRows : public IDbStreamSink {
 public:
  bool BeginResultSet(const std::vector<ResultColumn>&, wxString*) override { return true; }
  // Counts atomically because the canceller thread reads the count while rows arrive.
  bool Row(const StreamCell*, uint32_t, wxString*) override {
    rows.fetch_add(1);
    return true;
  }
  bool EndResultSet(int32_t, wxString*) override { return true; }
  std::atomic<uint64_t> rows{0};
};

// Cancel from another thread, again and again on one connection: while a
// streamed result arrives, while a buffered result arrives, and while the
// server still computes a buffered one. Each call ends as cancelled, and the
// connection answers the next query.
TEST_F(SqlServerDriverTest, CancelAgainAndAgainLeavesTheConnectionUsable) {
  if (!HasPeerLog()) GTEST_SKIP() << "QUORVELS_TDS_LOG is not set";
  auto connection = Open();
  ASSERT_NE(Streaming(connection), nullptr);
  // A fixed seed keeps the delays and row thresholds the same on every run.
  std::mt19937 random(20261215);
  for (int round = 0; round < 18; ++round) {
    // kind cycles 0, 1, 2, so each of the three cancel situations gets six of the 18 rounds.
    const int kind = round % 3;
    const std::string marker = Marker("cancel_loop") + "_" + std::to_string(round);
    // 300000 rows with a text column, enough to still be arriving when the cancel comes.
    const std::string manyRows =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
        "SELECT i AS " + marker + ", 'row text ' || i AS t FROM n";
    // Counting 100 million rows keeps the server computing, with no rows sent yet.
    const std::string slowCount =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000000) "
        "SELECT count(*) AS " + marker + " FROM n";
    wxString error = "unchanged";
    bool ok = true;
    // A pause of 0 to 299 ms after the batch reaches the peer varies when the cancel lands.
    const int delayMs = static_cast<int>(random() % 300);
    if (kind == 0) {
      ArrivingRows sink;
      // Cancel after 1 to 5000 streamed rows have arrived.
      const uint64_t after = 1 + random() % 5000;
      std::thread canceller([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Gives up waiting after 60 seconds and cancels anyway.
        while (sink.rows.load() < after && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        connection->Cancel();
      });
      ok = Streaming(connection)->ExecuteStreaming(wxString::FromUTF8(manyRows), &sink, nullptr, &error);
      canceller.join();
      // At least the threshold of rows arrived before the stop.
      EXPECT_GE(sink.rows.load(), after) << "round " << round;
    } else {
      QueryResult result;
      std::thread canceller([&] {
        EXPECT_TRUE(WaitForBatch(marker));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        connection->Cancel();
      });
      // Kind 1 cancels a buffered result while its rows arrive; kind 2 cancels while the server
      // still counts.
      ok = Run(*connection, kind == 1 ? manyRows : slowCount, &result, &error);
      canceller.join();
    }
    EXPECT_FALSE(ok) << "round " << round;
    EXPECT_TRUE(error.empty()) << "round " << round << ": " << error;
    QueryResult after;
    wxString afterError;
    // ASSERT, so a connection left broken ends the loop at the round that broke it.
    ASSERT_TRUE(Run(*connection, "SELECT " + std::to_string(round) + " AS a", &after, &afterError))
        << "round " << round << ": " << afterError;
    EXPECT_EQ(GetCellText(after.sets.at(0), 0, 0), wxString::Format("%d", round));
  }
}

}  // namespace
