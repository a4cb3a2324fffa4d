/*
 * Copies streamed rows into the target QueryResult. BeginResultSet opens a ResultSet for a
 * statement with columns, Row stores each cell as an offset and length into the set's byte arena,
 * and EndResultSet closes it. A column-less statement opens no set, and its affected count
 * overwrites the target's. Every limit is checked before anything is appended, so a rejected row
 * leaves the set unchanged.
 */
#include "db/legacy_result_collector.h"

#include <algorithm>
#include <limits>

#include "db/error_text.h"

namespace {
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

// Room for `extra` more entries before the row is appended, so a failed
// allocation leaves the set as it was. The capacity at least doubles, or
// every row would copy the whole buffer; it stops at the 32-bit limit the
// callers have already checked `needed` against.
template <typename T>
void ReserveForRow(std::vector<T>& buffer, size_t extra) {
  const size_t needed = buffer.size() + extra;
  if (needed <= buffer.capacity()) return;
  // Example: capacity 100, needed 101 reserves max(101, min(200, kMax32)) = 200; an empty buffer
  // needing 3 reserves 64.
  const size_t doubled = std::max<size_t>(buffer.capacity() * 2, 64);
  buffer.reserve(std::max(needed, std::min<size_t>(doubled, kMax32)));
}
}

bool LegacyResultCollector::BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) {
  // Cleared first, so a Row after a column-less or failed BeginResultSet fails its null check.
  current_ = nullptr;
  noColumns_ = columns.empty();
  if (noColumns_) return true;
  if (!target_) return SetErrorText(error, "SQLite result target is null.");
  target_->sets.emplace_back();
  current_ = &target_->sets.back();
  current_->columns = columns;
  return true;
}

bool LegacyResultCollector::Row(const StreamCell* cells, uint32_t count, wxString* error) {
  if (!current_ || count != current_->columns.size())
    return SetErrorText(error, "SQLite streamed row has an invalid column count.");
  if (count > 0 && !cells) return SetErrorText(error, "SQLite streamed row data is null.");
  // The sum is taken in 64 bits so it cannot wrap before being compared with the 32-bit limit.
  if (static_cast<uint64_t>(current_->cells.size()) + count > kMax32)
    return SetErrorText(error, "SQLite cell count overflows.");
  uint64_t rowBytes = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (cells[i].isNull) continue;
    if (cells[i].length != 0 && !cells[i].data) return SetErrorText(error, "SQLite streamed cell data is null.");
    rowBytes += cells[i].length;
    if (rowBytes > kMax32) return SetErrorText(error, "SQLite row size overflows.");
  }
  if (static_cast<uint64_t>(current_->arena.size()) + rowBytes > kMax32)
    return SetErrorText(error, "SQLite result exceeds the legacy 4 GiB arena limit.");
  if (current_->rowCount == kMax32) return SetErrorText(error, "SQLite row count overflows.");

  ReserveForRow(current_->cells, count);
  ReserveForRow(current_->arena, static_cast<size_t>(rowBytes));
  for (uint32_t i = 0; i < count; ++i) {
    if (cells[i].isNull) {
      // A NULL cell is stored as offset 0 and length -1, which keeps it distinct from an empty
      // value of length 0.
      current_->cells.push_back(ResultCellRef{0, -1});
      continue;
    }
    const auto offset = static_cast<uint32_t>(current_->arena.size());
    current_->cells.push_back(ResultCellRef{offset, static_cast<int32_t>(cells[i].length)});
    if (cells[i].length > 0) current_->arena.insert(current_->arena.end(), cells[i].data, cells[i].data + cells[i].length);
  }
  ++current_->rowCount;
  return true;
}

bool LegacyResultCollector::EndResultSet(int32_t affected, wxString* error) {
  // Only column-less statements write affected, so after several statements the last such one
  // wins.
  if (noColumns_ && target_) target_->affected = affected;
  current_ = nullptr;
  return true;
}
