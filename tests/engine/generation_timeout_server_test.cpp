// A report's time-out ends its generation within a second of the bound even
// when the database server stops answering: at the login (a peer that accepts
// and never answers) or at the query (a peer in front of the PostgreSQL or
// MariaDB server of the test script that goes silent after the login).

#include <chrono>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "support/bounded_call.h"
#include "support/db_test_server.h"
#include "support/silent_peer.h"
#include "support/detached_workers_end.h"

namespace {

using testsupport::BoundedCall;
using testsupport::SilentPeer;
using namespace std::chrono_literals;

struct Server {
  const char* name;
  const char* prefix;
  const char* driver;
};

const Server kServers[] = {
    {"PostgreSQL", "QUORVELS_PG", "PostgreSQL (libpq)"},
    {"MariaDB", "QUORVELS_MY", "MySQL (MariaDB Connector/C)"},
};

constexpr std::uint32_t kTimeoutSeconds = 2;

struct Outcome {
  GenerationResult::Value result = GenerationResult::Built;
  wxString error;
};

// The connection string of the login through the peer.
wxString ThroughPeer(DbConnectionInfo info, const SilentPeer& peer) {
  info.server = "127.0.0.1";
  info.port = peer.Port();
  return BuildConnectionString(info);
}

// Runs a one-query report with the time-out on its own thread.
BoundedCall<Outcome> StartGeneration(const wxString& connectionString) {
  auto report = std::make_shared<Quorvel>("Silent");
  report->SetConnectionString(connectionString);
  report->sql = "SELECT 1 AS one";
  return BoundedCall<Outcome>([report] {
    GenerationSettings settings;
    settings.timeoutSeconds = kTimeoutSeconds;
    auto control = std::make_shared<QuorvelGenerationControl>();
    Outcome outcome;
    outcome.result = report->GenerateWithControl(settings, control, &outcome.error);
    return outcome;
  });
}

void ExpectTimedOutSoonAfterTheBound(BoundedCall<Outcome>& call, const char* name) {
  ASSERT_TRUE(call.WaitFor(30s)) << name << ": the generation did not end";
  EXPECT_EQ(call.Value().result, GenerationResult::TimedOut) << name << ": " << call.Value().error;
  EXPECT_GE(call.Seconds(), kTimeoutSeconds - 0.1) << name;
  EXPECT_LT(call.Seconds(), kTimeoutSeconds + 1.0) << name;
}

TEST(GenerationTimeoutTest, EndsAtTheBoundWhenTheServerNeverAnswersTheLogin) {
  EnsureDriversRegistered();
  for (const Server& server : kServers) {
    SilentPeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    DbConnectionInfo info;
    info.driver = server.driver;
    info.user = "nobody";
    info.password = "secret";
    info.database = "nothing";
    auto call = StartGeneration(ThroughPeer(info, peer));
    ExpectTimedOutSoonAfterTheBound(call, server.name);
  }
}

TEST(GenerationTimeoutTest, EndsAtTheBoundWhenTheServerStopsAnsweringAfterTheLogin) {
  EnsureDriversRegistered();
  int ran = 0;
  for (const Server& server : kServers) {
    const auto info = testsupport::ServerFromEnvironment(server.prefix, server.driver);
    if (!info) continue;
    ++ran;
    const std::string host = info->server.utf8_string();
    // The login's bytes, counted through a peer that never goes silent.
    uint64_t loginBytes = 0;
    {
      SilentPeer open(host, info->port, std::numeric_limits<uint64_t>::max());
      ASSERT_TRUE(open.Ok()) << open.Error();
      std::shared_ptr<IDbConnection> probe;
      wxString error;
      ASSERT_TRUE(OpenConnection(ThroughPeer(*info, open), &probe, nullptr, &error)) << server.name << ": " << error;
      loginBytes = open.ServerBytes();
    }
    SilentPeer peer(host, info->port, loginBytes);
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    auto call = StartGeneration(ThroughPeer(*info, peer));
    ExpectTimedOutSoonAfterTheBound(call, server.name);
    EXPECT_TRUE(peer.Silent()) << server.name << ": the login did not reach the silent part";
  }
  if (ran == 0) GTEST_SKIP() << "QUORVELS_PG_* and QUORVELS_MY_* not set: start the servers with scripts/test.sh";
}

}  // namespace
