/*
 * Collects a streamed result into the target QueryResult. BeginResultSet opens a new set for a
 * statement with columns, Row copies each row's cells into that set's arena, and EndResultSet
 * records the affected count only for a statement without columns. current_ links the three calls
 * and is null between statements and for statements without columns.
 */
#include "db/buffering_result_collector.h"

#include <cstdint>
#include <limits>

#include "db/error_text.h"

bool BufferingResultCollector::BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) {
  current_ = nullptr;
  // A statement without columns adds no set, so Row then rejects any row and EndResultSet may
  // record its count.
  if (columns.empty()) return true;
  target_->sets.emplace_back();
  current_ = &target_->sets.back();
  current_->columns = columns;
  return true;
}

bool BufferingResultCollector::Row(const StreamCell* cells, uint32_t count, wxString* error) {
  if (!current_ || count != current_->ColumnCount())
    return SetErrorText(error, serverName_ + " row has an invalid column count.");
  // Non-null lengths are summed before anything is appended, so a row that fails the limit leaves
  // the set unchanged.
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (!cells[i].isNull) bytes += cells[i].length;
  // Offsets and counts are stored as uint32_t: an arena of 4,294,967,290 bytes plus a 10-byte row
  // fails here.
  if (current_->arena.size() + bytes > std::numeric_limits<uint32_t>::max() ||
      current_->rowCount == std::numeric_limits<uint32_t>::max())
    return SetErrorText(error, serverName_ + " result exceeds the 4 GiB result limit.");
  for (uint32_t i = 0; i < count; ++i) {
    // A NULL cell keeps the ref's default fields; a non-null cell points at its bytes copied to
    // the arena's end.
    ResultCellRef ref;
    if (!cells[i].isNull) {
      ref.offset = static_cast<uint32_t>(current_->arena.size());
      ref.length = static_cast<int32_t>(cells[i].length);
      current_->arena.insert(current_->arena.end(), cells[i].data, cells[i].data + cells[i].length);
    }
    current_->cells.push_back(ref);
  }
  ++current_->rowCount;
  return true;
}

bool BufferingResultCollector::EndResultSet(int32_t affected, wxString* error) {
  // A count of -1 leaves any earlier statement's count in place.
  if (!current_ && affected >= 0) target_->affected = affected;
  current_ = nullptr;
  return true;
}
