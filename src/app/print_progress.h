#pragma once
// The pages of a print are drawn on the window's thread by the toolkit's
// print framework, and the GTK print operation shows no progress of its
// own: they are drawn under the progress of an export's pages (the page
// being drawn, Cancel and Escape once the drawing has run for the dialog's
// delay). A page cut short by a Cancel or the report's time-out ends the
// job as cancelled: the framework draws no more pages, and the printer's
// Print says so.

#include <memory>

#include <wx/print.h>

class MyPrintout;
class PagesProgress;
class Quorvel;
class wxWindow;

// A printer whose job ends as cancelled once a page of the printout was cut
// short: Print is false and the last error wxPRINTER_CANCELLED.
class ReportPrinter : public wxPrinter {
 public:
  ReportPrinter(wxPrintDialogData* data, MyPrintout& printout);
  bool Print(wxWindow* parent, wxPrintout* printout, bool prompt = true) override;

  // The toolkit's print operation under way ends at the page being drawn.
  void StopJob();

 private:
  MyPrintout& printout;
};

// The printout's heartbeat and job stopper for the printer's job, while the
// object lives; the dialog is owned by parent. The progress begins with the
// first page's drawing, so that the delay is the drawing's, not the print
// dialog's.
class PrintProgress {
 public:
  PrintProgress(wxWindow* parent, const Quorvel* report, MyPrintout& printout, ReportPrinter& printer);
  // Takes the dialog away.
  ~PrintProgress();
  PrintProgress(const PrintProgress&) = delete;
  PrintProgress& operator=(const PrintProgress&) = delete;

 private:
  bool Beat();

  wxWindow* parent;
  const Quorvel* report;
  MyPrintout& printout;
  std::unique_ptr<PagesProgress> pages;
};
