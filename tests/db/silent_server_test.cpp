// A server that accepts and then stops answering must not hold the driver past
// its time-out, nor its Cancel past a moment. The silent server is the test
// support's SilentPeer: on its own, or in front of the MariaDB or PostgreSQL
// server that scripts/services starts, going silent right after the login.
// One suite, run for each network driver whose client can be driven this way.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include "db/connect_deadline.h"
#include "db/mysql/mysql_driver.h"
#include "db/postgresql/postgresql_driver.h"
#include "db/result_set.h"
#include "support/bounded_call.h"
#include "support/db_test_server.h"
#include "support/detached_workers_end.h"
#include "support/silent_peer.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BoundedCall;
using testsupport::CountingSink;
using testsupport::SilentPeer;

// kHugeResult: two bytes a row, far more rows than a test reads.
struct MySqlDriver {
  using Connection = MySqlConnection;
  static constexpr const char* kDriver = "MySQL (MariaDB Connector/C)";
  static constexpr const char* kEnvironment = "QUORVELS_MY";
  static constexpr const char* kName = "MySQL";
  static constexpr const char* kHugeResult = "SELECT seq % 90 + 10 FROM seq_0_to_1000000000";
};

struct PostgreSqlDriver {
  using Connection = PostgreSqlConnection;
  static constexpr const char* kDriver = "PostgreSQL (libpq)";
  static constexpr const char* kEnvironment = "QUORVELS_PG";
  static constexpr const char* kName = "PostgreSQL";
  static constexpr const char* kHugeResult = "SELECT (generate_series(0, 1000000000) % 90 + 10)::text";
};

const char* const kClosedNote = " The connection was closed because the server did not stop in time.";

struct Outcome {
  bool ok = true;
  wxString error;
};

DbConnectionInfo PeerInfo(const SilentPeer& peer, DbConnectionInfo info, int connectSeconds) {
  info.server = "127.0.0.1";
  info.port = peer.Port();
  if (connectSeconds > 0)
    SetConnectionOption(wxString::Format("%d", connectSeconds), info.options, kOptionConnectTimeout);
  return info;
}

DbConnectionInfo AnyLogin(const char* driver) {
  DbConnectionInfo info;
  info.driver = driver;
  info.user = "nobody";
  info.password = "secret";
  info.database = "nothing";
  return info;
}

template <typename Connection>
BoundedCall<Outcome> StartConnect(std::shared_ptr<Connection> connection, DbConnectionInfo info) {
  return BoundedCall<Outcome>([connection, info] {
    Outcome outcome;
    outcome.ok = connection->Connect(info, &outcome.error);
    return outcome;
  });
}

// Cancel, on a thread of its own so a blocking Cancel fails instead of hanging.
template <typename Connection>
bool CancelReturnsSoon(const std::shared_ptr<Connection>& connection) {
  BoundedCall<bool> cancel([connection] {
    connection->Cancel();
    return true;
  });
  return cancel.WaitFor(2s);
}

template <typename D>
class SilentServer : public ::testing::Test {};

using Drivers = ::testing::Types<MySqlDriver, PostgreSqlDriver>;
TYPED_TEST_SUITE(SilentServer, Drivers);

TYPED_TEST(SilentServer, ConnectTimesOutAtItsBound) {
  SilentPeer peer;
  ASSERT_TRUE(peer.Ok()) << peer.Error();
  auto connection = std::make_shared<typename TypeParam::Connection>();
  auto call = StartConnect(connection, PeerInfo(peer, AnyLogin(TypeParam::kDriver), 2));
  ASSERT_TRUE(call.WaitFor(20s)) << "Connect to a silent server did not end";
  EXPECT_FALSE(call.Value().ok);
  EXPECT_NE(call.Value().error.Lower().Find("timed out"), wxNOT_FOUND) << call.Value().error;
  EXPECT_GE(call.Seconds(), 1.9);
  EXPECT_LT(call.Seconds(), 3.0);
  EXPECT_FALSE(connection->IsConnected());
}

TYPED_TEST(SilentServer, CancelEndsAConnectToASilentServer) {
  SilentPeer peer;
  ASSERT_TRUE(peer.Ok()) << peer.Error();
  auto connection = std::make_shared<typename TypeParam::Connection>();
  auto call = StartConnect(connection, PeerInfo(peer, AnyLogin(TypeParam::kDriver), 0));
  // A cancel before Connect starts is not its business: cancel until it ends.
  for (int i = 0; i < 100 && !call.WaitFor(50ms); ++i) ASSERT_TRUE(CancelReturnsSoon(connection));
  ASSERT_TRUE(call.WaitFor(5s)) << "Cancel did not end the connect";
  EXPECT_FALSE(call.Value().ok);
  EXPECT_EQ(call.Value().error, "");
  EXPECT_LT(call.Seconds(), 10.0);
  EXPECT_FALSE(connection->IsConnected());
}

// Through a peer in front of the real server that goes silent once the login
// is done (or, with OpenThroughPeer, that takes nothing more once the login is
// done and falls silent some bytes later): the login's byte count is measured
// first through an open peer.
template <typename D>
class SilentAfterLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testsupport::ServerFromEnvironment(D::kEnvironment, D::kDriver);
    if (!server) GTEST_SKIP() << D::kEnvironment << "_* not set: start the server with scripts/test.sh";
    server_ = *server;
    OpenThroughPeer(0);
  }

  // A fresh connection through a fresh peer that relays `moreBytes` from the
  // server after the login, and from the client nothing once the server has
  // begun to answer the first statement: no cancel or kill reaches it,
  // whenever it is sent.
  void OpenThroughPeer(uint64_t moreBytes) {
    const std::string host = server_.server.ToStdString();
    uint64_t loginBytes = 0;
    {
      SilentPeer open(host, server_.port, std::numeric_limits<uint64_t>::max());
      ASSERT_TRUE(open.Ok()) << open.Error();
      typename D::Connection probe;
      wxString error;
      ASSERT_TRUE(probe.Connect(PeerInfo(open, server_, 10), &error)) << error;
      loginBytes = open.ServerBytes();
    }
    ASSERT_GT(loginBytes, 0u);
    peer_ = std::make_unique<SilentPeer>(host, server_.port, loginBytes + 1, loginBytes + moreBytes);
    ASSERT_TRUE(peer_->Ok()) << peer_->Error();
    connection_ = std::make_shared<typename D::Connection>();
    wxString error;
    ASSERT_TRUE(connection_->Connect(PeerInfo(*peer_, server_, 10), &error)) << error;
    ASSERT_EQ(peer_->Silent(), moreBytes == 0);
  }

  void ExpectClosedCleanly() {
    EXPECT_FALSE(connection_->IsConnected());
    QueryResult result;
    wxString error;
    EXPECT_FALSE(connection_->Execute("SELECT 1", &result, &error));
    EXPECT_EQ(error, wxString(D::kName) + " is not connected.");
  }

  DbConnectionInfo server_;
  std::unique_ptr<SilentPeer> peer_;
  std::shared_ptr<typename D::Connection> connection_;
};

TYPED_TEST_SUITE(SilentAfterLogin, Drivers);

TYPED_TEST(SilentAfterLogin, StreamedQueryEndsAtItsTimeout) {
  auto connection = this->connection_;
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
  EXPECT_EQ(call.Value().error, wxString(TypeParam::kName) + " query timed out." + kClosedNote)
      << call.Value().error;
  EXPECT_GE(call.Seconds(), 0.9);
  // The time-out, then a short grace for the server (which a busy machine
  // may stretch up to four times), and a margin.
  EXPECT_LT(call.Seconds(), 6.0);
  this->ExpectClosedCleanly();
}

TYPED_TEST(SilentAfterLogin, CancelReturnsAtOnceAndEndsTheQuery) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "buffered");
    if (streamed) this->SetUp();
    auto connection = this->connection_;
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
    for (int i = 0; i < 100 && !call.WaitFor(50ms); ++i) ASSERT_TRUE(CancelReturnsSoon(this->connection_));
    ASSERT_TRUE(call.WaitFor(10s)) << "Cancel did not end the query on a silent server";
    EXPECT_FALSE(call.Value().ok);
    EXPECT_EQ(call.Value().error, wxString(TypeParam::kName) + " query was cancelled." + kClosedNote)
        << call.Value().error;
    EXPECT_LT(call.Seconds(), 10.0);
    this->ExpectClosedCleanly();
  }
}

TYPED_TEST(SilentAfterLogin, CancelFlagEndsAStreamedQuery) {
  auto connection = this->connection_;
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
  flag->store(1);
  ASSERT_TRUE(call.WaitFor(10s)) << "the cancel flag did not end the query on a silent server";
  EXPECT_FALSE(call.Value().ok);
  EXPECT_EQ(call.Value().error, wxString(TypeParam::kName) + " query was cancelled." + kClosedNote)
      << call.Value().error;
  this->ExpectClosedCleanly();
}

// A stop of the driver's own (a limit, the sink) that the server never ends:
// the peer passes the start of a huge result, enough for the first rows, and
// then falls silent. The driver gives the connection up and says so after
// the stop's own reason.
TYPED_TEST(SilentAfterLogin, AStopTheServerNeverEndsClosesTheConnectionAndSaysSo) {
  const wxString name = TypeParam::kName;
  const struct {
    uint32_t maxRows, maxBytes;
    uint64_t refuseAt;
    wxString reason;
    uint64_t rowsPassed;
  } cases[] = {{3, 0, 0, name + " streaming row limit exceeded.", 3},
               {0, 6, 0, name + " streaming byte limit exceeded.", 3},
               {0, 0, 2, "sink is full", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason.ToStdString());
    // Some thousand rows of the result, never its end; enough for two whole
    // records of a TLS connection, which is read a record at a time.
    this->OpenThroughPeer(40000);
    auto connection = this->connection_;
    auto sink = std::make_shared<CountingSink>();
    sink->refuseAt = c.refuseAt;
    StreamingOptions options;
    options.maxRows = c.maxRows;
    options.maxBytes = c.maxBytes;
    BoundedCall<Outcome> call([connection, sink, options] {
      Outcome outcome;
      outcome.ok = connection->ExecuteStreaming(TypeParam::kHugeResult, sink.get(), &options, &outcome.error);
      return outcome;
    });
    ASSERT_TRUE(call.WaitFor(120s)) << "a stop on a server that fell silent did not end";
    EXPECT_TRUE(this->peer_->Silent());
    EXPECT_FALSE(call.Value().ok);
    EXPECT_EQ(call.Value().error, c.reason + kClosedNote) << call.Value().error;
    EXPECT_EQ(sink->rows, c.rowsPassed);
    this->ExpectClosedCleanly();
  }
}

}  // namespace
