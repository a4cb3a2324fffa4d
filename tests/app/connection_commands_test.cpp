/*
 * Drives the main frame the way a user would, sending menu commands and button clicks as events.
 * Message boxes, the SQL page's boxes and the connection chooser are swapped for lambdas that
 * record what they were shown and answer from fixture fields. The tests check the SQL editor tab
 * and the connection picked for each dialect. They also check remembered passwords in the
 * credential store, what is reported about writing the report file, and the about box.
 * RememberTest needs a real keyring and a PostgreSQL test server, and is skipped without them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <wx/aui/auibook.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/stattext.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/ffile.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "app/about_box.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "app/app_services.h"
#include "app/command_ids.h"
#include "app/quorvels_frame.h"
#include "app/sql_editor_page.h"
#include "db/driver_registry.h"
#include "db/remembered_password.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"
#include "platform/credential_store.h"
#include "platform/settings_store_location.h"
#include "support/case_names.h"
#include "support/credential_store_double.h"
#include "support/db_test_server.h"
#include "support/report_fixture.h"
#include "support/test_locale.h"
#include "modal_script.h"

namespace {

// Reads the whole file in binary, or gives an empty string when it cannot be opened. Searching
// these bytes shows whether a password reached the report file or the settings.
std::string ReadBytes(const std::string& path) {
  wxFFile file(wxString::FromUTF8(path), "rb");
  std::string bytes;
  if (file.IsOpened()) {
    bytes.resize(static_cast<size_t>(file.Length()));
    if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
  }
  return bytes;
}

// SetUp installs every hook before the frame is created, so the frame's first calls already hit
// the doubles. TearDown removes the hooks, destroys the frame and runs idle processing to delete
// it. Then it drops the settings file and restores the test locale.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsPath_ = dir_.File("quorvels.conf");
    settings_ = std::make_unique<platform::ScopedSettingsFile>(wxString::FromUTF8(settingsPath_));
    // Records "message | caption" and answers OK, so no modal box stops the test.
    QuorvelsFrame::SetMessageBoxHandler([this](const wxString& m, const wxString& c, long) {
      boxes_.push_back(m + " | " + c);
      return wxOK;
    });
    SetSqlPageMessageBox([](const wxString&, const wxString&, long) { return wxOK; });
    // Copies the prefill, which may be null, the server type and the remember tick the dialog
    // would show. With chosen_ unset it answers as a cancel; otherwise it hands back chosen_ and
    // remember_.
    SetConnectionChooser([this](wxWindow*, const DbConnectionInfo* prefill, const wxString& type,
                                DbConnectionInfo* chosen, bool* remember) {
      prefill_ = prefill ? std::optional<DbConnectionInfo>(*prefill) : std::nullopt;
      chooserType_ = type;
      rememberShown_ = *remember;
      if (!chosen_) return false;
      *chosen = *chosen_;
      *remember = remember_;
      return true;
    });
    frame_ = new QuorvelsFrame();
    frame_->Show();
  }
  void TearDown() override {
    SetConnectionChooser(nullptr);
    SetSqlPageMessageBox(nullptr);
    frame_->Destroy();
    wxTheApp->ProcessIdle();
    QuorvelsFrame::SetMessageBoxHandler(nullptr);
    settings_.reset();
    testsupport::UseTestLocale();
  }

  // A saved report with a details section, opened in the frame.
  Quorvel* OpenSavedReport(const std::string& file, const wxString& connection) {
    Quorvel report("Sales");
    report.sections.push_back(
        new QuorvelSection("Details", 80, 0, SectionKind::Details, true, 0, *wxWHITE, "", ""));
    if (!connection.empty()) report.SetConnectionString(connection);
    wxString error;
    EXPECT_TRUE(SaveReportJson(wxString::FromUTF8(dir_.File(file)), &report, &error)) << error;
    frame_->OpenReport(wxString::FromUTF8(dir_.File(file)));
    MyScrolledWindow* page = frame_->GetCurrentDesignPage();
    return page && page->canvas ? page->canvas->report : nullptr;
  }
  // Null when the notebook has no selection.
  wxWindow* CurrentPage() {
    const int selection = frame_->GetNotebook()->GetSelection();
    return selection == wxNOT_FOUND ? nullptr : frame_->GetNotebook()->GetPage(static_cast<size_t>(selection));
  }
  // ProcessWindowEvent runs the handlers synchronously, so the command's effects are visible once
  // this returns.
  void SendCommand(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }
  std::string Settings() { return ReadBytes(settingsPath_); }

  TempFolder dir_;
  std::string settingsPath_;
  std::unique_ptr<platform::ScopedSettingsFile> settings_;
  QuorvelsFrame* frame_ = nullptr;
  std::vector<wxString> boxes_;
  std::optional<DbConnectionInfo> prefill_;
  std::optional<DbConnectionInfo> chosen_;
  wxString chooserType_;
  bool remember_ = false;
  bool rememberShown_ = false;  // the tick the dialog was shown with
};

// A second SqlEditor command adds no tab, since each report has one SQL tab. Its title comes from
// the file name without extension, and the dialect from the report's SQLite connection. Clicking
// Save writes the editor's SQL into the report file.
TEST_F(CommandsTest, TheSqlEditorOpensOneTabPerReportAndSavesTheFile) {
  std::string error;
  ASSERT_TRUE(CreateSqliteDatabase(dir_.File("orders.db"), "CREATE TABLE t(x INTEGER);", &error)) << error;
  Quorvel* report = OpenSavedReport("orders.json", SqliteConnectionString(dir_.File("orders.db")));
  ASSERT_NE(report, nullptr);
  const size_t before = frame_->GetNotebook()->GetPageCount();
  SendCommand(qvid::SqlEditor);
  SendCommand(qvid::SqlEditor);
  ASSERT_EQ(frame_->GetNotebook()->GetPageCount(), before + 1);
  EXPECT_EQ(frame_->GetNotebook()->GetPageText(before), "SQL - orders");
  auto* page = dynamic_cast<ReportSqlEditorPage*>(CurrentPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetSelectedDialect(), "SQLite");

  page->GetEditor()->SetText("SELECT x FROM t WHERE x > 41");
  wxCommandEvent click(wxEVT_BUTTON, page->GetSaveButton()->GetId());
  click.SetEventObject(page->GetSaveButton());
  page->GetSaveButton()->ProcessWindowEvent(click);
  EXPECT_NE(ReadBytes(dir_.File("orders.json")).find("SELECT x FROM t WHERE x > 41"), std::string::npos);
}

// The report has no connection of its own. A PostgreSQL string saved as the last working one,
// together with PostgreSQL picked on the SQL page, makes the command ask the chooser for that
// type, prefilled from the saved server. The chosen password then exists only in the store double,
// not in the report, its file or the settings.
TEST_F(CommandsTest, WithTheSqlPageInFrontTheConnectionIsChosenForItsDialect) {
  testsupport::ScopedMemoryCredentialStore store;
  Quorvel* report = OpenSavedReport("dialect.json", "");
  ASSERT_NE(report, nullptr);
  const wxString savedPg = "Driver=PostgreSQL (libpq);ServerType=PostgreSQL;Server=saved.example;Port=5432;"
                           "Database=sales;User ID=app;";
  SaveLastWorkingConnectionString(savedPg);
  SendCommand(qvid::SqlEditor);
  auto* page = dynamic_cast<ReportSqlEditorPage*>(CurrentPage());
  ASSERT_NE(page, nullptr);
  page->GetDialectChoice()->SetStringSelection("PostgreSQL");
  wxCommandEvent choose(wxEVT_CHOICE, page->GetDialectChoice()->GetId());
  choose.SetEventObject(page->GetDialectChoice());
  page->GetDialectChoice()->ProcessWindowEvent(choose);

  DbConnectionInfo picked;
  ASSERT_TRUE(ParseConnectionString(savedPg, &picked));
  picked.server = "chosen.example";
  picked.password = "pg-secret";
  chosen_ = picked;
  remember_ = true;
  SendCommand(qvid::DatabaseConnection);
  EXPECT_EQ(chooserType_, "PostgreSQL");
  ASSERT_TRUE(prefill_.has_value());
  EXPECT_EQ(prefill_->server, "saved.example");
  const wxString stored = report->GetConnectionStringForServerType("PostgreSQL");
  EXPECT_TRUE(stored.Contains("chosen.example")) << stored;
  EXPECT_FALSE(stored.Contains("pg-secret"));
  EXPECT_EQ(ReadBytes(dir_.File("dialect.json")).find("pg-secret"), std::string::npos);
  EXPECT_EQ(Settings().find("pg-secret"), std::string::npos);
  ASSERT_EQ(store->secrets.size(), 1u);
  EXPECT_EQ(store->secrets.begin()->second, "pg-secret");
}

// A password the keyring remembers fills the dialog with "Remember password"
// ticked; left unticked, or with the password cleared, the keyring forgets it,
// and a keyring that cannot be reached is named in the outcome.
TEST_F(CommandsTest, ARememberedPasswordShowsTickedAndGoesWhenUnticked) {
  testsupport::ScopedMemoryCredentialStore store;
  const wxString saved = "Driver=PostgreSQL (libpq);ServerType=PostgreSQL;Server=saved.example;Port=5432;"
                         "Database=sales;User ID=app;";
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionString(saved, &info));
  const wxString account = RememberedPasswordAccount(info);
  const wxString locked = "The remembered password could not be removed: The keyring is locked.";
  // fromSqlPage picks which entry point opens the chooser, and keyringOpen is the store's
  // availability while it runs. tick and password are what the user returns. kept says whether the
  // keyring still holds the secret afterwards, and note is the expected extra message.
  struct Case {
    const char* name;
    bool fromSqlPage;  // the SQL page's "Modify connection" instead of the command
    bool keyringOpen;
    bool tick;
    const char* password;
    bool kept;
    const char* note;
  };
  // Traced for "locked keyring": the prefill has no password and no tick, so removal is tried and
  // fails. The secret is kept and the locked-keyring note is shown.
  const Case cases[] = {
      {"unticked", false, true, false, "pg-secret", false, ""},
      {"password cleared", false, true, true, "", false, ""},
      {"still ticked", false, true, true, "pg-secret", true, ""},
      {"unticked on the SQL page", true, true, false, "pg-secret", false, ""},
      {"locked keyring", false, false, false, "pg-secret", true, "locked"},
      {"locked keyring on the SQL page", true, false, false, "pg-secret", true, "locked"},
  };
  int n = 0;
  // Each case resets the store to open with the secret before opening a new file under its own
  // name. That makes the prefill read the secret, and only then is availability set for the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->available = true;
    store->secrets = {{account, "pg-secret"}};
    const std::string file = "remembered" + std::to_string(n++) + ".json";
    Quorvel* report = OpenSavedReport(file, saved);
    ASSERT_NE(report, nullptr);
    store->available = c.keyringOpen;
    chosen_ = info;
    chosen_->password = c.password;
    remember_ = c.tick;
    boxes_.clear();
    ReportSqlEditorPage* page = nullptr;
    if (c.fromSqlPage) {
      SendCommand(qvid::SqlEditor);
      page = dynamic_cast<ReportSqlEditorPage*>(CurrentPage());
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(page->GetSelectedDialect(), "PostgreSQL");
      wxCommandEvent click(wxEVT_BUTTON, page->GetModifyConnectionButton()->GetId());
      click.SetEventObject(page->GetModifyConnectionButton());
      page->GetModifyConnectionButton()->ProcessWindowEvent(click);
    } else {
      SendCommand(qvid::DatabaseConnection);
    }

    ASSERT_TRUE(prefill_.has_value());
    EXPECT_EQ(prefill_->password, c.keyringOpen ? "pg-secret" : "");
    EXPECT_EQ(rememberShown_, c.keyringOpen);  // ticked exactly when the keyring gave the password
    EXPECT_EQ(store->secrets.count(account), c.kept ? 1u : 0u);
    // A note is expected only in the locked cases; the others expect an empty string.
    const wxString note = std::string(c.note) == "locked" ? locked : wxString();
    if (c.fromSqlPage) {
      EXPECT_EQ(page->GetMessagesText()->GetValue(), note);
    } else {
      ASSERT_FALSE(boxes_.empty());
      // The note is joined to the confirmation by a blank line. The caption follows after " | ",
      // the form the box handler records.
      EXPECT_EQ(boxes_.back(), "Report database connection saved." + (note.empty() ? wxString() : "\n\n" + note) +
                                   " | Database connection");
    }
    // chosen_ was parsed from the saved text, so the saved server stays. Whatever the tick, the
    // report's string never holds the password.
    const wxString stored = report->GetConnectionStringForServerType("PostgreSQL");
    EXPECT_TRUE(stored.Contains("saved.example")) << stored;
    EXPECT_FALSE(stored.Contains("pg-secret")) << stored;
  }
}

// A connection chosen by the command while the SQL page is open is the one
// the page shows and runs with; the page's old text does not undo it.
TEST_F(CommandsTest, TheSqlPageRunsWithAConnectionChosenByTheCommand) {
  // old.db holds one row and new.db holds two, so "Rows: 2." can only come from running against
  // new.db after the command changed the connection.
  std::string error;
  ASSERT_TRUE(CreateSqliteDatabase(dir_.File("old.db"), "CREATE TABLE t(x INTEGER); INSERT INTO t VALUES(1);", &error))
      << error;
  ASSERT_TRUE(CreateSqliteDatabase(dir_.File("new.db"),
                                   "CREATE TABLE t(x INTEGER); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);",
                                   &error))
      << error;
  Quorvel* report = OpenSavedReport("switch.json", SqliteConnectionString(dir_.File("old.db")));
  ASSERT_NE(report, nullptr);
  SendCommand(qvid::SqlEditor);
  auto* page = dynamic_cast<ReportSqlEditorPage*>(CurrentPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->GetConnectionText().Contains("old.db"));
  page->GetEditor()->SetText("SELECT x FROM t");

  DbConnectionInfo picked;
  ASSERT_TRUE(ParseConnectionString(SqliteConnectionString(dir_.File("new.db")), &picked));
  chosen_ = picked;
  SendCommand(qvid::DatabaseConnection);
  EXPECT_TRUE(page->GetConnectionText().Contains("new.db")) << page->GetConnectionText();

  wxCommandEvent run(wxEVT_BUTTON, page->GetRunButton()->GetId());
  run.SetEventObject(page->GetRunButton());
  page->GetRunButton()->ProcessWindowEvent(run);
  EXPECT_TRUE(page->GetMessagesText()->GetValue().StartsWith("Rows: 2.")) << page->GetMessagesText()->GetValue();
  EXPECT_TRUE(report->GetConnectionStringForServerType("SQLite").Contains("new.db"));
}

// The connection command and the SQL page write into the report and save its
// file at once. What they say tells whether the file was written, and a
// report whose file was not written stays marked modified.
struct FileOutcomeCase {
  const char* what;
  const char* action;  // "connect", "run" or "save to report"
  const char* file;    // "new": never saved, its save dialog cancelled; "gone": its folder went; "kept"
};

class FileOutcomeTest : public CommandsTest, public ::testing::WithParamInterface<FileOutcomeCase> {};

// A "new" report has no path and its save dialog is cancelled. For "gone", the folder is removed
// after opening, so the write fails and a "Can't save report file." box comes first. In every case
// the path is left as it was, and the report stays modified unless the file was written.
TEST_P(FileOutcomeTest, SaysWhetherTheReportFileWasWritten) {
  const FileOutcomeCase& c = GetParam();
  const std::string action = c.action;
  const std::string file = c.file;
  std::string error;
  ASSERT_TRUE(CreateSqliteDatabase(dir_.File("shop.db"), "CREATE TABLE t(x INTEGER);", &error)) << error;
  const wxString sqlite = SqliteConnectionString(dir_.File("shop.db"));
  const wxString folder = wxString::FromUTF8(dir_.File("reports"));
  ASSERT_TRUE(wxMkdir(folder));

  Quorvel* report = nullptr;
  if (file == "new") {
    frame_->NewReport();
    report = frame_->GetCurrentDesignPage()->canvas->report;
    report->SetConnectionString(sqlite);
  } else {
    report = OpenSavedReport("reports/shop.json", sqlite);
  }
  ASSERT_NE(report, nullptr);
  const wxString path = report->path;
  if (file == "gone") {
    ASSERT_TRUE(wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE));
  }

  ModalScript script;
  if (file == "new") script.Cancel();  // the save dialog
  ReportSqlEditorPage* page = nullptr;
  if (action == "connect") {
    DbConnectionInfo picked;
    ASSERT_TRUE(ParseConnectionString(sqlite, &picked));
    chosen_ = picked;
    SendCommand(qvid::DatabaseConnection);
  } else {
    SendCommand(qvid::SqlEditor);
    page = dynamic_cast<ReportSqlEditorPage*>(CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetSelectedDialect(), "SQLite");
    page->GetEditor()->SetText("SELECT x FROM t");
    wxButton* button = action == "run" ? page->GetRunButton() : page->GetSaveButton();
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
  }

  // Only "kept" writes the file; both other setups leave it unsaved, which the messages must say.
  const bool written = file == "kept";
  const wxString note = written ? wxString() : wxString(" The report file is not saved yet.");
  if (action == "connect") {
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), "Report database connection saved." + note + " | Database connection");
  } else if (action == "run") {
    EXPECT_EQ(page->GetConnectionLabel()->GetLabel(), "Query finished. SQL saved in report." + note);
  } else {
    EXPECT_EQ(page->GetMessagesText()->GetValue(), "SQL saved in report." + note);
  }
  if (file == "gone") {
    ASSERT_GE(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_.front().StartsWith("Can't save report file.")) << boxes_.front();
  }
  EXPECT_EQ(frame_->IsReportModified(report), !written);
  EXPECT_EQ(report->path, path);
  if (written) {
    EXPECT_NE(ReadBytes(dir_.File("reports/shop.json")).find("shop.db"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, FileOutcomeTest,
    ::testing::Values(FileOutcomeCase{"connect on a new report, dialog cancelled", "connect", "new"},
                      FileOutcomeCase{"connect, folder gone", "connect", "gone"},
                      FileOutcomeCase{"connect, file written", "connect", "kept"},
                      FileOutcomeCase{"run on a new report, dialog cancelled", "run", "new"},
                      FileOutcomeCase{"run, folder gone", "run", "gone"},
                      FileOutcomeCase{"run, file written", "run", "kept"},
                      FileOutcomeCase{"save to report on a new report, dialog cancelled", "save to report", "new"},
                      FileOutcomeCase{"save to report, folder gone", "save to report", "gone"}),
    testsupport::NameFromWhat());

// Remembered passwords against the private Secret Service and the PostgreSQL test server.
class RememberTest : public CommandsTest {
 protected:
  // Both skips happen before CommandsTest::SetUp, so a skipped test never creates a frame.
  void SetUp() override {
    std::string why;
    if (!testsupport::UseTestKeyring(&why)) GTEST_SKIP() << why;
    server_ = testsupport::ServerFromEnvironment("QUORVELS_PG", "PostgreSQL (libpq)");
    if (!server_) GTEST_SKIP() << "QUORVELS_PG_* not set: start the servers with scripts/test.sh";
    CommandsTest::SetUp();
  }
  void TearDown() override {
    // A skipped SetUp leaves frame_ null, and there is nothing to tear down. After a real run, the
    // default credential store is set back.
    if (!frame_) return;
    CommandsTest::TearDown();
    platform::SetCredentialStore(nullptr);
  }
  std::optional<DbConnectionInfo> server_;
};

// The account is removed first so an earlier run leaves nothing behind. With the tick, the
// password stays out of the report file and the settings, though the settings gain the connection
// string. The keyring holds exactly the password, and a report reloaded from the file, whose text
// has no password, still connects to the server.
TEST_F(RememberTest, ATickedPasswordLivesInTheKeyringOnlyAndConnectsLater) {
  Quorvel* report = OpenSavedReport("remember.json", "");
  ASSERT_NE(report, nullptr);
  wxString error;
  platform::GetCredentialStore().Remove(RememberedPasswordAccount(*server_), &error);
  chosen_ = *server_;
  remember_ = true;
  SendCommand(qvid::DatabaseConnection);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Report database connection saved. | Database connection");

  const std::string password = server_->password.utf8_string();
  EXPECT_EQ(ReadBytes(dir_.File("remember.json")).find(password), std::string::npos);
  EXPECT_EQ(Settings().find(password), std::string::npos);
  EXPECT_NE(Settings().find("LastWorkingConnectionString"), std::string::npos);
  wxString secret;
  ASSERT_TRUE(platform::GetCredentialStore().Lookup(RememberedPasswordAccount(*server_), &secret, &error)) << error;
  EXPECT_EQ(secret, server_->password);

  // A later run reads the report's text, which has no password, and connects.
  Quorvel reopened("x");
  ASSERT_EQ(reopened.LoadFromFile(wxString::FromUTF8(dir_.File("remember.json")), wxString()), 0);
  EXPECT_EQ(reopened.connectionString.Find(server_->password), wxNOT_FOUND);
  std::shared_ptr<IDbConnection> connection;
  EXPECT_TRUE(OpenConnection(reopened.connectionString, &connection, nullptr, &error)) << error;
}

// A failed Lookup with an empty error means the account was not found, as opposed to the keyring
// failing.
TEST_F(RememberTest, AnUntickedPasswordIsKeptNowhere) {
  Quorvel* report = OpenSavedReport("forget.json", "");
  ASSERT_NE(report, nullptr);
  wxString error;
  platform::GetCredentialStore().Remove(RememberedPasswordAccount(*server_), &error);
  chosen_ = *server_;
  remember_ = false;
  SendCommand(qvid::DatabaseConnection);
  const std::string password = server_->password.utf8_string();
  EXPECT_EQ(ReadBytes(dir_.File("forget.json")).find(password), std::string::npos);
  EXPECT_EQ(Settings().find(password), std::string::npos);
  wxString secret;
  EXPECT_FALSE(platform::GetCredentialStore().Lookup(RememberedPasswordAccount(*server_), &secret, &error));
  EXPECT_TRUE(error.empty()) << error;
}

// The first command stores the password. The second shows it as the prefill, ticked, and the
// unticked answer removes it from the keyring without an error.
TEST_F(RememberTest, UntickingARememberedPasswordTakesItOutOfTheKeyring) {
  Quorvel* report = OpenSavedReport("untick.json", "");
  ASSERT_NE(report, nullptr);
  chosen_ = *server_;
  remember_ = true;
  SendCommand(qvid::DatabaseConnection);
  wxString secret, error;
  ASSERT_TRUE(platform::GetCredentialStore().Lookup(RememberedPasswordAccount(*server_), &secret, &error)) << error;

  // The next time the dialog shows the remembered password, ticked; the user unticks it.
  remember_ = false;
  SendCommand(qvid::DatabaseConnection);
  ASSERT_TRUE(prefill_.has_value());
  EXPECT_EQ(prefill_->password, server_->password);
  EXPECT_TRUE(rememberShown_);
  EXPECT_EQ(boxes_.back(), "Report database connection saved. | Database connection");
  EXPECT_FALSE(platform::GetCredentialStore().Lookup(RememberedPasswordAccount(*server_), &secret, &error));
  EXPECT_TRUE(error.empty()) << error;
}

// One line each for version, build, toolkit version and platform, then a header and one indented
// line per driver. With five drivers, the closing newline leaves an empty eleventh entry. An empty
// driver list ends in an indented "none".
TEST(AboutDetails, ListsVersionToolkitPlatformAndDrivers) {
  EnsureDriversRegistered();
  const std::vector<wxString> drivers = GetDriverNames();
  ASSERT_EQ(drivers.size(), 5u);
  const wxString text = BuildAboutDetails(drivers);
  wxArrayString lines = wxSplit(text, '\n', '\0');
  ASSERT_EQ(lines.size(), 11u);  // the final line end leaves an empty last entry
  EXPECT_EQ(lines[0], "Version: 1.0.0.0 (Alpha)");
  EXPECT_TRUE(lines[1].StartsWith("Build: "));
  EXPECT_EQ(lines[2], wxString("wxWidgets: ") + wxVERSION_NUM_DOT_STRING);
  EXPECT_TRUE(lines[3].StartsWith("Platform: Linux")) << lines[3];
  EXPECT_EQ(lines[4], "Database drivers:");
  for (size_t i = 0; i < drivers.size(); ++i) EXPECT_EQ(lines[5 + i], "    " + drivers[i]);
  EXPECT_TRUE(lines[10].empty());

  EXPECT_TRUE(BuildAboutDetails({}).EndsWith("Database drivers:\n    none"));
}

// The dialog is found by its children's name "text" and id wxID_COPY, and is never shown. The
// click puts exactly the details text on the clipboard.
TEST(AboutBox, CopyDetailsPutsTheShownTextOnTheClipboard) {
  const wxString details = BuildAboutDetails({"SQLite (sqlite3)"});
  wxDialog* dialog = CreateAboutDialog(nullptr, details);
  auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), details);
  auto* copy = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_COPY));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetLabel(), "Copy details");
  wxCommandEvent click(wxEVT_BUTTON, wxID_COPY);
  click.SetEventObject(copy);
  copy->ProcessWindowEvent(click);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject data;
  EXPECT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  EXPECT_EQ(data.GetText(), details);
  dialog->Destroy();
}

}  // namespace
