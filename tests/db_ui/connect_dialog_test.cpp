// The Connect dialog under Xvfb: fields per server type, the preview, entries
// kept per type, and connection tests against real SQLite files and a test
// double driver that is slow, fails or throws.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <wx/dcmemory.h>
#include <wx/timer.h>

#include "db/driver_registry.h"
#include "db_ui/header_picture.h"
#include "db_ui/dialog_driver.h"

// Declared at global scope, the namespace of wxString, so argument-dependent lookup lets gtest
// print wxString values in failure messages through dbuitest::PrintWx.
void PrintTo(const wxString& text, std::ostream* os) { dbuitest::PrintWx(text, os); }

namespace {

using dbuitest::ChooseAuthentication;
using dbuitest::ChooseType;
using dbuitest::Click;
using dbuitest::RunModal;
using dbuitest::TestConnectDialog;
using dbuitest::Tick;
using dbuitest::Type;
using dbuitest::WaitFor;

// The test double behind the "Oracle" type. Its server name picks what
// Connect does.
std::atomic<bool> releaseSlowConnect{false};
// Counts only Disconnect calls that closed a connected double; tests reset it to zero and then
// expect exactly one after a cancelled slow login.
std::atomic<int> doubleDisconnects{0};
// Set by the worker thread on entering the slow branch, so a test can wait until the login is
// really under way before it cancels or destroys the dialog.
std::atomic<bool> slowConnectEntered{false};

// Each server name picks an outcome: "slow" waits for releaseSlowConnect, two names throw a
// standard and a non-standard exception, "refuse" fails with a message, "hollow" returns true
// without connecting, and any other name connects.
class DoubleConnection : public IDbConnection {
 public:
  bool Connect(const DbConnectionInfo& info, wxString* error) override {
    if (info.server == "slow") {
      slowConnectEntered = true;
      // Polls every 5 ms for at most 2000 rounds, so even if no test releases it the worker leaves
      // after about 2000 × 5 ms = 10 s instead of hanging.
      for (int i = 0; i < 2000 && !releaseSlowConnect.load(); ++i) wxMilliSleep(5);
    } else if (info.server == "throw-std") {
      throw std::runtime_error("driver exploded");
    } else if (info.server == "throw-other") {
      throw 42;
    } else if (info.server == "refuse") {
      // The plain password goes into the message so a test can check that the dialog masks it
      // before showing it.
      if (error) *error = "Login refused for password " + info.password + ".";
      return false;
    } else if (info.server == "hollow") {
      // Lets a test check which message appears when Connect reports success while IsConnected
      // stays false.
      return true;  // claims success, never connected
    }
    connected_ = true;
    return true;
  }
  void Disconnect() override {
    // exchange(false) makes repeated calls add at most one to the count, and a never-connected
    // double adds none.
    if (connected_.exchange(false)) ++doubleDisconnects;
  }
  bool IsConnected() const override { return connected_; }
  bool Execute(const wxString&, QueryResult*, wxString* error) override {
    if (error) *error = "not supported";
    return false;
  }
  void Cancel() override {}

 private:
  // Atomic because Connect runs on the dialog's worker thread.
  std::atomic<bool> connected_{false};
};

// Hands out a new DoubleConnection for each connection; all of them share the file-level flags
// above.
class DoubleDriver : public IDatabaseDriver {
 public:
  wxString Name() const override { return "Oracle (test double)"; }
  std::shared_ptr<IDbConnection> CreateConnection() const override { return std::make_shared<DoubleConnection>(); }
};

// Before main: ahead of the real drivers, so the Oracle type picks the double.
const bool doubleRegistered = RegisterDriver(std::make_unique<DoubleDriver>());

// Each test that needs files gets its own mkdtemp folder, deleted with its contents on
// destruction; File only joins a name onto the path and creates nothing.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvels-connect-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Each test gets a new parentless dialog; the file-level flags outlive tests, so they are reset
// before the dialog is made.
class ConnectDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops every test early if registering the double failed, since tests of its type would
    // otherwise reach another driver.
    ASSERT_TRUE(doubleRegistered);
    releaseSlowConnect = false;
    slowConnectEntered = false;
    dialog_ = std::make_unique<TestConnectDialog>(nullptr);
  }
  void TearDown() override {
    // Releasing the slow login first lets a worker still inside Connect return, and waiting for
    // busy to clear keeps the dialog alive until the worker has reported back.
    releaseSlowConnect = true;
    if (dialog_) WaitFor([this] { return !dialog_->busy; });
    dialog_.reset();
  }

  TestConnectDialog& D() { return *dialog_; }
  wxString Preview() { return D().connectionStringText->GetValue(); }

  std::unique_ptr<TestConnectDialog> dialog_;
};

TEST_F(ConnectDialogTest, StartsAsSqlServerWithItsDefaults) {
  EXPECT_EQ(D().GetTitle(), "Connect to Server");
  EXPECT_EQ(D().serverTypeChoice->GetStringSelection(), "SQL Server");
  EXPECT_EQ(D().serverNameCombo->GetValue(), "(local)");
  EXPECT_EQ(D().loginText->GetValue(), "sa");
  EXPECT_EQ(D().authenticationChoice->GetStringSelection(), "SQL Server Authentication");
  EXPECT_FALSE(D().optionsPanel->IsShown());
  EXPECT_EQ(D().optionsButton->GetLabel(), "Options >>");
  EXPECT_EQ(Preview(), "Server=(local);User Id=sa;Password=;");
  ASSERT_NE(D().headerPanel, nullptr);
  EXPECT_EQ(D().headerPanel->GetSize().GetHeight(), 84);
  EXPECT_TRUE(D().connectButton->IsEnabled());
  EXPECT_EQ(D().cancelButton->GetLabel(), "Cancel");
}

// One row per server type: which fields show, the labels, and the server text and preview the type
// starts with.
struct TypeCase {
  const char* type;
  const char* serverLabel;
  bool authentication;
  bool login;
  const char* databaseLabel;  // null: hidden
  bool ssl;
  const char* serverText;
  const char* preview;
};

TEST_F(ConnectDialogTest, FieldsPerServerType) {
  const TypeCase cases[] = {
      {"MySQL", "Server name:", false, true, "Database:", true, "localhost",
       "Server=localhost;User Id=root;Password=;SSL/TLS=Off;"},
      {"Oracle", "Server name:", false, true, "Service:", false, "localhost:1521",
       "Connect String=localhost:1521;User Id=;Password=;"},
      {"PostgreSQL", "Server name:", false, true, "Database:", true, "localhost",
       "Host=localhost;Database=postgres;User Id=postgres;Password=;SSL/TLS=Prefer;"},
      {"SQLite", "Database file:", false, false, nullptr, false, "", "Data Source=;"},
      {"SQL Server", "Server name:", true, true, "Database:", false, "(local)",
       "Server=(local);User Id=sa;Password=;"},
  };
  // Types are chosen in sequence, so each switch starts from the previous type's state;
  // SCOPED_TRACE tags any failure with the type.
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.type);
    ChooseType(D(), c.type);
    EXPECT_EQ(D().headerText, c.type);
    EXPECT_EQ(D().serverNameLabel->GetLabel(), c.serverLabel);
    EXPECT_EQ(D().authenticationChoice->IsShown(), c.authentication);
    EXPECT_EQ(D().authenticationLabel->IsShown(), c.authentication);
    EXPECT_EQ(D().loginText->IsShown(), c.login);
    EXPECT_EQ(D().passwordText->IsShown(), c.login);
    EXPECT_EQ(D().rememberPasswordCheck->IsShown(), c.login);
    EXPECT_EQ(D().databaseCombo->IsShown(), c.databaseLabel != nullptr);
    if (c.databaseLabel) {
      EXPECT_EQ(D().databaseLabel->GetLabel(), c.databaseLabel);
    }
    EXPECT_EQ(D().useSslCheck->IsShown(), c.ssl);
    EXPECT_EQ(D().serverNameCombo->GetValue(), c.serverText);
    EXPECT_EQ(Preview(), c.preview);
  }
}

TEST_F(ConnectDialogTest, OptionsButtonTogglesThePanel) {
  Click(D().optionsButton);
  EXPECT_TRUE(D().optionsPanel->IsShown());
  EXPECT_EQ(D().optionsButton->GetLabel(), "Options <<");
  Click(D().optionsButton);
  EXPECT_FALSE(D().optionsPanel->IsShown());
  EXPECT_EQ(D().optionsButton->GetLabel(), "Options >>");
}

// The server text is trimmed in the preview, and the 10-character password shows as six asterisks,
// so the length is not given away either.
TEST_F(ConnectDialogTest, PreviewFollowsTheFieldsAndMasksThePassword) {
  Type(D().serverNameCombo, " db1,1500 ");
  Type(D().databaseCombo, "sales");
  Type(D().passwordText, "Top$ecret9");
  EXPECT_EQ(Preview(), "Server=db1,1500;Database=sales;User Id=sa;Password=******;");
  EXPECT_EQ(Preview().Find("Top$ecret9"), wxNOT_FOUND);

  // Choice index 1 hides the login fields, and the collected info then carries no user or
  // password, only the authentication option.
  ChooseAuthentication(D(), 1);
  EXPECT_FALSE(D().loginText->IsShown());
  EXPECT_FALSE(D().rememberPasswordCheck->IsShown());
  EXPECT_TRUE(Preview().EndsWith("Authentication=Windows;")) << Preview();
  const DbConnectionInfo windows = D().CollectConnectionInfo("SQL Server");
  EXPECT_TRUE(windows.user.empty());
  EXPECT_TRUE(windows.password.empty());
  EXPECT_EQ(GetConnectionOption(windows.options, kOptionAuthentication), "windows");

  ChooseType(D(), "PostgreSQL");
  Tick(D().useSslCheck, true);
  EXPECT_TRUE(Preview().EndsWith("SSL/TLS=On;")) << Preview();
  // The default marker in any letter case counts as no database: the preview drops Database= and
  // the collected database is empty.
  Type(D().databaseCombo, "<DEFAULT>");
  EXPECT_EQ(Preview().Find("Database="), wxNOT_FOUND) << Preview();
  EXPECT_TRUE(D().CollectConnectionInfo("PostgreSQL").database.empty());
  EXPECT_TRUE(D().CollectConnectionInfo("PostgreSQL").ssl);
}

TEST_F(ConnectDialogTest, SwitchingTypesKeepsEachTypesEntry) {
  // The caller fills the dialog first; only a shown entry is saved on a switch.
  D().SetConnectionInfo(connectui::MakeDefaultConnectionInfo("SQL Server"));
  Type(D().serverNameCombo, "myserver\\inst");
  Type(D().loginText, "bob");
  Type(D().passwordText, "pw-one");
  Type(D().databaseCombo, "db1");
  ChooseType(D(), "MySQL");
  EXPECT_EQ(D().loginText->GetValue(), "root");
  // Coming back restores the server text and login, but the password returns empty because its
  // remember box was unticked, and the database reads <default> rather than the typed db1.
  ChooseType(D(), "SQL Server");
  EXPECT_EQ(D().serverNameCombo->GetValue(), "myserver\\inst");
  EXPECT_EQ(D().loginText->GetValue(), "bob");
  EXPECT_EQ(D().passwordText->GetValue(), "");
  EXPECT_EQ(D().databaseCombo->GetValue(), "<default>");

  // With the box ticked the password survives a round trip through another type.
  Type(D().passwordText, "pw-two");
  Tick(D().rememberPasswordCheck, true);
  ChooseType(D(), "SQLite");
  ChooseType(D(), "SQL Server");
  EXPECT_EQ(D().passwordText->GetValue(), "pw-two");
  EXPECT_TRUE(D().rememberPasswordCheck->GetValue());
}

// A stored port is shown joined with a comma, as db1,1500; a saved server input option wins over
// that, and collecting splits host\instance into the server and the instance option.
TEST_F(ConnectDialogTest, ShowsAReportEntry) {
  DbConnectionInfo entry;
  entry.server = "db1";
  entry.port = 1500;
  entry.user = "u";
  SetConnectionOption("SQL Server", entry.options, kOptionServerType);
  D().SetConnectionInfo(entry);
  EXPECT_EQ(D().serverNameCombo->GetValue(), "db1,1500");
  SetConnectionOption("myhost\\sqlexpress", entry.options, kOptionServerInput);
  D().SetConnectionInfo(entry);
  EXPECT_EQ(D().serverNameCombo->GetValue(), "myhost\\sqlexpress");
  const DbConnectionInfo collected = D().CollectConnectionInfo("SQL Server");
  EXPECT_EQ(collected.server, "myhost");
  EXPECT_EQ(GetConnectionOption(collected.options, kOptionServerInstance), "sqlexpress");

  std::map<wxString, std::vector<wxString>> servers{{"MySQL", {" one ", "", "LOCALHOST", "two"}}};
  D().SetServerHistory({}, {}, servers, {{"MySQL", {"dbA", "<Default>", "dbA"}}}, "MySQL");
  EXPECT_EQ(D().serverTypeChoice->GetStringSelection(), "MySQL");
  wxArrayString items = D().serverNameCombo->GetStrings();
  EXPECT_EQ(std::vector<wxString>(items.begin(), items.end()),
            (std::vector<wxString>{"localhost", "127.0.0.1:3306", "one", "two"}));
  items = D().databaseCombo->GetStrings();
  EXPECT_EQ(std::vector<wxString>(items.begin(), items.end()), (std::vector<wxString>{"<default>", "dbA"}));
}

// A password the caller found in the keyring shows with its box ticked, so
// unticking it is how the user has the keyring forget it.
TEST_F(ConnectDialogTest, ARememberedPasswordShowsWithItsBoxTicked) {
  // The second argument of SetConnectionInfo marks the password as remembered, which ticks the
  // box; the one-argument call below leaves it unticked.
  DbConnectionInfo entry = connectui::MakeDefaultConnectionInfo("PostgreSQL");
  entry.user = "app";
  entry.password = "pg-secret";
  D().SetConnectionInfo(entry, true);
  EXPECT_EQ(D().passwordText->GetValue(), "pg-secret");
  EXPECT_TRUE(D().rememberPasswordCheck->GetValue());
  EXPECT_TRUE(D().IsRememberPasswordChecked());
  // It stays with its type across a switch and back.
  ChooseType(D(), "MySQL");
  EXPECT_FALSE(D().rememberPasswordCheck->GetValue());
  ChooseType(D(), "PostgreSQL");
  EXPECT_TRUE(D().rememberPasswordCheck->GetValue());
  EXPECT_EQ(D().passwordText->GetValue(), "pg-secret");
  Tick(D().rememberPasswordCheck, false);
  EXPECT_FALSE(D().IsRememberPasswordChecked());

  // A password the report file itself held was not remembered: unticked.
  D().SetConnectionInfo(entry);
  EXPECT_FALSE(D().rememberPasswordCheck->GetValue());
}

// Ports depend on the type: the first type splits db1:3307 but leaves a bare name at port 0, the
// next two fill in 5432 and 1521 when no port is given yet db1/x gets 0, and a file path keeps its
// colon.
TEST_F(ConnectDialogTest, ServerTextBecomesServerAndPort) {
  const struct {
    const char* type;
    const char* input;
    const char* server;
    int port;
  } cases[] = {
      {"MySQL", "db1:3307", "db1", 3307}, {"MySQL", "db1", "db1", 0},       {"PostgreSQL", "db1", "db1", 5432},
      {"PostgreSQL", "db1/x", "db1/x", 0}, {"Oracle", "ora", "ora", 1521},   {"SQLite", "/tmp/a:1.db", "/tmp/a:1.db", 0},
  };
  for (const auto& c : cases) {
    ChooseType(D(), c.type);
    Type(D().serverNameCombo, c.input);
    const DbConnectionInfo info = D().CollectConnectionInfo(c.type);
    EXPECT_EQ(info.server, c.server) << c.type << " " << c.input;
    EXPECT_EQ(info.port, c.port) << c.type << " " << c.input;
  }
  // After the loop the file type is selected; collecting for it shows user and password stay
  // empty.
  Type(D().passwordText, "");
  const DbConnectionInfo sqlite = D().CollectConnectionInfo("SQLite");
  EXPECT_TRUE(sqlite.user.empty());
  EXPECT_TRUE(sqlite.password.empty());
}

// The client width is clamped between 520 and 655 in both directions, and 655 is also the reported
// maximum.
TEST_F(ConnectDialogTest, ClientWidthStaysWithinLimits) {
  D().SetClientSize(900, D().GetClientSize().y);
  EXPECT_LE(D().GetClientSize().x, 655);
  D().SetClientSize(300, D().GetClientSize().y);
  EXPECT_GE(D().GetClientSize().x, 520);
  EXPECT_EQ(D().GetMaxClientSize().x, 655);
}

// Checks run before any worker starts: text of only spaces counts as no server name, each failure
// adds one message, and busy stays false.
TEST_F(ConnectDialogTest, ChecksEntriesBeforeStartingATest) {
  Type(D().serverNameCombo, "  ");
  Click(D().connectButton);
  ASSERT_EQ(D().messages.size(), 1u);
  EXPECT_EQ(D().messages[0].text, "Server name is required.");
  EXPECT_EQ(D().messages[0].caption, "Connect to Server");
  EXPECT_FALSE(D().busy);

  Type(D().serverNameCombo, "srv");
  Type(D().loginText, "");
  Click(D().connectButton);
  ASSERT_EQ(D().messages.size(), 2u);
  EXPECT_EQ(D().messages[1].text, "Login is required for SQL Server Authentication.");
  EXPECT_FALSE(D().busy);
}

// A real file with one table is created first so the driver opens an existing database.
TEST_F(ConnectDialogTest, SqliteTestSucceedsAndHandsBackTheConnection) {
  TempDir temp;
  const std::string path = temp.File("ok.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  ChooseType(D(), "SQLite");
  Type(D().serverNameCombo, wxString::FromUTF8(path));
  // After a successful test the dialog ends itself with wxID_OK, so the callback only waits until
  // it is no longer modal.
  const int code = RunModal(D(), [this] {
    Click(D().connectButton);
    WaitFor([this] { return !D().IsModal(); });
  });
  EXPECT_EQ(code, wxID_OK);
  EXPECT_TRUE(D().messages.empty());
  const std::shared_ptr<IDbConnection> connection = D().GetResultConnection();
  ASSERT_TRUE(connection);
  EXPECT_TRUE(connection->IsConnected());
  EXPECT_EQ(D().GetResultInfo().server, wxString::FromUTF8(path));
  EXPECT_EQ(GetServerType(D().GetResultInfo()), "SQLite");
}

// A path inside folders that do not exist makes the open fail, and the message must be the
// driver's own text, not the generic one.
TEST_F(ConnectDialogTest, FailedTestKeepsTheDialogOpenWithTheDriverMessage) {
  TempDir temp;
  ChooseType(D(), "SQLite");
  Type(D().serverNameCombo, wxString::FromUTF8(temp.File("missing/folder/x.db")));
  bool stayedOpen = false;
  RunModal(D(), [&] {
    Click(D().connectButton);
    // busy is already true right after Click, so the check runs on a worker and the callback must
    // wait for it to clear.
    EXPECT_TRUE(D().busy);
    ASSERT_TRUE(WaitFor([this] { return !D().busy; }));
    stayedOpen = D().IsModal();
    EXPECT_TRUE(D().connectButton->IsEnabled());
  });
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(D().messages.size(), 1u);
  EXPECT_FALSE(D().messages[0].text.empty());
  EXPECT_NE(D().messages[0].text, "Connection failed.");
  EXPECT_TRUE(D().messages[0].style & wxICON_ERROR);
  EXPECT_FALSE(D().GetResultConnection());
}

TEST_F(ConnectDialogTest, SlowTestKeepsTheEventLoopRunningAndCancels) {
  ChooseType(D(), "Oracle");
  Type(D().serverNameCombo, "slow");
  doubleDisconnects = 0;
  int uiTicks = 0;
  bool closeVetoed = false;
  uint64_t pulses = 0;
  const int code = RunModal(D(), [&] {
    wxTimer probe;
    probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++uiTicks; });
    probe.Start(20);
    Click(D().connectButton);
    EXPECT_TRUE(D().busy);
    EXPECT_FALSE(D().connectButton->IsEnabled());
    EXPECT_FALSE(D().serverNameCombo->IsEnabled());
    // The worker is stuck in Connect; the UI thread must keep handling events.
    const uint64_t before = D().pulseCount;
    // A predicate that never holds makes WaitFor just keep the event loop running until its 700
    // limit, the window in which gauge pulses and 20 ms timer ticks are counted.
    WaitFor([] { return false; }, 700);
    pulses = D().pulseCount - before;

    // Close returns false when the dialog vetoes closing while a test is running.
    closeVetoed = !D().Close();
    Click(D().cancelButton);
    EXPECT_EQ(D().cancelButton->GetLabel(), "Cancelling...");
    EXPECT_TRUE(D().IsModal());
    // Released only after Cancel, so the double then returns connected and the dialog has to
    // disconnect it, giving the single disconnect checked below.
    releaseSlowConnect = true;
    WaitFor([this] { return !D().IsModal(); });
    probe.Stop();
  });
  EXPECT_GE(pulses, 3u) << "gauge pulses while the login ran";
  EXPECT_GE(uiTicks, 10);
  EXPECT_TRUE(closeVetoed);
  EXPECT_EQ(code, wxID_CANCEL);
  EXPECT_EQ(doubleDisconnects.load(), 1);
  EXPECT_FALSE(D().GetResultConnection());
}

// Each driver outcome must become one message while the dialog stays modal: an exception's text is
// appended, a non-standard throw gets a fixed text, the refusal comes back with its password
// masked, and the hollow success gets the generic text.
TEST_F(ConnectDialogTest, DriverFailuresBecomeMessages) {
  const struct {
    const char* server;
    const char* message;
  } cases[] = {
      {"throw-std", "Connection failed: driver exploded"},
      {"throw-other", "Connection failed because the database driver reported an unexpected error."},
      {"refuse", "Login refused for password ******."},
      {"hollow", "Connection failed."},
  };
  ChooseType(D(), "Oracle");
  Type(D().loginText, "scott");
  Type(D().passwordText, "tiger-pass");
  RunModal(D(), [&] {
    for (const auto& c : cases) {
      Type(D().serverNameCombo, c.server);
      Click(D().connectButton);
      ASSERT_TRUE(WaitFor([this] { return !D().busy; }));
      ASSERT_FALSE(D().messages.empty());
      EXPECT_EQ(D().messages.back().text, c.message) << c.server;
      EXPECT_TRUE(D().IsModal());
    }
  });
  EXPECT_EQ(D().messages.size(), 4u);
}

// The worker is confirmed inside Connect, then a second thread releases it after 200 ms while the
// main thread sits in the dialog's destructor, which must block until the worker is done.
TEST_F(ConnectDialogTest, DestroyingTheDialogDuringATestWaitsForTheWorker) {
  ChooseType(D(), "Oracle");
  Type(D().serverNameCombo, "slow");
  doubleDisconnects = 0;
  D().Show();
  Click(D().connectButton);
  ASSERT_TRUE(D().busy);
  ASSERT_TRUE(WaitFor([] { return slowConnectEntered.load(); }));
  std::thread releaser([] {
    wxMilliSleep(200);
    releaseSlowConnect = true;
  });
  dialog_.reset();  // must not return while the worker still reports to it
  releaser.join();
  EXPECT_EQ(doubleDisconnects.load(), 1);  // the cancelled login was closed
  // Runs any events still queued, so nothing the worker posted is left over for the next test.
  for (int i = 0; i < 20; ++i) dbuitest::Pump();
}

TEST_F(ConnectDialogTest, CancelWhileIdleEndsTheDialog) {
  const int code = RunModal(D(), [this] { Click(D().cancelButton); });
  EXPECT_EQ(code, wxID_CANCEL);
}

// Only the start of the help text is pinned, so later lines can change without breaking the test.
TEST_F(ConnectDialogTest, HelpListsServerNameExamples) {
  Click(D().FindWindow(wxID_HELP));
  ASSERT_EQ(D().messages.size(), 1u);
  EXPECT_EQ(D().messages[0].caption, "Connect to Server Help");
  EXPECT_TRUE(D().messages[0].text.StartsWith("Server name examples:\n  (local)\\sqlexpress\n  localhost,1433\n"));
}

// The picture is 2880 × 368; scaled to the 84-pixel header it becomes round(2880 × 84 / 368) =
// round(657.4) = 657 columns wide, far short of the 1200-pixel panel.
TEST(ConnectHeader, PaintsThePictureAndFillsTheRest) {
  const wxImage picture = MakeConnectHeaderPicture();
  ASSERT_TRUE(picture.IsOk());
  EXPECT_EQ(picture.GetWidth(), 2880);
  EXPECT_EQ(picture.GetHeight(), 368);
  wxBitmap bitmap(1200, 84, 24);
  wxImage scaled;
  {
    wxMemoryDC dc(bitmap);
    PaintConnectHeader(dc, picture, scaled, wxSize(1200, 84), "PostgreSQL");
  }
  ASSERT_TRUE(scaled.IsOk());
  EXPECT_EQ(scaled.GetHeight(), 84);
  EXPECT_EQ(scaled.GetWidth(), 657);  // round(2880 * 84 / 368)
  const wxImage painted = bitmap.ConvertToImage();
  const int y = 42;
  // x = 1190 lies beyond the 657 picture columns, and its colour must equal the picture's last
  // column, 656, on the same row, so the rest of the width is filled from that edge.
  EXPECT_EQ(painted.GetRed(1190, y), scaled.GetRed(656, y));
  EXPECT_EQ(painted.GetGreen(1190, y), scaled.GetGreen(656, y));
  EXPECT_EQ(painted.GetBlue(1190, y), scaled.GetBlue(656, y));
  // The white header text starts at (170, 15).
  int white = 0;
  // Counts near-white pixels in the area from (170, 15); more than 20 shows that the header text
  // was drawn there.
  for (int x = 170; x < 400; ++x)
    for (int row = 15; row < 45; ++row)
      if (painted.GetRed(x, row) > 240 && painted.GetGreen(x, row) > 240 && painted.GetBlue(x, row) > 240) ++white;
  EXPECT_GT(white, 20);
}

}  // namespace
