// The SQL Server driver against servers that stop answering: a listener that
// accepts and never speaks, and the TDS peer behind a relay that goes quiet
// after the login. Nothing may hang, Cancel never waits, and one silent
// server holds up no other connection.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "db/connection_info.h"
#include "db/driver_factories.h"
#include "db/driver_registry.h"
#include "db/result_set.h"
#include "platform/sql_server_client_config.h"
#include "support/bounded_call.h"
#include "support/silent_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

using Call = testsupport::BoundedCall<bool>;

const char* const kFirstStatement = "SELECT 1 AS a";

// Polls a condition for at most the bound.
bool WaitFor(const std::function<bool()>& condition, Clock::duration bound) {
  const Clock::time_point end = Clock::now() + bound;
  while (!condition()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Keeps every row count it sees; nothing is expected to arrive.
class CountingRows : public IDbStreamSink {
 public:
  bool BeginResultSet(const std::vector<ResultColumn>&, wxString*) override { return true; }
  bool Row(const StreamCell*, uint32_t, wxString*) override {
    ++rows;
    return true;
  }
  bool EndResultSet(int32_t, wxString*) override { return true; }
  std::atomic<uint64_t> rows{0};
};

class SqlServerSilentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("QUORVELS_TDS_PORT");
    const char* user = std::getenv("QUORVELS_TDS_USER");
    const char* password = std::getenv("QUORVELS_TDS_PASSWORD");
    if (!port || !user || !password) {
      GTEST_SKIP() << "QUORVELS_TDS_PORT, QUORVELS_TDS_USER and QUORVELS_TDS_PASSWORD are not set "
                      "(scripts/services/tds_peer.sh starts the TDS peer)";
    }
    peerPort_ = std::atoi(port);
    user_ = wxString::FromUTF8(user);
    password_ = wxString::FromUTF8(password);
    // No aliases or local instances from the user's own file.
    scoped_ = std::make_unique<platform::ScopedSqlServerClientConfig>(config_);
    driver_ = CreateFreeTdsDriver();
  }

  DbConnectionInfo Info(int port) const {
    DbConnectionInfo info;
    info.driver = kFreeTdsDriverName;
    info.server = "127.0.0.1";
    info.port = port;
    info.user = user_;
    info.password = password_;
    info.options[kOptionServerType] = "SQL Server";
    return info;
  }

  // Bytes the peer sends for one Connect (and the statement, when given),
  // counted through a relay that passes everything.
  uint64_t LoginBytes(const char* statement = nullptr) {
    testsupport::SilentPeer relay("127.0.0.1", peerPort_, UINT64_MAX);
    EXPECT_TRUE(relay.Ok()) << relay.Error();
    auto connection = driver_->CreateConnection();
    wxString error;
    EXPECT_TRUE(connection->Connect(Info(relay.Port()), &error)) << error;
    QueryResult result;
    if (statement) {
      EXPECT_TRUE(connection->Execute(statement, &result, &error)) << error;
    }
    const uint64_t bytes = relay.ServerBytes();
    connection->Disconnect();
    return bytes;
  }

  int peerPort_ = 0;
  wxString user_, password_;
  platform::FixedSqlServerClientConfig config_;
  std::unique_ptr<platform::ScopedSqlServerClientConfig> scoped_;
  std::unique_ptr<IDatabaseDriver> driver_;
};

TEST_F(SqlServerSilentServerTest, ConnectToASilentServerEndsAtItsTimeOutAndHoldsUpNoOtherConnect) {
  testsupport::SilentPeer silent;
  ASSERT_TRUE(silent.Ok()) << silent.Error();
  DbConnectionInfo info = Info(silent.Port());
  info.options["connect_timeout"] = "3";
  auto stuck = std::shared_ptr<IDbConnection>(driver_->CreateConnection());
  auto error = std::make_shared<wxString>();
  Call connect([stuck, info, error] { return stuck->Connect(info, error.get()); });
  ASSERT_TRUE(WaitFor([&] { return silent.Accepted() >= 1; }, seconds(60)));

  // Meanwhile a working server answers at once.
  auto good = std::shared_ptr<IDbConnection>(driver_->CreateConnection());
  auto goodResult = std::make_shared<QueryResult>();
  const DbConnectionInfo goodInfo = Info(peerPort_);
  Call other([good, goodInfo, goodResult] {
    wxString ignored;
    return good->Connect(goodInfo, &ignored) && good->Execute("SELECT 5 AS a", goodResult.get(), &ignored);
  });
  ASSERT_TRUE(other.WaitFor(seconds(20))) << "a connect to the working server waited for the silent one";
  EXPECT_TRUE(other.Value());
  EXPECT_FALSE(connect.WaitFor(milliseconds(0))) << "the silent connect ended before the other one";
  ASSERT_EQ(goodResult->sets.size(), 1u);
  EXPECT_EQ(GetCellText(goodResult->sets[0], 0, 0), "5");

  ASSERT_TRUE(connect.WaitFor(seconds(30))) << "the connect to a silent server does not end";
  EXPECT_FALSE(connect.Value());
  EXPECT_LT(connect.Seconds(), 3.0 + 1.0);
  EXPECT_TRUE(error->StartsWith("FreeTDS: connection to '127.0.0.1,")) << *error;
  EXPECT_NE(error->Lower().Find("timed out"), wxNOT_FOUND) << *error;
  EXPECT_FALSE(stuck->IsConnected());
}

TEST_F(SqlServerSilentServerTest, CancelEndsAConnectToASilentServerAtOnce) {
  testsupport::SilentPeer silent;
  ASSERT_TRUE(silent.Ok()) << silent.Error();
  DbConnectionInfo info = Info(silent.Port());
  info.options["connect_timeout"] = "60";
  auto connection = std::shared_ptr<IDbConnection>(driver_->CreateConnection());
  auto error = std::make_shared<wxString>("unchanged");
  Call connect([connection, info, error] { return connection->Connect(info, error.get()); });
  ASSERT_TRUE(WaitFor([&] { return silent.Accepted() >= 1; }, seconds(60)));

  const Clock::time_point cancelAt = Clock::now();
  connection->Cancel();
  EXPECT_LT(Seconds(Clock::now() - cancelAt), 0.5) << "Cancel waited";
  ASSERT_TRUE(connect.WaitFor(seconds(30))) << "Cancel did not end the connect";
  EXPECT_LT(Seconds(Clock::now() - cancelAt), 1.0);
  EXPECT_FALSE(connect.Value());
  EXPECT_TRUE(error->empty()) << *error;  // a cancelled call has no message
  EXPECT_FALSE(connection->IsConnected());
}

TEST_F(SqlServerSilentServerTest, QueryThroughAServerThatFallsSilentEndsAtItsTimeOut) {
  const uint64_t loginBytes = LoginBytes();
  ASSERT_GT(loginBytes, 0u);
  testsupport::SilentPeer relay("127.0.0.1", peerPort_, loginBytes);
  ASSERT_TRUE(relay.Ok()) << relay.Error();
  auto connection = driver_->CreateConnection();
  wxString error;
  ASSERT_TRUE(connection->Connect(Info(relay.Port()), &error)) << error;
  auto* streaming = dynamic_cast<IDbStreamingConnection*>(connection.get());
  ASSERT_NE(streaming, nullptr);

  StreamingOptions options;
  options.timeoutMs = 2000;
  auto sink = std::make_shared<CountingRows>();
  auto shared = std::shared_ptr<IDbConnection>(std::move(connection));
  auto text = std::make_shared<wxString>();
  Call query([shared, streaming, sink, options, text] {
    return streaming->ExecuteStreaming("SELECT 1 AS a", sink.get(), &options, text.get());
  });
  ASSERT_TRUE(query.WaitFor(seconds(60))) << "the query through a silent server does not end";
  EXPECT_FALSE(query.Value());
  EXPECT_EQ(*text, "SQL Server query timed out. The connection was closed because the server did not stop in time.")
      << *text;
  EXPECT_EQ(sink->rows.load(), 0u);
  // The attention goes out at the bound; a server that leaves it unanswered
  // loses the connection after a short grace, which a busy machine may
  // stretch up to four times.
  EXPECT_LT(query.Seconds(), 2.0 + 4 * 0.6 + 1.0);
  EXPECT_TRUE(relay.Silent());
  EXPECT_FALSE(shared->IsConnected());
}

TEST_F(SqlServerSilentServerTest, CancelReturnsAtOnceAndEndsAQueryTheServerNeverAnswers) {
  const uint64_t loginBytes = LoginBytes();
  ASSERT_GT(loginBytes, 0u);
  testsupport::SilentPeer relay("127.0.0.1", peerPort_, loginBytes);
  ASSERT_TRUE(relay.Ok()) << relay.Error();
  auto connection = std::shared_ptr<IDbConnection>(driver_->CreateConnection());
  wxString error;
  ASSERT_TRUE(connection->Connect(Info(relay.Port()), &error)) << error;

  auto result = std::make_shared<QueryResult>();
  auto text = std::make_shared<wxString>("unchanged");
  Call query([connection, result, text] { return connection->Execute("SELECT 1 AS a", result.get(), text.get()); });
  // A Cancel before Execute has begun asks nothing; ask until it ends. Every
  // Cancel returns without waiting for the server.
  Clock::duration longestCancel{};
  const Clock::time_point firstCancel = Clock::now();
  while (!query.WaitFor(milliseconds(100))) {
    const Clock::time_point before = Clock::now();
    connection->Cancel();
    longestCancel = std::max(longestCancel, Clock::now() - before);
    if (Clock::now() - firstCancel > seconds(30)) break;
  }
  EXPECT_LT(Seconds(longestCancel), 0.5);
  ASSERT_TRUE(query.WaitFor(milliseconds(0))) << "Cancel did not end the query";
  // The grace, which a busy machine may stretch up to four times, and a margin.
  EXPECT_LT(Seconds(Clock::now() - firstCancel), 4 * 0.6 + 1.5);
  EXPECT_FALSE(query.Value());
  // The server never answered the attention: the connection is given up,
  // and the call says so.
  EXPECT_EQ(*text, "SQL Server query was cancelled. The connection was closed because the server did not stop in time.")
      << *text;
  QueryResult after;
  EXPECT_FALSE(connection->Execute("SELECT 2 AS a", &after, &error));
  EXPECT_FALSE(connection->IsConnected());
}

// A stop of the driver's own on a server that stops answering: the relay
// takes nothing from the client once the result has begun, so the attention
// that would end it never arrives, and passes the start of the result, enough
// for the first rows, before it falls silent. The driver gives the connection
// up and says so after the stop's own reason.
TEST_F(SqlServerSilentServerTest, AStopTheServerNeverAnswersClosesTheConnectionAndSaysSo) {
  // The library sends the connection's options with the first statement, so
  // a first statement goes before the one the relay stops.
  const uint64_t openedBytes = LoginBytes(kFirstStatement);
  ASSERT_GT(openedBytes, 0u);
  // One byte a row.
  const struct {
    uint32_t maxRows, maxBytes;
    const char* reason;
    uint64_t rowsPassed;
  } cases[] = {{3, 0, "SQL Server streaming row limit exceeded.", 3},
               {0, 5, "SQL Server streaming byte limit exceeded.", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // A few packets of the rows, never the end of the result.
    testsupport::SilentPeer relay("127.0.0.1", peerPort_, openedBytes + 1, openedBytes + 20000);
    ASSERT_TRUE(relay.Ok()) << relay.Error();
    auto connection = std::shared_ptr<IDbConnection>(driver_->CreateConnection());
    wxString error;
    ASSERT_TRUE(connection->Connect(Info(relay.Port()), &error)) << error;
    QueryResult first;
    ASSERT_TRUE(connection->Execute(kFirstStatement, &first, &error)) << error;
    ASSERT_FALSE(relay.Deaf());
    auto* streaming = dynamic_cast<IDbStreamingConnection*>(connection.get());
    ASSERT_NE(streaming, nullptr);

    StreamingOptions options;
    options.maxRows = c.maxRows;
    options.maxBytes = c.maxBytes;
    auto sink = std::make_shared<CountingRows>();
    auto text = std::make_shared<wxString>();
    Call query([connection, streaming, sink, options, text] {
      return streaming->ExecuteStreaming(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) SELECT i % 9 AS a FROM n",
          sink.get(), &options, text.get());
    });
    ASSERT_TRUE(query.WaitFor(seconds(120))) << "a stop on a server that fell silent does not end";
    EXPECT_TRUE(relay.Silent());
    EXPECT_FALSE(query.Value());
    EXPECT_EQ(*text, wxString(c.reason) + " The connection was closed because the server did not stop in time.")
        << *text;
    EXPECT_EQ(sink->rows.load(), c.rowsPassed);
    EXPECT_FALSE(connection->IsConnected());
  }
}

}  // namespace
