#include "app/preparation_guard.h"

#include <algorithm>
#include <utility>

#include "model/quorvel.h"

namespace {

// User-interface thread only: the dialogs that run workers live there.
std::vector<const Quorvel*>& BusyReports() {
  static std::vector<const Quorvel*> reports;
  return reports;
}

}  // namespace

PreparationBusyScope::PreparationBusyScope(const Quorvel* r) : report(r) {
  if (report) BusyReports().push_back(report);
}

PreparationBusyScope::~PreparationBusyScope() {
  if (!report) return;
  std::vector<const Quorvel*>& reports = BusyReports();
  auto it = std::find(reports.begin(), reports.end(), report);
  if (it != reports.end()) reports.erase(it);
}

bool IsReportDataBusy(const Quorvel* report) {
  if (!report) return false;
  for (const Quorvel* busy : BusyReports()) {
    if (busy == report || report->ContainsReport(busy)) return true;
  }
  return false;
}

PreparedStateSnapshot::~PreparedStateSnapshot() { Free(); }

void PreparedStateSnapshot::Free() {
  DeletePreparedRows(rows, rowCount);
  rows = nullptr;
  rowCount = 0;
  rowCapacity = 0;
  taken = false;
}

void PreparedStateSnapshot::TakeFrom(Quorvel& report) {
  Free();
  taken = true;
  rows = std::exchange(report.rows, nullptr);
  rowCount = std::exchange(report.rowCount, 0);
  rowCapacity = std::exchange(report.rowCapacity, 0);
  dataColumnCount = report.dataColumnCount;
  columnNames = std::move(report.columnNames);
  columnTables = std::move(report.columnTables);
  columnTypes = std::move(report.columnTypes);
  columnKinds = std::move(report.columnKinds);
  columnExpressions = std::move(report.columnExpressions);
  groupKeys = std::move(report.groupKeys);
  preparedCharts = std::move(report.preparedCharts);
  chartBytes = report.chartBytes;
  statisticsChartBytes = report.statistics.chartBytes;
  chartsKey = report.chartsKey;
  dataValid = report.dataValid;
  dataCacheKey = report.dataCacheKey;
  dataRevision = report.dataRevision;

  layoutPages = std::move(report.layoutPages);
  pageFirstRows = std::move(report.pageFirstRows);
  pageEndRows = std::move(report.pageEndRows);
  groupPageNumbers = std::move(report.groupPageNumbers);
  groupPageCounts = std::move(report.groupPageCounts);
  layoutValid = report.layoutValid;
  layoutHeight = report.layoutHeight;
  layoutOmitHeaders = report.layoutOmitHeaders;
  layoutError = report.layoutError;
  layoutPageCount = report.layoutPageCount;
  preparedSubreports = std::move(report.preparedSubreports);
  subreportsByElementRow = std::move(report.subreportsByElementRow);
  subreportCacheBytes = report.subreportCacheBytes;
  layoutCacheValid = report.layoutCacheValid;
  layoutDataRevision = report.layoutDataRevision;
  layoutRevision = report.layoutRevision;
  layoutCacheKey = report.layoutCacheKey;
  cachedPageCount = report.cachedPageCount;
  cachedMaxFooterHeight = report.cachedMaxFooterHeight;
  cachedReportHeaderHeight = report.cachedReportHeaderHeight;
  cachedTotalHeight = report.cachedTotalHeight;
  shapeColumns = std::move(report.shapeColumns);

  // What is left in the report are moved-from members: clear them properly,
  // keeping the revision counters moving forward.
  const wxString lastError = report.lastError;
  report.InvalidateData();
  report.lastError = lastError;
  report.dataRevision = dataRevision;
}

void PreparedStateSnapshot::RestoreInto(Quorvel& report) {
  if (!taken) return;
  const wxString lastError = report.lastError;
  const std::uint64_t revisionNow = report.layoutRevision;
  report.ClearPreparedData();
  report.rows = std::exchange(rows, nullptr);
  report.rowCount = std::exchange(rowCount, 0);
  report.rowCapacity = std::exchange(rowCapacity, 0);
  report.dataColumnCount = dataColumnCount;
  report.columnNames = std::move(columnNames);
  report.columnTables = std::move(columnTables);
  report.columnTypes = std::move(columnTypes);
  report.columnKinds = std::move(columnKinds);
  report.columnExpressions = std::move(columnExpressions);
  report.groupKeys = std::move(groupKeys);
  report.preparedCharts = std::move(preparedCharts);
  report.chartBytes = chartBytes;
  report.statistics.chartBytes = statisticsChartBytes;
  report.chartsKey = chartsKey;
  report.dataValid = dataValid;
  report.dataCacheKey = dataCacheKey;
  report.dataRevision = dataRevision;

  report.layoutPages = std::move(layoutPages);
  report.pageFirstRows = std::move(pageFirstRows);
  report.pageEndRows = std::move(pageEndRows);
  report.groupPageNumbers = std::move(groupPageNumbers);
  report.groupPageCounts = std::move(groupPageCounts);
  report.layoutValid = layoutValid;
  report.layoutHeight = layoutHeight;
  report.layoutOmitHeaders = layoutOmitHeaders;
  report.layoutError = layoutError;
  report.layoutPageCount = layoutPageCount;
  report.preparedSubreports = std::move(preparedSubreports);
  report.subreportsByElementRow = std::move(subreportsByElementRow);
  report.subreportCacheBytes = subreportCacheBytes;
  report.layoutCacheValid = layoutCacheValid;
  report.layoutDataRevision = layoutDataRevision;
  // Never backwards: whoever cached by revision saw the newer numbers.
  report.layoutRevision = std::max(layoutRevision, revisionNow);
  report.layoutCacheKey = layoutCacheKey;
  report.cachedPageCount = cachedPageCount;
  report.cachedMaxFooterHeight = cachedMaxFooterHeight;
  report.cachedReportHeaderHeight = cachedReportHeaderHeight;
  report.cachedTotalHeight = cachedTotalHeight;
  report.shapeColumns = std::move(shapeColumns);
  report.lastError = lastError;
  taken = false;
}
