#pragma once

#include <functional>

#include <wx/panel.h>
#include <wx/string.h>

#include "app/report_tabs.h"
#include "db/connection_info.h"
#include "db/result_set.h"

class Quorvel;
class wxButton;
class wxChoice;
class wxCommandEvent;
class wxGrid;
class wxNotebook;
class wxStaticText;
class wxStyledTextCtrl;
class wxStyledTextEvent;
class wxTextCtrl;

// Asks the user for a connection (the Connect dialog). Pre-filled from
// prefill when it is given, else with the server type alone. *remember says
// on the way in whether prefill's password came from the credential store
// (the box starts ticked). True on OK with the description that connected
// and the "Remember password" tick in *remember.
using ConnectionChooser = std::function<bool(wxWindow* parent, const DbConnectionInfo* prefill,
                                             const wxString& serverType, DbConnectionInfo* chosen, bool* remember)>;
// The Connect dialog; tests put their own chooser in its place.
bool ChooseConnectionWithDialog(wxWindow* parent, const DbConnectionInfo* prefill, const wxString& serverType,
                                DbConnectionInfo* chosen, bool* remember);
void SetConnectionChooser(ConnectionChooser chooser);
bool ChooseConnection(wxWindow* parent, const DbConnectionInfo* prefill, const wxString& serverType,
                      DbConnectionInfo* chosen, bool* remember);

// Message boxes of the page go through this hook so that a test never waits
// on one; empty means wxMessageBox.
using SqlPageMessageBox = std::function<int(const wxString& message, const wxString& caption, long style)>;
void SetSqlPageMessageBox(SqlPageMessageBox handler);

// A tab where the user edits a report's SQL per dialect, chooses the
// dialect's connection and runs the SQL. It points at its report.
class ReportSqlEditorPage : public wxPanel, public LinkedReportPage {
 public:
  // onSqlSaved writes the report file after the page changed the report; it
  // tells whether the file was written (a cancelled save dialog is no).
  ReportSqlEditorPage(wxWindow* parent, Quorvel* report, std::function<bool()> onSqlSaved);
  ~ReportSqlEditorPage() override;

  ReportTabKind GetTabKind() const override { return ReportTabKind::SqlEditor; }
  Quorvel* GetLinkedReport() const override { return report; }

  wxString GetSelectedDialect() const;
  void SelectDialectForReport();
  void LoadSqlForDialect();
  bool SaveSqlToReport(bool showMessage);
  wxString GetConnectionText() const;
  bool ApplyConnectionString(bool showMessage);
  // The connection string applied, or empty. A sentence about the
  // remembered password goes to *passwordNote when given, else to the
  // Messages page.
  wxString ModifyConnection(const wxString& dialect, wxString* passwordNote = nullptr);
  void UpdateConnectionLabel();
  // The status beside the buttons; the row is laid out again when it changed.
  void ShowStatus(const wxString& text);
  // Shows the report's connection for the selected dialect again, also over
  // text in the box: a connection chosen elsewhere must not be undone by the
  // next run applying the old text.
  void ReloadConnectionText();
  void ShowMessage(const wxString& text);
  void UpdateLineNumberMargin();

  // The run and its grid (sql_query_run.cpp).
  void SetupResultsGrid();
  void ClearResultsGrid();
  void FillResultsGrid(const QueryResult& result);
  void RunQuery();

  // Parts of the page, for the main window and for tests.
  wxChoice* GetDialectChoice() const { return dialectChoice; }
  wxStyledTextCtrl* GetEditor() const { return editor; }
  wxNotebook* GetResultNotebook() const { return resultNotebook; }
  wxGrid* GetResultsGrid() const { return resultsGrid; }
  wxTextCtrl* GetMessagesText() const { return messagesText; }
  wxButton* GetRunButton() const { return runButton; }
  wxButton* GetSaveButton() const { return saveButton; }
  wxTextCtrl* GetConnectionTextCtrl() const { return connectionText; }
  wxButton* GetModifyConnectionButton() const { return modifyConnectionButton; }
  wxStaticText* GetConnectionLabel() const { return connectionLabel; }
  bool IsSqlModified() const { return sqlModified; }

 private:
  void SetupSqlEditor();
  int ShowBox(const wxString& message, const wxString& caption, long style);
  void OnDialectChanged(wxCommandEvent& event);
  void OnRunQuery(wxCommandEvent& event);
  void OnSaveToReport(wxCommandEvent& event);
  void OnModifyConnection(wxCommandEvent& event);
  void OnEditorChanged(wxStyledTextEvent& event);
  void OnEditorUpdated(wxStyledTextEvent& event);

  Quorvel* report = nullptr;
  std::function<bool()> onSqlSaved;
  wxChoice* dialectChoice = nullptr;
  wxStyledTextCtrl* editor = nullptr;
  wxNotebook* resultNotebook = nullptr;
  wxGrid* resultsGrid = nullptr;
  wxTextCtrl* messagesText = nullptr;
  wxButton* runButton = nullptr;
  wxButton* saveButton = nullptr;
  wxTextCtrl* connectionText = nullptr;
  wxButton* modifyConnectionButton = nullptr;
  wxStaticText* connectionLabel = nullptr;
  wxString loadedDialect;
  bool sqlModified = false;
  bool loading = false;
};

// "SQL - " and the report file's name without folder and extension, else
// the report's name, else "report".
wxString SqlEditorTabTitle(const Quorvel* report);

// The label text of the connection status line.
wxString FormatSqlPageStatus(const Quorvel* report, bool sqlModified);

// Width of the line-number margin for a line count, given the width of one
// nine in the line-number style.
int LineNumberMarginWidth(int lineCount, int nineWidth);
