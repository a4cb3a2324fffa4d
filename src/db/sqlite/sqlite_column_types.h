#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/db_interfaces.h"
#include "db/result_set.h"

struct sqlite3_stmt;

// The columns of a prepared statement: the engine's name ("col_%d" when it
// has none) and the type the column was declared with. A column without a
// declared type (an expression, or a table column declared without one) is
// listed in `waiting` with an empty type until a value or the default gives
// it one.
void SqliteDescribeColumns(sqlite3_stmt* statement, std::vector<ResultColumn>* columns, std::vector<int>* waiting);

// Each waiting column whose value in the current row is not NULL takes the
// name of that value's storage class ("INTEGER", "REAL", "TEXT", "BLOB")
// and leaves the list.
void SqliteTypeFromRow(sqlite3_stmt* statement, std::vector<ResultColumn>* columns, std::vector<int>* waiting);

// Each column still waiting when the rows looked at run out (it had no
// value, or only NULLs as far as the statement was read ahead) takes the
// driver's default type, "TEXT", and the list is emptied.
void SqliteGiveWaitingColumnsTheDefaultType(std::vector<ResultColumn>* columns, std::vector<int>* waiting);

// Rows stepped past while waiting columns had only NULLs, before the columns
// were announced. Copied, since the engine reuses its buffers at every step.
class SqliteHeldRows {
 public:
  // How far a statement is read ahead for a type; a column still waiting
  // after that takes the default type.
  static constexpr size_t kMaxRows = 256;
  static constexpr size_t kMaxBytes = 1u << 20;

  void Clear();
  void Add(const StreamCell* cells, uint32_t count);
  size_t RowCount() const { return rowStarts_.size(); }
  uint64_t Bytes() const { return bytes_.size(); }
  // The cells of held row `row` (count as given to Add) and their bytes;
  // valid until the next Add or Clear.
  void CellsOf(size_t row, std::vector<StreamCell>* cells, uint64_t* rowBytes) const;

 private:
  std::string bytes_;
  std::vector<int64_t> lengths_;   // per cell, row-major; -1 is NULL
  std::vector<size_t> rowStarts_;   // per row: its first byte
  std::vector<size_t> cellStarts_;  // per row: its first cell
};
