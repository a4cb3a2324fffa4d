#pragma once
// The prepared table of a report: rows of text cells with per-column
// attributes. A row is an array of one cell per column; the report owns the
// row array, each row and each cell.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "model/prepared_cell.h"

// Kind of a prepared column; the codes equal the field element kinds.
namespace PreparedColumnKind {
enum Value : std::int32_t {
  DataColumn = 4,
  Variable = 5,
  Parameter = 6,
  Summary = 7,
};
}

using PreparedRow = PreparedCell*;

// Entries of a row array past rowCount hold no rows.
// Rows and row arrays are allocated and freed only through these, so that
// every owner frees them the same way.
// A row is one block: its cells, then textBytes bytes for long texts that
// its cells borrow (PreparedCell::BorrowUtf8), given in *texts. Throws
// std::bad_alloc when there is no memory.
PreparedRow NewPreparedRow(std::size_t columnCount, std::size_t textBytes = 0, char** texts = nullptr);
void DeletePreparedRow(PreparedRow row);  // null does nothing
inline PreparedRow* NewPreparedRowArray(std::size_t capacity) { return new PreparedRow[capacity](); }

// Frees the first rowCount rows and the array itself.
inline void DeletePreparedRows(PreparedRow* rows, std::int32_t rowCount) {
  if (!rows) return;
  for (std::int32_t i = 0; i < rowCount; ++i) DeletePreparedRow(rows[i]);
  delete[] rows;
}
