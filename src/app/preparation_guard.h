#pragma once
// While a generation worker fills a report, the user-interface thread must
// not draw from its prepared rows, layout or chart data. The progress dialog
// marks the report busy for the run; pages that draw from prepared data ask
// before they render.

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "model/quorvel_prepared_state.h"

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
  QuorvelPreparedState state;
  std::uint64_t statisticsChartBytes = 0;
};
