#pragma once
// While a generation worker fills a report, the user-interface thread must
// not draw from its prepared rows, layout or chart data. The progress dialog
// marks the report busy for the run; pages that draw from prepared data ask
// before they render.

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "model/layout_types.h"
#include "model/prepared_chart_types.h"
#include "model/prepared_data_types.h"
#include "model/prepared_group_keys.h"

class Quorvel;

// Marks the report busy for the guard's lifetime (user-interface thread).
class PreparationBusyScope {
 public:
  explicit PreparationBusyScope(const Quorvel* report);
  ~PreparationBusyScope();
  PreparationBusyScope(const PreparationBusyScope&) = delete;
  PreparationBusyScope& operator=(const PreparationBusyScope&) = delete;

 private:
  const Quorvel* report;
};

// True while the report, or a report it draws from (a subreport at any
// depth), is being prepared by a worker.
bool IsReportDataBusy(const Quorvel* report);

// The prepared data and layout of a report taken out before a run that will
// rebuild them, so that a cancelled or failed run can put them back and an
// open preview keeps showing what it showed.
class PreparedStateSnapshot {
 public:
  PreparedStateSnapshot() = default;
  ~PreparedStateSnapshot();
  PreparedStateSnapshot(const PreparedStateSnapshot&) = delete;
  PreparedStateSnapshot& operator=(const PreparedStateSnapshot&) = delete;

  // Moves the report's prepared data and layout into the snapshot; the
  // report is left with none (as the engine would leave it before a build).
  void TakeFrom(Quorvel& report);
  // Frees what the report holds now and moves the snapshot back; the
  // report's last error stays.
  void RestoreInto(Quorvel& report);
  bool HasData() const { return taken; }

 private:
  void Free();

  bool taken = false;
  PreparedRow* rows = nullptr;
  std::int32_t rowCount = 0;
  std::int32_t rowCapacity = 0;
  std::int32_t dataColumnCount = 0;
  std::vector<wxString> columnNames;
  std::vector<wxString> columnTables;
  std::vector<wxString> columnTypes;
  std::vector<std::int32_t> columnKinds;
  std::vector<wxString> columnExpressions;
  PreparedGroupKeys groupKeys;
  PreparedChartMap preparedCharts;
  std::uint64_t chartBytes = 0;
  std::uint64_t statisticsChartBytes = 0;
  wxString chartsKey;
  std::int32_t dataValid = 0;
  wxString dataCacheKey;
  std::uint64_t dataRevision = 0;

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
