// The main window's output commands: they act on the report of the current
// design page through the functions of output_commands.h.
#include "app/output_commands.h"
#include "app/quorvels_frame.h"

// Design pages come with the report documents; until one is current there
// is no report to act on.
Quorvel* QuorvelsFrame::CurrentReport() const { return nullptr; }

void QuorvelsFrame::ExportPdf() { ExportReportPdf(this, CurrentReport()); }
void QuorvelsFrame::ExportReportData() { ExportPreparedReportData(this, CurrentReport()); }
void QuorvelsFrame::EditPageSettings() { EditReportPageSettings(this, CurrentReport(), nullptr); }
void QuorvelsFrame::ShowPreview() { ShowReportPreview(this, CurrentReport()); }
void QuorvelsFrame::PrintReport() { PrintReportPages(this, CurrentReport()); }

void QuorvelsFrame::OnExportPdf(wxCommandEvent&) { ExportPdf(); }
void QuorvelsFrame::OnExportData(wxCommandEvent&) { ExportReportData(); }
void QuorvelsFrame::OnPageSetup(wxCommandEvent&) { EditPageSettings(); }
void QuorvelsFrame::OnPreview(wxCommandEvent&) { ShowPreview(); }
void QuorvelsFrame::OnPrint(wxCommandEvent&) { PrintReport(); }
