/*
 * Tests how the server text a user types becomes a host and a TCP port. The steps are splitting
 * the text into host, instance and port, deciding whether a host is this computer, reading alias
 * and instance entries from a client configuration, and asking the SQL Server Browser over UDP.
 * The last test covers the order in which ResolveTdsAddress combines these steps. Each test passes
 * a FixedSqlServerClientConfig or installs one with ScopedSqlServerClientConfig, so no user file
 * takes part. FakeBrowser runs a single receive-and-reply exchange on a loopback socket in its own
 * thread, so QuerySqlBrowser can run without a real Browser service.
 */
#include "db/sqlserver/sqlserver_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "db/connection_info.h"
#include "db/sqlserver/sqlserver_driver.h"
#include "platform/sql_server_client_config.h"

namespace {

// One expected split. A port of 0 means no port was taken from the text.
struct InputCase {
  const char* input;
  const char* host;
  const char* instance;
  int32_t port;
};

class ParseInputTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(ParseInputTest, SplitsHostInstanceAndPort) {
  const InputCase& c = GetParam();
  // The outputs start with junk values, which shows the parser writes every output, down to an
  // empty instance and port 0.
  wxString host = "x", instance = "x";
  int32_t port = -5;
  ParseSqlServerInput(wxString::FromUTF8(c.input), &host, &instance, &port);
  EXPECT_EQ(host, wxString::FromUTF8(c.host));
  EXPECT_EQ(instance, wxString::FromUTF8(c.instance));
  EXPECT_EQ(port, c.port);
}

// Empty text, "." and "(local)" in any case become localhost. Spaces around each part are trimmed.
// The instance begins at the first backslash, so "a\b\c" keeps "b\c" as the instance. A port may
// follow "," or ":". A port of 0, a port above 65535, letters or a sign make the parser keep the
// whole text as the host with port 0. "srv,12:1433" takes its port after the colon and keeps
// "srv,12" as the host.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseInputTest,
    ::testing::Values(InputCase{"", "localhost", "", 0}, InputCase{"(local)", "localhost", "", 0},
                      InputCase{"(LOCAL)", "localhost", "", 0}, InputCase{".", "localhost", "", 0},
                      InputCase{"  srv  ", "srv", "", 0}, InputCase{"srv\\inst,1500", "srv", "inst", 1500},
                      InputCase{"srv:1500", "srv", "", 1500}, InputCase{"srv , 1501 ", "srv", "", 1501},
                      InputCase{"srv:0", "srv:0", "", 0}, InputCase{"srv,70000", "srv,70000", "", 0},
                      InputCase{".\\SQLEXPRESS", "localhost", "SQLEXPRESS", 0},
                      InputCase{"(local)\\sqlexpress", "localhost", "sqlexpress", 0},
                      InputCase{"srv \\ inst ", "srv", "inst", 0}, InputCase{"a\\b\\c", "a", "b\\c", 0},
                      InputCase{"srv,12:1433", "srv,12", "", 1433}, InputCase{"srv:abc", "srv:abc", "", 0},
                      InputCase{"srv,+15", "srv,+15", "", 0}));

TEST(SqlServerAddress, LocalHostsIncludeThisComputerWithOrWithoutDomain) {
  platform::FixedSqlServerClientConfig config;
  config.computerName = "BuildBox";
  for (const char* host : {"", ".", "(local)", "LOCALHOST", "127.0.0.1", "::1", "buildbox", "BUILDBOX.corp.example",
                           "buildbox.other"}) {
    EXPECT_TRUE(IsLocalServerHost(host, config)) << host;
  }
  for (const char* host : {"127.0.0.2", "otherbox", "buildbox2", ".buildbox"}) {
    EXPECT_FALSE(IsLocalServerHost(host, config)) << host;
  }
  config.computerName.clear();
  EXPECT_FALSE(IsLocalServerHost("buildbox", config));
}

// ParseTcpPortText skips text before the first digit and reads the first run of digits. It accepts
// only 1 to 65535, so "65536" and a run too long for int fail. On failure it also sets the output
// to 0, as the starting value 7 shows.
TEST(SqlServerAddress, TcpPortTextTakesFirstRunOfDigits) {
  struct Case {
    const char* text;
    bool ok;
    int32_t port;
  } cases[] = {{"1433", true, 1433},  {" 49152,49153", true, 49152}, {"port 1500;", true, 1500},
               {"0", false, 0},       {"", false, 0},                {"65536", false, 0},
               {"abc", false, 0},     {"99999999999999", false, 0}};
  for (const Case& c : cases) {
    int32_t port = 7;
    EXPECT_EQ(ParseTcpPortText(c.text, &port), c.ok) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

// An alias value is split at commas into a first field, a host and an optional port, and "\,"
// stands for a literal comma in the host. Names and the first field are matched without case, so
// "reports" finds "Reports" and "dbmssocn" is accepted, and spaces around the host are trimmed.
TEST(SqlServerAddress, AliasValues) {
  platform::FixedSqlServerClientConfig config;
  config.aliases["Reports"] = "DBMSSOCN,db.example.com,1500";
  config.aliases["NoPort"] = "dbmssocn, srv ";
  config.aliases["BadPort"] = "DBMSSOCN,srv,abc";
  config.aliases["Pipe"] = "dbnmpntw,\\\\srv\\pipe\\sql\\query";
  config.aliases["Empty"] = "DBMSSOCN,";
  config.aliases["Escaped"] = "DBMSSOCN,odd\\,name,1600";

  wxString host, error;
  int32_t port = -1;
  EXPECT_TRUE(LookupSqlServerAlias("reports", &host, &port, &error, config));
  EXPECT_EQ(host, "db.example.com");
  EXPECT_EQ(port, 1500);
  EXPECT_TRUE(error.empty());

  EXPECT_TRUE(LookupSqlServerAlias("NoPort", &host, &port, &error, config));
  EXPECT_EQ(host, "srv");
  EXPECT_EQ(port, 0);
  // A port that is not a number is not an error: the alias still resolves, with port 0.
  EXPECT_TRUE(LookupSqlServerAlias("BadPort", &host, &port, &error, config));
  EXPECT_EQ(port, 0);
  EXPECT_TRUE(error.empty());

  EXPECT_TRUE(LookupSqlServerAlias("Escaped", &host, &port, &error, config));
  EXPECT_EQ(host, "odd,name");
  EXPECT_EQ(port, 1600);

  // A pipe alias returns true but fills error. A caller must therefore check error even when the
  // call succeeds.
  EXPECT_TRUE(LookupSqlServerAlias("Pipe", &host, &port, &error, config));
  EXPECT_EQ(error,
            "SQL Server alias 'Pipe' is configured as DBNMPNTW (dbnmpntw,\\\\srv\\pipe\\sql\\query).\nThe FreeTDS "
            "driver uses TCP/IP. Change the alias to TCP/IP or enter the real server as host,port.");

  error.clear();
  EXPECT_TRUE(LookupSqlServerAlias("Empty", &host, &port, &error, config));
  // A TCP alias with no host also returns true with an error, one that quotes the raw value.
  EXPECT_EQ(error, "SQL Server TCP alias 'Empty' has an invalid registry value: DBMSSOCN,");

  error.clear();
  // An unknown alias returns false and leaves error empty. That tells a missing alias apart from a
  // broken one, which returns true with an error.
  EXPECT_FALSE(LookupSqlServerAlias("unknown", &host, &port, &error, config));
  EXPECT_TRUE(error.empty());
}

TEST(SqlServerAddress, LocalInstancePorts) {
  platform::FixedSqlServerClientConfig config;
  config.instances["SQLEXPRESS"] = "49152,49153";
  config.instances["ZERO"] = "0";
  int32_t port = 0;
  wxString error;
  // The instance name is trimmed and matched without case. The port text follows the
  // first-run-of-digits rule, so "49152,49153" gives 49152 and "0" counts as no port.
  EXPECT_TRUE(ResolveSqlServerInstance(" sqlexpress ", &port, &error, config));
  EXPECT_EQ(port, 49152);
  EXPECT_FALSE(ResolveSqlServerInstance("ZERO", &port, &error, config));
  EXPECT_EQ(error,
            "SQL Server instance 'ZERO' was found in the local registry, but no TCP port is configured under "
            "SuperSocketNetLib\\Tcp.");
  EXPECT_FALSE(ResolveSqlServerInstance("OTHER", &port, &error, config));
  EXPECT_EQ(error, "SQL Server instance 'OTHER' was not found in the local registry.");
  EXPECT_FALSE(ResolveSqlServerInstance("  ", &port, &error, config));
  // A name that is blank after trimming fails with its own text, not the not-found text.
  EXPECT_EQ(error, "Invalid SQL Server instance name.");
}

TEST(SqlServerAddress, BrowserReplyTcpEntry) {
  wxString port;
  // The reply is split at semicolons. A field equal to "tcp" in any case marks the next field as
  // the port, which is returned as text. A reply with only an "np" entry yields nothing.
  EXPECT_TRUE(FindBrowserTcpPort("ServerName;BOX;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0;tcp;1500;;", &port));
  EXPECT_EQ(port, "1500");
  EXPECT_TRUE(FindBrowserTcpPort("ServerName;BOX;InstanceName;I;TCP;1501;;", &port));
  EXPECT_EQ(port, "1501");
  // A server whose name ends in "tcp" is not a tcp entry.
  EXPECT_TRUE(FindBrowserTcpPort("ServerName;WEBTCP;InstanceName;I;tcp;1502;;", &port));
  EXPECT_EQ(port, "1502");
  EXPECT_FALSE(FindBrowserTcpPort("ServerName;BOX;InstanceName;I;np;\\\\BOX\\pipe\\sql\\query;;", &port));
}

// A one-shot UDP responder on loopback standing in for the SQL Server Browser.
class FakeBrowser {
 public:
  // The socket binds to port 0 on loopback, so the system picks a free port, which getsockname
  // reads back for config.browserPort. The 3 s receive timeout keeps the thread, and with it the
  // destructor's join, from blocking forever when no request comes. The thread takes one datagram,
  // keeps it for request(), and sends reply_ back to the sender unless answer_ is false.
  explicit FakeBrowser(std::string reply, bool answer = true) : reply_(std::move(reply)), answer_(answer) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    timeval tv{3, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    thread_ = std::thread([this] {
      char buf[512];
      sockaddr_in from{};
      socklen_t fromLen = sizeof(from);
      const ssize_t n = recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n > 0) request_.assign(buf, static_cast<size_t>(n));
      if (n > 0 && answer_) {
        sendto(fd_, reply_.data(), reply_.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
      }
    });
  }
  ~FakeBrowser() {
    // The thread is joined before the socket is closed, because it may still be using fd_ in
    // recvfrom or sendto.
    thread_.join();
    close(fd_);
  }
  uint16_t port() const { return port_; }
  const std::string& request() const { return request_; }

  // Puts a 0x05 byte and then the data length as two bytes, low byte first, in front of the data.
  // For example, 300 bytes of data give the length bytes 0x2C and 0x01.
  static std::string Reply(const std::string& data) {
    std::string r(1, '\x05');
    r += static_cast<char>(data.size() & 0xFF);
    r += static_cast<char>(data.size() >> 8);
    return r + data;
  }

 private:
  std::string reply_;
  bool answer_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::string request_;
};

TEST(SqlServerBrowser, AsksForTheInstanceAndReadsTheTcpPort) {
  FakeBrowser browser(FakeBrowser::Reply("ServerName;BOX;InstanceName;SQLEXPRESS;IsClustered;No;TCP;1555;;"));
  platform::FixedSqlServerClientConfig config;
  config.browserPort = browser.port();
  int32_t port = 0;
  wxString error;
  // 127.0.0.1 is local, but the instance is not configured here: the Browser answers.
  EXPECT_TRUE(QuerySqlBrowser("127.0.0.1", " SQLEXPRESS ", &port, &error, config)) << error;
  EXPECT_EQ(port, 1555);
  // The request is one byte followed by the instance name, with the spaces it was given stripped.
  EXPECT_EQ(browser.request(), std::string("\x04SQLEXPRESS"));
}

TEST(SqlServerBrowser, LocalConfigurationWinsWithoutAsking) {
  platform::FixedSqlServerClientConfig config;
  config.instances["SQLEXPRESS"] = "1600";
  config.browserPort = 9;  // nothing must be sent
  int32_t port = 0;
  // The error pointer may be null on this path, and "sqlexpress" matches the configured
  // "SQLEXPRESS" without case.
  EXPECT_TRUE(QuerySqlBrowser("(local)", "sqlexpress", &port, nullptr, config));
  EXPECT_EQ(port, 1600);
}

TEST(SqlServerBrowser, ReplyErrors) {
  struct Case {
    std::string reply;
    const char* error;
  } cases[] = {
      {FakeBrowser::Reply("ServerName;BOX;InstanceName;I;np;\\\\BOX\\pipe;;"),
       "SQL Browser did not return TCP port for instance '127.0.0.1\\I'. Specify host,port."},
      {FakeBrowser::Reply("ServerName;BOX;InstanceName;I;tcp;0;;"),
       "SQL Browser returned invalid TCP port for instance '127.0.0.1\\I'."},
      {std::string("\x05\x00\x00", 3), "SQL Browser did not return TCP port for instance '127.0.0.1\\I'. Specify host,port."},
  };
  // A new FakeBrowser is made for each case. An empty reply with length zero counts the same as a
  // reply without a tcp entry, and port 0 from the Browser counts as invalid. On failure the port
  // goes from 5 to 0, and the local and Browser texts are joined with a space.
  for (const Case& c : cases) {
    FakeBrowser browser(c.reply);
    platform::FixedSqlServerClientConfig config;
    config.instances["OTHER"] = "1";
    config.browserPort = browser.port();
    int32_t port = 5;
    wxString error;
    EXPECT_FALSE(QuerySqlBrowser("127.0.0.1", "I", &port, &error, config));
    EXPECT_EQ(port, 0);
    // The local lookup failed first, so its text leads.
    EXPECT_EQ(error, "SQL Server instance 'I' was not found in the local registry. " + wxString(c.error));
  }
}

TEST(SqlServerBrowser, SilentBrowserTimesOutWithinAboutTwoSeconds) {
  FakeBrowser browser("", /*answer=*/false);
  platform::FixedSqlServerClientConfig config;
  config.browserPort = browser.port();
  int32_t port = 0;
  wxString error;
  const auto start = std::chrono::steady_clock::now();
  // The fake receives the request but never replies, so the result comes from QuerySqlBrowser's
  // own timeout. The 4 s bound leaves room above it.
  EXPECT_FALSE(QuerySqlBrowser("localhost", "MISSING", &port, &error, config));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(4));
  EXPECT_EQ(error,
            "SQL Server instance 'MISSING' was not found in the local registry. Cannot resolve SQL Server instance "
            "'localhost\\MISSING'. Check SQL Server Browser service or specify host,port.");
}

TEST(SqlServerBrowser, RemoteHostSkipsLocalLookupAndBadHostFails) {
  platform::FixedSqlServerClientConfig config;
  int32_t port = 0;
  wxString error;
  // The host is not local, so no local-lookup text comes before the error, and a name under
  // .invalid does not resolve. An empty instance fails with the instance text before the host is
  // used.
  EXPECT_FALSE(QuerySqlBrowser("no-such-host.invalid", "I", &port, &error, config));
  EXPECT_EQ(error, "Cannot resolve host 'no-such-host.invalid' for SQL Browser.");
  EXPECT_FALSE(QuerySqlBrowser("srv", "", &port, &error, config));
  EXPECT_EQ(error, "Invalid SQL Server instance name.");
}

// Where the driver connects, for the combinations of server, server_input,
// server_instance, port and aliases.
TEST(TdsAddress, ResolutionOrder) {
  platform::FixedSqlServerClientConfig config;
  config.aliases["reports"] = "DBMSSOCN,db.example.com,1500";
  config.aliases["hostonly"] = "DBMSSOCN,db2.example.com";
  config.aliases["pipe"] = "DBNMPNTW,\\\\x\\pipe";
  config.instances["LOCALI"] = "1700";
  // ResolveTdsAddress takes no configuration argument, so scoped makes config the current one
  // until the end of the test.
  platform::ScopedSqlServerClientConfig scoped(config);

  // A port inside server or server_input beats info.port. A non-empty server_input replaces
  // server. A bare alias name gives the host, and its port if it has one, or else info.port. A
  // port in the text skips the alias lookup. An instance is resolved from the local configuration
  // only when info.port is 0. The instance option is used only when the text names no instance.
  // Port 0 without an instance stays 0.
  struct Case {
    const char* server;
    const char* input;
    const char* instance;
    int32_t port;
    const char* host;
    int32_t expectedPort;
  } cases[] = {
      {"srv", nullptr, nullptr, 1433, "srv", 1433},
      {"srv,1500", nullptr, nullptr, 1433, "srv", 1500},
      {"ignored", "srv:1501", nullptr, 1433, "srv", 1501},
      {"reports", nullptr, nullptr, 1433, "db.example.com", 1500},
      {"hostonly", nullptr, nullptr, 1444, "db2.example.com", 1444},
      {"reports,1600", nullptr, nullptr, 1433, "reports", 1600},   // a port in the text skips aliases
      {"(local)\\LOCALI", nullptr, nullptr, 0, "localhost", 1700},  // instance from the local configuration
      {"", nullptr, "LOCALI", 0, "", 1700},                        // instance alone, empty host
      {"srv\\other", "(local)\\LOCALI", "dropped", 0, "localhost", 1700},
      {".\\LOCALI", nullptr, nullptr, 1433, "localhost", 1433},    // the description's port skips the lookup
      {"srv", nullptr, nullptr, 0, "srv", 0},
  };
  for (const Case& c : cases) {
    DbConnectionInfo info;
    info.server = c.server;
    info.port = c.port;
    if (c.input) info.options[kOptionServerInput] = c.input;
    if (c.instance) info.options[kOptionServerInstance] = c.instance;
    TdsAddress address;
    wxString error;
    ASSERT_TRUE(ResolveTdsAddress(info, &address, &error)) << c.server << ": " << error;
    EXPECT_EQ(address.host, c.host) << c.server;
    EXPECT_EQ(address.port, c.expectedPort) << c.server;
  }

  DbConnectionInfo pipe;
  pipe.server = "pipe";
  wxString error;
  // The address may be null here. A pipe alias makes ResolveTdsAddress fail, although
  // LookupSqlServerAlias returned true for it.
  EXPECT_FALSE(ResolveTdsAddress(pipe, nullptr, &error));
  EXPECT_TRUE(error.StartsWith("SQL Server alias 'pipe' is configured as DBNMPNTW")) << error;
}

}  // namespace
