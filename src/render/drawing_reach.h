#pragma once
// How far a drawing context draws true, and geometry held within it.
//
// The toolkit rounds device coordinates to int (and asserts beyond), and
// cairo, behind every context on GTK 3 but the PostScript printer's, keeps
// them in 24.8 fixed point and wraps past 2^23 pixels, smearing a shape that
// lies far off the surface across it. An element's rectangle from a damaged
// file is therefore summed in 64 bits and held within the reach before any of
// it goes to the context; what lies beyond the reach is never on a page.

#include <cstdint>

#include <wx/dc.h>
#include <wx/gdicmn.h>

// Device pixels either side of the surface's origin that are drawn: half of
// cairo's range, so that strokes and the pixel or two drawing adds still fit.
inline constexpr std::int64_t kDeviceReach = std::int64_t{1} << 22;

// The logical bound of the design page, which the reach never exceeds: an
// edge plus a frame's few pixels still fits in an int.
inline constexpr std::int64_t kPageEdgeLimit = (std::int64_t{1} << 30) - 1024;

// v held within plus or minus kPageEdgeLimit.
std::int32_t PageEdge(std::int64_t v);

// A rectangle whose position and size are summed without wrapping.
struct WideRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

class DrawingReach {
 public:
  // The logical coordinates of the context, in its current scale and
  // origins, that lie within kDeviceReach device pixels.
  explicit DrawingReach(const wxDC& dc);

  // The part of r within reach; false, with nothing to draw, when r is empty
  // (a size of zero or less) or lies wholly beyond the reach.
  bool Hold(const WideRect& r, wxRect* held) const;

  // r with each edge held within reach: a size of zero or less stays so,
  // and a rectangle beyond the reach collapses onto its edge.
  wxRect Clamp(const WideRect& r) const;

  // The box to lay out a text in with the given alignment: r narrowed
  // evenly where it is centred and from its free side otherwise, so that the
  // edge or centre the text is placed from stays where it is. False when
  // that edge or centre lies beyond the reach, where its text cannot show.
  bool HoldForAlignment(const WideRect& r, int alignment, wxRect* box) const;

  // A line from (x1, y1) to (x2, y2) that runs along one axis, its ends held
  // within reach; false when it lies wholly beyond.
  bool HoldLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, wxPoint* from,
                wxPoint* to) const;

  // Whether a pen this wide draws true; one wider than the reach cannot, and
  // its stroke is left out.
  bool StrokeFits(std::int64_t width) const;

  // The whole reach as a rectangle.
  wxRect Bounds() const;

  // Inclusive logical bounds.
  std::int64_t left() const { return left_; }
  std::int64_t top() const { return top_; }
  std::int64_t right() const { return right_; }
  std::int64_t bottom() const { return bottom_; }

 private:
  std::int64_t left_ = -kPageEdgeLimit;
  std::int64_t top_ = -kPageEdgeLimit;
  std::int64_t right_ = kPageEdgeLimit;
  std::int64_t bottom_ = kPageEdgeLimit;
};
