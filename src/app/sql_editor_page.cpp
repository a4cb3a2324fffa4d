/*
 * Builds the page that edits a report's SQL per dialect: a dialect choice, a connection box, a
 * styled SQL editor and a results notebook. The report holds an SQL text and a connection string
 * per server type. loadedDialect names the one the editor holds, so saves and connection changes
 * go there even while the choice shows another. The loading flag mutes the change handlers while
 * the code itself sets the choice or the text. Connection choosing and message boxes go through
 * replaceable handlers in function-local statics, falling back to the connect dialog and
 * wxMessageBox.
 */
#include "app/sql_editor_page.h"

#include <utility>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include "app/app_services.h"
#include "db/remembered_password.h"
#include "db_ui/connect_dialog.h"
#include "model/quorvel.h"
#include "run_support/server_types.h"

namespace {

// The choice's entries in order; index 0 is also the fallback when no entry matches the report's
// server type.
const char* const kDialects[] = {"SQL Server", "SQLite", "MySQL", "PostgreSQL", "Oracle"};

// Keyword set 0 of the SQL lexer, drawn blue; words are separated by single spaces.
const char* const kSqlKeywords =
    "select from where join inner left right full outer cross on using group by having order top distinct insert "
    "into values update set delete merge create alter drop truncate table view procedure function begin end if "
    "else case when then union all as and or not null is like in exists between with declare exec try catch "
    "print raiserror over partition by apply pivot default identity output option";
// Keyword set 1, drawn magenta; it holds function names as well as type names.
const char* const kSqlTypeKeywords =
    "varchar nvarchar char nchar text ntext int integer bigint smallint tinyint bit decimal numeric money float "
    "real date datetime datetime2 time timestamp uniqueidentifier xml varbinary image coalesce convert cast "
    "getdate current_timestamp nullif isnull sum avg min max count row_number lead lag";

// Starts empty; while it stays empty ChooseConnection uses the connect dialog.
ConnectionChooser& CurrentChooser() {
  static ConnectionChooser chooser;
  return chooser;
}

// Starts empty; while it stays empty ShowBox uses wxMessageBox.
SqlPageMessageBox& CurrentMessageBox() {
  static SqlPageMessageBox handler;
  return handler;
}

// The stored text as the connection box shows it: never with a password.
wxString WithoutPassword(const wxString& text) {
  if (text.empty()) return text;
  DbConnectionInfo info;
  // Text that does not parse is redacted as a whole instead of rebuilt from parts.
  if (!ParseConnectionString(text, &info)) return RedactConnectionString(text);
  // Text without a password is returned as written, not rebuilt, so its form is kept.
  if (info.password.empty()) return text;
  info.password.clear();
  return BuildConnectionString(info);
}

// Both checks must hold: a well-formed string, and a server type that matches the dialect.
bool IsUsableFor(const wxString& text, const wxString& dialect) {
  return IsValidConnectionString(text) && ServerTypesMatch(GetConnectionServerType(text), dialect);
}

}  // namespace

bool ChooseConnectionWithDialog(wxWindow* parent, const DbConnectionInfo* prefill, const wxString& serverType,
                                DbConnectionInfo* chosen, bool* remember) {
  ConnectDialog dialog(parent);
  // With a prefill the remember box starts from *remember; without one only the server type is
  // set, with empty history lists.
  if (prefill) {
    dialog.SetConnectionInfo(*prefill, remember && *remember);
  } else {
    dialog.SetServerHistory({}, {}, {}, {}, serverType);
  }
  // Any other result leaves *chosen and *remember as they were.
  if (dialog.ShowModal() != wxID_OK) return false;
  if (chosen) *chosen = dialog.GetResultInfo();
  if (remember) *remember = dialog.IsRememberPasswordChecked();
  return true;
}

void SetConnectionChooser(ConnectionChooser chooser) { CurrentChooser() = std::move(chooser); }

bool ChooseConnection(wxWindow* parent, const DbConnectionInfo* prefill, const wxString& serverType,
                      DbConnectionInfo* chosen, bool* remember) {
  // An installed chooser replaces the dialog entirely.
  if (CurrentChooser()) return CurrentChooser()(parent, prefill, serverType, chosen, remember);
  return ChooseConnectionWithDialog(parent, prefill, serverType, chosen, remember);
}

void SetSqlPageMessageBox(SqlPageMessageBox handler) { CurrentMessageBox() = std::move(handler); }

wxString SqlEditorTabTitle(const Quorvel* report) {
  // The file name without its extension comes first, then the report's name, then a fixed word; a
  // path to a file named sales gives "SQL - sales".
  wxString title = report && !report->path.empty() ? wxFileName(report->path).GetName() : wxString();
  if (title.empty() && report) title = report->name;
  if (title.empty()) title = _("report");
  return _("SQL - ") + title;
}

wxString FormatSqlPageStatus(const Quorvel* report, bool sqlModified) {
  if (!report) return _("No report.");
  const wxString type = ServerTypeFromConnectionString(report->connectionString);
  wxString label = _("Active connection: ") + (type.empty() ? _("no active connection") : type);
  if (sqlModified) label += _("    modified");
  return label;
}

// Digits of the line count, counting at least one line and using at least two digits, times the
// width of a nine, plus 8: 1234 lines with a 7-pixel nine give 4*7+8=36, and 5 lines give
// 2*7+8=22.
int LineNumberMarginWidth(int lineCount, int nineWidth) {
  int digits = 0;
  for (int count = lineCount < 1 ? 1 : lineCount; count > 0; count /= 10) ++digits;
  if (digits < 2) digits = 2;
  return digits * nineWidth + 8;
}

ReportSqlEditorPage::ReportSqlEditorPage(wxWindow* parent, Quorvel* report_, std::function<bool()> onSqlSaved_)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      report(report_),
      onSqlSaved(std::move(onSqlSaved_)) {
  // The layout is built first, then the editor and grid are set up and the dialect's SQL loaded;
  // handlers are bound last, so the initial loading raises no change handling.
  auto* main = new wxBoxSizer(wxVERTICAL);

  // Wraps, so that on a narrow page the status goes to a line of its own
  // instead of being cut off.
  auto* top = new wxWrapSizer(wxHORIZONTAL);
  top->Add(new wxStaticText(this, wxID_ANY, _("SQL for:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  wxArrayString dialects;
  for (const char* dialect : kDialects) dialects.Add(dialect);
  dialectChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, dialects, 0,
                               wxDefaultValidator, "choice");
  top->Add(dialectChoice, 0, wxRIGHT, 8);
  modifyConnectionButton = new wxButton(this, wxID_ANY, _("Modify connection"));
  top->Add(modifyConnectionButton, 0, wxRIGHT, 6);
  runButton = new wxButton(this, wxID_ANY, _("Run"));
  top->Add(runButton, 0, wxRIGHT, 6);
  saveButton = new wxButton(this, wxID_ANY, _("Save to report"));
  top->Add(saveButton, 0, wxRIGHT, 10);
  // Proportion 1 lets the status take the rest of its row.
  connectionLabel = new wxStaticText(this, wxID_ANY, wxString());
  top->Add(connectionLabel, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 4);
  main->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

  auto* connectionRow = new wxBoxSizer(wxHORIZONTAL);
  connectionRow->Add(new wxStaticText(this, wxID_ANY, _("Connection:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  connectionText = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "text");
  connectionRow->Add(connectionText, 1);
  main->Add(connectionRow, 0, wxEXPAND | wxALL, 6);

  auto* splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
  editor = new wxStyledTextCtrl(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "stcwindow");
  resultNotebook = new wxNotebook(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  resultsGrid = new wxGrid(resultNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
  resultsGrid->CreateGrid(0, 0);
  messagesText = new wxTextCtrl(resultNotebook, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL, wxDefaultValidator, "text");
  resultNotebook->AddPage(resultsGrid, _("Results"), true);
  resultNotebook->AddPage(messagesText, _("Messages"), false);
  splitter->SetMinimumPaneSize(120);
  // The editor gets a 260-pixel top pane; neither pane shrinks below 120 pixels.
  splitter->SplitHorizontally(editor, resultNotebook, 260);
  main->Add(splitter, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(main);

  SetupSqlEditor();
  SetupResultsGrid();
  // Must come before LoadSqlForDialect, which reads the SQL and connection text of the selected
  // dialect.
  SelectDialectForReport();
  LoadSqlForDialect();
  UpdateConnectionLabel();

  dialectChoice->Bind(wxEVT_CHOICE, &ReportSqlEditorPage::OnDialectChanged, this);
  runButton->Bind(wxEVT_BUTTON, &ReportSqlEditorPage::OnRunQuery, this);
  saveButton->Bind(wxEVT_BUTTON, &ReportSqlEditorPage::OnSaveToReport, this);
  modifyConnectionButton->Bind(wxEVT_BUTTON, &ReportSqlEditorPage::OnModifyConnection, this);
  editor->Bind(wxEVT_STC_CHANGE, &ReportSqlEditorPage::OnEditorChanged, this);
  editor->Bind(wxEVT_STC_UPDATEUI, &ReportSqlEditorPage::OnEditorUpdated, this);
}

ReportSqlEditorPage::~ReportSqlEditorPage() = default;

void ReportSqlEditorPage::SetupSqlEditor() {
  editor->SetBufferedDraw(true);
  editor->SetLayoutCache(wxSTC_CACHE_PAGE);
  editor->SetWrapMode(wxSTC_WRAP_NONE);
  editor->SetUseHorizontalScrollBar(true);
  // A scroll width of 1 with tracking on lets the horizontal bar grow to the widest line drawn,
  // not a fixed width.
  editor->SetScrollWidth(1);
  editor->SetScrollWidthTracking(true);
  editor->SetTabWidth(4);
  editor->SetUseTabs(false);

  // Consolas is a face of another platform: where it is missing the
  // desktop's own fixed-width font stays.
  wxFont font = wxSystemSettings::GetFont(wxSYS_ANSI_FIXED_FONT);
  if (wxFontEnumerator::IsValidFacename("Consolas")) font.SetFaceName("Consolas");
  font.SetPointSize(11);
  // Falls back to 11 points for an unusable font; line numbers are one point smaller, except at 8
  // points or less.
  const int normalSize = font.IsOk() ? font.GetPointSize() : 11;
  const int lineNumberSize = normalSize > 8 ? normalSize - 1 : normalSize;

  editor->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
  editor->StyleSetSize(wxSTC_STYLE_DEFAULT, normalSize);
  editor->StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
  editor->StyleSetForeground(wxSTC_STYLE_DEFAULT, *wxBLACK);
  // Copies the default style to every style, so it follows the default's settings and comes before
  // the specific styles below.
  editor->StyleClearAll();
  editor->StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour(245, 245, 245));
  editor->StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour(115, 115, 115));
  editor->StyleSetFont(wxSTC_STYLE_LINENUMBER, font);
  editor->StyleSetSize(wxSTC_STYLE_LINENUMBER, lineNumberSize);

  editor->SetLexer(wxSTC_LEX_SQL);
  editor->SetKeyWords(0, kSqlKeywords);
  editor->SetKeyWords(1, kSqlTypeKeywords);
  editor->StyleSetForeground(wxSTC_SQL_WORD, wxColour(0, 0, 255));
  editor->StyleSetForeground(wxSTC_SQL_WORD2, wxColour(255, 0, 255));
  for (int style : {wxSTC_SQL_COMMENT, wxSTC_SQL_COMMENTLINE, wxSTC_SQL_COMMENTDOC})
    editor->StyleSetForeground(style, wxColour(0, 128, 0));
  editor->StyleSetForeground(wxSTC_SQL_STRING, wxColour(255, 0, 0));
  editor->StyleSetForeground(wxSTC_SQL_CHARACTER, wxColour(255, 0, 0));
  editor->StyleSetForeground(wxSTC_SQL_NUMBER, *wxBLACK);
  editor->StyleSetForeground(wxSTC_SQL_OPERATOR, wxColour(128, 128, 128));
  // These lexer styles are given the editor's font and size explicitly.
  for (int style : {0, 5, 1, 2, 10, 6, 7, 4, 16, 11, 23}) {
    editor->StyleSetFont(style, font);
    editor->StyleSetSize(style, normalSize);
  }

  editor->SetCaretLineVisible(true);
  editor->SetCaretLineBackground(wxColour(250, 250, 250));
  editor->SetSelBackground(true, wxColour(204, 232, 255));
  editor->SetSelForeground(false, *wxBLACK);
  // Margin 0 shows line numbers; its width comes from UpdateLineNumberMargin.
  editor->SetMarginType(0, wxSTC_MARGIN_NUMBER);
  UpdateLineNumberMargin();
}

void ReportSqlEditorPage::UpdateLineNumberMargin() {
  if (!editor) return;
  // Measured in the line-number style, so the margin follows that style's font.
  const int nine = editor->TextWidth(wxSTC_STYLE_LINENUMBER, "9");
  const int width = LineNumberMarginWidth(editor->GetLineCount(), nine);
  // Set only on change, since this runs at every editor UI update.
  if (editor->GetMarginWidth(0) != width) editor->SetMarginWidth(0, width);
}

int ReportSqlEditorPage::ShowBox(const wxString& message, const wxString& caption, long style) {
  // An installed handler takes the place of the message box, and its return is used as the answer.
  if (CurrentMessageBox()) return CurrentMessageBox()(message, caption, style);
  return wxMessageBox(message, caption, style, this);
}

wxString ReportSqlEditorPage::GetSelectedDialect() const {
  if (!dialectChoice) return wxString();
  return dialectChoice->GetStringSelection();
}

void ReportSqlEditorPage::SelectDialectForReport() {
  wxString type = report ? ServerTypeFromConnectionString(report->connectionString) : wxString();
  // Without a known server type the first dialect's name is used; if no entry matches, selection
  // stays 0.
  if (type.empty()) type = "SQL Server";
  int selection = 0;
  for (unsigned i = 0; i < dialectChoice->GetCount(); ++i) {
    if (ServerTypesMatch(dialectChoice->GetString(i), type)) {
      selection = static_cast<int>(i);
      break;
    }
  }
  // loading is set around SetSelection so OnDialectChanged returns at once should that raise an
  // event.
  loading = true;
  dialectChoice->SetSelection(selection);
  loading = false;
  // Taken from the choice rather than from type, so it is always one of the choice's own names.
  loadedDialect = GetSelectedDialect();
}

void ReportSqlEditorPage::LoadSqlForDialect() {
  loading = true;
  editor->SetText(report ? report->GetSqlForServerType(GetSelectedDialect()) : wxString());
  // Emptying the undo buffer keeps undo from bringing back the previous dialect's text.
  editor->EmptyUndoBuffer();
  sqlModified = false;
  loading = false;
  UpdateLineNumberMargin();
  UpdateConnectionLabel();
}

void ReportSqlEditorPage::UpdateConnectionLabel() {
  // A focused box is not overwritten, so text being typed there stays; ReloadConnectionText sets
  // it regardless of focus.
  if (connectionText && !connectionText->HasFocus()) {
    const wxString stored = report ? report->GetConnectionStringForServerType(GetSelectedDialect()) : wxString();
    connectionText->ChangeValue(WithoutPassword(stored));
  }
  ShowStatus(FormatSqlPageStatus(report, sqlModified));
}

void ReportSqlEditorPage::ShowStatus(const wxString& text) {
  // The same text skips SetLabel and the Layout that follows it.
  if (connectionLabel->GetLabel() == text) return;
  connectionLabel->SetLabel(text);
  // A longer status may no longer fit beside the buttons.
  Layout();
}

void ReportSqlEditorPage::ReloadConnectionText() {
  if (connectionText) {
    const wxString stored = report ? report->GetConnectionStringForServerType(GetSelectedDialect()) : wxString();
    connectionText->ChangeValue(WithoutPassword(stored));
  }
  UpdateConnectionLabel();
}

void ReportSqlEditorPage::ShowMessage(const wxString& text) {
  // Index 1 of the result notebook is the Messages page.
  messagesText->SetValue(text);
  resultNotebook->SetSelection(1);
}

wxString ReportSqlEditorPage::GetConnectionText() const {
  if (!connectionText) return wxString();
  wxString text = connectionText->GetValue();
  text.Trim(true).Trim(false);
  return text;
}

bool ReportSqlEditorPage::ApplyConnectionString(bool showMessage) {
  if (!report) return false;
  wxString text = GetConnectionText();
  // An empty box applies nothing and counts as success.
  if (text.empty()) return true;
  // The dialect the editor's text belongs to, not the choice's current selection.
  const wxString dialect = loadedDialect;
  // The box never shows a stored password: applying it unchanged keeps the
  // stored text, so an older report's password goes on working.
  const wxString stored = report->GetConnectionStringForServerType(dialect);
  // Unchanged text that matches the stored string shown without its password is success, with
  // nothing written.
  if (!stored.empty() && text == WithoutPassword(stored) && IsUsableFor(stored, dialect)) return true;
  if (!IsUsableFor(text, dialect)) {
    if (showMessage) {
      ShowMessage(_("Connection string is not a valid ") + dialect + _(" connection."));
      ShowStatus(_("No valid database connection."));
    }
    return false;
  }
  DbConnectionInfo info;
  // A text carrying a password is rebuilt from its parsed parts before it is stored.
  if (ParseConnectionString(text, &info) && !info.password.empty()) text = FormatConnectionString(info, true);
  // A nonzero result means the report did not take the string; nothing else is changed then.
  if (report->SetConnectionStringForServerType(dialect, text) != 0) {
    if (showMessage) ShowBox(_("Cannot apply database connection."), _("Database connection"), wxOK | wxICON_ERROR);
    return false;
  }
  // Only after the report accepted the string does it go to the report tree and become the last
  // working one.
  ApplyConnectionToReportTree(report, dialect, text);
  SaveLastWorkingConnectionString(text);
  return true;
}

bool ReportSqlEditorPage::SaveSqlToReport(bool showMessage) {
  // SQL is stored only once the connection applies; on failure sqlModified stays set.
  if (!report || !ApplyConnectionString(showMessage)) return false;
  report->SetSqlForServerType(loadedDialect, editor->GetText());
  sqlModified = false;
  // Without a callback the file counts as saved; otherwise the callback's result goes into the
  // message.
  const bool fileSaved = !onSqlSaved || onSqlSaved();
  if (showMessage) ShowMessage(WithReportFileOutcome(_("SQL saved in report."), fileSaved));
  UpdateConnectionLabel();
  return true;
}

wxString ReportSqlEditorPage::ModifyConnection(const wxString& dialect, wxString* passwordNote) {
  if (passwordNote) passwordNote->clear();
  if (!report) return wxString();
  wxString start = report->GetConnectionStringForServerType(dialect);
  // When the report's string is unusable for this dialect, the last working string for it becomes
  // the start.
  if (!IsUsableFor(start, dialect)) start = LoadLastWorkingConnectionString(dialect);
  DbConnectionInfo prefill;
  const bool prefilled = IsValidConnectionString(start) && ParseConnectionString(start, &prefill);
  bool remembered = false;
  // May fill the prefill's password and set remembered; the remember box starts from that, and the
  // prefill reaches KeepChosenConnection only when it was remembered.
  if (prefilled) FillRememberedPassword(&prefill, nullptr, &remembered);
  DbConnectionInfo chosen;
  bool remember = remembered;
  if (!ChooseConnection(this, prefilled ? &prefill : nullptr, dialect, &chosen, &remember)) return wxString();
  const KeptConnection kept = KeepChosenConnection(chosen, remember, remembered ? &prefill : nullptr);
  // With passwordNote the caller gets the note; otherwise a nonempty note goes to the Messages
  // page.
  if (passwordNote) {
    *passwordNote = kept.passwordNote;
  } else if (!kept.passwordNote.empty()) {
    ShowMessage(kept.passwordNote);
  }
  const wxString& text = kept.text;
  if (report->SetConnectionStringForServerType(dialect, text) != 0) {
    ShowBox(_("Cannot apply database connection."), _("Database connection"), wxOK | wxICON_ERROR);
    return wxString();
  }
  ApplyConnectionToReportTree(report, dialect, text);
  SaveLastWorkingConnectionString(text);
  // The callback's result is not used here, unlike in SaveSqlToReport.
  if (onSqlSaved) onSqlSaved();
  UpdateConnectionLabel();
  return text;
}

void ReportSqlEditorPage::OnSaveToReport(wxCommandEvent&) { SaveSqlToReport(true); }

void ReportSqlEditorPage::OnModifyConnection(wxCommandEvent&) { ModifyConnection(GetSelectedDialect()); }

void ReportSqlEditorPage::OnRunQuery(wxCommandEvent&) { RunQuery(); }

void ReportSqlEditorPage::OnDialectChanged(wxCommandEvent&) {
  // Ignores a selection set by the code itself.
  if (loading) return;
  // Yes saves to the old dialect before switching, No drops the edits, Cancel puts the old dialect
  // back in the choice.
  if (sqlModified) {
    const int answer = ShowBox(_("Save SQL changes for ") + loadedDialect + "?", _("Report SQL"),
                               wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer == wxCANCEL) {
      loading = true;
      const int index = dialectChoice->FindString(loadedDialect);
      if (index != wxNOT_FOUND) dialectChoice->SetSelection(index);
      loading = false;
      return;
    }
    // Shows no message; the switch goes ahead whatever SaveSqlToReport returns.
    if (answer == wxYES) SaveSqlToReport(false);
  }
  // Set before loading, so later saves and connection changes go to the new dialect.
  loadedDialect = GetSelectedDialect();
  LoadSqlForDialect();
}

void ReportSqlEditorPage::OnEditorChanged(wxStyledTextEvent& event) {
  // Skip lets other handlers of the change see the event too.
  event.Skip();
  // Text set by LoadSqlForDialect does not mark the SQL modified.
  if (loading) return;
  sqlModified = true;
  UpdateConnectionLabel();
}

void ReportSqlEditorPage::OnEditorUpdated(wxStyledTextEvent& event) {
  event.Skip();
  // Runs at each UI update, so the margin widens as soon as the line count gains a digit.
  UpdateLineNumberMargin();
}
