#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// One column of a result set: its name (may be empty) and the driver's type
// name (for SQLite the declared type, or the storage class of an
// expression's first value, else "TEXT"; the decimal type code for MySQL).
struct ResultColumn {
  wxString name;
  wxString type;
};

// One cell entry: `length` -1 is NULL (its offset is not used).
struct ResultCellRef {
  uint32_t offset = 0;
  int32_t length = -1;
};

// One buffered result set: cells held row-major as UTF-8 bytes in one arena.
// Invariants of a filled set: cells.size() == rowCount * ColumnCount(); every
// non-NULL entry lies inside the arena; cells are not terminated.
class ResultSet {
 public:
  std::vector<ResultColumn> columns;
  uint32_t rowCount = 0;
  std::vector<ResultCellRef> cells;
  std::vector<char> arena;

  size_t ColumnCount() const { return columns.size(); }

  // The entry of row * ColumnCount() + column; a set without columns or an
  // index outside the cell table gives a shared NULL entry (0, -1).
  const ResultCellRef& CellAt(uint32_t row, uint32_t column) const;

  // True when the cell is a database NULL (also for an index outside the set).
  bool IsNull(uint32_t row, uint32_t column) const { return CellAt(row, column).length < 0; }
};

// A cell's text decoded from UTF-8; empty for NULL, an empty cell, an entry
// beyond the arena's end, or bytes that are not valid UTF-8.
wxString GetCellText(const ResultSet& set, uint32_t row, uint32_t column);

// A buffered query result.
struct QueryResult {
  std::vector<ResultSet> sets;  // one per statement that returned columns
  wxString message;             // server messages (SQL Server); may be empty
  int32_t affected = -1;        // rows changed by the last statement without columns

  // Back to the initial state: no sets, empty message, affected -1.
  void Clear();
};
