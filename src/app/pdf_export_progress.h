#pragma once
// Exporting PDF from the window. The pages are drawn on the user-interface
// thread (the toolkit draws nowhere else) and compressed by workers; while
// the pages are laid out, while a page is drawn, between pages and while the
// export waits for its workers it lets the window repaint. An export still
// running after a short delay shows a dialog of the pages written with
// Cancel, and the other windows take no input until it ends; a shorter one
// shows nothing. A cancelled export leaves the old file as it was.

#include <chrono>
#include <cstdint>

#include <wx/dialog.h>
#include <wx/string.h>

#include "render/pdf_export.h"

class Quorvel;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxGauge;
class wxStaticText;
class wxWindow;

// When the export shows its dialog and when it lets events through.
class PdfExportPacing {
 public:
  using Clock = std::chrono::steady_clock;
  // How often events are let through at most: often enough for the window
  // to follow, rarely enough to cost nothing next to the pages.
  static constexpr Clock::duration kEventInterval = std::chrono::milliseconds(20);

  PdfExportPacing(Clock::time_point start, Clock::duration showDelay);

  struct Step {
    bool showDialog = false;        // once, the first time the delay has passed
    bool letEventsThrough = false;  // at the first call, when the dialog shows, then every interval
  };
  Step At(Clock::time_point now);

 private:
  Clock::time_point showAt_;
  Clock::time_point nextEvents_;
  bool shown_ = false;
  bool first_ = true;
};

// "12 of 100 pages written", or "Laying out pages..." while the count is unknown.
wxString PdfExportProgressText(std::int32_t written, std::int32_t pageCount);

class PdfExportDialog : public wxDialog {
 public:
  explicit PdfExportDialog(wxWindow* parent);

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
  bool cancelRequested = false;
};

// Exports the report with the dialog (owned by parent) once the delay has
// passed; on failure the error text.
PdfExportResult RunPdfExport(wxWindow* parent, Quorvel* report, double scale, const wxString& path, wxString* error);

// Half a second unless a test set another delay.
std::chrono::milliseconds PdfExportDialogDelay();
void SetPdfExportDialogDelayForTesting(std::chrono::milliseconds delay);
