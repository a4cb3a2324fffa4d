#include "app/print_progress.h"

#include <algorithm>

#include <wx/progdlg.h>
#include <wx/toplevel.h>

#if defined(__WXGTK__) && wxUSE_GTKPRINT
#include <gtk/gtk.h>
#include <wx/gtk/print.h>
#endif

#include "app/pdf_export_progress.h"
#include "render/printout.h"
#include "run_support/generation_control.h"

namespace {

// The PostScript printer's own progress dialog, when it prints: its Cancel
// ends the pages too.
bool FrameworkCancelled() {
  if (wxPrinterBase::sm_abortIt) return true;
  for (wxWindow* window : wxTopLevelWindows) {
    const auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
    if (dialog != nullptr && dialog->IsShown() && dialog->WasCancelled()) return true;
  }
  return false;
}

}  // namespace

ReportPrinter::ReportPrinter(wxPrintDialogData* data, MyPrintout& printout) : wxPrinter(data), printout(printout) {}

bool ReportPrinter::Print(wxWindow* parent, wxPrintout* out, bool prompt) {
  const bool printed = wxPrinter::Print(parent, out, prompt);
  if (printout.DrawingStop() == CancelReason::None) return printed;
  sm_lastError = wxPRINTER_CANCELLED;
  return false;
}

void ReportPrinter::StopJob() {
  // The PostScript printer draws no page after the one cut short (the
  // printout has no more); the GTK operation has counted its pages and
  // would send the rest blank.
#if defined(__WXGTK__) && wxUSE_GTKPRINT
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(GetPrintDialogData().GetPrintData().GetNativeData());
  if (native == nullptr || native->GetPrintJob() == nullptr) return;
  gtk_print_operation_cancel(native->GetPrintJob());
#endif
}

PrintProgress::PrintProgress(wxWindow* parent, const Quorvel* report, MyPrintout& printout, ReportPrinter& printer)
    : parent(parent), report(report), printout(printout) {
  printout.SetDrawingHeartbeat([this] { return Beat(); });
  printout.SetJobStopper([&printer] { printer.StopJob(); });
}

PrintProgress::~PrintProgress() {
  printout.SetDrawingHeartbeat(nullptr);
  printout.SetJobStopper(nullptr);
}

bool PrintProgress::Beat() {
  if (!pages) pages = std::make_unique<PagesProgress>(parent, report, _("Printing"), _("Cancelling printing..."));
  const bool go = pages->Step(std::max(0, printout.DrawingPage() - 1), printout.PageCount());
  return go && !FrameworkCancelled();
}
