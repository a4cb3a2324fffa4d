#include "app/output_commands.h"

#include <memory>

#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/stopwatch.h>

#include "app/app_services.h"
#include "app/layout_progress.h"
#include "app/pdf_export_progress.h"
#include "app/print_progress.h"
#include "app/quorvels_frame.h"
#include "app/report_generation.h"
#include "app/preview/report_preview_page.h"
#include "app/preview/report_print_preview.h"
#include "base/debug_log.h"
#include "model/quorvel.h"
#include "render/printout.h"
#include "run_support/generation_control.h"

namespace {

wxString Ms(const wxStopWatch& watch) { return wxString::Format("%ld", watch.Time()); }

// A save dialog owned by the main window; false when it did not end with OK.
bool AskExportPath(QuorvelsFrame* frame, const wxString& caption, const wxString& wildcard,
                   const wxString& defaultFile, wxString* path, int* filterIndex) {
  wxFileDialog dialog(frame, caption, wxEmptyString, defaultFile, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  // GTK's file dialog drops the name given to its constructor.
  dialog.SetName("filedlg");
  if (dialog.ShowModal() != wxID_OK) return false;
  *path = dialog.GetPath();
  // GTK gives no path for a dialog that was answered without being shown
  // (a modal hook); its folder and name are still there.
  if (path->empty() && !dialog.GetFilename().empty())
    *path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
  if (filterIndex) *filterIndex = dialog.GetFilterIndex();
  return !path->empty();
}

// The dialog asked about overwriting the name the user typed; a forced
// extension can land on another file that exists, so that one is asked
// about too.
bool MayWriteForcedPath(const wxString& chosen, const wxString& forced, const wxString& caption) {
  if (forced == chosen || !wxFileName::FileExists(forced)) return true;
  const int answer = wxMessageBox(_("The file already exists:") + "\n" + forced + "\n\n" +
                                      _("Do you want to replace it?"),
                                  caption, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
  return answer == wxYES;
}

// The first status field tells the last export's outcome, or that a preview
// or a print was cancelled while its pages were laid out. It is emptied as
// each starts, so that an earlier one's never stands for it.
void ShowExportOutcome(QuorvelsFrame* frame, const wxString& text) {
  if (frame->GetStatusBar()) frame->SetStatusText(text, 0);
}

}  // namespace

wxString ExportBaseName(const Quorvel* report) {
  wxString base;
  if (report) base = report->path.empty() ? report->name : wxFileName(report->path).GetName();
  return base.empty() ? wxString("report") : base;
}

wxString ForceFileExtension(const wxString& path, const wxString& ext) {
  wxFileName name(path);
  if (name.GetExt().CmpNoCase(ext) == 0) return path;
  name.SetExt(ext);
  return name.GetFullPath();
}

bool ChooseCsvExport(int filterIndex, const wxString& path) {
  return filterIndex == 1 || wxFileName(path).GetExt().CmpNoCase("csv") == 0;
}

wxString PreviewTabTitle(const Quorvel* report) {
  wxString name;
  if (report) name = report->path.empty() ? report->name : wxFileName(report->path).GetFullName();
  if (name.empty()) name = "report";
  return _("Preview - ") + name;
}

void ExportReportPdf(QuorvelsFrame* frame, Quorvel* report) {
  if (!frame || !report) return;
  const wxString caption = _("Export PDF");
  wxString chosen;
  if (!AskExportPath(frame, caption, _("PDF files (*.pdf)|*.pdf|All files (*.*)|*.*"),
                     ExportBaseName(report) + ".pdf", &chosen, nullptr)) {
    return;
  }
  const wxString path = ForceFileExtension(chosen, "pdf");
  if (!MayWriteForcedPath(chosen, path, caption)) return;
  ShowExportOutcome(frame, wxString());
  if (!EnsureReportDataPrepared(report, frame, false)) {
    // The progress dialog has said why; the field says how the export ended.
    ShowExportOutcome(frame, LastPreparationCancelled() ? _("PDF export cancelled.") : _("Can't export PDF."));
    return;
  }
  wxString error;
  const PdfExportResult result = RunPdfExport(frame, report, 2.0, path, &error);
  if (result == PdfExportResult::Written) {
    ShowExportOutcome(frame, _("PDF exported."));
    wxMessageBox(_("PDF exported.") + " [" + path + "]", caption, wxOK | wxICON_INFORMATION);
    return;
  }
  if (result == PdfExportResult::Cancelled) {
    // The user asked for it: the old file is as it was, and nothing more to say.
    ShowExportOutcome(frame, _("PDF export cancelled."));
    return;
  }
  ShowExportOutcome(frame, _("Can't export PDF."));
  wxString message = _("Can't export PDF.") + " [" + path + "]";
  if (!error.empty()) message += "\n" + error;
  wxMessageBox(message, caption, wxOK | wxICON_ERROR);
}

void ExportPreparedReportData(QuorvelsFrame* frame, Quorvel* report) {
  if (!frame || !report) return;
  const wxString caption = _("Export report data");
  wxString chosen;
  int filterIndex = 0;
  if (!AskExportPath(frame, caption, _("JSON files (*.json)|*.json|CSV files (*.csv)|*.csv|All files (*.*)|*.*"),
                     ExportBaseName(report) + "-data.json", &chosen, &filterIndex)) {
    return;
  }
  const bool csv = ChooseCsvExport(filterIndex, chosen);
  const wxString path = ForceFileExtension(chosen, csv ? "csv" : "json");
  if (!MayWriteForcedPath(chosen, path, caption)) return;
  ShowExportOutcome(frame, wxString());
  if (!EnsureReportDataPrepared(report, frame, false)) {
    // Cancelled or failed, no data were written.
    ShowExportOutcome(frame, _("Can't export report data."));
    return;
  }
  wxString error;
  const bool written = csv ? report->ExportDataCsv(path, &error) : report->ExportDataJson(path, &error);
  if (written) {
    ShowExportOutcome(frame, _("Report data exported."));
    wxMessageBox(_("Report data exported.") + " [" + path + "]", caption, wxOK | wxICON_INFORMATION);
    return;
  }
  ShowExportOutcome(frame, _("Can't export report data."));
  wxString message = _("Can't export report data.") + " [" + path + "]";
  if (!error.empty()) message += "\n" + error;
  wxMessageBox(message, caption, wxOK | wxICON_ERROR);
}

void EditReportPageSettings(QuorvelsFrame* frame, Quorvel* report, const std::function<void()>& applied) {
  if (!frame || !report) return;
  std::unique_ptr<wxPageSetupDialogData> data = report->MakePageSetupData(frame->GetPrintData());
  wxPageSetupDialog dialog(frame, data.get());
  if (dialog.ShowModal() != wxID_OK) return;
  const wxPageSetupDialogData result = dialog.GetPageSetupDialogData();
  wxString error;
  if (!report->ApplyPageSetup(result, &error)) {
    wxMessageBox(error.empty() ? _("Invalid page settings.") : error, _("Page settings"), wxOK | wxICON_ERROR,
                 frame);
    return;
  }
  if (wxPrintData* printData = frame->GetPrintData()) *printData = *report->MakePrintData(&result.GetPrintData());
  if (applied) applied();
}

ReportPreviewPage* ShowReportPreview(QuorvelsFrame* frame, Quorvel* report) {
  if (!frame || !report) return nullptr;
  wxStopWatch watch;
  if (!EnsureReportDataPrepared(report, frame, false)) return nullptr;
  DebugLog("[UI Preview] start report=\"" + report->name + "\"");
  wxPrintData printData = frame->GetPrintData() ? *frame->GetPrintData() : wxPrintData();
  wxString error;
  bool notReady = false;
  ReportPrintPreview* preview = nullptr;
  bool cancelled = false;
  // A cancel says so there: an earlier outcome does not stand for this one.
  ShowExportOutcome(frame, wxString());
  {
    LayoutProgress layout(frame, report, _("Previewing"));
    preview = CreateReportPrintPreview(report, printData, 100, &error, &notReady);
    cancelled = layout.Cancelled();
  }
  if (cancelled) {
    // As the user asked: no tab, and nothing more to say.
    if (preview) preview->Discard();
    ShowExportOutcome(frame, _("Preview cancelled."));
    return nullptr;
  }
  if (!preview) {
    if (!notReady) DebugLog("[UI Preview] error preview not ok elapsedMs=" + Ms(watch));
    wxMessageBox(error, _("Previewing"), wxOK | wxICON_ERROR, frame);
    return nullptr;
  }
  const wxString title = PreviewTabTitle(report);
  wxAuiNotebook* notebook = frame->GetNotebook();
  ReportPreviewPage* page = nullptr;
  {
    FreezeGuard frameFrozen(frame);
    FreezeGuard notebookFrozen(notebook);
    page = new ReportPreviewPage(notebook, report, frame->GetPrintData(), preview);
    notebook->AddPage(page, title, true);
  }
  DebugLog("[UI Preview] tab opened title=\"" + title + "\" elapsedMs=" + Ms(watch));
  // Its first page is drawn in a deferred call from the main loop, with the
  // tab on screen.
  return page;
}

void PrintReportPages(QuorvelsFrame* frame, Quorvel* report) {
  if (!frame || !report) return;
  if (!EnsureReportDataPrepared(report, frame, false)) return;
  std::unique_ptr<wxPrintData> printData = report->MakePrintData(frame->GetPrintData());
  wxPrintDialogData dialogData(*printData);
  MyPrintout printout(report);
  bool laidOut = false;
  bool cancelled = false;
  ShowExportOutcome(frame, wxString());
  {
    LayoutProgress layout(frame, report, _("Printing"));
    laidOut = printout.UpdatePageSetup(true);
    cancelled = layout.Cancelled();
  }
  if (cancelled) {
    ShowExportOutcome(frame, _("Printing cancelled."));
    return;
  }
  if (!laidOut) {
    const wxString error = report->GetLastError();
    wxMessageBox(error.empty() ? _("Cannot prepare report for printing.") : error, _("Printing"),
                 wxOK | wxICON_ERROR, frame);
    return;
  }
  PrintLaidOutPages(frame, report, printout, dialogData);
}

bool PrintLaidOutPages(wxWindow* parent, Quorvel* report, MyPrintout& printout, wxPrintDialogData& dialogData) {
  // Requests made meanwhile wait with no scope of this command's own: the
  // print dialog (GTK's draws the pages inside its run) and the messages
  // are modal, and the PostScript printer's pages are drawn under the
  // progress their first beat starts, before anything lets events through.
  ReportPrinter printer(&dialogData, printout);
  // The framework lays the pages out again when the printer's paper is not
  // the report's: with the layout's progress, as the Print command does.
  printout.SetLayoutRunner([parent, report](const std::function<void()>& layOut) {
    LayoutProgress layout(parent, report, _("Printing"));
    layOut();
    return !layout.Cancelled();
  });
  // What an earlier drawing left (a preview page's failed condition) is not
  // this print's: only an error of its own is shown as why it failed.
  report->lastError.clear();
  bool printed = false;
  {
    PrintProgress progress(parent, report, printout, printer);
    printed = printer.Print(parent, &printout, true);
  }
  // A page cut short by the report's time-out or a Cancel ended the job:
  // what it printed is not the whole report.
  const wxString notWhole = "\n" + _("The printed output is not complete.");
  if (printout.DrawingStop() == CancelReason::TimedOut) {
    wxMessageBox(wxString(kGenerationTimedOutText) + notWhole, _("Printing"), wxOK | wxICON_ERROR, parent);
    return false;
  }
  if (printout.DrawingStop() == CancelReason::Cancelled) {
    wxMessageBox(_("You cancelled printing") + notWhole, _("Printing"), wxOK);
    return false;
  }
  if (printed) return true;
  const wxString error = report->GetLastError();
  if (!error.empty()) {
    wxMessageBox(error, _("Printing"), wxOK | wxICON_ERROR, parent);
  } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    wxMessageBox(_("There was a problem printing.") + "\n" + _("Perhaps your current printer is not set correctly?"),
                 _("Printing"), wxOK);
  } else {
    wxMessageBox(_("You cancelled printing"), _("Printing"), wxOK);
  }
  return false;
}
