#pragma once
// The group keys of the prepared rows: one text per row and report group,
// kept flat in cells (one block for the whole table instead of a list and
// a string per row).

#include <cstddef>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "model/prepared_cell.h"

class PreparedGroupKeys {
 public:
  // rows x groups keys, each the empty text.
  void Assign(std::size_t rows, std::size_t groups);
  void clear();
  bool empty() const { return rowCount == 0; }
  std::size_t size() const { return rowCount; }  // rows
  std::size_t GroupCount() const { return groupCount; }

  // False outside the table and for a key a hand-filled row lacks.
  bool HasKey(std::size_t row, std::size_t group) const {
    const PreparedCell* cell = At(row, group);
    return cell && !cell->empty();
  }
  // Outside the table, or missing, a key reads as the empty text.
  wxString Key(std::size_t row, std::size_t group) const;
  std::string_view KeyUtf8(std::size_t row, std::size_t group) const;
  bool SameKey(std::size_t rowA, std::size_t rowB, std::size_t group) const {
    return KeyUtf8(rowA, group) == KeyUtf8(rowB, group);
  }
  // Writes inside the table only.
  void SetKey(std::size_t row, std::size_t group, const wxString& key);
  void SetKey(std::size_t row, std::size_t group, const PreparedCell& key);

  // For rows filled by hand: one more row with these keys. The groups
  // past its keys are missing from it; a row with more keys than the others
  // widens the table, the new groups missing from the earlier rows.
  void AppendRow(const std::vector<wxString>& keys);
  // The keys the row has, in group order.
  std::vector<wxString> RowKeys(std::size_t row) const;

 private:
  PreparedCell* At(std::size_t row, std::size_t group) {
    return row < rowCount && group < groupCount ? &cells[row * groupCount + group] : nullptr;
  }
  const PreparedCell* At(std::size_t row, std::size_t group) const {
    return row < rowCount && group < groupCount ? &cells[row * groupCount + group] : nullptr;
  }

  std::vector<PreparedCell> cells;  // row after row
  std::size_t rowCount = 0;
  std::size_t groupCount = 0;
};
