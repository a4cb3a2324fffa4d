/*
 * Integer arithmetic for placing elements: rounding, clamping 64-bit results into int, and
 * snapping edges to guides within a zoom-scaled tolerance.
 */
#include "canvas/canvas_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

int ClampedCoordinate(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Six window pixels in page units, at least 1: zoom 2 gives 3, zoom 0.5 gives 12, and a zero,
// negative or NaN zoom gives 6.
int GuideTolerance(double zoom) {
  if (!(zoom > 0)) return 6;
  const int tolerance = static_cast<int>(std::ceil(6.0 / zoom));
  return tolerance < 1 ? 1 : tolerance;
}

// Index of the closest guide within tolerance, or -1; on equal distances the earlier guide wins.
int FindNearestGuide(const std::vector<int>& guides, int value, int tolerance) {
  int best = -1;
  long bestDistance = 0;
  for (size_t i = 0; i < guides.size(); ++i) {
    const long distance = std::labs(static_cast<long>(guides[i]) - value);
    if (distance > tolerance) continue;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

// Tests both edges against every guide in window pixels and keeps the first closest pair within 4
// pixels; shift then moves that edge onto its guide.
bool GuideSnapShift(const std::vector<int>& guides, int firstEdge, int secondEdge, double zoom, int* shift) {
  // Window pixels in 64 bits: an edge near the page's limit at zoom 2 and
  // beyond is past the int range.
  if (!std::isfinite(zoom)) return false;
  constexpr std::int64_t kSnapPixels = 4;
  std::int64_t bestDistance = kSnapPixels + 1;
  std::int64_t bestShift = 0;
  for (int guide : guides) {
    const std::int64_t guidePixels = std::llround(zoom * guide);
    for (int edge : {firstEdge, secondEdge}) {
      const std::int64_t distance = std::llabs(std::llround(zoom * edge) - guidePixels);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestShift = std::int64_t{guide} - edge;
      }
    }
  }
  if (bestDistance > kSnapPixels) return false;
  *shift = ClampedCoordinate(bestShift);
  return true;
}
