#pragma once
// The table a generation fills before it becomes the report's prepared
// data, the byte budget that bounds it, and the sink that takes a query's
// rows into it, streamed or from a buffered result.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "db/db_interfaces.h"
#include "db/result_set.h"
#include "engine/working_rows.h"
#include "model/prepared_data_types.h"
#include "model/prepared_row_arena.h"

// Rows are owned until moved into a report.
struct WorkingTable {
  WorkingTable() = default;
  ~WorkingTable();
  WorkingTable(const WorkingTable&) = delete;
  WorkingTable& operator=(const WorkingTable&) = delete;

  std::vector<ResultColumn> columns;
  WorkingRows rows;
  // Streamed rows are cut from here; it goes with them into the report.
  std::unique_ptr<PreparedRowArena> arena = std::make_unique<PreparedRowArena>();
  std::uint64_t usedBytes = 0;
  std::int32_t columnCount = 0;  // database columns plus calculated columns
  bool hasColumns = false;
};

// Charges against a limit: a row 4 + 20 x columns bytes, a text 2 bytes per
// UTF-16 code unit. A charge that would pass the limit is refused and
// nothing is added.
class ByteBudget {
 public:
  ByteBudget(const std::uint64_t& limit, std::uint64_t& used) : limit(limit), used(used) {}
  bool Add(std::uint64_t bytes);
  // text: valid UTF-8, such as a cell's bytes.
  bool AddText(std::string_view text) { return Add(TextCost(text)); }
  static std::uint64_t RowCost(std::int32_t columnCount);
  static std::uint64_t TextCost(std::string_view text);

 private:
  const std::uint64_t& limit;
  std::uint64_t& used;
};

class ReportStreamingSink : public IDbStreamSink {
 public:
  using CancelCheck = std::function<bool()>;
  using ProgressCallback = std::function<void(std::uint32_t rows, std::uint64_t bytes)>;

  ReportStreamingSink(WorkingTable* target, std::uint32_t extraColumns, std::uint32_t maxRows,
                      std::uint64_t maxBytes, std::uint32_t batchRows, CancelCheck cancelCheck,
                      ProgressCallback progress);

  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) override;
  bool Row(const StreamCell* cells, std::uint32_t count, wxString* error) override;
  bool EndResultSet(std::int32_t affected, wxString* error) override;

 private:
  bool IsCancelled() const;

  WorkingTable* target;
  std::uint32_t extraColumns;
  std::uint32_t maxRows;
  std::uint64_t maxBytes;
  std::uint32_t batchRows;
  CancelCheck cancelCheck;
  ProgressCallback progress;
  bool resultSetOpen = false;
  std::string repairBuffer;  // reused for cells with invalid UTF-8
  std::vector<bool> cellValid;  // per cell of the current row
};

bool FeedQueryResultToSink(const QueryResult& result, ReportStreamingSink* sink, wxString* error);
// Empty outside the table or for a cell without text.
wxString GetPreparedCellText(const WorkingTable& table, std::int32_t row, std::int32_t column);
// "orders|id" -> orders, id; "dbo.orders.id" -> dbo.orders, id; "id" -> data, id.
void SplitFieldReference(const wxString& reference, wxString* table, wxString* field);
