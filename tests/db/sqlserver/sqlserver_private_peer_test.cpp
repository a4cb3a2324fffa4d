// The SQL Server driver against a TDS peer process of the test's own: the
// peer dying in the middle of a batch, and schema listing over a catalogue
// the peer's init script attaches.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "db/connection_info.h"
#include "db/driver_factories.h"
#include "db/driver_registry.h"
#include "db/result_set.h"
#include "db/schema/schema_listing.h"
#include "platform/sql_server_client_config.h"

// posix_spawnp receives this to hand the test's own environment to the peer.
extern char** environ;

namespace {

// Gives an empty string when the file is missing or cannot be read. Start and WaitForBatch treat
// that as not yet written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each random byte gives two lowercase hex digits, high half first, so 12 bytes make 24
// characters.
std::string RandomHex(size_t bytes) {
  std::random_device random;
  std::string out;
  const char* digits = "0123456789abcdef";
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned value = random() & 0xFFu;
    out += digits[value >> 4];
    out += digits[value & 0xFu];
  }
  return out;
}

// One peer process in a folder of its own; always killed and reaped.
class PrivatePeer {
 public:
  // Kills and then reaps, so no child outlives the object even after a failed test. Both calls do
  // nothing once pid_ is -1. The known files go first, because rmdir removes only an empty folder.
  ~PrivatePeer() {
    Kill(SIGKILL);
    Reap();
    if (!dir_.empty()) {
      for (const char* name : {"ready", "ready.tmp", "peer.log", "stdout", "stderr", "init.sql"}) {
        std::remove((dir_ + "/" + name).c_str());
      }
      rmdir(dir_.c_str());
    }
  }

  // Starts the peer (with an init script when not empty) and waits until it listens.
  bool Start(const std::string& script, const std::string& initSql, std::string* why) {
    const char* base = std::getenv("QUORVELS_TEST_WORK");
    // A non-empty QUORVELS_TEST_WORK picks the parent folder. mkdtemp rewrites the XXXXXX in
    // place, so the pattern is copied into a writable buffer ending in NUL.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tds-private-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return Fail(why, "cannot create a folder for the peer");
    dir_ = buffer.data();
    // Every run gets a fresh random password, which Info and ConnectionString hand to the driver.
    password_ = "P" + RandomHex(12) + "!";

    // Since --port is 0, the port the peer listens on is read back from the ready file. The log is
    // where WaitForBatch looks for batches.
    std::vector<std::string> args = {"python3",      script,        "--port",       "0",
                                     "--user",       user_,         "--password",   password_,
                                     "--ready-file", dir_ + "/ready", "--log",      LogPath()};
    if (!initSql.empty()) {
      std::ofstream(dir_ + "/init.sql") << initSql;
      args.push_back("--init-sql");
      args.push_back(dir_ + "/init.sql");
    }
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive until the spawn call returns.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to files in the folder, so a failed start can report stderr
    // in its message.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_ + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // posix_spawnp looks up python3 on PATH and returns an error number rather than setting errno.
    const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      return Fail(why, "cannot start python3");
    }

    // A loaded machine may take long to start the interpreter: wait for the
    // ready file with a generous bound, and fail at once if the peer ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    for (;;) {
      const std::string ready = ReadFile(dir_ + "/ready");
      if (!ready.empty()) {
        // atoi gives 0 for text that is not a number, which counts as no port.
        port_ = std::atoi(ready.c_str());
        return port_ > 0 || Fail(why, "the peer wrote no port");
      }
      int status = 0;
      // WNOHANG checks without blocking. Setting pid_ to -1 after reaping keeps Kill from
      // signalling a pid the system may have given to another process.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Fail(why, "the peer ended at start: " + ReadFile(dir_ + "/stderr"));
      }
      if (std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Fail(why, "the peer did not start within " + std::to_string(kStartSeconds) + " s: " +
                         ReadFile(dir_ + "/stderr"));
  }

  void Kill(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  // Waits for the process, at most a few seconds before it is killed outright.
  void Reap() {
    if (pid_ <= 0) return;
    // 100 checks 50 ms apart give the process about 5 s to end after the signal sent by Kill.
    // After that comes SIGKILL and a blocking wait.
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  bool Running() const { return pid_ > 0; }

  // Waits until the peer has logged a batch holding the marker, with a
  // generous bound.
  bool WaitForBatch(const std::string& marker) const {
    // The log is reread every 20 ms. Each case starts a fresh peer with its own log, so no earlier
    // batch can match.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (ReadFile(LogPath()).find(marker) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Describes the peer for Connect: the loopback address, the port from the ready file and the
  // credentials of this run.
  DbConnectionInfo Info() const {
    DbConnectionInfo info;
    info.driver = kFreeTdsDriverName;
    info.server = "127.0.0.1";
    info.port = port_;
    info.user = user_;
    info.password = wxString::FromUTF8(password_);
    info.options[kOptionServerType] = "SQL Server";
    return info;
  }

  // Describes the same peer as a connection string for ListColumns and ListTables, with host and
  // port joined in Data Source as "host,port".
  wxString ConnectionString() const {
    return wxString::FromUTF8("ServerType=SQL Server;Data Source=127.0.0.1," + std::to_string(port_) +
                              ";User ID=" + user_ + ";Password=" + password_);
  }

  std::string LogPath() const { return dir_ + "/peer.log"; }

 private:
  static constexpr int kStartSeconds = 120;

  // Returns false, so callers can write "return Fail(...)" or "cond || Fail(...)"; why must not be
  // null.
  static bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
  }

  std::string dir_;
  std::string user_ = "quorvels_private";
  std::string password_;
  pid_t pid_ = -1;
  int32_t port_ = 0;
};

class PrivatePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* script = std::getenv("QUORVELS_TDS_PEER_SCRIPT");
    // Without the peer script the test is skipped, not failed.
    if (!script || !*script) {
      GTEST_SKIP() << "QUORVELS_TDS_PEER_SCRIPT is not set (scripts/services/tds_peer.sh exports it)";
    }
    script_ = script;
    // No aliases or local instances from the user's own file.
    scoped_ = std::make_unique<platform::ScopedSqlServerClientConfig>(config_);
  }

  void StartPeer(const std::string& initSql = std::string()) {
    std::string why;
    ASSERT_TRUE(peer_.Start(script_, initSql, &why)) << why;
  }

  std::string script_;
  platform::FixedSqlServerClientConfig config_;
  std::unique_ptr<platform::ScopedSqlServerClientConfig> scoped_;
  // peer_ is declared last, so it is destroyed first. The peer is killed before scoped_ restores
  // the previous configuration, and scoped_ goes before the config_ it refers to.
  PrivatePeer peer_;
};

struct PeerDeathCase {
  const char* label;
  int signal;
  bool streaming;
  const char* sql;  // "@" stands for the marker the killer waits for
};

// Covers both signals during a server-side wait, a kill during a long recursive count, and SIGTERM
// on the streaming path.
const PeerDeathCase kPeerDeathCases[] = {
    {"TermDuringWait", SIGTERM, false, "WAITFOR DELAY '00:00:30'; SELECT 1 AS @"},
    {"KillDuringWait", SIGKILL, false, "WAITFOR DELAY '00:00:30'; SELECT 1 AS @"},
    {"KillDuringSlowQuery", SIGKILL, false,
     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000000) "
     "SELECT count(*) AS @ FROM n"},
    {"TermWhileStreaming", SIGTERM, true, "WAITFOR DELAY '00:00:30'; SELECT 1 AS @"},
};

// Lets gtest print a case by its label rather than as raw bytes.
void PrintTo(const PeerDeathCase& c, std::ostream* out) { *out << c.label; }

class PeerDeathTest : public PrivatePeerTest, public ::testing::WithParamInterface<PeerDeathCase> {};

// Accepts every row; the query never gets that far.
class DiscardingSink : public IDbStreamSink {
 public:
  bool BeginResultSet(const std::vector<ResultColumn>&, wxString*) override { return true; }
  bool Row(const StreamCell*, uint32_t, wxString*) override { return true; }
  bool EndResultSet(int32_t, wxString*) override { return true; }
};

TEST_P(PeerDeathTest, FailsWithAMessageWithoutHanging) {
  const PeerDeathCase& c = GetParam();
  StartPeer();
  auto driver = CreateFreeTdsDriver();
  auto connection = driver->CreateConnection();
  wxString error;
  ASSERT_TRUE(connection->Connect(peer_.Info(), &error)) << error;

  const std::string marker = std::string("peer_death_") + c.label;
  std::string sql = c.sql;
  // The marker replaces "@" as a column alias, so it appears in the peer's log once the batch has
  // arrived.
  sql.replace(sql.find('@'), 1, marker);

  std::atomic<bool> seen{false};
  // The killer waits for the batch to show in the log and then 100 ms more, so the signal lands
  // while the query runs, not before it is sent.
  std::thread killer([&] {
    seen = peer_.WaitForBatch(marker);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer_.Kill(c.signal);
  });
  error = "";
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  if (c.streaming) {
    // The streaming case needs the connection to implement IDbStreamingConnection as well.
    auto* streaming = dynamic_cast<IDbStreamingConnection*>(connection.get());
    ASSERT_NE(streaming, nullptr);
    DiscardingSink sink;
    ok = streaming->ExecuteStreaming(wxString::FromUTF8(sql), &sink, nullptr, &error);
  } else {
    QueryResult result;
    ok = connection->Execute(wxString::FromUTF8(sql), &result, &error);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The thread is joined before any check, because it uses peer_ and seen by reference.
  killer.join();
  peer_.Reap();
  EXPECT_TRUE(seen.load()) << "the peer never logged the batch";
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.empty());
  // 15 s is well under the 30 s WAITFOR, so a pass shows the driver noticed the lost peer instead
  // of waiting out the query.
  EXPECT_LT(elapsed, std::chrono::seconds(15));

  // The lost connection says so at once on the next call.
  QueryResult after;
  wxString afterError;
  EXPECT_FALSE(connection->Execute("SELECT 1 AS a", &after, &afterError));
  EXPECT_FALSE(afterError.empty());
  EXPECT_FALSE(connection->IsConnected());
  connection->Disconnect();
}

// Each instance is named by its label, which therefore has to be a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Signals, PeerDeathTest, ::testing::ValuesIn(kPeerDeathCases),
                         [](const ::testing::TestParamInfo<PeerDeathCase>& info) { return info.param.label; });

// A catalogue in the shape the SQL Server listing queries read, attached
// under the name they use; fresh on every connection.
const char kCatalogue[] =
    "ATTACH DATABASE ':memory:' AS INFORMATION_SCHEMA;\n"
    "CREATE TABLE INFORMATION_SCHEMA.TABLES (TABLE_CATALOG TEXT, TABLE_SCHEMA TEXT, TABLE_NAME TEXT, "
    "TABLE_TYPE TEXT);\n"
    "CREATE TABLE INFORMATION_SCHEMA.COLUMNS (TABLE_CATALOG TEXT, TABLE_SCHEMA TEXT, TABLE_NAME TEXT, "
    "COLUMN_NAME TEXT, ORDINAL_POSITION INT);\n"
    "INSERT INTO INFORMATION_SCHEMA.TABLES VALUES ('reports', 'sales', 'orders', 'BASE TABLE'), "
    "('reports', 'dbo', 'customers', 'BASE TABLE'), ('reports', 'dbo', 'active_customers', 'VIEW'), "
    "('reports', 'dbo', 'o''brien', 'BASE TABLE');\n"
    "INSERT INTO INFORMATION_SCHEMA.COLUMNS VALUES "
    "('reports', 'dbo', 'customers', 'name', 2), ('reports', 'dbo', 'customers', 'id', 1), "
    "('reports', 'dbo', 'customers', 'city', 3), ('reports', 'sales', 'orders', 'total', 2), "
    "('reports', 'sales', 'orders', 'order_id', 1), ('reports', 'sales', 'customers', 'region', 1), "
    "('reports', 'sales', 'order.lines', 'line_no', 1), ('reports', 'dbo', 'o''brien', 'quote_col', 1);\n";

struct ColumnCase {
  const char* table;
  std::vector<const char*> columns;
};

// The "customers" case expects id, name, city, which is the order of ORDINAL_POSITION, not the
// order of insertion.
const ColumnCase kColumnCases[] = {
    {"customers", {"id", "name", "city"}},            // default schema dbo
    {"sales.customers", {"region"}},                  // the schema picks among same names
    {"sales.orders", {"order_id", "total"}},
    {"sales.order.lines", {"line_no"}},               // split at the first dot only
    {"o'brien", {"quote_col"}},                       // the quote is escaped and still matches
    {"no_such_table", {}},
};

TEST_F(PrivatePeerTest, ListColumnsThroughTheDriver) {
  StartPeer(kCatalogue);
  for (const ColumnCase& c : kColumnCases) {
    wxArrayString columns;
    // The "stale" entry checks that ListColumns clears the array before filling it.
    columns.push_back("stale");
    wxString error;
    ASSERT_TRUE(ListColumns(peer_.ConnectionString(), wxString::FromUTF8(c.table), &columns, &error))
        << c.table << ": " << error;
    std::vector<std::string> got;
    for (const wxString& column : columns) got.push_back(std::string(column.utf8_str()));
    EXPECT_EQ(got, std::vector<std::string>(c.columns.begin(), c.columns.end())) << c.table;
  }
}

TEST_F(PrivatePeerTest, ListTablesThroughTheDriver) {
  StartPeer(kCatalogue);
  wxArrayString tables;
  wxString error;
  ASSERT_TRUE(ListTables(peer_.ConnectionString(), &tables, &error)) << error;
  // One entry per base table, the view left out. The texts are not checked:
  // the peer runs the query with SQLite, where "+" adds numbers, so
  // TABLE_SCHEMA + '.' + TABLE_NAME arrives as 0 rather than schema.table.
  EXPECT_EQ(tables.size(), 3u);
  // The log check confirms the exact query text that ListTables sent.
  EXPECT_NE(ReadFile(peer_.LogPath()).find("BATCH SELECT TABLE_SCHEMA + '.' + TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                                           "WHERE TABLE_TYPE='BASE TABLE' ORDER BY TABLE_SCHEMA, TABLE_NAME"),
            std::string::npos);
}

TEST_F(PrivatePeerTest, ListingFailuresCarryTheMessage) {
  StartPeer();  // no catalogue attached
  wxArrayString list;
  list.push_back("stale");
  wxString error;
  // Without the catalogue the peer answers with Msg 208, and the list is cleared even though the
  // call fails.
  EXPECT_FALSE(ListColumns(peer_.ConnectionString(), "customers", &list, &error));
  EXPECT_TRUE(list.empty());
  EXPECT_NE(error.Find("Msg 208"), wxNOT_FOUND) << error;
  list.push_back("stale");
  EXPECT_FALSE(ListTables(peer_.ConnectionString(), &list, &error));
  EXPECT_TRUE(list.empty());
  EXPECT_NE(error.Find("Msg 208"), wxNOT_FOUND) << error;

  // The password is the last item of the string, so the appended "x" becomes part of it and the
  // login is refused.
  EXPECT_FALSE(ListTables(peer_.ConnectionString() + "x", &list, &error));  // wrong password
  EXPECT_NE(error.Find("18456"), wxNOT_FOUND) << error;
}

}  // namespace
