// Placeholder until the row sink lands.
#include "engine/row_sink.h"

WorkingTable::~WorkingTable() {
  for (PreparedRow row : rows) DeletePreparedRow(row);
}

bool ByteBudget::Add(std::uint64_t bytes) {
  if (bytes > limit || used > limit - bytes) return false;
  used += bytes;
  return true;
}
std::uint64_t ByteBudget::RowCost(std::int32_t columnCount) { return 4 + 20 * static_cast<std::uint64_t>(columnCount); }
std::uint64_t ByteBudget::TextCost(const wxString& text) { return 2 * static_cast<std::uint64_t>(text.length()); }

ReportStreamingSink::ReportStreamingSink(WorkingTable* target, std::uint32_t extraColumns, std::uint32_t maxRows,
                                         std::uint64_t maxBytes, std::uint32_t batchRows, CancelCheck cancelCheck,
                                         ProgressCallback progress)
    : target(target), extraColumns(extraColumns), maxRows(maxRows), maxBytes(maxBytes),
      batchRows(batchRows ? batchRows : 1), cancelCheck(std::move(cancelCheck)), progress(std::move(progress)) {}

bool ReportStreamingSink::BeginResultSet(const std::vector<ResultColumn>&, wxString* error) {
  if (error) *error = "Report row sink is not available yet.";
  return false;
}
bool ReportStreamingSink::Row(const StreamCell*, std::uint32_t, wxString*) { return false; }
bool ReportStreamingSink::EndResultSet(std::int32_t, wxString*) { return false; }

bool FeedQueryResultToSink(const QueryResult&, ReportStreamingSink* sink, wxString* error) {
  return sink->BeginResultSet({}, error);
}
wxString GetPreparedCellText(const WorkingTable&, std::int32_t, std::int32_t) { return wxString(); }
void SplitFieldReference(const wxString& reference, wxString* table, wxString* field) {
  *table = "data";
  *field = reference;
}
