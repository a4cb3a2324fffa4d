/*
 * Works out tab relations from a plain list of tab kinds and reports, using
 * Quorvel::ContainsReport to tell whether one report lies inside another. FindRootReport maps a
 * subreport to the top-level report of a design tab that holds it, and ReportsToConfirmOnClose
 * builds on it. CollectDependentTabs starts from the closing tab's report.
 */
#include "app/report_tabs.h"

#include <algorithm>

#include "model/quorvel.h"

Quorvel* FindRootReport(Quorvel* report, const std::vector<ReportTabInfo>& tabs) {
  if (!report || !report->isSubreport) return report;
  for (const ReportTabInfo& tab : tabs) {
    if (tab.kind != ReportTabKind::Design || !tab.report || tab.report->isSubreport) continue;
    if (tab.report->ContainsReport(report)) return tab.report;
  }
  return report;
}

std::vector<std::size_t> CollectDependentTabs(const std::vector<ReportTabInfo>& tabs, std::size_t closing) {
  std::vector<std::size_t> dependent;
  if (closing >= tabs.size() || !tabs[closing].report) return dependent;
  Quorvel* root = tabs[closing].report;
  // Counts down from the last index, so the result runs from highest to lowest; removing pages in
  // that order leaves each index still to remove valid.
  for (std::size_t i = tabs.size(); i-- > 0;) {
    if (i == closing) continue;
    const ReportTabInfo& tab = tabs[i];
    if (!tab.report) continue;
    // The closing report itself only takes previews and SQL editors along, never another design
    // tab of the same report.
    const bool inside = tab.report != root && root->ContainsReport(tab.report);
    switch (tab.kind) {
      case ReportTabKind::Preview:
      case ReportTabKind::SqlEditor:
        if (tab.report == root || inside) dependent.push_back(i);
        break;
      case ReportTabKind::Design:
        if (inside) dependent.push_back(i);
        break;
      case ReportTabKind::Other:
        break;
    }
  }
  return dependent;
}

std::vector<Quorvel*> ReportsToConfirmOnClose(const std::vector<ReportTabInfo>& tabs,
                                              const std::set<Quorvel*>& modified) {
  std::vector<Quorvel*> list;
  auto add = [&list](Quorvel* report) {
    if (report && std::find(list.begin(), list.end(), report) == list.end()) list.push_back(report);
  };
  for (const ReportTabInfo& tab : tabs) {
    if (tab.kind != ReportTabKind::Design) continue;
    Quorvel* root = FindRootReport(tab.report, tabs);
    if (root && modified.count(root)) add(root);
  }
  // Design-tab roots were added first in tab order; the duplicate check in add keeps them from
  // being listed again here.
  for (Quorvel* report : modified) add(FindRootReport(report, tabs));
  return list;
}
