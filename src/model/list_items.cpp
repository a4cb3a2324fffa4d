/*
 * Adds default summaries, variables, parameters and groups to a report, and removes a group
 * together with everything tied to it. Each adder goes through TableOf, so a report whose table
 * pointer is null gets a fresh table on its first addition; each then calls InvalidateData. Group
 * removal runs in a fixed order: first the group's header and footer sections leave the section
 * list, then subreports named only by those sections are detached, then summaries scoped to the
 * group fall back to report scope, and only then is the group record dropped.
 */
#include "model/list_items.h"

#include <set>

#include <wx/colour.h>

#include "base/unique_name.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

template <typename Table>
Table& TableOf(Table*& table) {
  // The report's pointer holds the new table from here on, and later calls reuse it.
  if (!table) table = new Table;
  return *table;
}

void AddSubreportNames(const QuorvelSection* section, std::set<wxString>* names) {
  if (!section) return;
  for (const DragShape* shape : section->shapes) {
    // Null shapes are skipped, and only subreport elements contribute their name.
    if (shape && shape->kind == ShapeKind::SubReport) names->insert(shape->name);
  }
}

Quorvel* FirstLiveSubreport(const Quorvel& report, const wxString& name) {
  for (Quorvel* sub : report.subReports) {
    // Only the first subreport with the name is returned, so a second one of the same name stays
    // attached.
    if (sub && sub->name == name) return sub;
  }
  return nullptr;
}

bool IsSectionOfGroup(const QuorvelSection* section, const wxString& groupId) {
  // Both the kind and the group id must match, so a section of another kind that carries the same
  // group id is not matched.
  return section && (section->kind == SectionKind::GroupHeader || section->kind == SectionKind::GroupFooter) &&
         section->groupId == groupId;
}

}  // namespace

wxString AddNewSummary(Quorvel& report) {
  QuorvelSummaries& summaries = TableOf(report.summaries);
  const wxString name = MakeUniqueName(kNewSummaryName, summaries.names);
  summaries.Add(name, wxString(), kSummarySum, kSummaryScopeReport, wxString());
  report.InvalidateData();
  return name;
}

wxString AddNewVariable(Quorvel& report) {
  QuorvelVariables& variables = TableOf(report.variables);
  const wxString name = MakeUniqueName(kNewVariableName, variables.names);
  variables.Add(name, wxString());
  report.InvalidateData();
  return name;
}

wxString AddNewParameter(Quorvel& report) {
  QuorvelParameters& parameters = TableOf(report.parameters);
  const wxString name = MakeUniqueName(kNewParameterName, parameters.names);
  parameters.Add(name, wxString(), wxString());
  report.InvalidateData();
  return name;
}

wxString NextGroupName(const QuorvelGroups& groups) {
  // With "New group" and "New group 2" taken, the loop tries 2 and then returns "New group 3".
  if (groups.IndexOfName(kNewGroupName) < 0) return kNewGroupName;
  for (long n = 2;; ++n) {
    const wxString candidate = wxString::Format("%s %ld", kNewGroupName, n);
    if (groups.IndexOfName(candidate) < 0) return candidate;
  }
}

wxString AddNewGroup(Quorvel& report) {
  QuorvelGroups& groups = TableOf(report.groups);
  ReportGroup group;
  group.name = NextGroupName(groups);
  group.expression.clear();
  // The table assigns the id, and the sections below are tied to the group through it, not through
  // the name.
  const wxString id = groups.AddGroup(group);

  const wxColour white(255, 255, 255, 255);
  for (const auto& [name, kind] : {std::pair{kGroupHeaderSectionName, SectionKind::GroupHeader},
                                   std::pair{kGroupFooterSectionName, SectionKind::GroupFooter}}) {
    // The header comes first, then the footer, each kNewGroupSectionHeight (50) high and given
    // white; the report's section list takes the raw pointer.
    auto* section =
        new QuorvelSection(name, kNewGroupSectionHeight, 0, kind, true, 0, white, wxString(), wxString());
    section->groupId = id;
    report.sections.push_back(section);
  }
  report.InvalidateData();
  return id;
}

void RescopeGroupSummaries(QuorvelSummaries& summaries, const wxString& groupId) {
  const size_t count = summaries.names.GetCount();
  // Padding keeps index i valid in all three arrays for every name: missing scopes read as report
  // scope and missing group ids as empty.
  if (summaries.scopes.size() < count) summaries.scopes.resize(count, kSummaryScopeReport);
  while (summaries.groupIds.GetCount() < count) summaries.groupIds.Add(wxString());
  for (size_t i = 0; i < count; ++i) {
    // Summaries of other groups, or of the whole report, are left as they were.
    if (summaries.groupIds[i] != groupId) continue;
    summaries.scopes[i] = kSummaryScopeReport;
    summaries.groupIds[i].clear();
  }
}

bool RemoveReportGroup(Quorvel& report, int index, std::vector<std::unique_ptr<QuorvelSection>>* removed) {
  if (!report.groups) return false;
  const ReportGroup* group = report.groups->GetGroup(index);
  if (!group) return false;
  // The id is copied because group points into the table, and RemoveGroup at the end would leave
  // that pointer dangling.
  const wxString id = group->id;

  std::vector<QuorvelSection*> kept;
  std::vector<std::unique_ptr<QuorvelSection>> taken;
  for (QuorvelSection* section : report.sections) {
    if (IsSectionOfGroup(section, id)) {
      // Ownership moves into taken, so when the caller passes no removed vector these sections and
      // their elements are deleted on return.
      taken.emplace_back(section);
    } else {
      kept.push_back(section);
    }
  }
  report.sections = std::move(kept);

  // A subreport whose only elements go with the group would still be saved.
  std::set<wxString> keptNames;
  std::set<wxString> removedNames;
  for (const QuorvelSection* section : report.sections) AddSubreportNames(section, &keptNames);
  for (const auto& section : taken) AddSubreportNames(section.get(), &removedNames);
  for (const wxString& name : removedNames) {
    // A name that a kept section still uses keeps its subreport.
    if (keptNames.count(name)) continue;
    if (Quorvel* sub = FirstLiveSubreport(report, name)) report.DetachSubreport(sub);
  }

  // Rescoping works through the id, so it must run before the record goes; a report without a
  // summaries table has nothing to rescope.
  if (report.summaries) RescopeGroupSummaries(*report.summaries, id);
  report.groups->RemoveGroup(index);
  report.InvalidateData();
  // The layout is dropped too, since the section list changed.
  report.InvalidateLayout();
  if (removed) {
    for (auto& section : taken) removed->push_back(std::move(section));
  }
  return true;
}
