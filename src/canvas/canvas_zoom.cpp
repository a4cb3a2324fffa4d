/*
 * Steps the canvas zoom about the centre of its client area, using ZoomAfterStep for the clamped
 * new value.
 */
#include "canvas/canvas_zoom.h"

#include <algorithm>

#include "canvas/canvas.h"

double ZoomAfterStep(double current, double factor) {
  // A zero or negative factor resets the zoom to 1.0.
  const double next = factor > 0 ? current * factor : 1.0;
  return std::clamp(next, kMinZoom, kMaxZoom);
}

void MyCanvas::ZoomBy(double factor) {
  const wxSize client = GetClientSize();
  SetZoom(ZoomAfterStep(zoom, factor), wxPoint(client.x / 2, client.y / 2));
}
