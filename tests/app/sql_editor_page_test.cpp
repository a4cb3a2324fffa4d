/*
 * Tests the SQL editor page of a report against a generated SQLite database, and against
 * PostgreSQL and MySQL servers when their environment variables are set. Each test builds the page
 * inside a bare frame, types into the editor and fires button and choice events directly. It then
 * reads the results grid, the messages box and the status label. The fixture swaps the page's
 * message box and connection chooser for lambdas that record what was asked and return the answers
 * held in its fields. A test therefore sets answer_, chooserResult_ or chooserRemember_ before the
 * action that reaches them. Settings live in a temporary file and passwords in an in-memory
 * credential store for each test.
 */
#include <gtest/gtest.h>
#include <chrono>

#include <memory>
#include <optional>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "app/app_services.h"
#include "app/sql_editor_page.h"
#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "model/quorvel.h"
#include "platform/settings_store_location.h"
#include "support/credential_store_double.h"
#include "support/db_test_server.h"
#include "support/report_fixture.h"

namespace {

// Hands the click event straight to the button's handlers, so no shown window or real pointer is
// needed.
void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Setting the selection from code sends no event. The event built here carries both the index and
// the text, so the page reacts as it would to a user's choice.
void Choose(wxChoice* choice, const wxString& text) {
  choice->SetStringSelection(text);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(choice->GetSelection());
  event.SetString(text);
  choice->ProcessWindowEvent(event);
}

// A failed toolkit assertion would open a modal box; make it a test failure.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

// One message box as the page asked for it, recorded instead of shown.
struct Box {
  wxString message;
  wxString caption;
};

class SqlPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wxSetAssertHandler(FailOnAssert);
    settings_ = std::make_unique<platform::ScopedSettingsFile>(wxString::FromUTF8(dir_.File("settings.conf")));
    std::string error;
    // Makes 5000 rows: id x, name 'n' followed by x, and note NULL for id 1 but 'ok' for every
    // other row. Later checks rely on the NULL in the first row and on there being more rows than
    // the grid shows.
    ASSERT_TRUE(CreateSqliteDatabase(dir_.File("orders.db"),
                                     "CREATE TABLE orders(id INTEGER, name TEXT, note TEXT);"
                                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000)"
                                     " INSERT INTO orders SELECT x, 'n' || x, CASE WHEN x = 1 THEN NULL ELSE 'ok' END"
                                     " FROM c;",
                                     &error))
        << error;
    sqlite_ = SqliteConnectionString(dir_.File("orders.db"));
    report_ = std::make_unique<Quorvel>("Sales");
    report_->SetConnectionString(sqlite_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "sql page test");
    // The lambda returns answer_, so a test picks the button pressed in the question by setting
    // answer_ before the action.
    SetSqlPageMessageBox([this](const wxString& m, const wxString& c, long) {
      boxes_.push_back({m, c});
      return answer_;
    });
    // Counts calls and records the dialect asked for and whether an existing connection was passed
    // in. With chooserResult_ empty it reports a cancelled dialog and leaves chosen and remember
    // untouched.
    SetConnectionChooser([this](wxWindow*, const DbConnectionInfo* prefill, const wxString& type,
                                DbConnectionInfo* chosen, bool* remember) {
      ++chooserCalls_;
      chooserType_ = type;
      chooserPrefilled_ = prefill != nullptr;
      if (!chooserResult_) return false;
      *chosen = *chooserResult_;
      *remember = chooserRemember_;
      return true;
    });
  }
  // The hooks are cleared before the frame goes. Destroy on a top-level window takes effect at
  // idle time, so ProcessIdle lets it finish before the next test.
  void TearDown() override {
    SetSqlPageMessageBox(nullptr);
    SetConnectionChooser(nullptr);
    if (frame_) frame_->Destroy();
    wxTheApp->ProcessIdle();
  }

  // The save callback counts each call and always reports success; the page is a child of frame_
  // and goes with it.
  ReportSqlEditorPage* OpenPage() {
    page_ = new ReportSqlEditorPage(frame_, report_.get(), [this] {
      ++saves_;
      return true;
    });
    return page_;
  }
  wxString Messages() const { return page_->GetMessagesText()->GetValue(); }
  wxString Label() const { return page_->GetConnectionLabel()->GetLabel(); }
  // Sets the whole editor text, then presses Run as a user would.
  void Run(const wxString& sql) {
    page_->GetEditor()->SetText(sql);
    Click(page_->GetRunButton());
  }

  TempFolder dir_;
  std::unique_ptr<platform::ScopedSettingsFile> settings_;
  testsupport::ScopedMemoryCredentialStore store_;
  wxString sqlite_;
  std::unique_ptr<Quorvel> report_;
  wxFrame* frame_ = nullptr;
  ReportSqlEditorPage* page_ = nullptr;
  std::vector<Box> boxes_;
  int answer_ = wxOK;
  int saves_ = 0;
  int chooserCalls_ = 0;
  wxString chooserType_;
  bool chooserPrefilled_ = false;
  std::optional<DbConnectionInfo> chooserResult_;
  bool chooserRemember_ = false;
};

TEST_F(SqlPageTest, ABigSelectFillsAThousandRowsAndCountsThemAll) {
  OpenPage();
  EXPECT_EQ(page_->GetSelectedDialect(), "SQLite");
  Run("\n\n  SELECT id, name, note FROM orders ORDER BY id  \n\n");
  wxGrid* grid = page_->GetResultsGrid();
  EXPECT_EQ(grid->GetNumberRows(), 1000);
  ASSERT_EQ(grid->GetNumberCols(), 3);
  EXPECT_EQ(grid->GetColLabelValue(1), "name");
  // Row 0 is id 1, whose note is NULL; it is shown as the text NULL, not as an empty cell.
  EXPECT_EQ(grid->GetCellValue(0, 2), "NULL");
  // ORDER BY id puts id 1000 in row 999, the last row shown.
  EXPECT_EQ(grid->GetCellValue(999, 1), "n1000");
  EXPECT_TRUE(Messages().StartsWith("Rows: 5000. Time: ")) << Messages();
  EXPECT_TRUE(Messages().EndsWith(" ms."));
  EXPECT_EQ(page_->GetResultNotebook()->GetSelection(), 0);
  EXPECT_EQ(Label(), "Query finished. SQL saved in report.");
  // Stored trimmed, and the report saved through the callback.
  EXPECT_EQ(report_->GetSqlForServerType("SQLite"), "SELECT id, name, note FROM orders ORDER BY id");
  EXPECT_EQ(saves_, 1);
  EXPECT_FALSE(page_->IsSqlModified());
  EXPECT_TRUE(page_->GetRunButton()->IsEnabled());
}

TEST_F(SqlPageTest, AnUpdateSaysHowManyRowsItChanged) {
  OpenPage();
  Run("UPDATE orders SET note = 'x' WHERE id <= 3");
  EXPECT_EQ(Messages(), "Query executed. No result set. Rows affected: 3.");
  EXPECT_EQ(page_->GetResultNotebook()->GetSelection(), 1);
  EXPECT_EQ(page_->GetResultsGrid()->GetNumberCols(), 0);
}

TEST_F(SqlPageTest, AFailingQueryShowsTheDatabaseMessageAndStoresNothing) {
  report_->SetSqlForServerType("SQLite", "SELECT 1");
  OpenPage();
  Run("SELECT id FROM orders");
  ASSERT_EQ(page_->GetResultsGrid()->GetNumberRows(), 1000);
  // Reset so only saves caused by the failing run are counted.
  saves_ = 0;
  Run("SELEC id FROM orders");
  EXPECT_NE(Messages().Lower().Find("syntax"), wxNOT_FOUND) << Messages();
  EXPECT_EQ(page_->GetResultNotebook()->GetSelection(), 1);
  EXPECT_EQ(Label(), "Query failed.");
  EXPECT_EQ(page_->GetResultsGrid()->GetNumberRows(), 0);
  EXPECT_EQ(report_->GetSqlForServerType("SQLite"), "SELECT id FROM orders");
  EXPECT_EQ(saves_, 0);
  EXPECT_TRUE(page_->GetRunButton()->IsEnabled());
}

TEST_F(SqlPageTest, EmptySqlAndAMissingConnectionSaySo) {
  OpenPage();
  // Text of only spaces and line breaks counts as empty, and no query is sent.
  Run("   \n ");
  EXPECT_EQ(Messages(), "SQL is empty.");
  EXPECT_EQ(Label(), "SQL is empty.");

  // MySQL has no connection anywhere: the dialog is asked and cancelled.
  Choose(page_->GetDialectChoice(), "MySQL");
  Run("SELECT 1");
  // MySQL gets a chooser dialog because no connection exists for that dialect. With chooserResult_
  // empty, the dialog counts as cancelled.
  EXPECT_EQ(chooserCalls_, 1);
  EXPECT_EQ(chooserType_, "MySQL");
  EXPECT_FALSE(chooserPrefilled_);
  EXPECT_EQ(Messages(), "Selected connection is not a valid MySQL connection.");
  EXPECT_EQ(Label(), "No valid database connection.");
}

TEST_F(SqlPageTest, ASavedConnectionOfTheDialectIsUsedWithANote) {
  // The report's own connection is SQL Server, while the saved last working connection is the
  // SQLite file. Running SQLite SQL must therefore fall back to the saved one and say so.
  report_ = std::make_unique<Quorvel>("Sales");
  report_->SetConnectionString("Server=db.example;Database=sales;User Id=app;ServerType=SQL Server");
  SaveLastWorkingConnectionString(sqlite_);
  OpenPage();
  EXPECT_EQ(page_->GetSelectedDialect(), "SQL Server");
  Choose(page_->GetDialectChoice(), "SQLite");
  Run("SELECT count(*) AS n FROM orders");
  EXPECT_TRUE(Messages().StartsWith("Active report connection is SQL Server, but selected SQL is for SQLite. "
                                    "Running with saved SQLite connection.\n\nRows: 1. "))
      << Messages();
  // count(*) over the 5000 generated rows.
  EXPECT_EQ(page_->GetResultsGrid()->GetCellValue(0, 0), "5000");
}

// The page as wide as the first, unmaximised window leaves it: the status
// goes below the buttons rather than past the page's right edge.
TEST_F(SqlPageTest, OnANarrowPageTheStatusShowsWhole) {
  OpenPage();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page_, 1, wxEXPAND);
  frame_->SetSizer(sizer);
  // 545 pixels is the narrow width under test; the frame is shown and laid out so the sizer gives
  // the label its real position.
  frame_->SetClientSize(545, 480);
  frame_->Show();
  frame_->Layout();
  wxTheApp->Yield(true);
  const wxStaticText* label = page_->GetConnectionLabel();
  ASSERT_FALSE(Label().empty());
  const wxRect shown = label->GetRect();
  // The label's best size is compared, not its current size, so a label squeezed and clipped by
  // its sizer still fails.
  EXPECT_LE(shown.GetLeft() + label->GetBestSize().x, page_->GetClientSize().x)
      << "status at " << shown.GetLeft() << ", " << label->GetBestSize().x << " wide";
  EXPECT_GT(shown.GetTop(), page_->GetRunButton()->GetRect().GetBottom()) << "status beside the buttons";
}

TEST_F(SqlPageTest, GridLabelsUnnamedColumnsAndShowsNull) {
  OpenPage();
  QueryResult result;
  ResultSet set;
  // Each cell is an offset and a length into the arena bytes, as the expectations show: {0, 2}
  // reads "42", and a length of -1 stands for NULL.
  set.columns = {{"id", ""}, {"", ""}};
  set.rowCount = 1;
  set.arena = {'4', '2'};
  set.cells = {{0, 2}, {0, -1}};
  result.sets.push_back(set);
  page_->FillResultsGrid(result);
  wxGrid* grid = page_->GetResultsGrid();
  EXPECT_EQ(grid->GetColLabelValue(0), "id");
  // A column with an empty name is labelled by its position counted from 1.
  EXPECT_EQ(grid->GetColLabelValue(1), "Column 2");
  EXPECT_EQ(grid->GetCellValue(0, 0), "42");
  EXPECT_EQ(grid->GetCellValue(0, 1), "NULL");
  // An empty result clears the grid down to no columns.
  page_->FillResultsGrid(QueryResult());
  EXPECT_EQ(grid->GetNumberCols(), 0);
}

// Bytes that are not UTF-8 show as one replacement character each, as the
// rest of the program shows undecodable text, not as an empty cell.
TEST_F(SqlPageTest, ACellOfInvalidUtf8ShowsReplacementCharacters) {
  OpenPage();
  // Casting hex literals to text makes SQLite return the bytes as stored, with no UTF-8 check, so
  // the page itself must cope with whatever arrives.
  Run("select cast(x'41FF42' as text), cast(x'C0AF' as text), cast(x'E282AC' as text), cast(x'61E282' as text)");
  ASSERT_TRUE(Messages().StartsWith("Rows: 1.")) << Messages();
  wxGrid* grid = page_->GetResultsGrid();
  ASSERT_EQ(grid->GetNumberCols(), 4);
  const wxString replacement(wxUniChar(0xFFFD));
  EXPECT_EQ(grid->GetCellValue(0, 0), "A" + replacement + "B");
  EXPECT_EQ(grid->GetCellValue(0, 1), replacement + replacement);  // an overlong form, byte by byte
  EXPECT_EQ(grid->GetCellValue(0, 2), wxString(wxUniChar(0x20AC)));
  EXPECT_EQ(grid->GetCellValue(0, 3), "a" + replacement + replacement);  // a sequence cut short
}

// A cell of megabytes froze the window while the columns were sized to it.
TEST_F(SqlPageTest, AHugeCellShowsOnlyItsStart) {
  // huge is one 'a' followed by two-byte characters until it reaches 8 MiB. Its size is therefore
  // always odd, and (size - 1) / 2 is the number of two-byte characters.
  std::string huge = "a";
  while (huge.size() < 8u * 1024 * 1024) huge += "\xC3\xA9";  // e acute, cut inside a character
  std::string error;
  ASSERT_TRUE(CreateSqliteDatabase(dir_.File("big.db"), "CREATE TABLE big(id INTEGER, body TEXT);", &error)) << error;
  // The second call works on the file the first one made. hex(zeroblob(n)) gives 2n zeros, that is
  // n pairs of 00. Each pair is replaced by the same two-byte character, then 'a' is put in front,
  // so the stored text equals huge.
  ASSERT_TRUE(CreateSqliteDatabase(dir_.File("big.db"),
                                   "INSERT INTO big VALUES(1, replace(hex(zeroblob(" +
                                       std::to_string((huge.size() - 1) / 2) + ")), '00', '\xC3\xA9'));"
                                   "UPDATE big SET body = 'a' || body;",
                                   &error))
      << error;
  report_->SetConnectionString(SqliteConnectionString(dir_.File("big.db")));
  OpenPage();
  Run("SELECT id, body, length(body) FROM big");
  EXPECT_TRUE(Messages().StartsWith("Rows: 1.")) << Messages();
  wxGrid* grid = page_->GetResultsGrid();
  ASSERT_EQ(grid->GetNumberCols(), 3);
  // length counts characters. For a size of 1 + 2n, size / 2 is n, so n + 1 covers the 'a' and the
  // n characters.
  EXPECT_EQ(grid->GetCellValue(0, 2), std::to_string(huge.size() / 2 + 1));
  const wxString shown = grid->GetCellValue(0, 1);
  EXPECT_GT(shown.length(), 1000u);
  EXPECT_LT(shown.length(), 10000u);
  // Every character but the last must be a prefix of the full text, so the cut falls on a
  // character boundary. The last character is the ellipsis U+2026, which marks the cut.
  EXPECT_TRUE(wxString::FromUTF8(huge).StartsWith(shown.Left(shown.length() - 1)));
  EXPECT_EQ(shown.Last(), wxUniChar(0x2026));
}

TEST_F(SqlPageTest, EachDialectShowsItsOwnSqlAndConnection) {
  const wxString pg = "Server=pg.example;Port=5432;Database=sales;User Id=app;ServerType=PostgreSQL";
  report_->SetSqlForServerType("SQLite", "SELECT 'lite'");
  report_->SetSqlForServerType("PostgreSQL", "SELECT 'pg'");
  ASSERT_EQ(report_->SetConnectionStringForServerType("PostgreSQL", pg), 0);
  // Set after the PostgreSQL string, so SQLite is the report's active connection when the page
  // opens.
  report_->SetConnectionString(sqlite_);
  OpenPage();
  EXPECT_EQ(page_->GetEditor()->GetText(), "SELECT 'lite'");
  EXPECT_EQ(page_->GetConnectionTextCtrl()->GetValue(), report_->GetConnectionStringForServerType("SQLite"));
  EXPECT_EQ(Label(), "Active connection: SQLite");

  Choose(page_->GetDialectChoice(), "PostgreSQL");
  EXPECT_EQ(page_->GetEditor()->GetText(), "SELECT 'pg'");
  EXPECT_EQ(page_->GetConnectionTextCtrl()->GetValue(), report_->GetConnectionStringForServerType("PostgreSQL"));

  // Typed text marks the page; Cancel on the question keeps dialect and text.
  page_->GetEditor()->SetText("SELECT 'typed'");
  // Editor text that differs from the stored SQL adds the modified mark to the label.
  EXPECT_EQ(Label(), "Active connection: SQLite    modified");
  answer_ = wxCANCEL;
  // Switching back with unsaved text asks first. Cancel leaves both the dialect and the typed text
  // as they were.
  Choose(page_->GetDialectChoice(), "SQLite");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].message, "Save SQL changes for PostgreSQL?");
  EXPECT_EQ(boxes_[0].caption, "Report SQL");
  EXPECT_EQ(page_->GetSelectedDialect(), "PostgreSQL");
  EXPECT_EQ(page_->GetEditor()->GetText(), "SELECT 'typed'");

  // Yes saves the typed text for the dialect it was typed for.
  answer_ = wxYES;
  Choose(page_->GetDialectChoice(), "SQLite");
  EXPECT_EQ(report_->GetSqlForServerType("PostgreSQL"), "SELECT 'typed'");
  EXPECT_EQ(page_->GetEditor()->GetText(), "SELECT 'lite'");
  // Only the Yes answer saved; the cancelled switch did not call the callback.
  EXPECT_EQ(saves_, 1);
}

TEST_F(SqlPageTest, SaveRefusesAConnectionOfAnotherType) {
  OpenPage();
  page_->GetEditor()->SetText("SELECT 2");
  // ChangeValue sends no text event, so the connection text is only read when Save is pressed.
  page_->GetConnectionTextCtrl()->ChangeValue("Server=my.example;Database=x;User Id=u;ServerType=MySQL");
  Click(page_->GetSaveButton());
  EXPECT_EQ(Messages(), "Connection string is not a valid SQLite connection.");
  EXPECT_EQ(Label(), "No valid database connection.");
  // The SQL is not saved when the connection is of another server type.
  EXPECT_NE(report_->GetSqlForServerType("SQLite"), "SELECT 2");
  EXPECT_EQ(saves_, 0);

  // An empty connection string is accepted, and the SQL is saved alone.
  page_->GetConnectionTextCtrl()->ChangeValue("");
  Click(page_->GetSaveButton());
  EXPECT_EQ(Messages(), "SQL saved in report.");
  EXPECT_EQ(report_->GetSqlForServerType("SQLite"), "SELECT 2");
  EXPECT_EQ(saves_, 1);
}

TEST_F(SqlPageTest, ATypedPasswordGoesToTheCredentialStoreOnly) {
  OpenPage();
  Choose(page_->GetDialectChoice(), "PostgreSQL");
  page_->GetConnectionTextCtrl()->ChangeValue(
      "Server=pg.example;Port=5432;Database=sales;User Id=app;Password=top-secret;ServerType=PostgreSQL");
  Click(page_->GetSaveButton());
  const wxString stored = report_->GetConnectionStringForServerType("PostgreSQL");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.Find("top-secret"), wxNOT_FOUND) << stored;
  EXPECT_EQ(page_->GetConnectionTextCtrl()->GetValue().Find("top-secret"), wxNOT_FOUND);
  EXPECT_EQ(LoadLastWorkingConnectionString("PostgreSQL").Find("top-secret"), wxNOT_FOUND);
  ASSERT_EQ(store_->secrets.size(), 1u);
  EXPECT_EQ(store_->secrets.begin()->second, "top-secret");
}

TEST_F(SqlPageTest, ALockedStoreKeepsThePasswordOutOfTheReportAndTheWindowUsable) {
  store_->available = false;
  OpenPage();
  Choose(page_->GetDialectChoice(), "PostgreSQL");
  chooserResult_ = DbConnectionInfo();
  chooserResult_->driver = DriverNameForServerType("PostgreSQL");
  chooserResult_->server = "pg.example";
  chooserResult_->port = 5432;
  chooserResult_->user = "app";
  chooserResult_->password = "top-secret";
  chooserRemember_ = true;
  Click(page_->GetModifyConnectionButton());
  const wxString stored = report_->GetConnectionStringForServerType("PostgreSQL");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.Find("top-secret"), wxNOT_FOUND);
  EXPECT_EQ(saves_, 1);
}

// The same run against the server databases of the test script.
struct ServerCase {
  const char* prefix;
  const char* driver;
  const char* dialect;
};

// Reuses the whole SQLite fixture, adding only the server parameter.
class SqlPageServerTest : public SqlPageTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(SqlPageServerTest, RunsSelectsUpdatesAndShowsErrors) {
  const ServerCase& server = GetParam();
  const auto info = testsupport::ServerFromEnvironment(server.prefix, server.driver);
  // Skipped rather than failed when the server variables are missing.
  if (!info) GTEST_SKIP() << server.prefix << "_* not set: start the servers with scripts/test.sh";
  ASSERT_EQ(report_->SetConnectionStringForServerType(server.dialect, BuildConnectionString(*info)), 0);
  OpenPage();
  Choose(page_->GetDialectChoice(), server.dialect);
  // Dropping first clears a table left over from an earlier run that stopped before its last DROP.
  Run("DROP TABLE IF EXISTS quorvels_sql_page");
  Run("CREATE TABLE quorvels_sql_page (id INTEGER)");
  Run("INSERT INTO quorvels_sql_page VALUES (1), (2), (3)");
  Run("UPDATE quorvels_sql_page SET id = id + 10");
  EXPECT_EQ(Messages(), "Query executed. No result set. Rows affected: 3.");
  Run("SELECT id, NULL AS empty_value FROM quorvels_sql_page ORDER BY id");
  EXPECT_TRUE(Messages().StartsWith("Rows: 3. ")) << Messages();
  EXPECT_EQ(page_->GetResultsGrid()->GetCellValue(2, 0), "13");
  EXPECT_EQ(page_->GetResultsGrid()->GetCellValue(0, 1), "NULL");
  Run("SELEC 1");
  EXPECT_EQ(Label(), "Query failed.");
  EXPECT_NE(Messages().Lower().Find("syntax"), wxNOT_FOUND) << Messages();
  Run("DROP TABLE quorvels_sql_page");
}

// The name generator appends the dialect to each test's name, giving PostgreSQL and MySQL as the
// two suffixes.
INSTANTIATE_TEST_SUITE_P(Servers, SqlPageServerTest,
                         ::testing::Values(ServerCase{"QUORVELS_PG", "PostgreSQL (libpq)", "PostgreSQL"},
                                           ServerCase{"QUORVELS_MY", "MySQL (MariaDB Connector/C)", "MySQL"}),
                         [](const auto& info) { return std::string(info.param.dialect); });

// Each case is a line count and the width expected with 7 passed as the second argument. Each
// digit adds 7, and 8 is added once. Counts under 100 still get two digits: 0, 1 and 99 give 22,
// 100 and 999 give 29, and 1000 gives 36.
TEST(LineNumberMargin, WidensWithTheDigitsOfTheLineCount) {
  struct Case {
    int lines;
    int width;
  } cases[] = {{0, 2 * 7 + 8}, {1, 2 * 7 + 8}, {99, 2 * 7 + 8}, {100, 3 * 7 + 8}, {999, 3 * 7 + 8},
               {1000, 4 * 7 + 8}};
  for (const Case& c : cases) EXPECT_EQ(LineNumberMarginWidth(c.lines, 7), c.width) << c.lines;
}

}  // namespace
