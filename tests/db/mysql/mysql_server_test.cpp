// Runs against the MariaDB server that scripts/services/mariadb.sh starts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "db/mysql/mysql_driver.h"
#include "db/result_set.h"
#include "support/db_test_server.h"
#include "support/detached_workers_end.h"
#include "support/processor_time.h"

namespace {

using namespace std::chrono_literals;

using testsupport::CountingSink;

// Dereferences the optional without a check, so it may only be called once SetUp has found the
// server settings and has not skipped.
DbConnectionInfo ServerInfo() { return *testsupport::ServerFromEnvironment("QUORVELS_MY", "MySQL (MariaDB Connector/C)"); }

class MySqlServerTest : public ::testing::Test {
 protected:
  // Each test gets its own freshly connected connection; without the environment settings every
  // test here is skipped rather than failed.
  void SetUp() override {
    if (!testsupport::ServerFromEnvironment("QUORVELS_MY", "MySQL (MariaDB Connector/C)")) GTEST_SKIP() << "QUORVELS_MY_* not set: start the server with scripts/test.sh";
    connection_ = std::make_shared<MySqlConnection>();
    wxString error;
    ASSERT_TRUE(connection_->Connect(ServerInfo(), &error)) << error;
  }

  // Uses EXPECT rather than ASSERT so it can return a value; on failure the test goes on with
  // whatever the result holds.
  QueryResult Run(const wxString& sql) {
    QueryResult result;
    wxString error;
    EXPECT_TRUE(connection_->Execute(sql, &result, &error)) << sql << ": " << error;
    return result;
  }

  // Run after each failure, cancel or time-out below: the same connection must still answer a
  // plain query with one set holding 7.
  void ExpectStillUsable() {
    QueryResult result = Run("SELECT 7");
    ASSERT_EQ(result.sets.size(), 1u);
    EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "7");
  }

  std::shared_ptr<MySqlConnection> connection_;
};

// The login in SetUp already went through with this password, so finding both a quote and a
// backslash in it shows they reach the server intact.
TEST_F(MySqlServerTest, PasswordWithQuoteAndBackslashLogsIn) {
  const wxString password = ServerInfo().password;
  EXPECT_NE(password.Find('\''), wxNOT_FOUND);
  EXPECT_NE(password.Find('\\'), wxNOT_FOUND);
  EXPECT_TRUE(connection_->IsConnected());
}

// Connect on an already open connection: a refused login leaves it closed, and the error adds the
// client library and SSL option lines to the server's text.
TEST_F(MySqlServerTest, WrongPasswordReportsServerMessageAndTlsLine) {
  DbConnectionInfo info = ServerInfo();
  info.password = "wrong";
  wxString error;
  EXPECT_FALSE(connection_->Connect(info, &error));
  EXPECT_NE(error.Find("Access denied"), wxNOT_FOUND) << error;
  EXPECT_NE(error.Find("\nClient library: "), wxNOT_FOUND) << error;
  EXPECT_NE(error.Find("\nSSL options: verify=0 enforce=0 use_ssl=0 client_flag_ssl=0"), wxNOT_FOUND) << error;
  EXPECT_FALSE(connection_->IsConnected());
}

TEST_F(MySqlServerTest, TypesNullsAndUnicode) {
  QueryResult result = Run(wxString::FromUTF8(
      "SELECT 42 AS `zażółć`, CAST('Łódź 😀 日本' AS CHAR) AS t, NULL AS n, '' AS e, 1.50 AS num, "
      "DATE '2024-02-29' AS d, 3 + 4"));
  ASSERT_EQ(result.sets.size(), 1u);
  const ResultSet& set = result.sets[0];
  ASSERT_EQ(set.ColumnCount(), 7u);
  ASSERT_EQ(set.rowCount, 1u);
  // Type codes of the client protocol: LONG 3, VAR_STRING 253, NULL 6, NEWDECIMAL 246, DATE 10.
  const char* types[] = {"3", "253", "6", "253", "246", "10", "3"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(set.columns[i].type, types[i]) << i;
  EXPECT_EQ(set.columns[0].name, wxString::FromUTF8("zażółć"));
  // A column without an alias takes the expression text as its name.
  EXPECT_EQ(set.columns[6].name, "3 + 4");
  EXPECT_EQ(GetCellText(set, 0, 0), "42");
  EXPECT_EQ(GetCellText(set, 0, 1), wxString::FromUTF8("Łódź 😀 日本"));
  // NULL is told apart from an empty string by length: -1 for NULL, 0 for empty.
  EXPECT_EQ(set.CellAt(0, 2).length, -1);
  EXPECT_EQ(set.CellAt(0, 3).length, 0);
  EXPECT_EQ(GetCellText(set, 0, 4), "1.50");
  EXPECT_EQ(GetCellText(set, 0, 5), "2024-02-29");
  // A plain SELECT reports no changed-row count, shown as -1.
  EXPECT_EQ(result.affected, -1);
}

TEST_F(MySqlServerTest, BatchesGiveEverySetAndTheLastCount) {
  // Each SELECT of a batch gives its own set, in order: one row, then the two rows of the UNION.
  QueryResult two = Run("SELECT 1 AS a; SELECT 'x' AS b, 'y' AS c UNION ALL SELECT 'p', 'q'");
  ASSERT_EQ(two.sets.size(), 2u);
  EXPECT_EQ(two.sets[0].rowCount, 1u);
  EXPECT_EQ(two.sets[1].rowCount, 2u);
  EXPECT_EQ(two.sets[1].ColumnCount(), 2u);

  QueryResult mixed = Run(wxString::FromUTF8(
      "CREATE TEMPORARY TABLE t (id INT, v VARCHAR(20)); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'ć');"
      "UPDATE t SET v = 'z' WHERE id < 3; SELECT id, v FROM t ORDER BY id"));
  ASSERT_EQ(mixed.sets.size(), 1u);
  // Only the SELECT yields a set; affected is 2, the UPDATE's count for ids 1 and 2, not the
  // INSERT's 3, because the last count reported is the one kept.
  EXPECT_EQ(mixed.affected, 2);
  EXPECT_EQ(mixed.sets[0].columns[1].type, "253");
  EXPECT_EQ(GetCellText(mixed.sets[0], 1, 1), "z");
  EXPECT_EQ(GetCellText(mixed.sets[0], 2, 1), wxString::FromUTF8("ć"));
}

TEST_F(MySqlServerTest, FailingSecondStatementKeepsFirstSetAndMessage) {
  QueryResult result;
  wxString error;
  // The third statement never runs: the first set is kept, the error names the missing table, and
  // the connection stays usable.
  EXPECT_FALSE(connection_->Execute("SELECT 1; SELECT * FROM no_such_table; SELECT 3", &result, &error));
  EXPECT_NE(error.Find("no_such_table"), wxNOT_FOUND) << error;
  EXPECT_EQ(result.sets.size(), 1u);
  ExpectStillUsable();
}

TEST_F(MySqlServerTest, CancelFromAnotherThreadStopsExecute) {
  // Cancel fires 300 ms into a 30 s sleep; finishing under 10 s shows it interrupted the query
  // rather than waited it out.
  std::thread canceller([this] {
    std::this_thread::sleep_for(300ms);
    connection_->Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  QueryResult result;
  wxString error;
  const bool ok = connection_->Execute("SELECT SLEEP(30)", &result, &error);
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ExpectStillUsable();
}

TEST_F(MySqlServerTest, StreamingTimeoutAndCancelFlag) {
  CountingSink sink;
  StreamingOptions options;
  options.timeoutMs = 300;
  wxString error;
  auto start = std::chrono::steady_clock::now();
  // A 300 ms time-out ends the sleep with a fixed message.
  EXPECT_FALSE(connection_->ExecuteStreaming("SELECT SLEEP(30)", &sink, &options, &error));
  EXPECT_EQ(error, "MySQL query timed out.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ExpectStillUsable();

  DbCancelFlag flag{0};
  StreamingOptions cancelling;
  cancelling.cancelFlag = &flag;
  std::thread setter([&flag] {
    std::this_thread::sleep_for(300ms);
    flag.store(1);
  });
  // Preset so the check shows that a flag cancel overwrites the error with an empty string instead
  // of leaving it as it was.
  error = "stale";
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection_->ExecuteStreaming("SELECT SLEEP(30)", &sink, &cancelling, &error));
  setter.join();
  EXPECT_EQ(error, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ExpectStillUsable();
}

TEST_F(MySqlServerTest, KilledFetchIsNotReportedAsComplete) {
  // The time-out trips while rows are still being fetched: the result must not
  // come back as a short but successful one.
  CountingSink sink;
  StreamingOptions options;
  options.timeoutMs = 500;
  wxString error;
  EXPECT_FALSE(connection_->ExecuteStreaming("SELECT seq, SLEEP(0.01) FROM seq_1_to_100000", &sink, &options,
                                             &error));
  EXPECT_EQ(error, "MySQL query timed out.");
  // Fewer than all rows reached the sink, so the fetch was indeed cut short.
  EXPECT_LT(sink.rows, 100000u);
  ExpectStillUsable();
}

TEST_F(MySqlServerTest, LimitsStopAHugeResultEarly) {
  struct Case {
    uint32_t maxRows, maxBytes;
    const char* message;
    uint64_t rowsPassed;
  } cases[] = {{1000, 0, "MySQL streaming row limit exceeded.", 1000},
               {0, 10, "MySQL streaming byte limit exceeded.", 5}};
  for (const Case& c : cases) {
    CountingSink sink;
    StreamingOptions options;
    options.maxRows = c.maxRows;
    options.maxBytes = c.maxBytes;
    wxString error;
    const double start = testsupport::ProcessorSeconds();
    // Two bytes a row, so 10 bytes pass after 5 rows.
    // The huge result is the second of the batch.
    EXPECT_FALSE(connection_->ExecuteStreaming("SELECT 1 FROM DUAL WHERE 0; SELECT seq % 90 + 10 FROM seq_0_to_1000000000",
                                               &sink, &options, &error));
    EXPECT_EQ(error, c.message);
    // The row limit lets exactly 1000 rows through before the error, so reaching a limit is
    // allowed and only going past it fails.
    EXPECT_EQ(sink.rows, c.rowsPassed);
    // Reading the whole result would take minutes of processor time; a busy
    // machine may stretch the stop on the wall clock, not this.
    EXPECT_LT(testsupport::ProcessorSeconds() - start, 20.0);
    ExpectStillUsable();
  }
}

TEST_F(MySqlServerTest, StreamingProtocolAndSinkRefusal) {
  CountingSink sink;
  wxString error;
  ASSERT_TRUE(connection_->ExecuteStreaming(
      "CREATE TEMPORARY TABLE s (i INT); INSERT INTO s SELECT seq FROM seq_1_to_5; SELECT i FROM s", &sink,
      nullptr, &error))
      << error;
  // Three statements give three sets to the sink, even the two that return no rows; only the
  // SELECT adds rows, and its -1 is the last count the sink sees.
  EXPECT_EQ(sink.sets, 3);
  EXPECT_EQ(sink.rows, 5u);
  EXPECT_EQ(sink.lastAffected, -1);

  CountingSink refusing;
  refusing.refuseAt = 3;
  // The sink refuses its third row; its own error text comes back unchanged and the row count
  // stops at 3.
  EXPECT_FALSE(connection_->ExecuteStreaming("SELECT seq FROM seq_1_to_1000000000; SELECT 2", &refusing, nullptr,
                                             &error));
  EXPECT_EQ(error, "sink is full");
  EXPECT_EQ(refusing.rows, 3u);
  ExpectStillUsable();
}

TEST_F(MySqlServerTest, TlsVerifiesTheServerCertificate) {
  const char* ca = testsupport::EnvironmentValue("QUORVELS_MY_SSL_CA");
  if (!ca) GTEST_SKIP() << "QUORVELS_MY_SSL_CA not set";
  DbConnectionInfo info = ServerInfo();
  info.ssl = true;
  wxString error;
  // The test authority is not among the system's trusted ones.
  EXPECT_FALSE(connection_->Connect(info, &error));
  EXPECT_FALSE(error.empty());

  // Trusted through OpenSSL's default certificate file.
  setenv("SSL_CERT_FILE", ca, 1);
  const bool ok = connection_->Connect(info, &error);
  // Unset at once so later connects in the process go back to the system's trusted authorities.
  unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(ok) << error;
  QueryResult result = Run("SHOW SESSION STATUS LIKE 'Ssl_version'");
  ASSERT_EQ(result.sets.size(), 1u);
  // The session status reports a TLS protocol version only when the link is encrypted; the plain
  // test below expects it empty.
  EXPECT_TRUE(GetCellText(result.sets[0], 0, 1).StartsWith("TLS")) << GetCellText(result.sets[0], 0, 1);
}

TEST_F(MySqlServerTest, PlainConnectionDoesNotUseTls) {
  QueryResult result = Run("SHOW SESSION STATUS LIKE 'Ssl_version'");
  ASSERT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 1), "");
}

TEST_F(MySqlServerTest, DisconnectIsRepeatableAndClosesTheConnection) {
  // A second Disconnect must be harmless; afterwards queries fail with the fixed not-connected
  // message.
  connection_->Disconnect();
  connection_->Disconnect();
  EXPECT_FALSE(connection_->IsConnected());
  QueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->Execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "MySQL is not connected.");
}

TEST_F(MySqlServerTest, CancelWhileIdleDoesNotTouchTheNextQuery) {
  // A cancel with nothing running must not linger and hit the next query; the pause gives any such
  // cancel time to land.
  connection_->Cancel();
  std::this_thread::sleep_for(100ms);
  ExpectStillUsable();
}

TEST_F(MySqlServerTest, DisconnectFromAnotherThreadWaitsForTheRunningQuery) {
  // Disconnect arrives 150 ms into a 0.5 s query: it waits for the query, which then succeeds, and
  // closes the connection only after it.
  std::thread closer([this] {
    std::this_thread::sleep_for(150ms);
    connection_->Disconnect();
  });
  QueryResult result;
  wxString error;
  const bool ok = connection_->Execute("SELECT SLEEP(0.5), 1", &result, &error);
  closer.join();
  EXPECT_TRUE(ok) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 1), "1");
  EXPECT_FALSE(connection_->IsConnected());
}

TEST_F(MySqlServerTest, ConnectionKilledMidQueryGivesAnError) {
  // Runs once buffered and once streamed, each with a new connection because the previous one was
  // killed.
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "buffered");
    wxString error;
    connection_ = std::make_shared<MySqlConnection>();
    ASSERT_TRUE(connection_->Connect(ServerInfo(), &error)) << error;
    // A second login kills the first by its connection id 300 ms into the first one's 30 s sleep.
    auto killer = std::make_shared<MySqlConnection>();
    ASSERT_TRUE(killer->Connect(ServerInfo(), &error)) << error;
    QueryResult own = Run("SELECT CONNECTION_ID()");
    ASSERT_EQ(own.sets.size(), 1u);
    const wxString target = GetCellText(own.sets[0], 0, 0);
    std::thread terminator([&] {
      std::this_thread::sleep_for(300ms);
      QueryResult ignored;
      wxString killError;
      EXPECT_TRUE(killer->Execute("KILL CONNECTION " + target, &ignored, &killError)) << killError;
    });
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    error.clear();
    if (streamed) {
      CountingSink sink;
      ok = connection_->ExecuteStreaming("SELECT SLEEP(30)", &sink, nullptr, &error);
    } else {
      QueryResult result;
      ok = connection_->Execute("SELECT SLEEP(30)", &result, &error);
    }
    terminator.join();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The dead connection keeps failing with a message instead of crashing.
    QueryResult after;
    wxString afterError;
    EXPECT_FALSE(connection_->Execute("SELECT 1", &after, &afterError));
    EXPECT_FALSE(afterError.empty());
  }
}

}  // namespace
