// The main window's "Report database connection..." and "Report SQL
// editor..." commands.
#include <wx/aui/auibook.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/app_services.h"
#include "app/quorvels_frame.h"
#include "app/sql_editor_page.h"
#include "db/remembered_password.h"
#include "model/quorvel.h"
#include "run_support/server_types.h"

void QuorvelsFrame::OnDatabaseConnection(wxCommandEvent&) {
  Quorvel* report = CurrentReport();
  if (!report) return;
  wxString dialect;
  // When a SQL editor tab of this report is selected, its chosen dialect picks which of the
  // report's connection strings is edited; otherwise the dialect stays empty and the report's main
  // connectionString is used.
  const int selection = m_notebook ? m_notebook->GetSelection() : wxNOT_FOUND;
  if (selection != wxNOT_FOUND) {
    auto* page = dynamic_cast<ReportSqlEditorPage*>(m_notebook->GetPage(static_cast<size_t>(selection)));
    if (page && page->GetLinkedReport() == report) dialect = page->GetSelectedDialect();
  }

  wxString text = dialect.empty() ? report->connectionString : report->GetConnectionStringForServerType(dialect);
  // A dialect's string that is invalid, or that names another server type, is replaced by the last
  // working string saved for that dialect; if that is still invalid, the one saved with no dialect
  // is used.
  if (!dialect.empty() &&
      (!IsValidConnectionString(text) || !ServerTypesMatch(GetConnectionServerType(text), dialect)))
    text = LoadLastWorkingConnectionString(dialect);
  if (!IsValidConnectionString(text)) text = LoadLastWorkingConnectionString(wxString());

  DbConnectionInfo prefill;
  // The dialog is prefilled only when the text parses. A remembered password, if found, is filled
  // into the prefill, and finding it becomes the default of the remember choice.
  const bool prefilled = IsValidConnectionString(text) && ParseConnectionString(text, &prefill);
  bool remembered = false;
  if (prefilled) FillRememberedPassword(&prefill, nullptr, &remembered);
  DbConnectionInfo chosen;
  bool remember = remembered;
  // Cancelling the dialog returns with the report unchanged.
  if (!ChooseConnection(this, prefilled ? &prefill : nullptr, dialect, &chosen, &remember)) return;

  const KeptConnection kept = KeepChosenConnection(chosen, remember, remembered ? &prefill : nullptr);
  const wxString& formatted = kept.text;
  // A nonzero result means the string was not stored; nothing else is changed then.
  if (report->SetConnectionStringForServerType(dialect, formatted) != 0) {
    ShowMessage(_("Cannot apply database connection."), _("Message"), wxOK | wxCENTRE);
    return;
  }
  ApplyConnectionToReportTree(report, dialect, formatted);
  SaveLastWorkingConnectionString(formatted);
  // The report changed: it stays marked until its file is written.
  SetReportModified(report, true);
  // The message tells whether the file write succeeded; a password note turns it into a warning
  // either way.
  const bool fileSaved = SaveCurrentReport(false);
  ShowReportProperties();
  const wxString saved = WithReportFileOutcome(_("Report database connection saved."), fileSaved);
  if (kept.passwordNote.empty()) {
    ShowMessage(saved, _("Database connection"), wxOK | (fileSaved ? wxICON_INFORMATION : wxICON_WARNING));
  } else {
    ShowMessage(saved + "\n\n" + kept.passwordNote, _("Database connection"), wxOK | wxICON_WARNING);
  }
}

void QuorvelsFrame::OnSqlEditor(wxCommandEvent&) {
  Quorvel* report = CurrentReport();
  if (!report || !m_notebook) return;
  // A report has at most one SQL editor tab: an existing one is selected instead of opening
  // another.
  for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
    auto* page = dynamic_cast<ReportSqlEditorPage*>(m_notebook->GetPage(i));
    if (page && page->GetLinkedReport() == report) {
      m_notebook->SetSelection(i);
      return;
    }
  }
  auto* page = new ReportSqlEditorPage(m_notebook, report, [this, report] {
    // The page changed the report: it stays marked until its file is written.
    SetReportModified(report, true);
    const bool fileSaved = SaveReport(report, false);
    ShowReportProperties();
    return fileSaved;
  });
  m_notebook->AddPage(page, SqlEditorTabTitle(report), true);
}
