// A server that accepts and then stops answering must not hold the driver past
// its time-out, nor its Cancel past a moment. The silent server is the test
// support's SilentPeer: on its own, or in front of the MariaDB server that
// scripts/services/mariadb.sh starts, going silent right after the login.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include "db/connect_deadline.h"
#include "db/mysql/mysql_driver.h"
#include "db/result_set.h"
#include "support/bounded_call.h"
#include "support/db_test_server.h"
#include "support/silent_peer.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BoundedCall;
using testsupport::CountingSink;
using testsupport::SilentPeer;

// ok starts true, so a false read from it can only come from the call itself.
struct Outcome {
  bool ok = true;
  wxString error;
};

// Aims the login at the peer's local port; a positive connectSeconds sets the connect time-out
// option, while zero leaves the driver's default.
DbConnectionInfo PeerInfo(const SilentPeer& peer, DbConnectionInfo info, int connectSeconds) {
  info.server = "127.0.0.1";
  info.port = peer.Port();
  if (connectSeconds > 0)
    SetConnectionOption(wxString::Format("%d", connectSeconds), info.options, kOptionConnectTimeout);
  return info;
}

// The credentials are never checked, because the silent peer answers nothing.
DbConnectionInfo AnyLogin() {
  DbConnectionInfo info;
  info.driver = "MySQL (MariaDB Connector/C)";
  info.user = "nobody";
  info.password = "secret";
  info.database = "nothing";
  return info;
}

// The lambda holds its own copies of the shared connection and the settings, so a connect that
// never ends cannot outlive what it uses.
BoundedCall<Outcome> StartConnect(std::shared_ptr<MySqlConnection> connection, DbConnectionInfo info) {
  return BoundedCall<Outcome>([connection, info] {
    Outcome outcome;
    outcome.ok = connection->Connect(info, &outcome.error);
    return outcome;
  });
}

// Cancel, on a thread of its own so a blocking Cancel fails instead of hanging.
bool CancelReturnsSoon(const std::shared_ptr<MySqlConnection>& connection) {
  BoundedCall<bool> cancel([connection] {
    connection->Cancel();
    return true;
  });
  return cancel.WaitFor(2s);
}

TEST(MySqlSilentServer, ConnectTimesOutAtItsBound) {
  SilentPeer peer;
  ASSERT_TRUE(peer.Ok()) << peer.Error();
  auto connection = std::make_shared<MySqlConnection>();
  auto call = StartConnect(connection, PeerInfo(peer, AnyLogin(), 2));
  // The bound is 2 s: the call must end between 1.9 and 3 s with a time-out message, and 20 s only
  // guards against a hang.
  ASSERT_TRUE(call.WaitFor(20s)) << "Connect to a silent server did not end";
  EXPECT_FALSE(call.Value().ok);
  EXPECT_NE(call.Value().error.Lower().Find("timed out"), wxNOT_FOUND) << call.Value().error;
  EXPECT_GE(call.Seconds(), 1.9);
  EXPECT_LT(call.Seconds(), 3.0);
  EXPECT_FALSE(connection->IsConnected());
}

TEST(MySqlSilentServer, CancelEndsAConnectToASilentServer) {
  SilentPeer peer;
  ASSERT_TRUE(peer.Ok()) << peer.Error();
  auto connection = std::make_shared<MySqlConnection>();
  auto call = StartConnect(connection, PeerInfo(peer, AnyLogin(), 0));
  // A cancel before Connect starts is not its business: cancel until it ends.
  for (int i = 0; i < 100 && !call.WaitFor(50ms); ++i) ASSERT_TRUE(CancelReturnsSoon(connection));
  ASSERT_TRUE(call.WaitFor(5s)) << "Cancel did not end the connect";
  EXPECT_FALSE(call.Value().ok);
  // A cancelled connect fails without a message, unlike the time-out above.
  EXPECT_EQ(call.Value().error, "");
  EXPECT_LT(call.Seconds(), 10.0);
  EXPECT_FALSE(connection->IsConnected());
}

// Through a peer in front of the real server that goes silent once the login
// is done: the login's byte count is measured first through an open peer.
class MySqlSilentAfterLogin : public ::testing::Test {
 protected:
  // Learns how many bytes the server sends during a login through a peer that never goes silent.
  // It then builds a peer that goes silent after exactly that many bytes, so the real connection
  // logs in and then hears nothing more.
  void SetUp() override {
    auto server = testsupport::ServerFromEnvironment("QUORVELS_MY", "MySQL (MariaDB Connector/C)");
    if (!server) GTEST_SKIP() << "QUORVELS_MY_* not set: start the server with scripts/test.sh";
    server_ = *server;
    const std::string host = server_.server.ToStdString();
    uint64_t loginBytes = 0;
    {
      SilentPeer open(host, server_.port, std::numeric_limits<uint64_t>::max());
      ASSERT_TRUE(open.Ok()) << open.Error();
      // Scoped so the probe connection and the open peer close before the silent peer is made.
      MySqlConnection probe;
      wxString error;
      ASSERT_TRUE(probe.Connect(PeerInfo(open, server_, 10), &error)) << error;
      loginBytes = open.ServerBytes();
    }
    ASSERT_GT(loginBytes, 0u);
    peer_ = std::make_unique<SilentPeer>(host, server_.port, loginBytes);
    ASSERT_TRUE(peer_->Ok()) << peer_->Error();
    connection_ = std::make_shared<MySqlConnection>();
    wxString error;
    ASSERT_TRUE(connection_->Connect(PeerInfo(*peer_, server_, 10), &error)) << error;
    // Confirms the peer has really gone silent before any test starts its query.
    ASSERT_TRUE(peer_->Silent());
  }

  // After a time-out or cancel against a silent server the connection is closed, not left
  // half-open, and further queries get the not-connected message.
  void ExpectClosedCleanly() {
    EXPECT_FALSE(connection_->IsConnected());
    QueryResult result;
    wxString error;
    EXPECT_FALSE(connection_->Execute("SELECT 1", &result, &error));
    EXPECT_EQ(error, "MySQL is not connected.");
  }

  DbConnectionInfo server_;
  std::unique_ptr<SilentPeer> peer_;
  std::shared_ptr<MySqlConnection> connection_;
};

TEST_F(MySqlSilentAfterLogin, StreamedQueryEndsAtItsTimeout) {
  auto connection = connection_;
  BoundedCall<Outcome> call([connection] {
    CountingSink sink;
    StreamingOptions options;
    options.timeoutMs = 1000;
    Outcome outcome;
    outcome.ok = connection->ExecuteStreaming("SELECT 1", &sink, &options, &outcome.error);
    return outcome;
  });
  ASSERT_TRUE(call.WaitFor(20s)) << "the query on a silent server did not end";
  EXPECT_FALSE(call.Value().ok);
  EXPECT_EQ(call.Value().error, "MySQL query timed out.");
  // The 1000 ms time-out must be what ends it: no sooner than 0.9 s, and well before 4 s.
  EXPECT_GE(call.Seconds(), 0.9);
  EXPECT_LT(call.Seconds(), 4.0);
  ExpectClosedCleanly();
}

TEST_F(MySqlSilentAfterLogin, CancelReturnsAtOnceAndEndsTheQuery) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "buffered");
    // The buffered pass leaves the connection closed, so the streamed pass needs a fresh silent
    // peer and login.
    if (streamed) SetUp();
    auto connection = connection_;
    BoundedCall<Outcome> call([connection, streamed] {
      Outcome outcome;
      if (streamed) {
        CountingSink sink;
        outcome.ok = connection->ExecuteStreaming("SELECT 1", &sink, nullptr, &outcome.error);
      } else {
        QueryResult result;
        outcome.ok = connection->Execute("SELECT 1", &result, &outcome.error);
      }
      return outcome;
    });
    for (int i = 0; i < 100 && !call.WaitFor(50ms); ++i) ASSERT_TRUE(CancelReturnsSoon(connection_));
    ASSERT_TRUE(call.WaitFor(10s)) << "Cancel did not end the query on a silent server";
    EXPECT_FALSE(call.Value().ok);
    // A streamed cancel reports no message, while a buffered one says it was cancelled.
    if (streamed) {
      EXPECT_EQ(call.Value().error, "");
    } else {
      EXPECT_NE(call.Value().error.Find("cancelled"), wxNOT_FOUND) << call.Value().error;
    }
    EXPECT_LT(call.Seconds(), 10.0);
    ExpectClosedCleanly();
  }
}

TEST_F(MySqlSilentAfterLogin, CancelFlagEndsAStreamedQuery) {
  auto connection = connection_;
  auto flag = std::make_shared<DbCancelFlag>(0);
  BoundedCall<Outcome> call([connection, flag] {
    CountingSink sink;
    StreamingOptions options;
    options.cancelFlag = flag.get();
    Outcome outcome;
    outcome.ok = connection->ExecuteStreaming("SELECT 1", &sink, &options, &outcome.error);
    return outcome;
  });
  std::this_thread::sleep_for(200ms);
  // Set 200 ms in, while the query should be waiting on the silent server.
  flag->store(1);
  ASSERT_TRUE(call.WaitFor(10s)) << "the cancel flag did not end the query on a silent server";
  EXPECT_FALSE(call.Value().ok);
  EXPECT_EQ(call.Value().error, "");
  ExpectClosedCleanly();
}

}  // namespace
