// Runs against the PostgreSQL server that scripts/services/postgresql.sh starts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "db/postgresql/postgresql_driver.h"
#include "db/result_set.h"
#include "support/db_test_server.h"
#include "support/detached_workers_end.h"
#include "support/processor_time.h"

namespace {

using namespace std::chrono_literals;

using testsupport::CountingSink;

// Dereferences the optional without checking, so it must only run after SetUp has found the
// QUORVELS_PG_* settings; every test reaches it only past that skip.
DbConnectionInfo ServerInfo() { return *testsupport::ServerFromEnvironment("QUORVELS_PG", "PostgreSQL (libpq)"); }

class PostgreSqlServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the server settings the whole fixture is skipped rather than failed, so machines
    // without the service stay green.
    if (!testsupport::ServerFromEnvironment("QUORVELS_PG", "PostgreSQL (libpq)")) GTEST_SKIP() << "QUORVELS_PG_* not set: start the server with scripts/test.sh";
    // Each test gets its own freshly connected connection, so temp tables and session state do not
    // carry over between tests.
    connection_ = std::make_shared<PostgreSqlConnection>();
    wxString error;
    ASSERT_TRUE(connection_->Connect(ServerInfo(), &error)) << error;
  }

  QueryResult Run(const wxString& sql) {
    QueryResult result;
    wxString error;
    // A failure is reported with the SQL and the message, but the partly filled result is still
    // returned, so callers go on asserting on it.
    EXPECT_TRUE(connection_->Execute(sql, &result, &error)) << sql << ": " << error;
    return result;
  }

  // Used after error, cancel and timeout paths to prove the session still runs a simple query and
  // returns its single cell.
  void ExpectStillUsable() {
    QueryResult result = Run("SELECT 7");
    ASSERT_EQ(result.sets.size(), 1u);
    EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "7");
  }

  std::shared_ptr<PostgreSqlConnection> connection_;
};

TEST_F(PostgreSqlServerTest, PasswordWithQuoteAndBackslashLogsIn) {
  // The test login's password holds both characters the connection string escapes.
  const wxString password = ServerInfo().password;
  // Guards the test itself: if the configured password lost either character, the login would no
  // longer exercise the escaping.
  EXPECT_NE(password.Find('\''), wxNOT_FOUND);
  EXPECT_NE(password.Find('\\'), wxNOT_FOUND);
  EXPECT_TRUE(connection_->IsConnected());
}

TEST_F(PostgreSqlServerTest, WrongPasswordReportsServerMessage) {
  DbConnectionInfo info = ServerInfo();
  info.password = "wrong";
  wxString error;
  // Connect on the already open connection with bad credentials leaves it disconnected, so a
  // failed reconnect also drops the earlier session.
  EXPECT_FALSE(connection_->Connect(info, &error));
  EXPECT_NE(error.Find("password authentication failed"), wxNOT_FOUND) << error;
  EXPECT_FALSE(connection_->IsConnected());
}

TEST_F(PostgreSqlServerTest, TypesNullsAndUnicode) {
  QueryResult result = Run(wxString::FromUTF8(
      "SELECT 42::integer AS \"zażółć\", 'Łódź 😀 日本'::text AS t, NULL::varchar AS n, ''::text AS e, "
      "1.50::numeric AS num, true AS b, '{\"a\":1}'::json AS j, DATE '2024-02-29' AS d"));
  ASSERT_EQ(result.sets.size(), 1u);
  const ResultSet& set = result.sets[0];
  ASSERT_EQ(set.ColumnCount(), 8u);
  ASSERT_EQ(set.rowCount, 1u);
  // json has no entry in the type-name table, so its column reports the raw oid form.
  const char* types[] = {"integer", "text", "varchar", "text", "numeric", "boolean", "oid:114", "date"};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(set.columns[i].type, types[i]) << i;
  EXPECT_EQ(set.columns[0].name, wxString::FromUTF8("zażółć"));
  EXPECT_EQ(GetCellText(set, 0, 0), "42");
  EXPECT_EQ(GetCellText(set, 0, 1), wxString::FromUTF8("Łódź 😀 日本"));
  // A cell length of -1 marks SQL NULL, while 0 is an empty string, so the two stay
  // distinguishable.
  EXPECT_EQ(set.CellAt(0, 2).length, -1);
  EXPECT_EQ(set.CellAt(0, 3).length, 0);
  EXPECT_EQ(GetCellText(set, 0, 4), "1.50");
  // Values arrive in PostgreSQL's text format, hence t for true and numeric keeping its scale as
  // 1.50.
  EXPECT_EQ(GetCellText(set, 0, 5), "t");
  EXPECT_EQ(GetCellText(set, 0, 6), "{\"a\":1}");
  EXPECT_EQ(GetCellText(set, 0, 7), "2024-02-29");
  // A plain SELECT reports no affected count, which shows as -1.
  EXPECT_EQ(result.affected, -1);
}

TEST_F(PostgreSqlServerTest, BatchesGiveEverySetAndTheLastCount) {
  QueryResult two = Run("SELECT 1 AS a; SELECT 'x' AS b, 'y' AS c FROM generate_series(1, 3)");
  ASSERT_EQ(two.sets.size(), 2u);
  EXPECT_EQ(two.sets[0].rowCount, 1u);
  EXPECT_EQ(two.sets[1].rowCount, 3u);
  EXPECT_EQ(two.sets[1].ColumnCount(), 2u);

  // Statements without rows add no set, so only the final SELECT appears. affected holds the count
  // of the last command that reported one: the UPDATE touched ids 1 and 2, giving 2 rather than
  // the INSERT's 3.
  QueryResult mixed = Run(
      "CREATE TEMP TABLE t (id int, v text); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
      "UPDATE t SET v = 'z' WHERE id < 3; SELECT id, v FROM t ORDER BY id");
  ASSERT_EQ(mixed.sets.size(), 1u);
  EXPECT_EQ(mixed.affected, 2);
  EXPECT_EQ(GetCellText(mixed.sets[0], 1, 1), "z");
  EXPECT_EQ(GetCellText(mixed.sets[0], 2, 1), "c");
}

TEST_F(PostgreSqlServerTest, FailingSecondStatementKeepsFirstSetAndMessage) {
  QueryResult result;
  wxString error;
  // The batch stops at the failing statement. The first set is kept, the third SELECT never
  // produces a set, and the error names the missing table.
  EXPECT_FALSE(connection_->Execute("SELECT 1; SELECT * FROM no_such_table; SELECT 3", &result, &error));
  EXPECT_NE(error.Find("no_such_table"), wxNOT_FOUND) << error;
  EXPECT_EQ(result.sets.size(), 1u);
  EXPECT_TRUE(connection_->IsConnected());
  ExpectStillUsable();
}

TEST_F(PostgreSqlServerTest, CancelFromAnotherThreadStopsExecute) {
  // Cancel is called from a second thread while Execute blocks, so it must be callable while a
  // query is running.
  std::thread canceller([this] {
    std::this_thread::sleep_for(300ms);
    connection_->Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  QueryResult result;
  wxString error;
  const bool ok = connection_->Execute("SELECT pg_sleep(30)", &result, &error);
  canceller.join();
  EXPECT_FALSE(ok);
  // Ten seconds is far below the thirty-second sleep, so passing proves the query was cut short,
  // with room left for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // The text comes from the server's cancel error, which contains the word cancel.
  EXPECT_NE(error.Find("cancel"), wxNOT_FOUND) << error;
  ExpectStillUsable();
}

TEST_F(PostgreSqlServerTest, StreamingTimeoutAndCancelFlag) {
  CountingSink sink;
  StreamingOptions options;
  // The timeout ends the query with the driver's own message rather than a server error.
  options.timeoutMs = 300;
  wxString error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection_->ExecuteStreaming("SELECT pg_sleep(30)", &sink, &options, &error));
  EXPECT_EQ(error, "PostgreSQL query timed out.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ExpectStillUsable();

  // A flag set from another thread also stops the query. Unlike the timeout, it leaves the error
  // empty and overwrites the stale value, so callers can tell a user cancel from a failure.
  DbCancelFlag flag{0};
  StreamingOptions cancelling;
  cancelling.cancelFlag = &flag;
  std::thread setter([&flag] {
    std::this_thread::sleep_for(300ms);
    flag.store(1);
  });
  error = "stale";
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection_->ExecuteStreaming("SELECT pg_sleep(30)", &sink, &cancelling, &error));
  setter.join();
  EXPECT_EQ(error, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ExpectStillUsable();
}

TEST_F(PostgreSqlServerTest, LimitsStopAHugeResultEarly) {
  // Each case sets one limit and leaves the other at 0, and the counts show that 0 imposes no
  // limit. rowsPassed is how many rows the sink receives before the stop.
  struct Case {
    uint32_t maxRows, maxBytes;
    const char* message;
    uint64_t rowsPassed;
  } cases[] = {{1000, 0, "PostgreSQL streaming row limit exceeded.", 1000},
               {0, 10, "PostgreSQL streaming byte limit exceeded.", 5}};
  for (const Case& c : cases) {
    CountingSink sink;
    StreamingOptions options;
    options.maxRows = c.maxRows;
    options.maxBytes = c.maxBytes;
    wxString error;
    const double start = testsupport::ProcessorSeconds();
    // Two bytes a row, so 10 bytes pass after 5 rows. The huge result is the
    // second of the batch; in the select list the series is produced row by
    // row rather than materialised first.
    EXPECT_FALSE(connection_->ExecuteStreaming(
        "SELECT 1 WHERE false; SELECT (generate_series(0, 200000000) % 90 + 10)::text", &sink, &options, &error));
    // The limits are inclusive: exactly maxRows rows, or rows totalling exactly maxBytes, still
    // reach the sink, and only the next row fails.
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(sink.rows, c.rowsPassed);
    // Reading the whole result would take minutes of processor time; a busy
    // machine may stretch the stop on the wall clock, not this.
    EXPECT_LT(testsupport::ProcessorSeconds() - start, 20.0);
    ExpectStillUsable();
  }
}

TEST_F(PostgreSqlServerTest, StreamingProtocolAndSinkRefusal) {
  CountingSink sink;
  wxString error;
  ASSERT_TRUE(connection_->ExecuteStreaming(
      "CREATE TEMP TABLE s (i int); INSERT INTO s SELECT generate_series(1, 5); SELECT i FROM s", &sink, nullptr,
      &error))
      << error;
  // The temp table, insert and select each open a set at the sink, three in all, though only the
  // SELECT delivers rows; the final SELECT leaves lastAffected at -1.
  EXPECT_EQ(sink.sets, 3);
  EXPECT_EQ(sink.rows, 5u);
  EXPECT_EQ(sink.lastAffected, -1);

  CountingSink refusing;
  // Once three rows are in, the sink refuses the next one, and the driver passes the sink's own
  // message through as the error.
  refusing.refuseAt = 3;
  EXPECT_FALSE(connection_->ExecuteStreaming("SELECT generate_series(1, 100000000)", &refusing, nullptr, &error));
  EXPECT_EQ(error, "sink is full");
  EXPECT_EQ(refusing.rows, 3u);
  ExpectStillUsable();
}

TEST_F(PostgreSqlServerTest, TlsVerifiesTheServerCertificate) {
  const char* ca = testsupport::EnvironmentValue("QUORVELS_PG_SSL_CA");
  if (!ca) GTEST_SKIP() << "QUORVELS_PG_SSL_CA not set";
  DbConnectionInfo info = ServerInfo();
  info.ssl = true;
  wxString error;
  // No trusted authority: verification must refuse the test server's certificate.
  setenv("PGSSLROOTCERT", "/nonexistent/root.crt", 1);
  EXPECT_FALSE(connection_->Connect(info, &error));
  EXPECT_NE(error.Find("root certificate"), wxNOT_FOUND) << error;

  // The failed attempt above left the fixture connection closed. With the real authority the same
  // verify-full Connect succeeds, and pg_stat_ssl confirms the session is encrypted.
  setenv("PGSSLROOTCERT", ca, 1);
  EXPECT_TRUE(connection_->Connect(info, &error)) << error;
  QueryResult result = Run("SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
  ASSERT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "true");
  // The variable is process-wide, so it is removed to keep later connections in this process from
  // using it.
  unsetenv("PGSSLROOTCERT");
}

TEST_F(PostgreSqlServerTest, DisconnectIsRepeatableAndClosesTheConnection) {
  connection_->Disconnect();
  connection_->Disconnect();
  EXPECT_FALSE(connection_->IsConnected());
  QueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->Execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "PostgreSQL is not connected.");
}

TEST_F(PostgreSqlServerTest, CancelWhileIdleDoesNotTouchTheNextQuery) {
  // Cancel with nothing running must not leave a pending cancel that hits the next query; the
  // pause gives any stray cancel request time to reach the server.
  connection_->Cancel();
  std::this_thread::sleep_for(100ms);
  ExpectStillUsable();
}

TEST_F(PostgreSqlServerTest, DisconnectFromAnotherThreadWaitsForTheRunningQuery) {
  // Disconnect is called 150 ms into a 0.5 s query. The query still completes with its rows and
  // only then is the connection closed, so Disconnect waits for Execute.
  std::thread closer([this] {
    std::this_thread::sleep_for(150ms);
    connection_->Disconnect();
  });
  QueryResult result;
  wxString error;
  const bool ok = connection_->Execute("SELECT pg_sleep(0.5)::text, 1", &result, &error);
  closer.join();
  EXPECT_TRUE(ok) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 1), "1");
  EXPECT_FALSE(connection_->IsConnected());
}

TEST_F(PostgreSqlServerTest, CopyStatementsFailClearlyAndLeaveTheConnectionUsable) {
  Run("CREATE TEMP TABLE copy_target (n integer)");
  // Covers a small and a large COPY out, a COPY in, and a COPY in the middle of a batch, each run
  // buffered and streamed. All must fail with the same message and return well within the time
  // limit.
  const char* const statements[] = {
      "COPY (SELECT 1) TO STDOUT",
      "COPY (SELECT g FROM generate_series(1, 2000000) g) TO STDOUT",
      "COPY copy_target FROM STDIN",
      "SELECT 1; COPY copy_target FROM STDIN; SELECT 2",
  };
  for (const char* sql : statements) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(sql) + (streamed ? " (streamed)" : " (buffered)"));
      const auto start = std::chrono::steady_clock::now();
      wxString error;
      bool ok = true;
      if (streamed) {
        CountingSink sink;
        ok = connection_->ExecuteStreaming(sql, &sink, nullptr, &error);
      } else {
        QueryResult result;
        ok = connection_->Execute(sql, &result, &error);
      }
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, "PostgreSQL COPY statements are not supported.");
      EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
      ExpectStillUsable();
    }
  }
  // No COPY FROM STDIN may have loaded rows, so the target table must still be empty.
  QueryResult rows = Run("SELECT count(*) FROM copy_target");
  ASSERT_EQ(rows.sets.size(), 1u);
  EXPECT_EQ(GetCellText(rows.sets[0], 0, 0), "0");
}

TEST_F(PostgreSqlServerTest, BackendTerminatedMidQueryGivesAnError) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "buffered");
    // A second session is needed to terminate this one, since the backend is killed from outside
    // it.
    auto killer = std::make_shared<PostgreSqlConnection>();
    wxString error;
    ASSERT_TRUE(killer->Connect(ServerInfo(), &error)) << error;
    if (streamed) {
      // A fresh connection for the second round: the first one is gone.
      connection_ = std::make_shared<PostgreSqlConnection>();
      ASSERT_TRUE(connection_->Connect(ServerInfo(), &error)) << error;
    }
    // The backend pid is read first so the other session knows which process to terminate.
    QueryResult own = Run("SELECT pg_backend_pid()");
    ASSERT_EQ(own.sets.size(), 1u);
    const wxString target = GetCellText(own.sets[0], 0, 0);
    std::thread terminator([&] {
      std::this_thread::sleep_for(300ms);
      QueryResult ignored;
      wxString killError;
      EXPECT_TRUE(killer->Execute("SELECT pg_terminate_backend(" + target + ")", &ignored, &killError)) << killError;
    });
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    error.clear();
    if (streamed) {
      CountingSink sink;
      ok = connection_->ExecuteStreaming("SELECT pg_sleep(30)", &sink, nullptr, &error);
    } else {
      QueryResult result;
      ok = connection_->Execute("SELECT pg_sleep(30)", &result, &error);
    }
    terminator.join();
    EXPECT_FALSE(ok);
    // Only a non-empty message is checked; the exact text for a lost connection is not fixed here.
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
