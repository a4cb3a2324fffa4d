// The Connect dialog's pure helpers: server input, defaults, preview, messages.
#include <gtest/gtest.h>

#include "db/driver_factories.h"
#include "db_ui/connect_dialog.h"
#include "db_ui/connect_fields.h"

using namespace connectui;

namespace {

// One row of the table below: the input, the expected return value, and the host and port that
// must be written back even when parsing fails.
struct SplitCase {
  const char* input;
  bool ok;
  const char* host;
  int port;
};

// The split happens at the last comma or colon, so "a:1,2" gives host "a:1" and port 2. A port
// must be all digits in 1..65535. On failure the trimmed input becomes the host and the port is 0,
// as "db1:65536" and "   " show.
TEST(ConnectFields, SplitHostPort) {
  const SplitCase cases[] = {
      {"localhost,1433", true, "localhost", 1433}, {" db1 : 3307 ", true, "db1", 3307},
      {"a:1,2", true, "a:1", 2},                   {"a,1:2", true, "a,1", 2},
      {"db1", false, "db1", 0},                    {"db1:0", false, "db1:0", 0},
      {"db1:65536", false, "db1:65536", 0},         {"db1:65535", true, "db1", 65535},
      {"db1:x1", false, "db1:x1", 0},               {"db1:", false, "db1:", 0},
      {"db1:-5", false, "db1:-5", 0},               {"   ", false, "", 0},
  };
  for (const SplitCase& c : cases) {
    // Seeding both outputs with other values shows they are overwritten on every path, failure
    // included.
    wxString host = "stale";
    int32_t port = 99;
    EXPECT_EQ(SplitHostPort(c.input, &host, &port), c.ok) << c.input;
    EXPECT_EQ(host, c.host) << c.input;
    EXPECT_EQ(port, c.port) << c.input;
  }
  // Null output pointers are accepted; only the return value is checked then.
  EXPECT_TRUE(SplitHostPort("h:1", nullptr, nullptr));
}

// "(local)" in any letter case and "." become localhost. The first backslash starts the instance,
// so later backslashes stay in it ("a\\b"). A trailing comma gives the port, and 0 means none.
TEST(ConnectFields, ParseServerInput) {
  const struct {
    const char* input;
    const char* host;
    const char* instance;
    int port;
  } cases[] = {
      {"(local)\\sqlexpress", "localhost", "sqlexpress", 0},
      {"localhost,1433", "localhost", "", 1433},
      {"(LOCAL)", "localhost", "", 0},
      {".\\inst,1500", "localhost", "inst", 1500},
      {" srv\\a\\b ", "srv", "a\\b", 0},
  };
  for (const auto& c : cases) {
    // The seeds prove that the instance is reset to empty and the port to 0 when the input has
    // none.
    wxString host = "x", instance = "x";
    int32_t port = 7;
    ParseServerInput(c.input, &host, &instance, &port);
    EXPECT_EQ(host, c.host) << c.input;
    EXPECT_EQ(instance, c.instance) << c.input;
    EXPECT_EQ(port, c.port) << c.input;
  }
}

// "DB2" maps to an empty name, so no driver is picked for it, while the three types with a driver
// constant map to that constant.
TEST(ConnectFields, DriverNamesSkipStandIns) {
  EXPECT_EQ(ConnectDriverNameForServerType("sqlite"), kSqliteDriverName);
  EXPECT_EQ(ConnectDriverNameForServerType("PostgreSQL"), kPostgreSqlDriverName);
  EXPECT_EQ(ConnectDriverNameForServerType("MySQL"), kMySqlDriverName);
  EXPECT_EQ(ConnectDriverNameForServerType("DB2"), "");
}

// Defaults per server type. Oracle and SQLite get an empty server input option, while DB2 gets
// none at all.
TEST(ConnectFields, DefaultEntries) {
  const struct {
    const char* type;
    const char* server;
    int port;
    const char* database;
    const char* user;
    const char* serverInput;  // null: option not set
  } cases[] = {
      {"SQL Server", "localhost", 1433, "", "sa", "(local)"},
      {"MySQL", "localhost", 3306, "", "root", "localhost"},
      {"Oracle", "", 1521, "", "", ""},
      {"PostgreSQL", "localhost", 5432, "postgres", "postgres", "localhost"},
      {"SQLite", "", 0, "", "", ""},
      {"DB2", "", 1433, "", "", nullptr},
  };
  for (const auto& c : cases) {
    const DbConnectionInfo info = MakeDefaultConnectionInfo(c.type);
    EXPECT_EQ(info.server, c.server) << c.type;
    EXPECT_EQ(info.port, c.port) << c.type;
    EXPECT_EQ(info.database, c.database) << c.type;
    EXPECT_EQ(info.user, c.user) << c.type;
    // These hold for every type, including one without a driver.
    EXPECT_FALSE(info.ssl);
    EXPECT_EQ(GetConnectionOption(info.options, kOptionServerType), c.type);
    EXPECT_EQ(GetConnectionOption(info.options, kOptionAuthentication), "sql");
    EXPECT_EQ(GetConnectionOption(info.options, kOptionCharset), "UTF-8");
    // The map is searched directly so that a missing option can be told apart from one whose value
    // is empty.
    const auto input = info.options.find(kOptionServerInput);
    if (c.serverInput) {
      ASSERT_NE(input, info.options.end()) << c.type;
      EXPECT_EQ(input->second, c.serverInput);
    } else {
      EXPECT_EQ(input, info.options.end()) << c.type;
    }
  }
  // Of the types listed, only SQLite's driver field is checked.
  EXPECT_EQ(MakeDefaultConnectionInfo("SQLite").driver, kSqliteDriverName);
}

TEST(ConnectFields, PreviewPerServerType) {
  // The server, login and password flag stay the same across all cases, so only the type,
  // database, authentication and SSL vary.
  ConnectPreviewFields f;
  f.server = "srv";
  f.login = "bob";
  f.hasPassword = true;
  const struct {
    const char* type;
    const char* database;
    bool windows;
    bool ssl;
    const char* preview;
  } cases[] = {
      {"SQL Server", "", false, false, "Server=srv;User Id=bob;Password=******;"},
      {"SQL Server", "db", true, false, "Server=srv;Database=db;Authentication=Windows;"},
      {"MySQL", "db", false, false, "Server=srv;Database=db;User Id=bob;Password=******;SSL/TLS=Off;"},
      {"mysql", "", false, true, "Server=srv;User Id=bob;Password=******;SSL/TLS=On;"},
      {"Oracle", "ORCL", false, true, "Connect String=srv;Service=ORCL;User Id=bob;Password=******;"},
      {"PostgreSQL", "", false, false, "Host=srv;User Id=bob;Password=******;SSL/TLS=Prefer;"},
      {"PostgreSQL", "d", false, true, "Host=srv;Database=d;User Id=bob;Password=******;SSL/TLS=On;"},
      {"SQLite", "d", false, false, "Data Source=srv;"},
      {"DB2", "", false, false, "Data Source=srv;"},
  };
  // The cases show the rules. Windows authentication drops User Id and Password. MySQL prints
  // SSL/TLS On or Off, and its type is matched in any letter case. Oracle puts the database under
  // Service and has no SSL part. PostgreSQL uses Host and shows Prefer when SSL is off. SQLite and
  // unknown types print only Data Source.
  for (const auto& c : cases) {
    f.serverType = c.type;
    f.database = c.database;
    f.windowsAuthentication = c.windows;
    f.ssl = c.ssl;
    EXPECT_EQ(BuildConnectionStringPreview(f), c.preview) << c.type;
  }
  // With no password, the Password key stays but its value is empty instead of masked.
  f.serverType = "SQL Server";
  f.windowsAuthentication = false;
  f.database = "";
  f.hasPassword = false;
  EXPECT_EQ(BuildConnectionStringPreview(f), "Server=srv;User Id=bob;Password=;");
}

// Each occurrence becomes six asterisks. A one-character password or an empty one leaves the
// message unchanged.
TEST(ConnectFields, MessagesNeverShowThePassword) {
  EXPECT_EQ(HidePasswordInMessage("login s3cret! refused, s3cret! again", "s3cret!"),
            "login ****** refused, ****** again");
  EXPECT_EQ(HidePasswordInMessage("a is a letter", "a"), "a is a letter");
  EXPECT_EQ(HidePasswordInMessage("nothing", ""), "nothing");
}

// The code is zero-padded to eight upper-case hex digits, so 0xBEEF shows as 0x0000BEEF.
TEST(ConnectFields, CrashMessageCarriesTheCodeInEightHexDigits) {
  EXPECT_EQ(DriverCrashMessage(0xC0000005u),
            "Connection failed because the database driver crashed (0xC0000005). Check SQL Server client libraries "
            "and connection settings.");
  EXPECT_NE(DriverCrashMessage(0xBEEFu).Find("(0x0000BEEF)"), wxNOT_FOUND);
}

}  // namespace
