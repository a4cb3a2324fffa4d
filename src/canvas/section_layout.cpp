/*
 * Stacks the report's sections one below another, with a fixed gap before each band, and clamps
 * the results into int ranges.
 */
#include "canvas/section_layout.h"

#include <algorithm>

#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {
constexpr std::int64_t kSeparator = 4;
}  // namespace

std::int64_t LayOutSectionBands(Quorvel* report) {
  if (!report) return 0;
  std::int64_t sum = 0;
  std::int64_t index = 0;
  for (QuorvelSection* section : report->sections) {
    if (!section) continue;
    // Heights 100 and 50 give tops 0 and 100, offsets 0 and 4, band tops 0 and 104, and an extent
    // of 150 + 8 = 158. Null sections are skipped and take no gap.
    section->top = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, kMaxSectionTop));
    section->canvasOffset = PageCoordinate(kSeparator * index);
    sum += section->height;
    ++index;
  }
  return sum + kSeparator * index;
}

int ScrollablePageExtent(std::int64_t extent) {
  return static_cast<int>(std::clamp<std::int64_t>(extent, 0, kMaxPageExtent));
}

std::int64_t BandTop(const QuorvelSection& section) {
  return std::int64_t{section.top} + section.canvasOffset;
}

std::int64_t BandBottom(const QuorvelSection& section) { return BandTop(section) + section.height; }

int PageCoordinate(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, -std::int64_t{kMaxSectionTop}, kMaxSectionTop));
}
