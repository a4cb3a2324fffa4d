#pragma once
// Rules over the report tabs of the notebook that need no window: which
// report a tab's commands act on, which tabs go when a report's tab closes,
// and whom the window close asks about.

#include <cstddef>
#include <set>
#include <vector>

class Quorvel;

enum class ReportTabKind { Design, Preview, SqlEditor, Other };

// A notebook page that shows a report it does not own (preview, SQL editor)
// says so through this interface, so that it closes with that report's tab.
class LinkedReportPage {
 public:
  virtual ~LinkedReportPage() = default;
  virtual ReportTabKind GetTabKind() const = 0;
  virtual Quorvel* GetLinkedReport() const = 0;
};

// One notebook page as these rules see it.
struct ReportTabInfo {
  ReportTabKind kind = ReportTabKind::Other;
  Quorvel* report = nullptr;
};

// The report itself when it is top-level; for a subreport the first
// top-level report of a design tab (in tab order) that contains it, else the
// subreport itself; null for null.
Quorvel* FindRootReport(Quorvel* report, const std::vector<ReportTabInfo>& tabs);

// The tabs that close with tab `closing` showing report R, scanned from the
// last to the first: previews and SQL editors of R or of a report inside R,
// and design tabs of subreports inside R.
std::vector<std::size_t> CollectDependentTabs(const std::vector<ReportTabInfo>& tabs, std::size_t closing);

// The reports the window close asks about, each once, in order: the modified
// roots of the design tabs in tab order, then the rest of the modified set.
std::vector<Quorvel*> ReportsToConfirmOnClose(const std::vector<ReportTabInfo>& tabs,
                                              const std::set<Quorvel*>& modified);
