#pragma once
// Exporting PDF from the window. The pages are drawn on the user-interface
// thread (the toolkit draws nowhere else) and compressed by workers; while
// the pages are laid out, while a page is drawn, between pages and while the
// export waits for its workers it lets the window repaint. An export still
// running after a short delay shows a dialog of the pages written with
// Cancel, and the other windows take no input until it ends; a shorter one
// shows nothing. A cancelled export leaves the old file as it was. The
// pages of a preview or a print are laid out with the same progress, and a
// print's pages are drawn with it (print_progress.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <wx/dialog.h>
#include <wx/string.h>

#include "app/close_during_work.h"
#include "app/preparation_guard.h"
#include "app/window_work.h"
#include "render/pdf_export.h"

class Quorvel;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxGauge;
class wxStaticText;
class wxWindow;
class wxWindowDisabler;

// When the export shows its dialog, when it shows its progress there and
// when it lets events through. The progress changes at every page, which
// for quick pages is hundreds of times a second: the dialog takes it at a
// rate that costs the pages nothing.
class PdfExportPacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kProgressInterval{100};

  PdfExportPacing(Clock::time_point start, Clock::duration showDelay);

  struct Step {
    bool showDialog = false;        // once, the first time the delay has passed
    bool showProgress = false;      // when the dialog shows, then once an interval has passed
    bool letEventsThrough = false;  // at the first call, when the dialog shows, then every interval
  };
  Step At(Clock::time_point now);

 private:
  Clock::time_point showAt_;
  Clock::time_point nextEvents_;
  Clock::time_point nextProgress_;
  bool shown_ = false;
};

// "12 of 100 pages written", or "Laying out pages..." while the count is unknown.
wxString PdfExportProgressText(std::int32_t written, std::int32_t pageCount);

// The export's dialog, and with another title that of a layout.
class PdfExportDialog : public wxDialog {
 public:
  explicit PdfExportDialog(wxWindow* parent, const wxString& title = _("Export PDF"),
                           const wxString& cancelling = _("Cancelling export..."));

  // Shows the pages written of the page count; a changed text only.
  void ShowProgress(std::int32_t written, std::int32_t pageCount);
  bool WasCancelRequested() const { return cancelRequested; }

  wxStaticText* GetProgressLabel() const { return progressLabel; }
  wxGauge* GetGauge() const { return gauge; }
  wxButton* GetCancelButton() const { return cancelButton; }

 private:
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void RequestCancel();

  wxStaticText* progressLabel = nullptr;
  wxGauge* gauge = nullptr;
  wxButton* cancelButton = nullptr;
  wxString cancellingText;
  bool cancelRequested = false;
};

// Work on the window's thread that goes through a report's pages (laying
// them out, writing them) and tells how far it is between its steps: the
// window repaints; once the work has run for the dialog's delay, the dialog
// (owned by parent) shows with Cancel, the other windows take no input and
// their close requests wait until the work ends. A close of the parent's
// window ends the work at its next step, as a Cancel does (close_during_work.h).
// The report is busy meanwhile: open
// previews repaint the pages they have and lay out nothing; and requests
// wait until the work is over.
class PagesProgress {
 public:
  // The work repaints what a dialog before it covered (an export's file
  // dialog) at its first step.
  PagesProgress(wxWindow* parent, const Quorvel* report, const wxString& title, const wxString& cancelling);
  // Takes the dialog away.
  ~PagesProgress();
  PagesProgress(const PagesProgress&) = delete;
  PagesProgress& operator=(const PagesProgress&) = delete;

  // Pages written of the page count, 0 of 0 while they are laid out; false
  // once Cancel was asked for or the window is going.
  bool Step(std::int32_t written, std::int32_t pageCount);
  bool CancelRequested() const;

 private:
  wxWindow* parent;
  wxString title;
  wxString cancelling;
  WindowWorkScope work;
  PreparationBusyScope busy;
  CloseDuringWork closing;
  PdfExportDialog* dialog = nullptr;
  std::unique_ptr<wxWindowDisabler> others;
  PdfExportPacing pacing;
};

// Exports the report with the dialog (owned by parent) once the delay has
// passed; on failure the error text.
PdfExportResult RunPdfExport(wxWindow* parent, Quorvel* report, double scale, const wxString& path, wxString* error);

// Half a second unless a test set another delay; also a layout's.
std::chrono::milliseconds PdfExportDialogDelay();
void SetPdfExportDialogDelayForTesting(std::chrono::milliseconds delay);

// The clock the pages' progress paces itself by: the steady clock, unless a
// test set one that it moves itself (null puts the steady clock back).
void SetPagesProgressClockForTesting(std::function<PdfExportPacing::Clock::time_point()> clock);
