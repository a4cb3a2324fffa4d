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
#include "db/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A query whose single step runs until it is interrupted.
const char* const kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c;";

long long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Records the stream as text, "NULL" for a NULL cell.
class RecordingSink : public IDbStreamSink {
 public:
  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) override {
    events.push_back("begin:" + std::to_string(columns.size()));
    for (const auto& c : columns) names.push_back(c.name + "/" + c.type);
    return true;
  }
  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override {
    ++rows;
    std::string row;
    for (uint32_t i = 0; i < count; ++i) {
      if (i) row += "|";
      row += cells[i].isNull ? std::string("NULL") : std::string(cells[i].data, cells[i].length);
    }
    values.push_back(row);
    if (refuseAfter >= 0 && rows > refuseAfter) {
      if (!refusal.empty() && error) *error = refusal;
      return false;
    }
    return true;
  }
  bool EndResultSet(int32_t affected, wxString* error) override {
    events.push_back("end:" + std::to_string(affected));
    return true;
  }

  std::vector<std::string> events;
  std::vector<wxString> names;
  std::vector<std::string> values;
  int rows = 0;
  int refuseAfter = -1;
  wxString refusal;
};

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = CreateSqliteDriver();
    connection_ = Open(path_ = folder_.File("test.db"));
    ASSERT_TRUE(connection_);
  }

  std::shared_ptr<IDbConnection> Open(const wxString& path) {
    auto connection = driver_->CreateConnection();
    DbConnectionInfo info;
    info.server = path;
    wxString error;
    EXPECT_TRUE(connection->Connect(info, &error)) << error;
    return connection;
  }

  IDbStreamingConnection* Streaming() { return dynamic_cast<IDbStreamingConnection*>(connection_.get()); }

  bool Run(const wxString& sql) {
    QueryResult result;
    wxString error;
    const bool ok = connection_->Execute(sql, &result, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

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

  info.database = folder_.File("no/such/folder/x.db");
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_EQ(error, "SQLite open failed: unable to open database file");
  EXPECT_FALSE(connection->IsConnected());  // a failed reconnect leaves it closed

  QueryResult result;
  EXPECT_FALSE(connection->Execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "SQLite is not connected.");
  connection->Disconnect();
  connection->Disconnect();
}

TEST_F(SqliteTest, ExecuteBuffersEverySelectAndTheLastAffectedCount) {
  QueryResult result;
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
  ASSERT_EQ(result.sets.size(), 2u);
  EXPECT_EQ(result.affected, 2);
  const ResultSet& rows = result.sets[0];
  ASSERT_EQ(rows.rowCount, 3u);
  ASSERT_EQ(rows.ColumnCount(), 3u);
  EXPECT_EQ(rows.columns[1].name, "name");
  EXPECT_EQ(rows.columns[0].type, "TEXT");
  EXPECT_EQ(GetCellText(rows, 0, 1), "one");
  EXPECT_TRUE(rows.IsNull(0, 2));
  EXPECT_EQ(rows.CellAt(1, 1).length, 0);  // empty text, not NULL
  EXPECT_EQ(GetCellText(rows, 2, 0), "3");
  EXPECT_EQ(result.sets[1].columns[0].name, "n");
  EXPECT_EQ(GetCellText(result.sets[1], 0, 0), "3");

  QueryResult selectOnly;
  ASSERT_TRUE(connection_->Execute("SELECT 1", &selectOnly, &error));
  EXPECT_EQ(selectOnly.affected, -1);
  EXPECT_FALSE(connection_->Execute("SELECT 1", nullptr, &error));
  EXPECT_EQ(error, "SQLite result target is null.");
}

TEST_F(SqliteTest, StreamsOneBeginEndPairPerStatement) {
  RecordingSink sink;
  wxString error = "stale";
  ASSERT_TRUE(Streaming()->ExecuteStreaming(
      "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, NULL), (2, 'b'); SELECT a, b, a + 1 FROM t ORDER BY a;"
      "  /* nothing more */ ",
      &sink, nullptr, &error))
      << error;
  EXPECT_TRUE(error.empty());
  const std::vector<std::string> events = {"begin:0", "end:0", "begin:0", "end:2", "begin:3", "end:-1"};
  EXPECT_EQ(sink.events, events);
  const std::vector<std::string> values = {"1|NULL|2", "2|b|3"};
  EXPECT_EQ(sink.values, values);
  EXPECT_EQ(sink.names[2], "a + 1/TEXT");
}

TEST_F(SqliteTest, EngineErrorsKeepTheirMessageAndEarlierStatementsTheirEffect) {
  RecordingSink sink;
  wxString error;
  EXPECT_FALSE(Streaming()->ExecuteStreaming("CREATE TABLE kept(x); SELEC 1;", &sink, nullptr, &error));
  EXPECT_EQ(error, "near \"SELEC\": syntax error");
  EXPECT_TRUE(Run("SELECT * FROM kept"));
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT * FROM nowhere", &sink, nullptr, &error));
  EXPECT_EQ(error, "no such table: nowhere");
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT 1", nullptr, nullptr, &error));
  EXPECT_FALSE(error.empty());
  // The connection stays usable after failures.
  EXPECT_TRUE(Run("SELECT 1"));
}

struct LimitCase {
  uint32_t maxRows;
  uint32_t maxBytes;
  const char* sql;
  bool ok;
  const char* message;
  int rowsPassed;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.sql << " rows<=" << c.maxRows << " bytes<=" << c.maxBytes; }

class SqliteLimits : public SqliteTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SqliteLimits, StopAtTheLimit) {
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
  EXPECT_EQ(Streaming()->ExecuteStreaming(c.sql, &sink, &options, &error), c.ok);
  EXPECT_EQ(error, c.message);
  EXPECT_EQ(sink.rows, c.rowsPassed);
}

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
  quiet.refuseAfter = 0;
  wxString error = "stale";
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT 1 UNION ALL SELECT 2", &quiet, nullptr, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(quiet.rows, 1);

  RecordingSink loud;
  loud.refuseAfter = 1;
  loud.refusal = "Report row limit reached.";
  EXPECT_FALSE(Streaming()->ExecuteStreaming("SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3", &loud, nullptr, &error));
  EXPECT_EQ(error, "Report row limit reached.");
  EXPECT_EQ(loud.rows, 2);
}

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
  EXPECT_TRUE(connection_->IsConnected());
  EXPECT_TRUE(Run("SELECT 1"));
}

TEST_F(SqliteTest, FailedExecuteLeavesTheResultCleared) {
  QueryResult result;
  result.sets.emplace_back();
  result.affected = 9;
  result.message = "old";
  wxString error;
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
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_LT(elapsed, 5000);
  EXPECT_TRUE(IsCancelRequested(options));
}

TEST_F(SqliteTest, CancelFlagSetBeforeTheCallEndsItAtOnce) {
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
  EXPECT_EQ(error, "no such table: never");
}

TEST_F(SqliteTest, CancelFromAnotherThreadDoesNotWaitForTheStatement) {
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
  EXPECT_LT(cancelReturnedAfterMs.load(), 1000);
  EXPECT_TRUE(connection_->IsConnected());
}

TEST_F(SqliteTest, CancelBetweenManyShortStatementsIsNotLost) {
  // Cancel may land while no statement is active; the next one must still stop.
  std::string sql = "CREATE TABLE s(x);";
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
    ok = connection_->Execute(kEndless, &result, &error);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  connection_->Disconnect();
  worker.join();
  EXPECT_FALSE(ok.load());
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(connection_->IsConnected());
}

TEST_F(SqliteTest, BusyTimeoutWaitsForAWriterThenFails) {
  ASSERT_TRUE(Run("CREATE TABLE w(x)"));
  auto holder = Open(path_);
  QueryResult result;
  wxString error;
  ASSERT_TRUE(holder->Execute("BEGIN IMMEDIATE; INSERT INTO w VALUES (1);", &result, &error)) << error;

  StreamingOptions options;
  options.timeoutMs = 400;  // also the busy timeout of the call
  RecordingSink sink;
  const auto start = Clock::now();
  EXPECT_FALSE(Streaming()->ExecuteStreaming("INSERT INTO w VALUES (2)", &sink, &options, &error));
  const auto elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 300);
  EXPECT_TRUE(error == "database is locked" || error == "SQLite query timed out.") << error;

  // Without a deadline the default busy timeout rides out a short lock.
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QueryResult r;
    wxString e;
    holder->Execute("COMMIT", &r, &e);
  });
  const bool ok = connection_->Execute("INSERT INTO w VALUES (3)", &result, &error);
  release.join();
  EXPECT_TRUE(ok) << error;
  ASSERT_TRUE(connection_->Execute("SELECT group_concat(x) FROM (SELECT x FROM w ORDER BY x)", &result, &error));
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), "1,3");
}

TEST_F(SqliteTest, UnicodeRoundTrip) {
  const wxString text = wxString::FromUTF8("Zażółć gęślą jaźń — 日本 😀");
  QueryResult result;
  wxString error;
  ASSERT_TRUE(connection_->Execute("CREATE TABLE u(\"kolumna ż\" TEXT); INSERT INTO u VALUES ('" + text + "');",
                                   &result, &error))
      << error;
  ASSERT_TRUE(connection_->Execute("SELECT \"kolumna ż\", length(\"kolumna ż\") FROM u", &result, &error)) << error;
  EXPECT_EQ(result.sets[0].columns[0].name, wxString::FromUTF8("kolumna ż"));
  EXPECT_EQ(GetCellText(result.sets[0], 0, 0), text);
  EXPECT_EQ(GetCellText(result.sets[0], 0, 1), "24");  // code points, so the SQL went in as UTF-8
  const ResultCellRef& cell = result.sets[0].CellAt(0, 0);
  EXPECT_EQ(std::string(result.sets[0].arena.data() + cell.offset, static_cast<size_t>(cell.length)),
            std::string(text.utf8_str()));
}

TEST_F(SqliteTest, ReconnectClosesTheOldFile) {
  ASSERT_TRUE(Run("CREATE TABLE first_file(x)"));
  DbConnectionInfo info;
  info.server = folder_.File("second.db");
  wxString error;
  ASSERT_TRUE(connection_->Connect(info, &error)) << error;
  QueryResult result;
  EXPECT_FALSE(connection_->Execute("SELECT * FROM first_file", &result, &error));
  EXPECT_EQ(error, "no such table: first_file");
}

}  // namespace
