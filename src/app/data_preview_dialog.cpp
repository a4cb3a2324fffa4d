/*
 * Builds the data preview dialog from a report's prepared rows, and opens it modally from the main
 * window's command once the data is prepared. The list gets one column per result column and at
 * most kDataPreviewMaxRows rows, with a note below it when rows are left out. The caller owns the
 * returned dialog and destroys it with the pointer.
 */
#include "app/data_preview_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/quorvels_frame.h"
#include "app/report_generation.h"
#include "model/quorvel.h"

namespace {

constexpr int kColumnWidth = 140;

wxString CellText(const Quorvel& report, std::int32_t row, std::size_t column) {
  // A null row array or a null row gives an empty cell instead of a read through null.
  const PreparedRow cells = report.rows ? report.rows[row] : nullptr;
  // A NULL is stored as the empty text, so it shows as an empty cell.
  return cells ? PreparedCellText(cells[column]) : wxString();
}

}  // namespace

std::unique_ptr<wxDialog> MakeDataPreviewDialog(wxWindow* parent, const Quorvel& report) {
  // A negative rowCount counts as zero, so neither the title nor the loops see it.
  const std::int32_t rowCount = std::max<std::int32_t>(report.rowCount, 0);
  auto dialog = std::make_unique<wxDialog>(parent, wxID_ANY, wxString::Format(_("Data preview - %d row(s)"), rowCount),
                                           wxDefaultPosition, wxSize(900, 520),
                                           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog");

  auto* list = new wxListCtrl(dialog.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator,
                              "listCtrl");
  const std::size_t columns = report.columnNames.size();
  for (std::size_t c = 0; c < columns; ++c) {
    list->AppendColumn(report.GetColumnCaption(static_cast<std::int32_t>(c)), wxLIST_FORMAT_LEFT, kColumnWidth);
  }
  // For example, 12000 rows show 5000, and the note reads "Showing the first 5000 of 12000 rows."
  const std::int32_t shown = std::min(rowCount, kDataPreviewMaxRows);
  // With no columns there is no item to insert into, so no rows are added. Freeze and Thaw batch
  // the inserts into one redraw.
  if (columns > 0) {
    list->Freeze();
    for (std::int32_t r = 0; r < shown; ++r) {
      // Column 0 is the item's own text; every other column is set as a subitem of that item.
      const long item = list->InsertItem(r, CellText(report, r, 0));
      for (std::size_t c = 1; c < columns; ++c) list->SetItem(item, static_cast<int>(c), CellText(report, r, c));
    }
    list->Thaw();
  }

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND | wxALL, 6);
  if (shown < rowCount) {
    auto* note = new wxStaticText(dialog.get(), wxID_ANY,
                                  wxString::Format(_("Showing the first %d of %d rows."), shown, rowCount),
                                  wxDefaultPosition, wxDefaultSize, 0, "staticText");
    sizer->Add(note, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  }
  sizer->Add(dialog->CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 8);
  dialog->SetSizer(sizer);
  dialog->Layout();
  return dialog;
}

void QuorvelsFrame::OnDataPreview(wxCommandEvent&) {
  Quorvel* report = CurrentReport();
  if (!report) return;
  // A failed, cancelled or timed-out preparation has been reported already.
  if (!EnsureReportDataPrepared(report, this, true)) return;
  if (report->columnNames.empty()) {
    ShowMessage(_("The query returned no columns."), _("Data preview"), wxOK | wxICON_INFORMATION);
    return;
  }
  std::unique_ptr<wxDialog> dialog = MakeDataPreviewDialog(this, *report);
  dialog->ShowModal();
}
