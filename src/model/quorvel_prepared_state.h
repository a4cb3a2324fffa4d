#pragma once
// What a generation and a layout build leave in a report: the prepared rows
// and their columns, the chart data, the layout and its caches. A report
// holds it as its base; a run that rebuilds it can take it out whole and put
// it back (the preview's snapshot).

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "model/layout_types.h"
#include "model/prepared_chart_types.h"
#include "model/prepared_data_types.h"
#include "model/prepared_group_keys.h"

struct QuorvelPreparedState {
  QuorvelPreparedState() = default;
  // rows is owned through a plain pointer: a copy would free it twice, and a
  // move leaves it in both (the owner nulls the source).
  QuorvelPreparedState(const QuorvelPreparedState&) = delete;
  QuorvelPreparedState& operator=(const QuorvelPreparedState&) = delete;
  QuorvelPreparedState(QuorvelPreparedState&&) = default;
  QuorvelPreparedState& operator=(QuorvelPreparedState&&) = default;

  // Prepared data
  PreparedRow* rows = nullptr;  // rowCount rows of one cell per column
  std::int32_t rowCount = 0;
  std::int32_t rowCapacity = 0;  // entries of rows that may hold a row (rows may have more)
  std::int32_t dataColumnCount = 0;
  std::vector<wxString> columnNames;
  std::vector<wxString> columnTables;
  std::vector<wxString> columnTypes;
  std::vector<std::int32_t> columnKinds;  // PreparedColumnKind
  std::vector<wxString> columnExpressions;
  PreparedGroupKeys groupKeys;  // per row, one key per group
  PreparedChartMap preparedCharts;
  std::uint64_t chartBytes = 0;
  wxString chartsKey;
  std::int32_t dataValid = 0;
  wxString dataCacheKey;
  std::uint64_t dataRevision = 0;

  // Layout
  std::vector<LayoutPage> layoutPages;
  std::vector<std::int32_t> pageFirstRows;
  std::vector<std::int32_t> pageEndRows;
  std::vector<std::int32_t> groupPageNumbers;
  std::vector<std::int32_t> groupPageCounts;
  bool layoutValid = false;
  std::int32_t layoutHeight = 0;
  bool layoutOmitHeaders = false;
  wxString layoutError;
  std::int32_t layoutPageCount = 1;
  PreparedSubreportMap preparedSubreports;
  SubreportByElementRowMap subreportsByElementRow;
  std::uint64_t subreportCacheBytes = 0;
  bool layoutCacheValid = false;
  std::uint64_t layoutDataRevision = 0;
  std::uint64_t layoutRevision = 1;
  wxString layoutCacheKey;
  std::int32_t cachedPageCount = 1;
  std::int32_t cachedMaxFooterHeight = 0;
  std::int32_t cachedReportHeaderHeight = 0;
  std::int32_t cachedTotalHeight = 0;
  ShapeColumnMap shapeColumns;
};
