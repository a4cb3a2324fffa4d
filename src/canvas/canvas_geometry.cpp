#include "canvas/canvas_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

int ClampedCoordinate(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int GuideTolerance(double zoom) {
  if (!(zoom > 0)) return 6;
  const int tolerance = static_cast<int>(std::ceil(6.0 / zoom));
  return tolerance < 1 ? 1 : tolerance;
}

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

bool GuideSnapShift(const std::vector<int>& guides, int firstEdge, int secondEdge, double zoom, int* shift) {
  constexpr int kSnapPixels = 4;
  int bestDistance = kSnapPixels + 1;
  int bestShift = 0;
  for (int guide : guides) {
    const int guidePixels = RoundHalfAway(zoom * guide);
    for (int edge : {firstEdge, secondEdge}) {
      const int distance = std::abs(RoundHalfAway(zoom * edge) - guidePixels);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestShift = guide - edge;
      }
    }
  }
  if (bestDistance > kSnapPixels) return false;
  *shift = bestShift;
  return true;
}
