#include "render/section_height_memo.h"

#include <algorithm>

#include <wx/string.h>

#include "base/debug_log.h"
#include "model/quorvel.h"

std::int32_t SectionHeightMemo::Height(QuorvelSection* section, std::int32_t row) {
  SectionHeights& memo = heights_[section];
  const size_t rows = static_cast<size_t>(std::max(report_.rowCount, 0)) + 1;
  const size_t slot = row < 0 ? 0 : static_cast<size_t>(row) + 1;
  if (slot >= rows) return MeasureOnce(section, row);
  if (memo.dense.empty()) {
    const auto found = memo.sparse.find(row < 0 ? -1 : row);
    if (found != memo.sparse.end()) return found->second;
    const std::int32_t height = MeasureOnce(section, row);
    if (memo.sparse.size() < rows / 64 + 16) {
      memo.sparse.emplace(row < 0 ? -1 : row, height);
      return height;
    }
    memo.dense.assign(rows, -1);
    for (const auto& [r, h] : memo.sparse) memo.dense[static_cast<size_t>(r) + 1] = h;
    memo.sparse = {};
    memo.dense[slot] = height;
    return height;
  }
  if (memo.dense[slot] < 0) memo.dense[slot] = MeasureOnce(section, row);
  return memo.dense[slot];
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
