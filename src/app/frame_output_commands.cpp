// The main window's output commands: they act on the report of the current
// design page through the functions of output_commands.h.
#include "app/output_commands.h"
#include "app/quorvels_frame.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "model/quorvel.h"

void QuorvelsFrame::ExportPdf() { ExportReportPdf(this, CurrentReport()); }
void QuorvelsFrame::ExportReportData() { ExportPreparedReportData(this, CurrentReport()); }
void QuorvelsFrame::EditPageSettings() {
  Quorvel* report = CurrentReport();
  // The callback reads m_currentDesignPage when it runs, while report stays the one that was
  // current when EditPageSettings was called.
  EditReportPageSettings(this, report, [this, report] {
    MyScrolledWindow* page = m_currentDesignPage;
    if (page && page->canvas) {
      // Passed on as the canvas's page size in millimetres, then the rulers are redrawn to match.
      const wxSize printable = report->GetPrintableSize();
      page->canvas->SetPageSizeMm(printable.GetWidth(), printable.GetHeight());
      page->canvas->RefreshRulers();
    }
    // The inspector page is rebuilt, the captured report is marked modified, and the page is
    // repainted with its background erased.
    ShowReportProperties();
    SetReportModified(report, true);
    if (page) page->Refresh(true);
  });
}
void QuorvelsFrame::ShowPreview() { ShowReportPreview(this, CurrentReport()); }
void QuorvelsFrame::PrintReport() { PrintReportPages(this, CurrentReport()); }

// Menu handlers ignore the event and forward to the commands above.
void QuorvelsFrame::OnExportPdf(wxCommandEvent&) { ExportPdf(); }
void QuorvelsFrame::OnExportData(wxCommandEvent&) { ExportReportData(); }
void QuorvelsFrame::OnPageSetup(wxCommandEvent&) { EditPageSettings(); }
void QuorvelsFrame::OnPreview(wxCommandEvent&) { ShowPreview(); }
void QuorvelsFrame::OnPrint(wxCommandEvent&) { PrintReport(); }
