/*
 * Tests the SQLite driver through its connection interfaces: connecting by file path, buffered
 * Execute into a QueryResult, ExecuteStreaming into a sink, row and byte limits, timeouts,
 * cancellation, lock waits, affected counts and column types. Before each test, the SqliteTest
 * fixture builds a fresh driver and connects it to test.db in a temporary folder. RecordingSink
 * turns each streamed event into a string so that whole sequences can be compared at once. The
 * parameterized suites reuse the fixture with tables of cases. Several tests start a thread that
 * cancels or disconnects after a sleep while the main thread runs an endless query, then bound the
 * elapsed time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/driver_factories.h"
#include "db/driver_registry.h"
#include "db/temp_folder.h"

// Readable failure output.
void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

namespace {

using Clock = std::chrono::steady_clock;

// A query whose single step runs until it is interrupted.
const char* const kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c;";

// Uses the steady clock, so changes to the wall clock cannot skew the measure; duration_cast
// truncates toward zero milliseconds.
long long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Records the stream as text, "NULL" for a NULL cell.
class RecordingSink : public IDbStreamSink {
 public:
  // Column names accumulate over every result set of a call rather than being reset per statement,
  // so an index into names counts columns across all statements. The error argument is never
  // written because this sink never refuses a header.
  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) override {
    events.push_back("begin:" + std::to_string(columns.size()));
    for (const auto& c : columns) names.push_back(c.name + "/" + c.type);
    return true;
  }
  // Every row handed in is counted and recorded, including one that is then refused, so rows and
  // values show exactly what reached the sink. Cells are cut by their length, not at a terminator.
  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override {
    ++rows;
    std::string row;
    for (uint32_t i = 0; i < count; ++i) {
      if (i) row += "|";
      row += cells[i].isNull ? std::string("NULL") : std::string(cells[i].data, cells[i].length);
    }
    values.push_back(row);
    // A negative refuseAfter disables refusal. With refuseAfter = 1 the first row passes, and the
    // second makes rows 2 > 1, so false is returned. The message is copied only when refusal is
    // non-empty and error is non-null; otherwise the driver alone decides what error holds.
    if (refuseAfter >= 0 && rows > refuseAfter) {
      if (!refusal.empty() && error) *error = refusal;
      return false;
    }
    return true;
  }
  // The tests expect -1 here for a statement that returns columns and the change count for one
  // without.
  bool EndResultSet(int32_t affected, wxString* error) override {
    events.push_back("end:" + std::to_string(affected));
    return true;
  }

  // One "begin:N" or "end:N" entry per callback, in call order, so pairs can be matched per
  // statement.
  std::vector<std::string> events;
  // Entries have the form "name/type"; the tests split them at the first slash to compare types.
  std::vector<wxString> names;
  std::vector<std::string> values;
  // Number of Row calls received, refused row included.
  int rows = 0;
  // Row count after which Row returns false; -1 means never.
  int refuseAfter = -1;
  // Message handed back on refusal; empty means the error argument is left untouched.
  wxString refusal;
};

class SqliteTest : public ::testing::Test {
 protected:
  // path_ is assigned inside the argument, so it already holds the file path when Open runs. Open
  // returns the connection even when Connect fails (its EXPECT only records the failure), so this
  // assertion checks only that the pointer is non-null.
  void SetUp() override {
    driver_ = CreateSqliteDriver();
    connection_ = Open(path_ = folder_.File("test.db"));
    ASSERT_TRUE(connection_);
  }

  // Each call creates an independent connection; opening the same path twice gives a second
  // connection to one file, which the lock tests use as a holder. The path goes in the server
  // field.
  std::shared_ptr<IDbConnection> Open(const wxString& path) {
    auto connection = driver_->CreateConnection();
    DbConnectionInfo info;
    info.server = path;
    wxString error;
    EXPECT_TRUE(connection->Connect(info, &error)) << error;
    return connection;
  }

  // Yields null when the connection does not implement streaming; the first test checks that it is
  // not null.
  IDbStreamingConnection* Streaming() { return dynamic_cast<IDbStreamingConnection*>(connection_.get()); }

  // Discards the buffered result and returns success, so a caller can ASSERT on it to stop the
  // test early.
  bool Run(const wxString& sql) {
    QueryResult result;
    wxString error;
    const bool ok = connection_->Execute(sql, &result, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // Declared before connection_, so members are destroyed in reverse order and the connection is
  // released before the folder object goes away.
  dbtest::TempFolder folder_;
  wxString path_;
  std::unique_ptr<IDatabaseDriver> driver_;
  std::shared_ptr<IDbConnection> connection_;
};

TEST_F(SqliteTest, DriverNameAndStreamingInterface) {
  EXPECT_EQ(driver_->Name(), "SQLite (sqlite3)");
  EXPECT_NE(Streaming(), nullptr);
  EXPECT_TRUE(connection_->IsConnected());
  EXPECT_TRUE(std::filesystem::exists(std::string(path_.utf8_str())));  // a missing file is created
}

// Covers the order of path sources: server first, database when server is empty, and an error when
// both are empty.
TEST_F(SqliteTest, ConnectPathRules) {
  auto connection = driver_->CreateConnection();
  DbConnectionInfo info;
  wxString error;
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_EQ(error, "SQLite file path is empty.");
  EXPECT_FALSE(connection->IsConnected());

  info.database = "  " + folder_.File("from_database.db") + "  ";  // server empty: database, trimmed
  ASSERT_TRUE(connection->Connect(info, &error)) << error;
  EXPECT_TRUE(connection->IsConnected());
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "from_database.db"));

  // Parent folders are not created, so a path under missing folders fails to open.
  info.database = folder_.File("no/such/folder/x.db");
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_EQ(error, "SQLite open failed: unable to open database file");
  EXPECT_FALSE(connection->IsConnected());  // a failed reconnect leaves it closed

  QueryResult result;
  // Once a reconnect has failed, Execute refuses with its own message rather than an engine error.
  EXPECT_FALSE(connection->Execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "SQLite is not connected.");
  // Calling Disconnect twice checks that disconnecting an already closed connection does not fail.
  connection->Disconnect();
  connection->Disconnect();
}

TEST_F(SqliteTest, ExecuteBuffersEverySelectAndTheLastAffectedCount) {
  QueryResult result;
  // Prefilled so the test can show that a successful Execute clears the message.
  result.message = "old";
  wxString error;
  ASSERT_TRUE(connection_->Execute(
      "CREATE TABLE t(id INTEGER, name TEXT, note TEXT);"
      "INSERT INTO t VALUES (1, 'one', NULL), (2, '', 'x'), (3, 'three', 'y');"
      "SELECT id, name, note FROM t ORDER BY id;"
      "UPDATE t SET note = 'z' WHERE id > 1;"
      "SELECT count(*) AS n FROM t; -- trailing comment\n  ",
      &result, &error))
      << error;
  EXPECT_TRUE(result.message.empty());
  // Only the two SELECTs produce sets; CREATE, INSERT and UPDATE add none.
  ASSERT_EQ(result.sets.size(), 2u);
  // The UPDATE changes ids 2 and 3, giving 2. The final SELECT does not overwrite that count, and
  // the earlier INSERT's 3 was replaced by the UPDATE.
  EXPECT_EQ(result.affected, 2);
  const ResultSet& rows = result.sets[0];
  ASSERT_EQ(rows.rowCount, 3u);
  ASSERT_EQ(rows.ColumnCount(), 3u);
  EXPECT_EQ(rows.columns[1].name, "name");
  EXPECT_EQ(rows.columns[0].type, "INTEGER");
  EXPECT_EQ(rows.columns[1].type, "TEXT");
  EXPECT_EQ(GetCellText(rows, 0, 1), "one");
  EXPECT_TRUE(rows.IsNull(0, 2));
  EXPECT_EQ(rows.CellAt(1, 1).length, 0);  // empty text, not NULL
  EXPECT_EQ(GetCellText(rows, 2, 0), "3");
  EXPECT_EQ(result.sets[1].columns[0].name, "n");
  EXPECT_EQ(GetCellText(result.sets[1], 0, 0), "3");

  QueryResult selectOnly;
  ASSERT_TRUE(connection_->Execute("SELECT 1", &selectOnly, &error));
  // A text made only of queries with columns leaves affected at -1.
  EXPECT_EQ(selectOnly.affected, -1);
  EXPECT_FALSE(connection_->Execute("SELECT 1", nullptr, &error));
  EXPECT_EQ(error, "SQLite result target is null.");
}

TEST_F(SqliteTest, StreamsOneBeginEndPairPerStatement) {
  RecordingSink sink;
  // Set to "stale" so a successful call is seen to clear it.
  wxString error = "stale";
  ASSERT_TRUE(Streaming()->ExecuteStreaming(
      "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, NULL), (2, 'b'); SELECT a, b, a + 1 FROM t ORDER BY a;"
      "  /* nothing more */ ",
      &sink, nullptr, &error))
      << error;
  EXPECT_TRUE(error.empty());
  // CREATE gives begin:0/end:0 and INSERT gives begin:0/end:2. The SELECT gives begin:3/end:-1.
  // The trailing comment produces no pair.
  const std::vector<std::string> events = {"begin:0", "end:0", "begin:0", "end:2", "begin:3", "end:-1"};
  EXPECT_EQ(sink.events, events);
  const std::vector<std::string> values = {"1|NULL|2", "2|b|3"};
  EXPECT_EQ(sink.values, values);
  // names spans all statements, and only the SELECT has columns, so index 2 is its third column.
  // That column is an expression, so its type comes from its value.
  EXPECT_EQ(sink.names[2], "a + 1/INTEGER");
}

TEST_F(SqliteTest, EngineErrorsKeepTheirMessageAndEarlierStatementsTheirEffect) {
  RecordingSink sink;
  wxString error;
  // The CREATE runs before the parser reaches the bad statement, and its table survives the
  // failure.
  EXPECT_FALSE(Streaming()->ExecuteStreaming("CREATE TABLE kept(x); SELEC 1;", &sink, nullptr, &error));
  EXPECT_EQ(error, "near \"SELEC\": syntax error");
  EXPECT_TRUE(Run("SELECT * FROM kept"));
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT * FROM nowhere", &sink, nullptr, &error));
  EXPECT_EQ(error, "no such table: nowhere");
  // A null sink is rejected with some non-empty message.
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT 1", nullptr, nullptr, &error));
  EXPECT_FALSE(error.empty());
  // The connection stays usable after failures.
  EXPECT_TRUE(Run("SELECT 1"));
}

// One row of the limit table. Zero in maxRows or maxBytes means no limit. rowsPassed is how many
// rows the sink received before the call ended.
struct LimitCase {
  uint32_t maxRows;
  uint32_t maxBytes;
  const char* sql;
  bool ok;
  const char* message;
  int rowsPassed;
};

// Printed by gtest when a parameterized case fails, so the failing SQL and its limits are visible.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.sql << " rows<=" << c.maxRows << " bytes<=" << c.maxBytes; }

class SqliteLimits : public SqliteTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SqliteLimits, StopAtTheLimit) {
  // Table n holds the texts "1" to "11" (eleven rows); table z holds two 4-byte texts around two
  // NULLs.
  ASSERT_TRUE(Run(
      "CREATE TABLE n(v TEXT);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 11) INSERT INTO n SELECT x FROM c;"
      "CREATE TABLE z(v TEXT); INSERT INTO z VALUES ('abcd'), (NULL), (NULL), ('efgh');"));
  const LimitCase& c = GetParam();
  StreamingOptions options;
  options.maxRows = c.maxRows;
  options.maxBytes = c.maxBytes;
  RecordingSink sink;
  wxString error;
  // The return value, the error text and the count of rows delivered must all match the case.
  EXPECT_EQ(Streaming()->ExecuteStreaming(c.sql, &sink, &options, &error), c.ok);
  EXPECT_EQ(error, c.message);
  EXPECT_EQ(sink.rows, c.rowsPassed);
}

// For n unlimited with maxRows 10: ten rows pass, and the eleventh raises the error without
// reaching the sink. For z with maxBytes 7: 'abcd' costs 4 and the NULLs 0, but 'efgh' would make
// 8 > 7, so three rows pass. For n with 12 bytes: ten rows cost 11, and the eleventh would make 13
// > 12.
const LimitCase kLimitCases[] = {
    {10, 0, "SELECT v FROM n LIMIT 10", true, "", 10},
    {10, 0, "SELECT v FROM n", false, "SQLite streaming row limit exceeded.", 10},
    // Counted over all statements of the text.
    {10, 0, "SELECT v FROM n LIMIT 6; SELECT v FROM n LIMIT 5", false, "SQLite streaming row limit exceeded.", 10},
    {0, 8, "SELECT v FROM z", true, "", 4},  // NULL cells cost nothing
    {0, 7, "SELECT v FROM z", false, "SQLite streaming byte limit exceeded.", 3},
    // "1".."9" are 1 byte, "10" and "11" are 2: 9 + 2 = 11 bytes for ten rows.
    {0, 11, "SELECT v FROM n LIMIT 10", true, "", 10},
    {0, 12, "SELECT v FROM n", false, "SQLite streaming byte limit exceeded.", 10},
};

INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteLimits, ::testing::ValuesIn(kLimitCases));

TEST_F(SqliteTest, SinkRefusalStopsTheCall) {
  RecordingSink quiet;
  // refuseAfter 0 refuses the very first row; refusal is empty, so the error must end up empty
  // rather than "stale".
  quiet.refuseAfter = 0;
  wxString error = "stale";
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT 1 UNION ALL SELECT 2", &quiet, nullptr, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(quiet.rows, 1);

  RecordingSink loud;
  // The second row is refused, and the sink's message becomes the call's error.
  loud.refuseAfter = 1;
  loud.refusal = "Report row limit reached.";
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3", &loud, nullptr, &error));
  EXPECT_EQ(error, "Report row limit reached.");
  EXPECT_EQ(loud.rows, 2);
}

// kind picks the exception: 0 is bad_alloc, 1 a runtime_error with text, 2 one with empty text,
// and any other value a thrown int that does not derive from std::exception.
class ThrowingSink : public RecordingSink {
 public:
  explicit ThrowingSink(int kind) : kind_(kind) {}
  bool Row(const StreamCell*, uint32_t, wxString*) override {
    if (kind_ == 0) throw std::bad_alloc();
    if (kind_ == 1) throw std::runtime_error("boom");
    if (kind_ == 2) throw std::runtime_error("");
    throw 42;
  }

 private:
  int kind_;
};

TEST_F(SqliteTest, ExceptionsFromTheSinkBecomeMessages) {
  // A non-empty what() is appended after a space, and an empty one adds nothing. A thrown value
  // outside std::exception gets its own generic message.
  const char* expected[] = {"Not enough memory while streaming SQLite data.", "Unexpected SQLite streaming error. boom",
                            "Unexpected SQLite streaming error.", "Unknown SQLite streaming error."};
  for (int kind = 0; kind < 4; ++kind) {
    ThrowingSink sink(kind);
    StreamingOptions options;
    options.timeoutMs = 60000;  // a watchdog runs and must be stopped on the way out
    wxString error;
    EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT 1", &sink, &options, &error));
    EXPECT_EQ(error, expected[kind]);
  }
  // The exceptions must leave the connection open and able to run queries.
  EXPECT_TRUE(connection_->IsConnected());
  EXPECT_TRUE(Run("SELECT 1"));
}

TEST_F(SqliteTest, FailedExecuteLeavesTheResultCleared) {
  QueryResult result;
  // Prefilled with a set, a count and a message so the test can show that all three are reset.
  result.sets.emplace_back();
  result.affected = 9;
  result.message = "old";
  wxString error;
  // The first SELECT succeeds, but its set is dropped once the second statement fails.
  EXPECT_FALSE(connection_->Execute("SELECT 1; SELECT * FROM missing", &result, &error));
  EXPECT_TRUE(result.sets.empty());
  EXPECT_EQ(result.affected, -1);
  EXPECT_TRUE(result.message.empty());
}

TEST_F(SqliteTest, DeadlineInterruptsALongStep) {
  StreamingOptions options;
  options.timeoutMs = 100;
  RecordingSink sink;
  wxString error;
  const auto start = Clock::now();
  // The bound of 5000 ms only shows that the call returned, far below what an unstopped endless
  // query would take.
  EXPECT_FALSE(Streaming()->ExecuteStreaming(kEndless, &sink, &options, &error));
  EXPECT_EQ(error, "SQLite query timed out.");
  EXPECT_LT(ElapsedMs(start), 5000);
  EXPECT_TRUE(Run("SELECT 1"));  // handle restored
}

TEST_F(SqliteTest, CancelFlagFromAnotherThreadStopsPromptly) {
  DbCancelFlag flag{0};
  StreamingOptions options;
  options.cancelFlag = &flag;
  RecordingSink sink;
  wxString error = "stale";
  std::thread canceller([&flag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    flag.store(1);
  });
  const auto start = Clock::now();
  const bool ok = Streaming()->ExecuteStreaming(kEndless, &sink, &options, &error);
  const auto elapsed = ElapsedMs(start);
  canceller.join();
  EXPECT_FALSE(ok);
  // Cancellation is reported as false with an empty error, which tells it apart from a failure.
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_LT(elapsed, 5000);
  // The driver leaves the caller's flag set after honouring it.
  EXPECT_TRUE(IsCancelRequested(options));
}

TEST_F(SqliteTest, CancelFlagSetBeforeTheCallEndsItAtOnce) {
  // Starts already set, so the statement must never run.
  DbCancelFlag flag{1};
  StreamingOptions options;
  options.cancelFlag = &flag;
  RecordingSink sink;
  wxString error = "stale";
  EXPECT_FALSE(Streaming()->ExecuteStreaming("CREATE TABLE never(x)", &sink, &options, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(sink.events.empty());
  QueryResult result;
  EXPECT_FALSE(connection_->Execute("SELECT * FROM never", &result, &error));
  // The table's absence proves the CREATE was never executed, not merely unreported.
  EXPECT_EQ(error, "no such table: never");
}

TEST_F(SqliteTest, CancelFromAnotherThreadDoesNotWaitForTheStatement) {
  // Starts at -1 and is written by the canceller thread; it measures how long Cancel itself took.
  std::atomic<long long> cancelReturnedAfterMs{-1};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto start = Clock::now();
    connection_->Cancel();
    cancelReturnedAfterMs = ElapsedMs(start);
  });
  QueryResult result;
  wxString error = "stale";
  const auto start = Clock::now();
  const bool ok = connection_->Execute(kEndless, &result, &error);
  const auto elapsed = ElapsedMs(start);
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_LT(elapsed, 5000);
  // Cancel must return within a second even though the statement it stops is still running at that
  // moment.
  EXPECT_LT(cancelReturnedAfterMs.load(), 1000);
  EXPECT_TRUE(connection_->IsConnected());
}

TEST_F(SqliteTest, CancelBetweenManyShortStatementsIsNotLost) {
  // Cancel may land while no statement is active; the next one must still stop.
  std::string sql = "CREATE TABLE s(x);";
  // Two hundred inserts of 20000 rows each make a long run of short statements, so the cancel at
  // 50 ms may fall between two of them. The endless query at the end means the call can only
  // finish through that cancel.
  for (int i = 0; i < 200; ++i) sql += "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 20000) "
                                       "INSERT INTO s SELECT x FROM c;";
  sql += kEndless;
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connection_->Cancel();
  });
  QueryResult result;
  wxString error = "stale";
  const auto start = Clock::now();
  EXPECT_FALSE(connection_->Execute(wxString::FromUTF8(sql), &result, &error));
  canceller.join();
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_LT(ElapsedMs(start), 10000);
}

TEST_F(SqliteTest, CancelBeforeTheCallHasNoEffect) {
  // A cancel with no call running is not remembered, so the next Execute runs to completion.
  connection_->Cancel();
  QueryResult result;
  wxString error;
  ASSERT_TRUE(connection_->Execute("SELECT 42", &result, &error)) << error;
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "42");
}

TEST_F(SqliteTest, DisconnectDuringAQueryEndsItAndCloses) {
  std::atomic<bool> ok{true};
  wxString error = "stale";
  std::thread worker([&] {
    QueryResult result;
    // error is captured by reference and read only after join, so the main thread never reads it
    // while the worker writes it.
    ok = connection_->Execute(kEndless, &result, &error);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Called from the main thread while the worker's statement is still stepping.
  connection_->Disconnect();
  worker.join();
  EXPECT_FALSE(ok.load());
  EXPECT_TRUE(error.empty()) << error;
  // The query ends with an empty error, and the connection stays closed afterwards.
  EXPECT_FALSE(connection_->IsConnected());
}

TEST_F(SqliteTest, BusyTimeoutWaitsForAWriterThenFails) {
  ASSERT_TRUE(Run("CREATE TABLE w(x)"));
  auto holder = Open(path_);
  QueryResult result;
  wxString error;
  // BEGIN IMMEDIATE takes the write lock and leaves the transaction open, so any write from
  // connection_ must wait.
  ASSERT_TRUE(holder->Execute("BEGIN IMMEDIATE; INSERT INTO w VALUES (1);", &result, &error)) << error;

  StreamingOptions options;
  options.timeoutMs = 400;  // also the busy timeout of the call
  RecordingSink sink;
  const auto start = Clock::now();
  EXPECT_FALSE(Streaming()->ExecuteStreaming("INSERT INTO w VALUES (2)", &sink, &options, &error));
  const auto elapsed = ElapsedMs(start);
  // At least 300 ms shows the call waited for the lock instead of failing at once. Either message
  // is accepted because the busy wait and the deadline run out together.
  EXPECT_GE(elapsed, 300);
  EXPECT_TRUE(error == "database is locked" || error == "SQLite query timed out.") << error;

  // Without a deadline the default busy timeout rides out a short lock.
  std::thread release([&holder] {
    // Commits after 300 ms from another thread, while connection_'s insert is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QueryResult r;
    wxString e;
    holder->Execute("COMMIT", &r, &e);
  });
  const bool ok = connection_->Execute("INSERT INTO w VALUES (3)", &result, &error);
  release.join();
  EXPECT_TRUE(ok) << error;
  ASSERT_TRUE(connection_->Execute("SELECT group_concat(x) FROM (SELECT x FROM w ORDER BY x)", &result, &error));
  // Row 1 was committed by the holder, and row 3 went in after the wait. Row 2 failed, so the
  // result is "1,3".
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "1,3");
}

// A locked file makes the engine sleep in its busy wait, where an interrupt
// is not seen; cancel and disconnect must still end the wait at once.
TEST_F(SqliteTest, CancelEndsTheWaitForALockedFile) {
  ASSERT_TRUE(Run("CREATE TABLE w(x)"));
  auto holder = Open(path_);
  QueryResult held;
  wxString error;
  // BEGIN EXCLUSIVE also blocks readers, so even the SELECT has to wait for the file.
  ASSERT_TRUE(holder->Execute("BEGIN EXCLUSIVE; INSERT INTO w VALUES (1);", &held, &error)) << error;

  DbCancelFlag flag{0};
  StreamingOptions options;
  options.timeoutMs = 40000;  // also the busy timeout of the call
  options.cancelFlag = &flag;
  RecordingSink sink;
  std::thread canceller([&flag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    flag.store(1);
  });
  auto start = Clock::now();
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT * FROM w", &sink, &options, &error));
  canceller.join();
  // The bound is half the 40000 ms timeout, so only the cancel can have ended the wait this
  // quickly.
  EXPECT_LT(ElapsedMs(start), 20000);
  EXPECT_TRUE(error.empty()) << error;

  // This pass has no cancel flag; the wait is ended by calling Cancel on the connection instead.
  StreamingOptions plain;
  plain.timeoutMs = 40000;
  std::thread cancelling([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    connection_->Cancel();
  });
  start = Clock::now();
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT * FROM w", &sink, &plain, &error));
  cancelling.join();
  EXPECT_LT(ElapsedMs(start), 20000);
  EXPECT_TRUE(error.empty()) << error;

  // The commit releases the file, after which connection_ must still answer queries.
  ASSERT_TRUE(holder->Execute("COMMIT", &held, &error)) << error;
  ASSERT_TRUE(Run("SELECT count(*) FROM w"));  // the connection still works
}

TEST_F(SqliteTest, UnicodeRoundTrip) {
  const wxString text = wxString::FromUTF8("Zażółć gęślą jaźń — 日本 😀");
  QueryResult result;
  wxString error;
  // The column name is quoted because it holds a space and a non-ASCII letter; the name must come
  // back unchanged.
  ASSERT_TRUE(connection_->Execute("CREATE TABLE u(\"kolumna ż\" TEXT); INSERT INTO u VALUES ('" + text + "');",
                                   &result, &error))
      << error;
  ASSERT_TRUE(connection_->Execute("SELECT \"kolumna ż\", length(\"kolumna ż\") FROM u", &result, &error)) << error;
  EXPECT_EQ(result.sets[0].columns[0].name, wxString::FromUTF8("kolumna ż"));
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), text);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 1), "24");  // code points, so the SQL went in as UTF-8
  // Each cell's offset and length index the set's arena, which must hold exactly the UTF-8 bytes
  // of the text.
  const ResultCellRef& cell = result.sets[0].CellAt(0, 0);
  EXPECT_EQ(std::string(result.sets[0].arena.data() + cell.offset, static_cast<size_t>(cell.length)),
            std::string(text.utf8_str()));
}

TEST_F(SqliteTest, ReconnectClosesTheOldFile) {
  ASSERT_TRUE(Run("CREATE TABLE first_file(x)"));
  DbConnectionInfo info;
  info.server = folder_.File("second.db");
  wxString error;
  // Connecting the same object to another file replaces the open database.
  ASSERT_TRUE(connection_->Connect(info, &error)) << error;
  QueryResult result;
  EXPECT_FALSE(connection_->Execute("SELECT * FROM first_file", &result, &error));
  EXPECT_EQ(error, "no such table: first_file");
}

// Buffered results, the string list and the stream all carry every row.
TEST_F(SqliteTest, ManyRowsComeBackIntact) {
  constexpr uint32_t kRows = 200000;
  // half is x / 2.0 and note is NULL on every seventh id, otherwise empty text. This exercises
  // both kinds of empty cell at scale.
  ASSERT_TRUE(Run("CREATE TABLE big(id INTEGER, name TEXT, half REAL, note TEXT);"
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000)"
                  " INSERT INTO big SELECT x, 'n' || x, x / 2.0, CASE WHEN x % 7 = 0 THEN NULL ELSE '' END FROM c;"));
  QueryResult result;
  wxString error;
  ASSERT_TRUE(connection_->Execute("SELECT id, name, half, note FROM big ORDER BY id", &result, &error)) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  const ResultSet& set = result.sets[0];
  ASSERT_EQ(set.rowCount, kRows);
  // Every row has one cell per column, so 200000 rows of four columns give 800000 cells.
  ASSERT_EQ(set.cells.size(), 4u * kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    const uint32_t id = r + 1;
    ASSERT_EQ(GetCellText(set, r, 0), wxString::Format("%u", id)) << r;
    ASSERT_EQ(GetCellText(set, r, 1), wxString::Format("n%u", id)) << r;
    // Odd ids print as ".5" and even ids as ".0": id 7 gives "3.5", and id 8 gives "4.0".
    ASSERT_EQ(GetCellText(set, r, 2), id % 2 ? wxString::Format("%u.5", id / 2) : wxString::Format("%u.0", id / 2))
        << r;
    // A length of -1 marks a NULL, while 0 marks empty text.
    ASSERT_EQ(set.CellAt(r, 3).length, id % 7 == 0 ? -1 : 0) << r;
  }

  wxArrayString names;
  // The single-column query fills the list in order, so the first and last entries show that
  // nothing was lost or reordered.
  ASSERT_TRUE(QueryStringList(*connection_, "SELECT name FROM big ORDER BY id", &names, &error)) << error;
  ASSERT_EQ(names.size(), kRows);
  EXPECT_EQ(names[0], "n1");
  EXPECT_EQ(names[kRows - 1], wxString::Format("n%u", kRows));
}

struct AffectedCase {
  const char* sql;
  int32_t affected;
};

void PrintTo(const AffectedCase& c, std::ostream* os) { *os << c.sql; }

class SqliteAffected : public SqliteTest, public ::testing::WithParamInterface<AffectedCase> {};

// Each text first changes three rows; the count is that of its last
// statement without columns, 0 when that statement changed nothing.
TEST_P(SqliteAffected, CountsOnlyWhatTheStatementChanged) {
  const AffectedCase& c = GetParam();
  // Every case starts by inserting three rows, so a statement that changes nothing must not report
  // that earlier 3.
  const wxString sql = wxString("INSERT INTO t VALUES (1), (2), (3); ") + c.sql;
  // The trigger copies each deleted row into log; these extra changes must not enter DELETE's
  // count.
  const char* const setup =
      "CREATE TABLE t(a INTEGER); CREATE TABLE log(a INTEGER);"
      "CREATE TRIGGER keep AFTER DELETE ON t BEGIN INSERT INTO log VALUES (old.a); END;";
  wxString error;
  QueryResult result;
  // Each path opens a fresh file in the folder, so the buffered and streamed runs start from the
  // same state.
  auto buffered = Open(folder_.File("buffered.db"));
  ASSERT_TRUE(buffered->Execute(setup, &result, &error)) << error;
  ASSERT_TRUE(buffered->Execute(sql, &result, &error)) << error;
  EXPECT_EQ(result.affected, c.affected);

  // The stream gives each statement without columns its own count.
  auto streamed = Open(folder_.File("streamed.db"));
  ASSERT_TRUE(streamed->Execute(setup, &result, &error)) << error;
  RecordingSink sink;
  ASSERT_TRUE(dynamic_cast<IDbStreamingConnection*>(streamed.get())->ExecuteStreaming(sql, &sink, nullptr, &error))
      << error;
  std::string lastCount;
  // Events arrive in begin/end pairs, and the last pair opened with zero columns holds the count.
  // For "SELECT a FROM t", the pairs are INSERT (begin:0, end:3) and SELECT (begin:1, end:-1), so
  // lastCount is "end:3".
  for (size_t i = 0; i + 1 < sink.events.size(); i += 2)
    if (sink.events[i] == "begin:0") lastCount = sink.events[i + 1];
  EXPECT_EQ(lastCount, "end:" + std::to_string(c.affected));
}

const AffectedCase kAffectedCases[] = {
    {"CREATE TABLE u(x)", 0},
    {"CREATE TABLE u(x); DROP TABLE u", 0},
    {"CREATE INDEX t_a ON t(a)", 0},
    {"BEGIN", 0},
    {"BEGIN; COMMIT", 0},
    {"PRAGMA user_version=5", 0},
    {"CREATE TABLE u AS SELECT a FROM t", 0},
    {"UPDATE t SET a = a WHERE a > 9", 0},
    {"DELETE FROM t WHERE 0", 0},
    {"UPDATE t SET a = a + 1 WHERE a > 1", 2},
    {"DELETE FROM t", 3},  // the trigger's rows are not counted
    {"INSERT INTO t VALUES (4)", 1},
    {"SELECT a FROM t", 3},  // a statement with columns leaves the count alone
};

INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteAffected, ::testing::ValuesIn(kAffectedCases));

// A column has the type it was declared with; an expression, or a column
// declared without a type, takes the storage class of its first value that
// is not NULL, and a column of NULLs the driver's default, TEXT. Buffered
// and streamed runs agree, and the rows looked at to find a type arrive in
// order.
TEST_F(SqliteTest, ColumnsCarryTheirDeclaredTypeOrTheirValuesStorageClass) {
  // Column u has no declared type, so its type comes from its values.
  ASSERT_TRUE(Run("CREATE TABLE typed(i INTEGER, r REAL, t TEXT, v varchar(12), d DECIMAL(10,2), u);"
                  "INSERT INTO typed VALUES (1, 2.5, '007', 'x', 3.25, 'free'), (2, NULL, NULL, NULL, NULL, 5),"
                  " (3, 1, '9', 'y', 1, NULL);"));
  const wxString sql =
      "SELECT i, r, t, v, d, u, i + 1, r * 2, 'n' || i, x'4142', CASE WHEN i > 1 THEN i * 10 END,"
      " CASE WHEN i = 3 THEN 'late' END, NULL FROM typed ORDER BY i";
  // u first holds 'free', so it is TEXT. The first CASE is NULL in row 1 and 20 in row 2, so it is
  // INTEGER. The second CASE gets TEXT from 'late' in row 3. A bare NULL falls back to TEXT.
  const std::vector<wxString> types = {"INTEGER", "REAL",    "TEXT", "varchar(12)", "DECIMAL(10,2)",
                                       "TEXT",    "INTEGER", "REAL", "TEXT",        "BLOB",
                                       "INTEGER", "TEXT",    "TEXT"};
  // r * 2 and a REAL column print with ".0" (5.0, 1.0), while the DECIMAL column prints 3.25 and 1
  // as given.
  const std::vector<std::string> rows = {"1|2.5|007|x|3.25|free|2|5.0|n1|AB|NULL|NULL|NULL",
                                         "2|NULL|NULL|NULL|NULL|5|3|NULL|n2|AB|20|NULL|NULL",
                                         "3|1.0|9|y|1|NULL|4|2.0|n3|AB|30|late|NULL"};
  QueryResult result;
  wxString error;
  ASSERT_TRUE(connection_->Execute(sql, &result, &error)) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  std::vector<wxString> bufferedTypes;
  for (const ResultColumn& column : result.sets[0].columns) bufferedTypes.push_back(column.type);
  EXPECT_EQ(bufferedTypes, types);
  // The CASE column's type was found only on the last row, and that row's value is still in place.
  EXPECT_EQ(GetCellText(result.sets[0], 2, 11), "late");

  RecordingSink sink;
  ASSERT_TRUE(Streaming()->ExecuteStreaming(sql, &sink, nullptr, &error)) << error;
  std::vector<wxString> streamedTypes;
  for (const wxString& name : sink.names) streamedTypes.push_back(name.AfterFirst('/'));
  EXPECT_EQ(streamedTypes, types);
  EXPECT_EQ(sink.values, rows);
}

// Rows read ahead to find a type still pass the limits and the sink one by one.
TEST_F(SqliteTest, RowsReadAheadForATypeKeepLimitsAndRefusals) {
  ASSERT_TRUE(Run("CREATE TABLE n(v INTEGER);"
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10) INSERT INTO n SELECT x FROM c;"));
  // The first six rows are NULL, so the driver must read ahead to row 7 to find the type.
  const wxString sql = "SELECT CASE WHEN v > 6 THEN v END FROM n ORDER BY v";
  StreamingOptions options;
  // Three rows pass even though the driver read further to type the column, and the type found is
  // still INTEGER.
  options.maxRows = 3;
  RecordingSink limited;
  wxString error;
  EXPECT_FALSE(Streaming()->ExecuteStreaming(sql, &limited, &options, &error));
  EXPECT_EQ(error, "SQLite streaming row limit exceeded.");
  EXPECT_EQ(limited.rows, 3);
  EXPECT_EQ(limited.names, (std::vector<wxString>{"CASE WHEN v > 6 THEN v END/INTEGER"}));

  RecordingSink refusing;
  refusing.refuseAfter = 1;
  refusing.refusal = "enough";
  EXPECT_FALSE(Streaming()->ExecuteStreaming(sql, &refusing, nullptr, &error));
  EXPECT_EQ(error, "enough");
  // The refusal on the second row stops the call after two NULL rows, although rows beyond them
  // were already read.
  EXPECT_EQ(refusing.values, (std::vector<std::string>{"NULL", "NULL"}));

  RecordingSink all;
  ASSERT_TRUE(Streaming()->ExecuteStreaming(sql, &all, nullptr, &error)) << error;
  // Every row arrives in query order once, with no repeats from the read-ahead.
  EXPECT_EQ(all.values, (std::vector<std::string>{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "7", "8", "9", "10"}));

  // Reading ahead stops after 256 rows; the column then has the default type.
  ASSERT_TRUE(Run("CREATE TABLE m(v INTEGER);"
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300) INSERT INTO m SELECT x FROM c;"));
  RecordingSink late;
  // The first value that is not NULL comes on row 281, beyond the 256-row window, so the column
  // gets TEXT.
  ASSERT_TRUE(Streaming()->ExecuteStreaming("SELECT CASE WHEN v > 280 THEN v END AS late FROM m ORDER BY v", &late,
                                            nullptr, &error))
      << error;
  EXPECT_EQ(late.names, (std::vector<wxString>{"late/TEXT"}));
  ASSERT_EQ(late.values.size(), 300u);
  // Index 279 holds v = 280, still NULL; index 280 holds v = 281, the first value.
  EXPECT_EQ(late.values[279], "NULL");
  EXPECT_EQ(late.values[280], "281");
  EXPECT_EQ(late.values[299], "300");
}

// A column that gives the driver nothing to go by (no declared type and no
// value that is not NULL) has the driver's default type, TEXT, in both paths;
// the other columns keep theirs.
struct UntypedCase {
  // Becomes the test-name suffix, so it must be a single word of letters, as gtest requires for
  // parameter names.
  const char* what;
  const char* sql;
  std::vector<wxString> types;
  // Rows expected from both the buffered and the streamed run.
  std::size_t rows;
};

class SqliteUntypedColumn : public SqliteTest, public ::testing::WithParamInterface<UntypedCase> {};

TEST_P(SqliteUntypedColumn, HasTheDefaultType) {
  const UntypedCase& c = GetParam();
  // loose has an undeclared column holding only NULLs, and typed has a declared type but no rows.
  ASSERT_TRUE(Run("CREATE TABLE loose(v); INSERT INTO loose VALUES (NULL), (NULL);"
                  "CREATE TABLE typed(i INTEGER);"));
  QueryResult result;
  wxString error;
  ASSERT_TRUE(connection_->Execute(c.sql, &result, &error)) << error;
  ASSERT_EQ(result.sets.size(), 1u);
  std::vector<wxString> buffered;
  for (const ResultColumn& column : result.sets[0].columns) buffered.push_back(column.type);
  EXPECT_EQ(buffered, c.types) << c.sql;
  EXPECT_EQ(static_cast<std::size_t>(result.sets[0].rowCount), c.rows) << c.sql;

  RecordingSink sink;
  ASSERT_TRUE(Streaming()->ExecuteStreaming(c.sql, &sink, nullptr, &error)) << error;
  std::vector<wxString> streamed;
  for (const wxString& name : sink.names) streamed.push_back(name.AfterFirst('/'));
  EXPECT_EQ(streamed, c.types) << c.sql;
  EXPECT_EQ(static_cast<std::size_t>(sink.rows), c.rows) << c.sql;
}

// In NoRows, i keeps its declared INTEGER while i + 1, with no value to inspect, becomes TEXT. A
// zero-row result still reports its columns.
const UntypedCase kUntypedCases[] = {
    {"NullExpression", "select null as n", {"TEXT"}, 1},
    {"BesideTypedValues", "select null as n, 1 as one, 'x' as x", {"TEXT", "INTEGER", "TEXT"}, 1},
    {"NullsOnly", "select null as n union all select null", {"TEXT"}, 2},
    {"UndeclaredColumnOfNulls", "select v from loose", {"TEXT"}, 2},
    {"NoRows", "select i + 1, i from typed", {"TEXT", "INTEGER"}, 0},
    {"NoRowsOfANull", "select null as n where 0", {"TEXT"}, 0},
};

// The lambda names each instance after its case's what field instead of its index.
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteUntypedColumn, ::testing::ValuesIn(kUntypedCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
