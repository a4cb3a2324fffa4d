#pragma once
// The prepared table of a report: rows of text cells with per-column
// attributes. A row is an array of one cell per column; the report owns the
// row array, each row and each cell.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

// Kind of a prepared column; the codes equal the field element kinds.
namespace PreparedColumnKind {
enum Value : std::int32_t {
  DataColumn = 4,
  Variable = 5,
  Parameter = 6,
  Summary = 7,
};
}

// A cell holds one text or none: only the first text given counts, and a
// cell without text reads as the empty text. A database NULL is stored as
// the empty text. The text is held in place (no list of texts): a large
// report has millions of cells, and a second heap block per cell doubled
// the time spent allocating them.
class PreparedCell {
 public:
  bool empty() const { return !hasText; }
  std::size_t size() const { return hasText ? 1 : 0; }
  const wxString& front() const { return text; }
  wxString& front() { return text; }
  // Later texts are ignored, as only the first counts.
  template <class... Args>
  void emplace_back(Args&&... args) {
    if (hasText) return;
    text = wxString(std::forward<Args>(args)...);
    hasText = true;
  }
  void push_back(const wxString& value) { emplace_back(value); }
  void push_back(wxString&& value) {
    if (hasText) return;
    text = std::move(value);
    hasText = true;
  }
  void clear() {
    text = wxString();
    hasText = false;
  }

 private:
  wxString text;
  bool hasText = false;
};
using PreparedRow = PreparedCell*;

inline const wxString& PreparedCellText(const PreparedCell& cell) {
  static const wxString kEmpty;
  return cell.empty() ? kEmpty : cell.front();
}

// Entries of a row array past rowCount hold no rows.
// Rows and row arrays are allocated and freed only through these, so that
// every owner frees them the same way.
inline PreparedRow NewPreparedRow(std::size_t columnCount) { return new PreparedCell[columnCount]; }
inline void DeletePreparedRow(PreparedRow row) { delete[] row; }
inline PreparedRow* NewPreparedRowArray(std::size_t capacity) { return new PreparedRow[capacity](); }

// Frees the first rowCount rows and the array itself.
inline void DeletePreparedRows(PreparedRow* rows, std::int32_t rowCount) {
  if (!rows) return;
  for (std::int32_t i = 0; i < rowCount; ++i) DeletePreparedRow(rows[i]);
  delete[] rows;
}
