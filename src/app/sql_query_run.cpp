// The run of the SQL editor page: its own connection on the user-interface
// thread, the first result set in the grid, the outcome on the Messages page.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <memory>

#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/app_services.h"
#include "app/sql_editor_page.h"
#include "base/utf8_text.h"
#include "db/db_interfaces.h"
#include "db/driver_registry.h"
#include "model/quorvel.h"
#include "run_support/server_types.h"

namespace {

// The grid shows at most this many rows, while the Messages line reports the set's full count: a
// set of 2500 rows fills 1000 grid rows and reads "Rows: 2500".
constexpr uint32_t kMaxGridRows = 1000;
// Longest start of a cell, in bytes, put in the grid before the text is cut and marked with an
// ellipsis.
constexpr size_t kMaxGridCellBytes = 4096;

// Usable means the string passes IsValidConnectionString and its server type matches the selected
// dialect.
bool IsUsableFor(const wxString& text, const wxString& dialect) {
  return IsValidConnectionString(text) && ServerTypesMatch(GetConnectionServerType(text), dialect);
}

// Cell bytes as text. Bytes that are not UTF-8 show as a replacement
// character each, as elsewhere in the program (the toolkit's own conversion
// would empty the whole cell); a cell shows empty only when its bytes lie
// outside the arena.
wxString CellTextForGrid(const ResultSet& set, uint32_t row, uint32_t column) {
  const ResultCellRef& cell = set.CellAt(row, column);
  // A zero or negative length shows as an empty cell.
  if (cell.length <= 0) return wxString();
  // Offset and length are added in 64 bits, so the end cannot wrap before it is compared with the
  // arena's size.
  const uint64_t end = static_cast<uint64_t>(cell.offset) + static_cast<uint64_t>(cell.length);
  if (end > set.arena.size()) return wxString();
  // Sizing the columns measures every cell: a cell of many megabytes would
  // freeze the window for minutes, so only its start is shown.
  const char* bytes = set.arena.data() + cell.offset;
  size_t length = static_cast<size_t>(cell.length);
  if (length <= kMaxGridCellBytes) return DbFromUtf8(bytes, length);
  length = kMaxGridCellBytes;
  while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) --length;
  return DbFromUtf8(bytes, length) + wxUniChar(0x2026);
}

}  // namespace

// Sets the grid's look only: read-only cells, fonts, colours, label and default cell sizes;
// FillResultsGrid later changes contents, labels and column widths.
void ReportSqlEditorPage::SetupResultsGrid() {
  resultsGrid->EnableEditing(false);
  resultsGrid->EnableGridLines(true);
  // Segoe UI belongs to another platform; the desktop's own font stays where it is missing.
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (font.IsOk() && wxFontEnumerator::IsValidFacename("Segoe UI")) font.SetFaceName("Segoe UI");
  if (font.IsOk()) font.SetPointSize(9);
  if (font.IsOk()) {
    resultsGrid->SetDefaultCellFont(font);
    resultsGrid->SetLabelFont(font);
  }
  const wxColour text(20, 20, 20);
  resultsGrid->SetDefaultCellTextColour(text);
  resultsGrid->SetLabelTextColour(text);
  resultsGrid->SetDefaultCellBackgroundColour(*wxWHITE);
  resultsGrid->SetLabelBackgroundColour(*wxWHITE);
  resultsGrid->SetGridLineColour(wxColour(232, 232, 232));
  resultsGrid->SetSelectionBackground(wxColour(204, 232, 255));
  resultsGrid->SetSelectionForeground(*wxBLACK);
  resultsGrid->SetCellHighlightColour(*wxBLACK);
  resultsGrid->SetCellHighlightPenWidth(1);
  resultsGrid->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
  resultsGrid->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  resultsGrid->SetColLabelSize(26);
  resultsGrid->SetRowLabelSize(48);
  resultsGrid->SetDefaultRowSize(22);
  resultsGrid->SetDefaultColSize(120);
  resultsGrid->SetMargins(0, 0);
}

// ClearGrid empties only the cell values; rows and columns are then deleted too, so the next fill
// starts from a 0 x 0 grid.
void ReportSqlEditorPage::ClearResultsGrid() {
  resultsGrid->ClearGrid();
  if (resultsGrid->GetNumberRows() > 0) resultsGrid->DeleteRows(0, resultsGrid->GetNumberRows());
  if (resultsGrid->GetNumberCols() > 0) resultsGrid->DeleteCols(0, resultsGrid->GetNumberCols());
}

void ReportSqlEditorPage::FillResultsGrid(const QueryResult& result) {
  ClearResultsGrid();
  if (result.sets.empty()) return;
  const ResultSet& set = result.sets.front();
  const uint32_t rows = std::min(set.rowCount, kMaxGridRows);
  const int columns = static_cast<int>(set.ColumnCount());
  // Batching holds back repaints until EndBatch, rather than one per cell set.
  resultsGrid->BeginBatch();
  if (columns > 0) resultsGrid->AppendCols(columns);
  // Rows are added only when there are columns: a set without columns leaves an empty grid
  // whatever its row count.
  if (rows > 0 && columns > 0) resultsGrid->AppendRows(static_cast<int>(rows));
  for (int column = 0; column < columns; ++column) {
    const wxString& name = set.columns[static_cast<size_t>(column)].name;
    // An unnamed column is labelled by its one-based position, so the third column, when unnamed,
    // reads "Column 3".
    resultsGrid->SetColLabelValue(column, name.empty() ? wxString::Format(_("Column %d"), column + 1) : name);
  }
  if (columns > 0) {
    for (uint32_t row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const uint32_t c = static_cast<uint32_t>(column);
        // A null shows as the text NULL; an empty value goes through CellTextForGrid and shows as
        // an empty cell.
        resultsGrid->SetCellValue(static_cast<int>(row), column,
                                  set.IsNull(row, c) ? wxString("NULL") : CellTextForGrid(set, row, c));
      }
    }
    // Sizing measures every cell shown, which is why both rows and cell text are capped above.
    resultsGrid->AutoSizeColumns(false);
  }
  resultsGrid->EndBatch();
}

void ReportSqlEditorPage::RunQuery() {
  if (!report) return;
  wxString sql = editor->GetText();
  sql.Trim(true).Trim(false);
  if (sql.empty()) {
    ShowMessage(_("SQL is empty."));
    connectionLabel->SetLabel(_("SQL is empty."));
    return;
  }
  // ApplyConnectionString runs before the report's string is read below; a false return stops the
  // run.
  if (!ApplyConnectionString(true)) return;

  const wxString dialect = GetSelectedDialect();
  wxString note;
  wxString connectionString = report->GetConnectionStringForServerType(dialect);
  // Fallback order: the report's string for the dialect, then the last working string saved for
  // it, then none; the note tells when the report's active connection is of another server type
  // than the selected SQL.
  if (!IsUsableFor(connectionString, dialect)) {
    connectionString = LoadLastWorkingConnectionString(dialect);
    if (IsUsableFor(connectionString, dialect)) {
      const wxString activeType = ServerTypeFromConnectionString(report->connectionString);
      if (!activeType.empty() && !ServerTypesMatch(activeType, dialect)) {
        note = _("Active report connection is ") + activeType + _(", but selected SQL is for ") + dialect +
               _(". Running with saved ") + dialect + _(" connection.") + "\n\n";
      }
    } else {
      connectionString.clear();
    }
  }
  // With no usable string the grid is cleared and the user is asked through ModifyConnection; its
  // password sentence joins the note instead of going to the Messages page on its own.
  if (connectionString.empty()) {
    ClearResultsGrid();
    ShowMessage(_("Configure ") + dialect + _(" database connection to run this SQL."));
    connectionLabel->SetLabel(_("Database connection required."));
    wxString passwordNote;
    connectionString = ModifyConnection(dialect, &passwordNote);
    if (!passwordNote.empty()) note += passwordNote + "\n\n";
    if (!IsUsableFor(connectionString, dialect)) {
      ShowMessage(note + _("Selected connection is not a valid ") + dialect + _(" connection."));
      connectionLabel->SetLabel(_("No valid database connection."));
      return;
    }
  }

  connectionLabel->SetLabel(_("Running query..."));
  runButton->Enable(false);
  // Update repaints the label and disabled button now, because the query below blocks the window's
  // thread until it returns.
  Update();
  wxBusyCursor busy;

  const auto started = std::chrono::steady_clock::now();
  QueryResult result;
  wxString error;
  std::shared_ptr<IDbConnection> connection;
  // A connection is opened for this run alone and disconnected right after Execute; when opening
  // fails, Execute is skipped and error holds the reason.
  bool ok = OpenConnection(connectionString, &connection, nullptr, &error);
  if (ok) {
    ok = connection->Execute(sql, &result, &error);
    connection->Disconnect();
    connection.reset();
  }
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();

  if (!ok) {
    ClearResultsGrid();
    // The driver's error text is shown when there is one, else a generic line, after any note.
    ShowMessage(note + (error.empty() ? _("Query failed.") : error));
    connectionLabel->SetLabel(_("Query failed."));
    runButton->Enable(true);
    return;
  }

  FillResultsGrid(result);
  if (!result.sets.empty()) resultNotebook->SetSelection(0);
  wxString message = note;
  if (!result.message.empty()) message += result.message + "\n\n";
  if (result.sets.empty()) {
    message += _("Query executed. No result set.");
    if (result.affected >= 0) message += _(" Rows affected: ") + wxString::Format("%d", result.affected) + ".";
  } else {
    const uint64_t rowCount = result.sets.front().rowCount;
    message += _("Rows: ") + wxString::Format("%" PRIu64, rowCount) + _(". Time: ") +
               wxString::Format("%lld", static_cast<long long>(elapsedMs)) + _(" ms.");
  }
  // The SQL is stored in the report only after a successful run; a missing onSqlSaved counts as a
  // written file.
  report->SetSqlForServerType(dialect, sql);
  sqlModified = false;
  const bool fileSaved = !onSqlSaved || onSqlSaved();
  ShowMessage(message);
  // Selected again after ShowMessage, so the results page is the one left in front when a set came
  // back.
  if (!result.sets.empty()) resultNotebook->SetSelection(0);
  ShowStatus(WithReportFileOutcome(_("Query finished. SQL saved in report."), fileSaved));
  runButton->Enable(true);
}
