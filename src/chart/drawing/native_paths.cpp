#include "chart/drawing/native_paths.h"

#include <cmath>

#include <wx/math.h>

#include "chart/drawing/drawing_support.h"

namespace reportchart {

std::unique_ptr<NativePaths> NativePaths::For(wxDC& dc) {
  wxGraphicsContext* gc = GraphicsOf(dc);
  if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return nullptr;
  auto* cairo = static_cast<cairo_t*>(gc->GetNativeContext());
  if (!cairo || cairo_status(cairo) != CAIRO_STATUS_SUCCESS) return nullptr;
  return std::unique_ptr<NativePaths>(new NativePaths(*gc, cairo));
}

NativePaths::NativePaths(wxGraphicsContext& gc, cairo_t* cairo) : gc_(gc), cairo_(cairo), empty_(gc.CreatePath()) {}

void NativePaths::CircleSector(std::int32_t cx, std::int32_t cy, std::int32_t r, double startDegrees,
                               double endDegrees) {
  // The same steps and numbers as the toolkit's sector: the origin moved to
  // the centre, the angles negated (y grows downwards), the half-pixel offset
  // a pen of odd width gets, the fill and then the arc alone stroked.
  const double from = wxDegToRad(-startDegrees);
  const double to = wxDegToRad(-endDegrees);
  const bool offset = gc_.ShouldOffset();
  cairo_save(cairo_);
  cairo_translate(cairo_, cx, cy);
  if (offset) cairo_translate(cairo_, 0.5, 0.5);
  cairo_new_path(cairo_);
  cairo_move_to(cairo_, 0, 0);
  cairo_arc_negative(cairo_, 0, 0, r, from, to);
  cairo_line_to(cairo_, 0, 0);
  gc_.FillPath(empty_, wxODDEVEN_RULE);
  cairo_new_path(cairo_);
  cairo_arc_negative(cairo_, 0, 0, r, from, to);
  gc_.StrokePath(empty_);
  cairo_new_path(cairo_);
  cairo_restore(cairo_);
}

void NativePaths::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const bool offset = gc_.ShouldOffset();
  cairo_save(cairo_);
  if (offset) cairo_translate(cairo_, 0.5, 0.5);
  cairo_new_path(cairo_);
  cairo_move_to(cairo_, x1, y1);
  cairo_line_to(cairo_, x2, y2);
  gc_.StrokePath(empty_);
  cairo_new_path(cairo_);
  cairo_restore(cairo_);
}

}  // namespace reportchart
