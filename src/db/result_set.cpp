/*
 * Reads buffered result cells by row and column, giving a shared NULL entry for any lookup outside
 * the cell table.
 */
#include "db/result_set.h"

#include "base/utf8_text.h"

namespace {
const ResultCellRef kNullCell{0, -1};
}

const ResultCellRef& ResultSet::CellAt(uint32_t row, uint32_t column) const {
  const size_t count = columns.size();
  if (count == 0 || column >= count) return kNullCell;
  // Row-major: with 3 columns, row 2 column 1 is entry 7.
  const size_t index = static_cast<size_t>(row) * count + column;
  if (index >= cells.size()) return kNullCell;
  return cells[index];
}

wxString GetCellText(const ResultSet& set, uint32_t row, uint32_t column) {
  const ResultCellRef& cell = set.CellAt(row, column);
  if (cell.length <= 0) return wxString();
  // Summed in 64 bits so offset plus length cannot wrap.
  const uint64_t end = static_cast<uint64_t>(cell.offset) + static_cast<uint64_t>(cell.length);
  if (end > set.arena.size()) return wxString();
  return DbFromUtf8Strict(set.arena.data() + cell.offset, static_cast<size_t>(cell.length));
}

void QueryResult::Clear() {
  sets.clear();
  message.clear();
  affected = -1;
}
