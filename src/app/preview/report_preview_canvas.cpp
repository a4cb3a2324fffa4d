#include "app/preview/report_preview_canvas.h"

#include <algorithm>

ReportPreviewCanvas::ReportPreviewCanvas(wxPrintPreviewBase* preview, wxWindow* parent, wxPreviewControlBar* bar)
    : wxPreviewCanvas(preview, parent, wxDefaultPosition, wxDefaultSize, 0, "canvas"), bar_(bar) {
  Bind(wxEVT_CHAR, &ReportPreviewCanvas::OnKey, this);
  Bind(wxEVT_MOUSEWHEEL, &ReportPreviewCanvas::OnWheel, this);
}

// Enter prints, + and - zoom, Ctrl with Page Down, Page Up, Home and End
// turns the pages, as in the toolkit's preview; the other keys scroll.
void ReportPreviewCanvas::OnKey(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      bar_->OnPrint();
      return;
    case '+':
    case WXK_NUMPAD_ADD:
    case WXK_ADD:
      bar_->DoZoomIn();
      return;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
    case WXK_SUBTRACT:
      bar_->DoZoomOut();
      return;
    default:
      break;
  }
  if (event.ControlDown()) {
    switch (event.GetKeyCode()) {
      case WXK_PAGEDOWN: bar_->OnNext(); return;
      case WXK_PAGEUP: bar_->OnPrevious(); return;
      case WXK_HOME: bar_->OnFirst(); return;
      case WXK_END: bar_->OnLast(); return;
      default: break;
    }
  }
  // Handled here, so that the toolkit's own handler never sees the key.
  HandleOnChar(event);
  event.Skip(false);
}

// Ctrl with the wheel zooms in the toolkit's steps; the wheel alone scrolls.
void ReportPreviewCanvas::OnWheel(wxMouseEvent& event) {
  if (!event.ControlDown() || event.GetWheelRotation() == 0) {
    HandleOnMouseWheel(event);
    return;
  }
  const int current = bar_->GetZoomControl();
  int delta = current < 100 ? 5 : current <= 120 ? 10 : 50;
  if (event.GetWheelRotation() > 0) delta = -delta;
  const int zoom = std::clamp(current + delta, 10, 200);
  if (zoom == current) return;
  bar_->SetZoomControl(zoom);
  if (wxPrintPreviewBase* preview = bar_->GetPrintPreview()) preview->SetZoom(zoom);
  Refresh();
}
