/*
 * Fills a WorkingTable from a query's rows, either as the database layer streams them into
 * ReportStreamingSink or through FeedQueryResultToSink, which replays a buffered QueryResult
 * through the same Begin, Row and End calls. BeginResultSet takes the columns of the first result
 * set that has any and opens the sink. Row then charges the row and its texts to the byte budget
 * held in the table's usedBytes, repairs invalid UTF-8 and builds the row in the table's arena. A
 * false return with a message is a failure; with a cleared error it is a cancellation.
 */
#include "engine/row_sink.h"

#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "base/utf8_text.h"
#include "engine/data_cache_key.h"

namespace {

// Equal to the largest int32, so columnCount computed in BeginResultSet always fits its int32
// field.
constexpr std::uint64_t kMaxColumnCount = 2147483647u;
// One below the largest int32, so that a row count always fits the report.
constexpr std::size_t kMaxRowCount = 2147483646u;

// Always false, so a caller can return the call directly; the message is written only when an
// error slot is given.
bool Fail(wxString* error, const char* message) {
  if (error) *error = wxString::FromUTF8(message);
  return false;
}

// A cancellation is told apart from a failure by its empty error text.
bool Cancelled(wxString* error) {
  if (error) error->clear();
  return false;
}

// The bytes with every invalid byte replaced by U+FFFD, as the database
// layer shows text it cannot read.
void RepairUtf8(const char* data, std::size_t n, std::string* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  out->clear();
  std::size_t i = 0;
  while (i < n) {
    std::uint32_t cp = 0;
    const std::size_t len = DbDecodeUtf8Sequence(s, n, i, &cp);
    // A length of 0 marks an invalid sequence at i; only that one byte is skipped, so decoding
    // resumes at the very next byte.
    if (len == 0) {
      out->append("\xEF\xBF\xBD", 3);
      ++i;
      continue;
    }
    out->append(data + i, len);
    i += len;
  }
}

// Texts a cell can neither hold nor borrow get a heap block of their own.
bool InRowBlock(std::size_t length) {
  // True only for texts longer than a cell holds inline and no longer than it may borrow; Row
  // copies those into the row's own block.
  return length > PreparedCell::kInlineBytes && length <= PreparedCell::kMaxBorrowedBytes;
}

}  // namespace

WorkingTable::~WorkingTable() {
  // Once WorkingRows::Release has handed the array to a report the list is empty, so only rows
  // still listed are freed here.
  for (PreparedRow row : rows) DeletePreparedRow(row);
}

bool ByteBudget::Add(std::uint64_t bytes) {
  // Testing bytes > limit first keeps limit - bytes from wrapping. For example, with limit 100 and
  // used 90, a charge of 20 fails because 90 > 80, and used stays 90.
  if (bytes > limit || used > limit - bytes) return false;
  used += bytes;
  return true;
}

std::uint64_t ByteBudget::RowCost(std::int32_t columnCount) {
  // A negative count costs as zero columns; 3 columns cost 4 + 60 = 64 bytes.
  return 4 + 20 * static_cast<std::uint64_t>(columnCount < 0 ? 0 : columnCount);
}

std::uint64_t ByteBudget::TextCost(std::string_view text) {
  // Example: "é" is two UTF-8 bytes but one UTF-16 unit, so it costs 2.
  std::uint64_t units = 0;
  DbMeasureUtf8(text.data(), text.size(), &units);
  return 2 * units;
}

ReportStreamingSink::ReportStreamingSink(WorkingTable* target, std::uint32_t extraColumns, std::uint32_t maxRows,
                                         std::uint64_t maxBytes, std::uint32_t batchRows, CancelCheck cancelCheck,
                                         ProgressCallback progress)
    : target(target), extraColumns(extraColumns), maxRows(maxRows), maxBytes(maxBytes),
      batchRows(batchRows ? batchRows : 1), cancelCheck(std::move(cancelCheck)), progress(std::move(progress)) {}

bool ReportStreamingSink::IsCancelled() const { return cancelCheck && cancelCheck(); }

bool ReportStreamingSink::BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) {
  // Cleared first, so Row ignores the rows of a set that is refused or skipped here.
  resultSetOpen = false;
  if (!target) return Fail(error, "Prepared report row target is null.");
  if (IsCancelled()) return Cancelled(error);
  // Only the first result set with columns is taken.
  if (target->hasColumns || columns.empty()) return true;
  // The sum is taken in 64 bits so it cannot wrap before the comparison.
  if (static_cast<std::uint64_t>(columns.size()) + extraColumns > kMaxColumnCount)
    return Fail(error, "Report column count exceeds the supported limit.");
  target->columns = columns;
  // Rows are made this wide, but only the first columns.size() cells are filled from the query.
  target->columnCount = static_cast<std::int32_t>(columns.size() + extraColumns);
  target->hasColumns = true;
  resultSetOpen = true;
  return true;
}

bool ReportStreamingSink::Row(const StreamCell* cells, std::uint32_t count, wxString* error) {
  // Rows of a set that was not taken are accepted and dropped.
  if (!resultSetOpen) return true;
  if (!target || count != target->columns.size() || (count != 0 && !cells))
    return Fail(error, "Streamed report row has an invalid column count.");
  if (IsCancelled()) return Cancelled(error);
  if (target->rows.size() >= maxRows) return Fail(error, "Report row limit exceeded.");
  if (target->rows.size() >= kMaxRowCount) return Fail(error, "Report row count exceeds the supported limit.");

  // The budget writes through to target->usedBytes, so each accepted charge counts at once.
  ByteBudget budget(maxBytes, target->usedBytes);
  if (!budget.Add(ByteBudget::RowCost(target->columnCount))) return Fail(error, "Report data memory limit exceeded.");

  // The texts are checked and charged first; then the row is made as one
  // block that also holds its long texts.
  if (cellValid.size() < count) cellValid.resize(count);
  std::size_t textBytes = 0;
  for (std::uint32_t c = 0; c < count; ++c) {
    const StreamCell& cell = cells[c];
    if (cell.isNull || cell.length == 0) continue;
    if (!cell.data) return Fail(error, "Streamed report cell data is null.");
    std::uint64_t units = 0;
    cellValid[c] = DbMeasureUtf8(cell.data, cell.length, &units);
    if (!cellValid[c]) {
      RepairUtf8(cell.data, cell.length, &repairBuffer);
      units = 0;
      // A repaired text is charged by its repaired form, since each U+FFFD is one unit.
      DbMeasureUtf8(repairBuffer.data(), repairBuffer.size(), &units);
    }
    if (!budget.Add(2 * units)) return Fail(error, "Report data memory limit exceeded.");
    // Only valid texts go into the block; repaired texts are stored through SetUtf8 below.
    if (cellValid[c] && InRowBlock(cell.length)) textBytes += cell.length;
  }

  char* texts = nullptr;
  // A table whose arena was moved out gets a new one before the next row.
  if (!target->arena) target->arena = std::make_unique<PreparedRowArena>();
  PreparedRow row = NewPreparedRow(*target->arena, static_cast<std::size_t>(target->columnCount), textBytes, &texts);
  try {
    for (std::uint32_t c = 0; c < count; ++c) {
      const StreamCell& cell = cells[c];
      if (cell.isNull || cell.length == 0) {
        row[c].emplace_back();
      } else if (!cellValid[c]) {
        // The repair is redone because repairBuffer holds only the last cell repaired in the first
        // loop.
        RepairUtf8(cell.data, cell.length, &repairBuffer);
        row[c].SetUtf8(repairBuffer.data(), repairBuffer.size());
      } else if (InRowBlock(cell.length)) {
        // The same test as in the first loop, so the copies fill exactly textBytes.
        std::memcpy(texts, cell.data, cell.length);
        row[c].BorrowUtf8(texts, cell.length);
        texts += cell.length;
      } else {
        row[c].SetUtf8(cell.data, cell.length);
      }
    }
  } catch (...) {
    // The row is freed before the exception leaves; otherwise it would be owned by nothing.
    DeletePreparedRow(row);
    throw;
  }
  try {
    target->rows.push_back(row);
  } catch (...) {
    // push_back leaves the list unchanged when it throws, so the row is still unowned here.
    DeletePreparedRow(row);
    throw;
  }
  const std::size_t rowCount = target->rows.size();
  // Called once every batchRows rows; with 500, at rows 500, 1000 and so on.
  if (progress && rowCount % batchRows == 0) progress(static_cast<std::uint32_t>(rowCount), target->usedBytes);
  return true;
}

bool ReportStreamingSink::EndResultSet(std::int32_t, wxString* error) {
  // Reports the final count, including a last batch smaller than batchRows.
  if (resultSetOpen && progress && target)
    progress(static_cast<std::uint32_t>(target->rows.size()), target->usedBytes);
  resultSetOpen = false;
  if (IsCancelled()) return Cancelled(error);
  return true;
}

bool FeedQueryResultToSink(const QueryResult& result, ReportStreamingSink* sink, wxString* error) {
  if (!sink) return Fail(error, "Buffered report sink is null.");
  const ResultSet* set = nullptr;
  // Picks the same set BeginResultSet would take: the first one with columns.
  for (const ResultSet& candidate : result.sets) {
    if (!candidate.columns.empty()) {
      set = &candidate;
      break;
    }
  }
  if (!set) return true;
  if (!sink->BeginResultSet(set->columns, error)) return false;

  const std::size_t columnCount = set->columns.size();
  std::vector<StreamCell> cells(columnCount);
  const std::uint64_t arenaSize = set->arena.size();
  for (std::uint32_t r = 0; r < set->rowCount; ++r) {
    for (std::size_t c = 0; c < columnCount; ++c) {
      const ResultCellRef& ref = set->CellAt(r, static_cast<std::uint32_t>(c));
      StreamCell& cell = cells[c];
      cell = StreamCell();
      // A negative length marks NULL.
      if (ref.length < 0) {
        cell.isNull = true;
      } else if (ref.length > 0 &&
                 static_cast<std::uint64_t>(ref.offset) + static_cast<std::uint64_t>(ref.length) <= arenaSize) {
        cell.data = set->arena.data() + ref.offset;
        cell.length = static_cast<std::uint32_t>(ref.length);
      }
      // Length 0, or bytes outside the arena: an empty text that is not NULL.
    }
    if (!sink->Row(cells.data(), static_cast<std::uint32_t>(columnCount), error)) return false;
  }
  return sink->EndResultSet(-1, error);
}

wxString GetPreparedCellText(const WorkingTable& table, std::int32_t row, std::int32_t column) {
  if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= table.rows.size() || column >= table.columnCount)
    return wxString();
  const PreparedRow cells = table.rows[static_cast<std::size_t>(row)];
  // A null row pointer reads as empty, like a cell outside the table.
  if (!cells) return wxString();
  return PreparedCellText(cells[column]);
}

void SplitFieldReference(const wxString& reference, wxString* table, wxString* field) {
  wxString tablePart = "data";
  wxString fieldPart = reference;
  const size_t bar = reference.find('|');
  bool split = false;
  if (bar != wxString::npos) {
    // Pieces between separators count even when empty; a trailing empty
    // piece does not, so "a|" has one piece and "a||b" has three.
    const size_t next = reference.find('|', bar + 1);
    // For "a||b": bar is 1 and next is 2, so second is "" and not trailing, giving table "a" and
    // field "". For "a|", second is "" with no later bar, so the text falls through to the dot
    // rule.
    const wxString second = reference.substr(bar + 1, next == wxString::npos ? wxString::npos : next - bar - 1);
    const bool secondIsTrailingEmpty = second.empty() && next == wxString::npos;
    if (!secondIsTrailingEmpty) {
      tablePart = reference.substr(0, bar);
      fieldPart = second;
      split = true;
    }
  }
  if (!split) {
    // The last dot splits, so "dbo.orders.id" keeps "dbo.orders" as the table.
    const size_t dot = reference.rfind('.');
    if (dot != wxString::npos) {
      tablePart = reference.substr(0, dot);
      fieldPart = reference.substr(dot + 1);
    }
  }
  if (table) *table = tablePart;
  if (field) *field = fieldPart;
}
