/*
 * Works out, from a context's scale and origin, the inclusive logical bounds that map within
 * kDeviceReach device pixels on each axis. It then holds rectangles, text layout boxes and lines
 * inside those bounds, all summed in 64 bits, before any value is cast to int. The constructor
 * fills the bounds once, and every other method only reads them.
 */
#include "render/drawing_reach.h"

#include <algorithm>
#include <cmath>

namespace {

// Values beyond ±kPageEdgeLimit, infinities included, are held at the limit before the conversion
// to an integer.
std::int64_t HeldEdge(double v) {
  return static_cast<std::int64_t>(std::clamp(v, double(-kPageEdgeLimit), double(kPageEdgeLimit)));
}

// The logical span that maps within the reach, given where logical 0 lands
// on the device and the device pixels a logical unit spans.
void AxisReach(wxCoord originOnDevice, double scale, std::int64_t* low, std::int64_t* high) {
  // A zero, negative or non-finite scale leaves the bounds at their defaults of ±kPageEdgeLimit.
  if (!std::isfinite(scale) || scale <= 0) return;
  // For example, with logical 0 at device 100 and a scale of 2: low = ceil((-4194304 - 100) / 2) =
  // -2097202, and high = floor((4194304 - 100) / 2) = 2097102.
  const double reach = static_cast<double>(kDeviceReach);
  *low = HeldEdge(std::ceil((-reach - originOnDevice) / scale));
  *high = HeldEdge(std::floor((reach - originOnDevice) / scale));
}

// [first, last] of one axis, inclusive, as the text placed from it needs
// it: the anchor kept, the rest narrowed to [low, high].
bool AlignedSpan(std::int64_t& first, std::int64_t& last, bool fromLast, bool centred, std::int64_t low,
                 std::int64_t high) {
  if (centred) {
    // Both ends move in by the larger overshoot, so the centre stays put: with [-10, 30] in [0,
    // 100], the narrowing is 10, giving [0, 20] with the centre still at 10.
    const std::int64_t narrowing = std::max({std::int64_t{0}, low - first, last - high});
    first += narrowing;
    last -= narrowing;
    return first <= last;
  }
  const std::int64_t anchor = fromLast ? last : first;
  // An anchor edge beyond the reach fails outright, because text placed from it would not show.
  if (anchor < low || anchor > high) return false;
  first = std::max(first, low);
  last = std::min(last, high);
  return true;
}

}  // namespace

std::int32_t PageEdge(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp(v, -kPageEdgeLimit, kPageEdgeLimit));
}

DrawingReach::DrawingReach(const wxDC& dc) {
  double userX = 1, userY = 1, logicalX = 1, logicalY = 1;
  dc.GetUserScale(&userX, &userY);
  dc.GetLogicalScale(&logicalX, &logicalY);
  // The scales are multiplied together; abs keeps the scale positive when an axis is mirrored.
  AxisReach(dc.LogicalToDeviceX(0), std::abs(userX * logicalX), &left_, &right_);
  AxisReach(dc.LogicalToDeviceY(0), std::abs(userY * logicalY), &top_, &bottom_);
}

bool DrawingReach::Hold(const WideRect& r, wxRect* held) const {
  if (r.width <= 0 || r.height <= 0) return false;
  const std::int64_t l = std::max(r.x, left_);
  const std::int64_t t = std::max(r.y, top_);
  // The far edges are inclusive: with x = -5, width 10 and left_ = 0, the result is l = 0, rt = 4,
  // and the width is 5.
  const std::int64_t rt = std::min(r.x + r.width - 1, right_);
  const std::int64_t b = std::min(r.y + r.height - 1, bottom_);
  if (l > rt || t > b) return false;
  *held = wxRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(rt - l + 1), static_cast<int>(b - t + 1));
  return true;
}

wxRect DrawingReach::Clamp(const WideRect& r) const {
  const std::int64_t l = std::clamp(r.x, left_, right_);
  const std::int64_t t = std::clamp(r.y, top_, bottom_);
  // Unlike Hold, the far edge here is exclusive, so a width of zero stays zero, and a rectangle
  // lying wholly beyond the reach clamps to zero width on its edge.
  const std::int64_t rt = std::clamp(r.x + r.width, left_, right_);
  const std::int64_t b = std::clamp(r.y + r.height, top_, bottom_);
  return wxRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(rt - l), static_cast<int>(b - t));
}

bool DrawingReach::HoldForAlignment(const WideRect& r, int alignment, wxRect* box) const {
  if (r.width <= 0 || r.height <= 0) return false;
  std::int64_t l = r.x, rt = r.x + r.width - 1, t = r.y, b = r.y + r.height - 1;
  // Right before centre and bottom before middle, as text drawing reads them.
  const bool right = alignment & wxALIGN_RIGHT;
  const bool bottom = alignment & wxALIGN_BOTTOM;
  if (!AlignedSpan(l, rt, right, !right && (alignment & wxALIGN_CENTRE_HORIZONTAL), left_, right_) ||
      !AlignedSpan(t, b, bottom, !bottom && (alignment & wxALIGN_CENTRE_VERTICAL), top_, bottom_))
    return false;
  *box = wxRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(rt - l + 1), static_cast<int>(b - t + 1));
  return true;
}

bool DrawingReach::HoldLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, wxPoint* from,
                            wxPoint* to) const {
  // The line is rejected only when it lies wholly beyond the reach on an axis; each end is then
  // clamped on its own.
  if (std::max(x1, x2) < left_ || std::min(x1, x2) > right_ || std::max(y1, y2) < top_ || std::min(y1, y2) > bottom_)
    return false;
  *from = wxPoint(static_cast<int>(std::clamp(x1, left_, right_)), static_cast<int>(std::clamp(y1, top_, bottom_)));
  *to = wxPoint(static_cast<int>(std::clamp(x2, left_, right_)), static_cast<int>(std::clamp(y2, top_, bottom_)));
  return true;
}

wxRect DrawingReach::Bounds() const {
  return wxRect(static_cast<int>(left_), static_cast<int>(top_), static_cast<int>(right_ - left_ + 1),
                static_cast<int>(bottom_ - top_ + 1));
}

bool DrawingReach::StrokeFits(std::int64_t width) const {
  // The width is compared with the smaller of the reach's two spans, each counted inclusively as
  // far minus near plus 1.
  return width <= std::min(right_ - left_, bottom_ - top_) + 1;
}
