// The layout fingerprint of a report: the count of its subreports and one
// part per subreport, nested subreports included.

#include "render/layout_fingerprint.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/data_cache_key.h"
#include "model/quorvel.h"

namespace {

void AppendSubreportCount(wxString& key, const Quorvel& report) {
  AppendKeyNumber(key, static_cast<std::int64_t>(report.subReports.size()));
}

}  // namespace

void AppendSubreportFingerprint(wxString& fingerprint, std::unordered_set<const Quorvel*>& seen,
                                const Quorvel* subreport) {
  // Walked with an explicit stack in the order a recursive walk would take,
  // so a deeply nested report file cannot exhaust the call stack.
  std::vector<const Quorvel*> pending{subreport};
  while (!pending.empty()) {
    const Quorvel* report = pending.back();
    pending.pop_back();
    if (!report) {
      AppendKeyPart(fingerprint, "null");
      continue;
    }
    if (!seen.insert(report).second) {
      AppendKeyPart(fingerprint, "seen");
      continue;
    }
    AppendKeyPart(fingerprint, report->name);
    AppendKeyCounter(fingerprint, report->layoutRevision);
    AppendKeyCounter(fingerprint, report->dataRevision);
    AppendKeyPart(fingerprint, report->BuildDataCacheKey(report->generation));
    AppendSubreportCount(fingerprint, *report);
    for (auto it = report->subReports.rbegin(); it != report->subReports.rend(); ++it) pending.push_back(*it);
  }
}

wxString Quorvel::ComputeLayoutFingerprint() const {
  wxString fingerprint;
  std::unordered_set<const Quorvel*> seen;
  AppendSubreportCount(fingerprint, *this);
  for (const Quorvel* subreport : subReports) AppendSubreportFingerprint(fingerprint, seen, subreport);
  return fingerprint;
}
