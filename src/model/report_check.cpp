/*
 * Checks a report's structure without a database: Validate walks the report, its groups,
 * summaries, sections and elements, and collects every problem it finds through AddProblem rather
 * than stopping at the first. Each problem carries the section and element it concerns, so a
 * caller can point at them.
 */
#include "model/report_check.h"

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

// Null when the report has no group table; otherwise whatever GetGroup gives for the index
// FindGroup finds for key.
const ReportGroup* LookUpGroup(const QuorvelGroups* groups, const wxString& key) {
  if (groups == nullptr) return nullptr;
  return groups->GetGroup(groups->FindGroup(key));
}

}  // namespace

// Names are copied at the time of the check; the pointers are stored as given, null for
// report-level problems.
void AddProblem(std::vector<ReportProblem>& problems, QuorvelSection* section, DragShape* element,
                const wxString& message) {
  ReportProblem problem;
  if (section != nullptr) problem.sectionName = section->name;
  if (element != nullptr) problem.elementName = element->name;
  problem.message = message;
  problem.element = element;
  problem.section = section;
  problems.push_back(problem);
}

std::vector<ReportProblem> Quorvel::Validate() const {
  std::vector<ReportProblem> problems;
  if (sections.empty()) AddProblem(problems, nullptr, nullptr, "The report has no sections.");
  // Checks the SQL chosen for the main connection's server type, which falls back to sql.
  if (GetActiveSql().empty()) AddProblem(problems, nullptr, nullptr, "The report has no SQL query.");

  if (groups != nullptr) {
    for (const ReportGroup& group : groups->groups) {
      if (group.enabled && group.expression.empty()) {
        AddProblem(problems, nullptr, nullptr, "Group '" + group.name + "' is enabled but has no expression.");
      }
    }
  }

  if (summaries != nullptr) {
    for (size_t i = 0; i < summaries->names.GetCount(); ++i) {
      const wxString& summaryName = summaries->names[i];
      const std::int32_t type = summaries->GetType(i);
      // sources can be shorter than names; a missing source counts as empty.
      const wxString source = i < summaries->sources.GetCount() ? summaries->sources[i] : wxString();
      if (type == kSummarySum && source.empty()) {
        AddProblem(problems, nullptr, nullptr, "Summary '" + summaryName + "' has no source field.");
      }
      // A group-scope summary needs a group that exists and is enabled.
      if (summaries->GetScope(i) == kSummaryScopeGroup) {
        const ReportGroup* group = LookUpGroup(groups, summaries->GetGroupId(i));
        if (group == nullptr) {
          AddProblem(problems, nullptr, nullptr,
                     "Summary '" + summaryName + "' is bound to a group that no longer exists.");
        } else if (!group->enabled) {
          AddProblem(problems, nullptr, nullptr,
                     "Summary '" + summaryName + "' is bound to group '" + group->name + "', which is disabled.");
        }
      }
    }
  }

  for (QuorvelSection* section : sections) {
    if (section == nullptr) continue;
    if (section->height < 1) AddProblem(problems, section, nullptr, "Section height is not positive.");
    if (!section->groupId.empty() && LookUpGroup(groups, section->groupId) == nullptr) {
      AddProblem(problems, section, nullptr, "The section belongs to a group that no longer exists.");
    }
    for (DragShape* shape : section->shapes) {
      if (shape == nullptr) continue;
      if (shape->x < 0 || shape->y < 0) AddProblem(problems, section, shape, "The object is placed outside the page.");
      // Widened to 64 bits so y plus height cannot overflow; e.g. y 90 and height 20 in a section
      // of height 100 reach 110 and are flagged. Sections without a positive height skip this
      // check, having been reported above.
      if (section->height > 0 && static_cast<std::int64_t>(shape->y) + shape->height > section->height) {
        AddProblem(problems, section, shape, "The object extends below its section and will be clipped.");
      }
      if (shape->width < 1 || shape->height < 1) AddProblem(problems, section, shape, "The object has no size.");
      if (shape->kind == ShapeKind::DataField) {
        if (shape->table.empty() || shape->tableField.empty()) {
          AddProblem(problems, section, shape, "The data field has no column assigned.");
        }
        // Data fields get no chart checks.
        continue;
      }
      if (shape->kind != ShapeKind::Chart) continue;
      const reportchart::ChartDefinition& chart = shape->chart;
      if (chart.categoryExpression.empty()) AddProblem(problems, section, shape, "The chart has no category field.");
      if (chart.series.empty()) AddProblem(problems, section, shape, "The chart has no series.");
      for (const reportchart::ChartSeries& series : chart.series) {
        // A Count series needs no value expression; every other aggregate does.
        if (series.aggregate != reportchart::ChartAggregate::Count && series.valueExpression.empty()) {
          AddProblem(problems, section, shape, "Chart series '" + series.name + "' has no value field.");
        }
      }
      // Only charts scoped to the current group need an enabled group.
      if (chart.scope == reportchart::ChartScope::CurrentGroup) {
        const ReportGroup* group = LookUpGroup(groups, chart.groupId);
        if (group == nullptr || !group->enabled) {
          AddProblem(problems, section, shape, "The chart is bound to a group that is missing or disabled.");
        }
      }
    }
  }
  return problems;
}
