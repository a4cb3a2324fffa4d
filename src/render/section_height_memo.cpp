#include "render/section_height_memo.h"

#include <algorithm>

#include <wx/string.h>

#include "base/debug_log.h"
#include "model/quorvel.h"

std::int32_t SectionHeightMemo::Height(QuorvelSection* section, std::int32_t row) {
  std::vector<std::int32_t>& heights = heights_[section];
  if (heights.empty()) heights.assign(static_cast<size_t>(std::max(report_.rowCount, 0)) + 1, -1);
  const size_t slot = row < 0 ? 0 : static_cast<size_t>(row) + 1;
  if (slot >= heights.size()) return MeasureOnce(section, row);
  if (heights[slot] < 0) heights[slot] = MeasureOnce(section, row);
  return heights[slot];
}

std::int32_t SectionHeightMemo::MeasureOnce(QuorvelSection* section, std::int32_t row) {
  return std::max(
      report_.MeasureSectionHeight(dc_, section, row, &prepared_, &byElementRow_, &bytes_, &builds_, &hits_), 0);
}

void SectionHeightMemo::InstallSubreportCaches() {
  // The old entries are released with this memo.
  report_.preparedSubreports.swap(prepared_);
  report_.subreportsByElementRow.swap(byElementRow_);
  report_.subreportCacheBytes = bytes_;
  DebugLog(wxString::Format("[SubreportCache] builds=%llu hits=%llu bytes=%llu",
                            static_cast<unsigned long long>(builds_), static_cast<unsigned long long>(hits_),
                            static_cast<unsigned long long>(bytes_)));
}
