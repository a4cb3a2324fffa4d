#pragma once
// The print preview of a report whose pages are drawn outside paint and idle
// handlers, as requests from the main loop (window_work.h), under the shown
// printout's drawing control with a heartbeat: the window repaints and the
// window showing the preview takes input while a page is drawn, so that its
// Cancel, Escape and page buttons are heard within about a second (the other
// windows take none until the page ends). Meanwhile the canvas shows a blank
// page, as the page's bitmap is being drawn into; no second page is drawn
// inside the first; and a change of page or zoom, a print or an edit cuts the
// page short and is carried out once it has ended.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <wx/print.h>

#include "app/preview/preview_input_filter.h"

class CloseDuringWork;
class MyPrintout;
class Quorvel;
class wxWindow;

// Shown on screen and not behind a modal dialog (the progress dialog of
// another report, an export's): a page drawn then, or data prepared, would
// keep that dialog from input.
bool ShownAndFree(const wxWindow* window);

class ReportPrintPreview : public wxPrintPreview {
 public:
  // Takes the printouts; the report must outlive the preview.
  ReportPrintPreview(MyPrintout* shown, MyPrintout* printing, wxPrintDialogData* data, Quorvel* report);
  ~ReportPrintPreview() override;

  struct Host {
    // Shows the preview: takes input while a page is drawn, owns the print
    // dialog and its messages.
    wxWindow* window = nullptr;
    // False while no page may be drawn (the report's data are busy or
    // gone); the page waits for an idle time when it may.
    std::function<bool()> mayDraw;
    // A page began or ended being drawn, or the page shown is to be drawn
    // anew (another page or zoom, an edit).
    std::function<void()> drawingChanged;
  };
  void SetHost(Host host);
  // The host goes while a page is drawn: the drawing is stopped and the
  // preview deletes itself once it has ended. Otherwise deletes it now.
  void Discard();

  // Draws the current page unless it is drawn already, a page is being
  // drawn, or the host is hidden, behind a modal dialog or may not draw.
  void DrawCurrentPage();
  // The same as a request, once no work runs.
  void DrawCurrentPageSoon();
  // The same, and sooner where the display's loop runs: before the window's
  // next paint, so that a new tab is first painted with its page.
  void DrawCurrentPageBeforePaint();
  // The report was edited: the current page is drawn again.
  void PageEdited();
  bool PageDrawn() const { return pageDrawn; }
  bool IsDrawing() const { return drawing; }
  int DrawingPageNumber() const { return drawingPage; }
  // A page is drawn and has taken long enough to be worth cutting short:
  // told at the heartbeat that finds it so.
  static constexpr std::chrono::milliseconds kLongPage{300};
  bool DrawingForLong() const { return drawing && longTold; }
  // Cuts the page being drawn short.
  void StopDrawing();
  // How the page drawn last ended (CancelReason::None when whole), and the
  // milliseconds its drawing took (not the time the window took events
  // meanwhile).
  std::int32_t LastStop() const { return lastStop; }
  long LastDrawingMs() const { return lastDrawingMs; }

  // While a page is drawn, a page or zoom asked for is the one that follows
  // (and the one these say).
  bool SetCurrentPage(int page) override;
  int GetCurrentPage() const override;
  void SetZoom(int percent) override;
  int GetZoom() const override;
  // Before the toolkit's first page, which counts the pages, the count the
  // printout was laid out with.
  int GetMinPage() const override;
  int GetMaxPage() const override;
  // Draws under the heartbeat; refused while a page is drawn.
  bool RenderPage(int page) override;
  // The canvas asks at idle time: the page is drawn in a deferred call.
  bool UpdatePageRendering() override;
  // A blank page while the page is drawn.
  bool PaintPage(wxPreviewCanvas* canvas, wxDC& dc) override;
  // As the Print command prints, as a request: after the page being drawn.
  bool Print(bool interactive) override;

 private:
  bool MayDrawNow() const;
  bool Beat();
  // The window was asked to close while the page was drawn.
  bool WindowGoing() const;
  void FollowTheDrawing();
  void Changed();
  bool PrintNow();
  // Carried out once the page being drawn, or other work, has ended, unless
  // the preview is gone by then; a call of the same key asked again while it
  // waits replaces it.
  void AfterWork(std::function<void(ReportPrintPreview&)> call, const char* key = "");

  Quorvel* report;
  MyPrintout* shown;
  Host host;
  // Null once the preview is gone: deferred calls find it so.
  std::shared_ptr<ReportPrintPreview*> self;
  bool drawing = false;
  bool pageDrawn = false;
  bool drawQueued = false;
  bool stopAsked = false;
  bool discarded = false;
  bool countedByToolkit = false;
  int drawingPage = 0;
  // The page and zoom of the last such request queued while a page was
  // drawn; 0 once it has been carried out.
  int askedPage = 0;
  int askedZoom = 0;
  WindowInputSeen seen;
  // While a page is drawn.
  const CloseDuringWork* closing = nullptr;
  std::int32_t lastStop = 0;
  long lastDrawingMs = 0;
  // Of the page being drawn, letting events through.
  long yieldedMs = 0;
  std::chrono::steady_clock::time_point drawingSince;
  bool longTold = false;
};
