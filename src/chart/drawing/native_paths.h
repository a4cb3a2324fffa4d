#pragma once
// Shapes drawn under an anti-aliased context with their paths built straight
// on its cairo context, then filled and stroked by the context itself, so its
// pen, brush, fill rule and pixel offset apply as for its own shapes. The
// toolkit makes a scratch cairo surface for every path it builds, which costs
// more than filling a small shape.

#include <cstdint>
#include <memory>
#include <vector>

#include <cairo.h>

#include <wx/dc.h>
#include <wx/graphics.h>

namespace reportchart {

class NativePaths {
 public:
  // Null when the context is not an anti-aliased one drawing through cairo.
  static std::unique_ptr<NativePaths> For(wxDC& dc);

  // A circle's sector between two angles in degrees, counter-clockwise from
  // 3 o'clock (start below end), filled with the brush and its arc stroked
  // with the pen, as wxDC::DrawEllipticArc draws it.
  void CircleSector(std::int32_t cx, std::int32_t cy, std::int32_t r, double startDegrees, double endDegrees);
  // A line stroked with the pen, as wxDC::DrawLine draws it.
  void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // The bitmap laid unscaled over the context with its top left corner at
  // every point, with the pixels wxGraphicsContext::DrawBitmap gives. False
  // when that cannot be done here (nothing is drawn then).
  bool Stamp(const wxGraphicsBitmap& bitmap, const std::vector<wxPoint>& at);

 private:
  NativePaths(wxGraphicsContext& gc, cairo_t* cairo);

  wxGraphicsContext& gc_;
  cairo_t* cairo_;
  wxGraphicsPath empty_;  // the context appends it to the path built here
};

}  // namespace reportchart
