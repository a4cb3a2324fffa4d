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
  DeletePreparedRows(state.rows, state.rowCount);
  state.rows = nullptr;
  state.rowCount = 0;
  state.rowCapacity = 0;
  taken = false;
}

void PreparedStateSnapshot::TakeFrom(Quorvel& report) {
  Free();
  taken = true;
  QuorvelPreparedState& held = report;
  state = std::move(held);
  held.rows = nullptr;  // the snapshot owns them now
  held.rowCount = 0;
  held.rowCapacity = 0;
  statisticsChartBytes = report.statistics.chartBytes;

  // What is left in the report are moved-from members: clear them properly,
  // keeping the revision counters moving forward.
  const wxString lastError = report.lastError;
  report.InvalidateData();
  report.lastError = lastError;
  report.dataRevision = state.dataRevision;
}

void PreparedStateSnapshot::RestoreInto(Quorvel& report) {
  if (!taken) return;
  const wxString lastError = report.lastError;
  const std::uint64_t revisionNow = report.layoutRevision;
  report.ClearPreparedData();
  static_cast<QuorvelPreparedState&>(report) = std::move(state);
  state.rows = nullptr;  // the report owns them again
  state.rowCount = 0;
  state.rowCapacity = 0;
  report.statistics.chartBytes = statisticsChartBytes;
  // Never backwards: whoever cached by revision saw the newer numbers.
  report.layoutRevision = std::max(report.layoutRevision, revisionNow);
  report.lastError = lastError;
  taken = false;
}
