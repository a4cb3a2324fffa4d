/*
 * Holds a report's ownership and cache-reset rules. Construction creates the four tables and a
 * shared preparation lock. ReleaseContent, also run by the destructor, deletes subreports,
 * sections and tables, and TakeContentFrom moves another report's content in. Cached state has two
 * tiers: InvalidateData clears prepared data through ClearPreparedData, which calls
 * InvalidateLayout, so dropping the data always drops the layout too, while the layout alone can
 * be dropped and the data kept. The file also computes the printable size, subreport reachability
 * and summary references.
 */
#include "model/quorvel.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "model/quorvel_section.h"

// The lock is held by shared_ptr so that TakeContentFrom can share one mutex between two reports.
Quorvel::Quorvel(const wxString& name_)
    : preparationLock(std::make_shared<std::timed_mutex>()),
      name(name_),
      parameters(new QuorvelParameters),
      variables(new QuorvelVariables),
      groups(new QuorvelGroups),
      summaries(new QuorvelSummaries) {}

Quorvel::~Quorvel() { ReleaseContent(); }

void Quorvel::ReleaseContent() {
  InvalidateData();

  // Subreports from both lists are gathered first, skipping null entries, this report and
  // duplicates. Both lists are cleared before any delete, so a report listed twice or on both
  // lists is deleted once, and no list points at a freed report while the deletes run.
  std::vector<Quorvel*> reports;
  std::unordered_set<Quorvel*> seenReports;
  for (std::vector<Quorvel*>* list : {&subReports, &detachedSubreports}) {
    for (Quorvel* report : *list) {
      if (report && report != this && seenReports.insert(report).second) reports.push_back(report);
    }
    list->clear();
  }
  for (Quorvel* report : reports) delete report;

  std::vector<QuorvelSection*> owned;
  // The section list is swapped out first, so the member is already empty while the sections are
  // deleted. The set skips null and repeated entries.
  owned.swap(sections);
  std::unordered_set<QuorvelSection*> seenSections;
  for (QuorvelSection* section : owned) {
    if (section && seenSections.insert(section).second) delete section;
  }

  delete parameters;
  delete variables;
  delete groups;
  delete summaries;
  // With the pointers null, a later call deletes nothing a second time. This covers the destructor
  // after an earlier ReleaseContent, or after TakeContentFrom has taken the tables away.
  parameters = nullptr;
  variables = nullptr;
  groups = nullptr;
  summaries = nullptr;
}

wxSize Quorvel::GetPrintableSize() const {
  // Landscape swaps the sides of the paper. For example, 210 x 297 mm paper with 15 mm margins
  // gives 180 x 267 in portrait and 267 x 180 in landscape.
  if (orientation == kOrientationLandscape)
    return wxSize(heightMm - marginLeft - marginRight, widthMm - marginTop - marginBottom);
  return wxSize(widthMm - marginLeft - marginRight, heightMm - marginTop - marginBottom);
}

bool Quorvel::SetGenerationSettings(const GenerationSettings& settings, wxString* error) {
  // Invalid settings leave generation untouched, and equal settings return before anything is
  // written.
  if (!ValidateGenerationSettings(settings, error)) return false;
  if (settings == generation) return true;
  // Only maxRows and maxDataMiB drop the prepared data; any other change is just stored.
  const bool boundsChanged = settings.maxRows != generation.maxRows || settings.maxDataMiB != generation.maxDataMiB;
  generation = settings;
  if (boundsChanged) InvalidateData();
  return true;
}

void Quorvel::ClearPreparedData() {
  // DeletePreparedRows also frees any arena adopted for this row array.
  DeletePreparedRows(rows, rowCount);
  rows = nullptr;
  rowCount = 0;
  rowCapacity = 0;
  dataColumnCount = 0;
  columnNames.clear();
  columnTables.clear();
  columnTypes.clear();
  columnKinds.clear();
  columnExpressions.clear();
  groupKeys.clear();
  preparedCharts.clear();
  chartBytes = 0;
  // The chart byte count is held twice, in the state and in the statistics, and both are reset.
  statistics.chartBytes = 0;
  chartsKey.clear();
  // The layout is built from the prepared rows, so it cannot outlive them.
  InvalidateLayout();
}

void Quorvel::InvalidateData() {
  ClearPreparedData();
  dataValid = 0;
  dataCacheKey.clear();
  lastError.clear();
}

// Resets pages, group page numbers, subreport caches and cached heights to the values of a report
// with no layout.
void Quorvel::InvalidateLayout() {
  layoutPages.clear();
  pageFirstRows.clear();
  pageEndRows.clear();
  groupPageNumbers.clear();
  groupPageCounts.clear();
  layoutValid = false;
  layoutHeight = 0;
  layoutOmitHeaders = false;
  layoutPageCount = 1;
  preparedSubreports.clear();
  subreportsByElementRow.clear();
  subreportCacheBytes = 0;
  layoutCacheValid = false;
  layoutDataRevision = 0;
  layoutCacheKey.clear();
  cachedPageCount = 1;
  cachedMaxFooterHeight = 0;
  cachedReportHeaderHeight = 0;
  cachedTotalHeight = 0;
  shapeColumns.clear();
  ++layoutRevision;
  // Skipping 0 when the counter wraps keeps layoutRevision nonzero after every invalidation.
  if (layoutRevision == 0) layoutRevision = 1;
}

bool Quorvel::ContainsReport(const Quorvel* other) const {
  if (!other || other == this) return false;
  // A depth-first walk over both lists. The visited set stops a report that is reached twice, or a
  // cycle, from being walked again. Null children are skipped, and the report itself never counts
  // as found.
  std::vector<const Quorvel*> stack{this};
  std::unordered_set<const Quorvel*> visited;
  while (!stack.empty()) {
    const Quorvel* report = stack.back();
    stack.pop_back();
    if (!visited.insert(report).second) continue;
    for (const std::vector<Quorvel*>* list : {&report->subReports, &report->detachedSubreports}) {
      for (const Quorvel* child : *list) {
        if (child == other) return true;
        if (child) stack.push_back(child);
      }
    }
  }
  return false;
}

bool Quorvel::DetachSubreport(Quorvel* subreport) {
  // Only a report on the live list can be detached. One already on the detached list is not added
  // again, and the layout is dropped because the live list changed.
  if (!subreport || subreport == this) return false;
  auto it = std::find(subReports.begin(), subReports.end(), subreport);
  if (it == subReports.end()) return false;
  subReports.erase(it);
  if (std::find(detachedSubreports.begin(), detachedSubreports.end(), subreport) == detachedSubreports.end())
    detachedSubreports.push_back(subreport);
  InvalidateLayout();
  return true;
}

bool Quorvel::IsSummaryReference(const wxString& text) const {
  // Any text containing "{#" or starting with "summary." counts without checking that such a
  // summary exists. Only the three name forms are checked against the table, after trimming both
  // ends.
  if (text.Contains("{#") || text.StartsWith("summary.")) return true;
  if (!summaries || summaries->GetCount() == 0) return false;
  wxString trimmed = text;
  trimmed.Trim(true).Trim(false);
  for (size_t i = 0; i < summaries->GetCount(); ++i) {
    const wxString& summaryName = summaries->names[i];
    if (trimmed == summaryName || trimmed == "summary." + summaryName || trimmed == "{#" + summaryName + "}")
      return true;
  }
  return false;
}

void Quorvel::TakeContentFrom(Quorvel& source) {
  // Taking from itself returns at once, because ReleaseContent would otherwise delete the content
  // about to be taken.
  if (&source == this) return;
  ReleaseContent();

  marginTop = source.marginTop;
  marginLeft = source.marginLeft;
  marginRight = source.marginRight;
  marginBottom = source.marginBottom;
  paperId = source.paperId;
  orientation = source.orientation;
  widthMm = source.widthMm;
  heightMm = source.heightMm;

  // The rows move as a pointer, and the source's pointer is nulled so only this report frees them.
  // An arena registered for the array is keyed by that same pointer, so it follows the rows.
  rows = source.rows;
  rowCount = source.rowCount;
  rowCapacity = source.rowCapacity;
  source.rows = nullptr;
  source.rowCount = 0;
  source.rowCapacity = 0;
  dataColumnCount = source.dataColumnCount;
  // Column, group key, chart and layout members are copied, not moved, so the source keeps its own
  // copies of them.
  columnNames = source.columnNames;
  columnTables = source.columnTables;
  columnTypes = source.columnTypes;
  columnKinds = source.columnKinds;
  columnExpressions = source.columnExpressions;
  groupKeys = source.groupKeys;
  preparedCharts = source.preparedCharts;
  chartBytes = source.chartBytes;
  chartsKey = source.chartsKey;
  statistics = source.statistics;
  dataValid = source.dataValid;
  dataCacheKey = source.dataCacheKey;
  dataRevision = source.dataRevision;
  lastError = source.lastError;

  layoutPages = source.layoutPages;
  pageFirstRows = source.pageFirstRows;
  pageEndRows = source.pageEndRows;
  groupPageNumbers = source.groupPageNumbers;
  groupPageCounts = source.groupPageCounts;
  layoutValid = source.layoutValid;
  layoutHeight = source.layoutHeight;
  layoutOmitHeaders = source.layoutOmitHeaders;
  layoutError = source.layoutError;
  layoutPageCount = source.layoutPageCount;
  preparedSubreports = source.preparedSubreports;
  subreportsByElementRow = source.subreportsByElementRow;
  subreportCacheBytes = source.subreportCacheBytes;
  layoutCacheValid = source.layoutCacheValid;
  layoutDataRevision = source.layoutDataRevision;
  layoutRevision = source.layoutRevision;
  layoutCacheKey = source.layoutCacheKey;
  cachedPageCount = source.cachedPageCount;
  cachedMaxFooterHeight = source.cachedMaxFooterHeight;
  cachedReportHeaderHeight = source.cachedReportHeaderHeight;
  cachedTotalHeight = source.cachedTotalHeight;
  shapeColumns = source.shapeColumns;

  generation = source.generation;
  // Shared rather than copied: both reports now lock the same mutex.
  preparationLock = source.preparationLock;
  // ReleaseContent has just emptied this report's lists, so the swaps leave the source's lists
  // empty. A later ReleaseContent on the source then deletes none of the moved reports or
  // sections.
  detachedSubreports.swap(source.detachedSubreports);
  name = source.name;
  isSubreport = source.isSubreport;
  path = source.path;
  sql = source.sql;
  sqlByServerType = source.sqlByServerType;
  connectionStringByServerType = source.connectionStringByServerType;
  connectionString = source.connectionString;
  dataSourceText = source.dataSourceText;
  sections.swap(source.sections);
  subReports.swap(source.subReports);
  // std::exchange nulls the source's table pointers, so only this report deletes the tables.
  parameters = std::exchange(source.parameters, nullptr);
  variables = std::exchange(source.variables, nullptr);
  groups = std::exchange(source.groups, nullptr);
  summaries = std::exchange(source.summaries, nullptr);
  styles = source.styles;
}
