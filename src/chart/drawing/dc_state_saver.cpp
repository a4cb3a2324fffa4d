/*
 * Saves a drawing context's pen, brush, font and text colour, or its clipping, on construction and
 * puts them back on destruction. Scoped instances therefore undo a chart's changes to the context.
 */
#include "chart/drawing/dc_state_saver.h"

#include <wx/graphics.h>

#include "chart/drawing/drawing_support.h"

namespace reportchart {

DcStateSaver::DcStateSaver(wxDC& dc)
    : dc_(dc), font_(dc.GetFont()), pen_(dc.GetPen()), brush_(dc.GetBrush()), text_(dc.GetTextForeground()) {}

DcStateSaver::~DcStateSaver() {
  dc_.SetPen(pen_);
  dc_.SetBrush(brush_);
  if (font_.IsOk()) dc_.SetFont(font_);
  dc_.SetTextForeground(text_);
}

ClipSaver::ClipSaver(wxDC& dc, const wxRect& rect) : dc_(dc), graphics_(GraphicsOf(dc)) {
  if (graphics_) {
    graphics_->PushState();
    graphics_->Clip(rect.x, rect.y, rect.width, rect.height);
    return;
  }
  // GetClippingBox tells whether clipping was in force, and only then is that clipping set again
  // after this object's clipping is removed.
  hadClip_ = dc.GetClippingBox(previous_);
  dc.SetClippingRegion(rect);
}

ClipSaver::~ClipSaver() {
  if (graphics_) {
    graphics_->PopState();
    return;
  }
  dc_.DestroyClippingRegion();
  if (hadClip_) dc_.SetClippingRegion(previous_);
}

}  // namespace reportchart
