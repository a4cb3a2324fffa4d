/*
 * Measures each section's height at most once per row of a layout build and keeps the results per
 * slot. Slot assigns a number to a section and decides once whether its height can vary by row;
 * Height and Lookup then serve stored heights or call MeasureOnce, which measures into the memo's
 * own subreport caches. InstallSubreportCaches hands those caches to the report.
 */
#include "render/section_height_memo.h"

#include <algorithm>

#include <wx/string.h>

#include "base/debug_log.h"
#include "model/quorvel.h"

std::uint32_t SectionHeightMemo::Slot(QuorvelSection* section) {
  const auto found = slots_.find(section);
  if (found != slots_.end()) return found->second;
  const auto slot = static_cast<std::uint32_t>(sections_.size());
  sections_.emplace_back();
  sections_.back().section = section;
  // A null section counts as varying, so it is never stored as one fixed height.
  sections_.back().variesByRow = !section || SectionHeightVariesByRow(*section);
  slots_.emplace(section, slot);
  return slot;
}

std::int32_t SectionHeightMemo::Lookup(std::uint32_t slot, std::int32_t row) {
  SectionHeights& memo = sections_[slot];
  // Setting fixed makes Height return it for every later row without reaching Lookup.
  if (!memo.variesByRow) {
    memo.fixed = MeasureOnce(memo.section, row);
    return memo.fixed;
  }
  const size_t rows = static_cast<size_t>(std::max(report_.rowCount, 0)) + 1;
  const size_t index = row < 0 ? 0 : static_cast<size_t>(row) + 1;
  // A row past the table has no place in the array and is measured each time.
  if (index >= rows) return MeasureOnce(memo.section, row);
  if (memo.dense.empty()) {
    const auto found = memo.sparse.find(row < 0 ? -1 : row);
    if (found != memo.sparse.end()) return found->second;
    const std::int32_t height = MeasureOnce(memo.section, row);
    // The map holds up to rows / 64 + 16 rows before the array is built; for 1000 rows that is
    // 1001 / 64 + 16 = 31 entries.
    if (memo.sparse.size() < rows / 64 + 16) {
      memo.sparse.emplace(row < 0 ? -1 : row, height);
      return height;
    }
    memo.dense.assign(rows, -1);
    for (const auto& [r, h] : memo.sparse) memo.dense[static_cast<size_t>(r) + 1] = h;
    memo.sparse = {};
    memo.dense[index] = height;
    return height;
  }
  if (memo.dense[index] < 0) memo.dense[index] = MeasureOnce(memo.section, row);
  return memo.dense[index];
}

std::int32_t SectionHeightMemo::MeasureOnce(QuorvelSection* section, std::int32_t row) {
  // The clamp keeps every stored height at 0 or more, so -1 in the array and in fixed still means
  // not measured.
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
