#pragma once
// The prepared table of a report: rows of text cells with per-column
// attributes. A row is an array of one cell per column; the report owns the
// row array, each row and each cell.

#include <cstddef>
#include <cstdint>
#include <memory>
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

class PreparedRowArena;

// Entries of a row array past rowCount hold no rows.
// Rows and row arrays are allocated and freed only through these, so that
// every owner frees them the same way.
// A row is one block: its cells, then textBytes bytes for long texts that
// its cells borrow (PreparedCell::BorrowUtf8), given in *texts. Throws
// std::bad_alloc when there is no memory.
PreparedRow NewPreparedRow(std::size_t columnCount, std::size_t textBytes = 0, char** texts = nullptr);
// The same, cut from an arena: the block lives until the arena goes.
PreparedRow NewPreparedRow(PreparedRowArena& arena, std::size_t columnCount, std::size_t textBytes = 0,
                           char** texts = nullptr);
void DeletePreparedRow(PreparedRow row);  // null does nothing; an arena's row keeps its block
inline PreparedRow* NewPreparedRowArray(std::size_t capacity) { return new PreparedRow[capacity](); }
// The array takes the arena its rows came from and frees it with them.
void AdoptPreparedRowArena(PreparedRow* rows, std::unique_ptr<PreparedRowArena> arena);

// Frees the first rowCount rows, the array itself and its arena.
void DeletePreparedRows(PreparedRow* rows, std::int32_t rowCount);
