/*
 * Settles a type name for each column of a SQLite statement: declared types first, then storage
 * classes of stepped values, then TEXT for the rest. SqliteHeldRows copies the rows stepped while
 * columns still wait into one byte string with per-cell lengths, so they can be replayed after the
 * columns are announced.
 */
#include "db/sqlite/sqlite_column_types.h"

#include <sqlite3.h>

#include "base/utf8_text.h"

namespace {

const char* StorageClassName(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    default: return nullptr;
  }
}

}  // namespace

void SqliteDescribeColumns(sqlite3_stmt* statement, std::vector<ResultColumn>* columns, std::vector<int>* waiting) {
  columns->clear();
  waiting->clear();
  const int count = sqlite3_column_count(statement);
  for (int c = 0; c < count; ++c) {
    ResultColumn column;
    if (const char* name = sqlite3_column_name(statement, c)) {
      column.name = DbFromUtf8(name);
    } else {
      // Numbered from 1: the third unnamed column is col_3.
      column.name << "col_" << (c + 1);
    }
    const char* declared = sqlite3_column_decltype(statement, c);
    if (declared && *declared) {
      column.type = DbFromUtf8(declared);
    } else {
      waiting->push_back(c);
    }
    columns->push_back(std::move(column));
  }
}

void SqliteTypeFromRow(sqlite3_stmt* statement, std::vector<ResultColumn>* columns, std::vector<int>* waiting) {
  // Compacts the list in place: columns still waiting move to the front in their order, then the
  // tail is cut.
  size_t kept = 0;
  for (const int c : *waiting) {
    // Read before any text of the row, so no conversion has touched it.
    if (const char* name = StorageClassName(sqlite3_column_type(statement, c))) {
      (*columns)[static_cast<size_t>(c)].type = name;
    } else {
      (*waiting)[kept++] = c;
    }
  }
  waiting->resize(kept);
}

void SqliteGiveWaitingColumnsTheDefaultType(std::vector<ResultColumn>* columns, std::vector<int>* waiting) {
  for (const int c : *waiting) (*columns)[static_cast<size_t>(c)].type = "TEXT";
  waiting->clear();
}

void SqliteHeldRows::Clear() {
  bytes_.clear();
  lengths_.clear();
  rowStarts_.clear();
  cellStarts_.clear();
}

void SqliteHeldRows::Add(const StreamCell* cells, uint32_t count) {
  rowStarts_.push_back(bytes_.size());
  cellStarts_.push_back(lengths_.size());
  for (uint32_t i = 0; i < count; ++i) {
    if (cells[i].isNull) {
      // A NULL adds a length of -1 and no bytes, so byte offsets come only from non-NULL lengths.
      lengths_.push_back(-1);
      continue;
    }
    lengths_.push_back(cells[i].length);
    bytes_.append(cells[i].data, cells[i].length);
  }
}

void SqliteHeldRows::CellsOf(size_t row, std::vector<StreamCell>* cells, uint64_t* rowBytes) const {
  // Walks the row's bytes by adding each cell's length to its start: cells of 3 bytes, NULL and 4
  // bytes start at 0 and 3 past the row's first byte, and rowBytes is 7.
  size_t offset = rowStarts_[row];
  const size_t first = cellStarts_[row];
  *rowBytes = 0;
  // The count comes from cells->size(), which must match the count the row was added with.
  for (size_t i = 0; i < cells->size(); ++i) {
    const int64_t length = lengths_[first + i];
    StreamCell& cell = (*cells)[i];
    if (length < 0) {
      cell = StreamCell{nullptr, 0, true};
      continue;
    }
    cell = StreamCell{bytes_.data() + offset, static_cast<uint32_t>(length), false};
    offset += static_cast<size_t>(length);
    *rowBytes += static_cast<uint64_t>(length);
  }
}
