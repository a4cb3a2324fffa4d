#include "app/preview/report_print_preview.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "app/close_during_work.h"
#include "app/events_through.h"
#include "app/layout_progress.h"
#include "app/output_commands.h"
#include "app/preparation_guard.h"
#include "app/window_work.h"
#include "render/layout_heartbeat.h"
#include "render/printout.h"
#include "run_support/generation_control.h"

ReportPrintPreview::ReportPrintPreview(MyPrintout* shown_, MyPrintout* printing, wxPrintDialogData* data,
                                       Quorvel* report_)
    : wxPrintPreview(shown_, printing, data),
      report(report_),
      shown(shown_),
      self(std::make_shared<ReportPrintPreview*>(this)) {
  if (!shown) return;
  shown->SetDrawingHeartbeat([this] { return Beat(); });
  // A page may need the pages laid out again (a refresh whose layout was
  // cancelled left the old pages over new data): inside the page's drawing
  // under its heartbeat, so that Cancel and Escape end it; else, as Find's
  // may, with the layout's progress.
  shown->SetLayoutRunner([this](const std::function<void()>& layOut) {
    if (drawing) {
      LayoutHeartbeatScope beat([this] { return Beat(); });
      layOut();
      return !beat.Stopped();
    }
    LayoutProgress layout(host.window, report, _("Previewing"));
    layOut();
    return !layout.Cancelled();
  });
}

ReportPrintPreview::~ReportPrintPreview() { *self = nullptr; }

void ReportPrintPreview::SetHost(Host newHost) { host = std::move(newHost); }

void ReportPrintPreview::Discard() {
  if (!drawing) {
    delete this;
    return;
  }
  // The page's bitmap is selected for drawing and its frames are on the
  // stack: the drawing ends at its next heartbeat and deletes the preview.
  discarded = true;
  stopAsked = true;
  host = Host{};
  askedPage = 0;
  askedZoom = 0;
  SetCanvas(nullptr);
}

void ReportPrintPreview::AfterWork(std::function<void(ReportPrintPreview&)> call, const char* key) {
  RequestAfterWork(host.window, key, [preview = self, call = std::move(call)] {
    if (*preview) call(**preview);
  });
}

bool ShownAndFree(const wxWindow* window) {
  if (window == nullptr || !window->IsShownOnScreen()) return false;
  const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(window));
  return top == nullptr || top->IsEnabled();
}

bool ReportPrintPreview::MayDrawNow() const {
  if (drawing || discarded || !GetCanvas() || !ShownAndFree(host.window)) return false;
  return !host.mayDraw || host.mayDraw();
}

void ReportPrintPreview::DrawCurrentPage() {
  if (pageDrawn || !MayDrawNow()) return;
  // The preview may be deleted here (its host went while the page was drawn).
  RenderPage(GetCurrentPage());
}

void ReportPrintPreview::DrawCurrentPageSoon() {
  if (drawQueued) return;
  drawQueued = true;
  AfterWork([](ReportPrintPreview& preview) {
    preview.drawQueued = false;
    preview.DrawCurrentPage();
  });
}

namespace {

// Requests are carried out at idle time, after the display's frame has
// painted the window; a timer due at once comes before it. While other work
// runs (a yield, a modal dialog) it draws nothing: the request follows. The
// timer goes in a deferred call of its own, not inside its own notification.
class DrawBeforePaint : public wxTimer {
 public:
  explicit DrawBeforePaint(std::shared_ptr<ReportPrintPreview*> preview) : preview(std::move(preview)) {
    StartOnce(0);
  }
  void Notify() override {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (*preview && loop && !loop->IsYielding() && !WindowWorkRunning()) (*preview)->DrawCurrentPage();
    wxTheApp->CallAfter([timer = this] { delete timer; });
  }

 private:
  std::shared_ptr<ReportPrintPreview*> preview;
};

}  // namespace

void ReportPrintPreview::DrawCurrentPageBeforePaint() {
  DrawCurrentPageSoon();
  if (wxTheApp) new DrawBeforePaint(self);
}

void ReportPrintPreview::PageEdited() {
  if (drawing) {
    // What is being drawn is not the report as it is now.
    StopDrawing();
    AfterWork([](ReportPrintPreview& preview) { preview.PageEdited(); });
    return;
  }
  pageDrawn = false;
  Changed();
  DrawCurrentPageSoon();
}

void ReportPrintPreview::Changed() {
  if (host.drawingChanged) host.drawingChanged();
}

void ReportPrintPreview::StopDrawing() {
  if (drawing) stopAsked = true;
}

bool ReportPrintPreview::Beat() {
  if (!drawing) return true;
  // A quick page shows no Cancel: showing and hiding it lays its row out
  // twice around every page.
  if (!longTold && std::chrono::steady_clock::now() - drawingSince >= kLongPage) {
    longTold = true;
    Changed();
  }
  if (!stopAsked && host.window) {
    // Nothing lays the report out or draws it meanwhile: other previews of
    // it wait, and so does the page's own following of the report.
    PreparationBusyScope busy(report);
    PreviewInputFilter only(host.window, &seen);
    wxStopWatch yielding;
    LetEventsThrough(true);
    yieldedMs += yielding.Time();
  }
  if (seen.escape || WindowGoing()) stopAsked = true;
  return !stopAsked;
}

bool ReportPrintPreview::WindowGoing() const { return closing != nullptr && closing->EndsWork(); }

bool ReportPrintPreview::RenderPage(int page) {
  // Never a page inside a page: what an event let through asks for follows
  // once this one has ended. Nor one of another preview: the heartbeat runs
  // neither deferred calls nor idle handlers, and lets only this preview's
  // window take input.
  if (drawing || !GetCanvas()) return false;
  WindowWorkScope work;
  drawing = true;
  yieldedMs = 0;
  stopAsked = false;
  seen = WindowInputSeen{};
  drawingPage = page;
  drawingSince = std::chrono::steady_clock::now();
  longTold = false;
  Changed();
  wxStopWatch watch;
  // A close of the window cuts the page short; one refused is asked again
  // as this returns.
  CloseDuringWork closeRule(host.window);
  closing = &closeRule;
  const bool rendered = wxPrintPreview::RenderPage(page);
  closing = nullptr;
  drawing = false;
  drawingPage = 0;
  longTold = false;
  // The drawing's own time, without what the window did meanwhile.
  lastDrawingMs = std::max(0L, watch.Time() - yieldedMs);
  lastStop = shown ? shown->DrawingStop() : CancelReason::None;
  // Also a page cut short or not drawn at all: it is drawn again only when
  // asked, not at every idle time.
  pageDrawn = true;
  countedByToolkit = true;
  if (discarded) {
    delete this;
    return false;
  }
  FollowTheDrawing();
  return rendered;
}

void ReportPrintPreview::FollowTheDrawing() {
  Changed();
  if (GetCanvas()) GetCanvas()->Refresh();
}

bool ReportPrintPreview::SetCurrentPage(int page) {
  if (drawing) {
    if (page == GetCurrentPage()) return true;
    askedPage = page;
    StopDrawing();
    Changed();
    AfterWork([page](ReportPrintPreview& preview) {
      if (preview.askedPage == page) preview.askedPage = 0;
      preview.SetCurrentPage(page);
    }, "page");
    return true;
  }
  if (page != wxPrintPreview::GetCurrentPage()) pageDrawn = false;
  wxPrintPreview::SetCurrentPage(page);
  if (!pageDrawn) Changed();
  DrawCurrentPageSoon();
  return true;
}

int ReportPrintPreview::GetCurrentPage() const {
  return askedPage != 0 ? askedPage : wxPrintPreview::GetCurrentPage();
}

void ReportPrintPreview::SetZoom(int percent) {
  if (drawing) {
    if (percent == GetZoom()) return;
    askedZoom = percent;
    StopDrawing();
    AfterWork([percent](ReportPrintPreview& preview) {
      if (preview.askedZoom == percent) preview.askedZoom = 0;
      preview.SetZoom(percent);
    }, "zoom");
    return;
  }
  if (percent != wxPrintPreview::GetZoom()) pageDrawn = false;
  wxPrintPreview::SetZoom(percent);
  if (!pageDrawn) Changed();
  DrawCurrentPageSoon();
}

int ReportPrintPreview::GetZoom() const { return askedZoom != 0 ? askedZoom : wxPrintPreview::GetZoom(); }

int ReportPrintPreview::GetMinPage() const {
  if (countedByToolkit || !shown) return wxPrintPreview::GetMinPage();
  int minPage = 1, maxPage = 1, from = 1, to = 1;
  shown->GetPageInfo(&minPage, &maxPage, &from, &to);
  return minPage;
}

int ReportPrintPreview::GetMaxPage() const {
  if (countedByToolkit || !shown) return wxPrintPreview::GetMaxPage();
  int minPage = 1, maxPage = 1, from = 1, to = 1;
  shown->GetPageInfo(&minPage, &maxPage, &from, &to);
  return maxPage;
}

bool ReportPrintPreview::UpdatePageRendering() {
  if (!pageDrawn && MayDrawNow()) DrawCurrentPageSoon();
  return false;
}

bool ReportPrintPreview::PaintPage(wxPreviewCanvas* canvas, wxDC& dc) {
  // The page's bitmap is selected into the drawing's own context.
  if (drawing) return DrawBlankPage(canvas, dc);
  return wxPrintPreview::PaintPage(canvas, dc);
}

bool ReportPrintPreview::Print(bool) {
  // Also when no page is drawn: the print's dialog is not opened inside the
  // click of a bar that a refresh may replace, nor before a print asked for
  // while the page was drawn and still waiting, which it joins.
  StopDrawing();
  AfterWork([](ReportPrintPreview& preview) { preview.PrintNow(); }, "print");
  return true;
}

bool ReportPrintPreview::PrintNow() {
  auto* printing = dynamic_cast<MyPrintout*>(GetPrintoutForPrinting());
  if (!printing || !report) return false;
  wxWindow* parent = host.window ? wxGetTopLevelParent(host.window) : nullptr;
  return PrintLaidOutPages(parent, report, *printing, GetPrintDialogData());
}
