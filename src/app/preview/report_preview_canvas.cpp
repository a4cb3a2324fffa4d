#include "app/preview/report_preview_canvas.h"

#include <algorithm>

ReportPreviewCanvas::ReportPreviewCanvas(wxPrintPreviewBase* preview, wxWindow* parent, wxPreviewControlBar* bar)
    : wxPreviewCanvas(preview, parent, wxDefaultPosition, wxDefaultSize, 0, "canvas"), bar_(bar) {
  Bind(wxEVT_MOUSEWHEEL, &ReportPreviewCanvas::OnWheel, this);
}

// A key the canvas does not use must come back unhandled, so that GTK tries
// it as an accelerator, a mnemonic or a focus move; skipped in a handler, it
// would reach the toolkit's own handler instead.
bool ReportPreviewCanvas::ProcessEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CHAR) return wxPreviewCanvas::ProcessEvent(event);
  keyDeclined_ = false;
  const bool processed = wxPreviewCanvas::ProcessEvent(event);
  return processed && !keyDeclined_;
}

// After the event filters (input held back while a page is drawn), before
// the canvas's own tables.
bool ReportPreviewCanvas::TryBefore(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CHAR) return wxPreviewCanvas::TryBefore(event);
  keyDeclined_ = !TakeKey(static_cast<wxKeyEvent&>(event));
  return true;
}

// Enter prints, + and - zoom, Ctrl with Page Down, Page Up, Home and End
// turns the pages, as in the toolkit's preview; the arrows, Page Up, Page
// Down, Home and End scroll. A key with Alt, or with Ctrl otherwise, is the
// window's.
bool ReportPreviewCanvas::TakeKey(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  if (event.AltDown()) return false;
  if (event.ControlDown()) {
    switch (code) {
      case WXK_PAGEDOWN: bar_->OnNext(); return true;
      case WXK_PAGEUP: bar_->OnPrevious(); return true;
      case WXK_HOME: bar_->OnFirst(); return true;
      case WXK_END: bar_->OnLast(); return true;
      default: return false;
    }
  }
  switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      bar_->OnPrint();
      return true;
    case '+':
    case WXK_NUMPAD_ADD:
    case WXK_ADD:
      bar_->DoZoomIn();
      return true;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
    case WXK_SUBTRACT:
      bar_->DoZoomOut();
      return true;
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_HOME:
    case WXK_END:
      HandleOnChar(event);
      return true;
    default:
      return false;
  }
}

// Ctrl with the wheel zooms in the toolkit's steps, in as the wheel turns up
// (away from the user), as on the design page; the wheel alone scrolls.
void ReportPreviewCanvas::OnWheel(wxMouseEvent& event) {
  if (!event.ControlDown() || event.GetWheelRotation() == 0) {
    HandleOnMouseWheel(event);
    return;
  }
  const int current = bar_->GetZoomControl();
  int delta = current < 100 ? 5 : current <= 120 ? 10 : 50;
  if (event.GetWheelRotation() < 0) delta = -delta;
  const int zoom = std::clamp(current + delta, 10, 200);
  if (zoom == current) return;
  bar_->SetZoomControl(zoom);
  if (wxPrintPreviewBase* preview = bar_->GetPrintPreview()) preview->SetZoom(zoom);
  Refresh();
}
