// Writing a changed row of a group, summary, variable or parameter page.
#include <algorithm>

#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>

#include "inspector/inspector_host.h"
#include "inspector/property_inspector.h"
#include "inspector/property_values.h"
#include "model/quorvel.h"

namespace {

// Appends empty strings until the list has count entries; a longer list is left unchanged.
void PadTo(wxArrayString& list, size_t count) {
  while (list.size() < count) list.Add(wxString());
}

// Items are found by name, so a second item of the same name could never be
// reached again: later edits of its page would land on the first one.
bool NameTakenByAnother(const wxArrayString& names, const wxString& name, size_t index) {
  // The item's own index is skipped, so renaming an item to its current name is allowed.
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != index && names[i] == name) return true;
  }
  return false;
}

wxString NameTakenMessage(const wxString& name) {
  return wxString::Format(_("Another item is already named \"%s\"."), name);
}

// The page's heading names the item ("Variables: Tax"); a rename that does
// not build the page again gives it the new name.
void RetitlePage(wxPropertyGridPage* page, const wxString& pageName, const wxString& itemName) {
  // The first category row is taken as the page heading; a page without categories keeps its
  // labels.
  if (page == nullptr) return;
  wxPropertyGridIterator it = page->GetIterator(wxPG_ITERATE_CATEGORIES);
  if (it.AtEnd()) return;
  (*it)->SetLabel(pageName + ": " + itemName);
  if (wxPropertyGrid* grid = page->GetGrid()) grid->RefreshProperty(*it);
}

}  // namespace

// Returns false when the selected summary is not found or a new name is already taken. Every other
// row change is written and drops the report's data.
bool PropertyInspector::ChangeSummary(const wxString& row, const wxVariant& value) {
  Quorvel* report = m_host->GetInspectedReport();
  QuorvelSummaries* summaries = report->summaries;
  const int found = summaries != nullptr ? summaries->IndexOf(m_selectedListItemName) : -1;
  if (found < 0) return false;
  const size_t index = static_cast<size_t>(found);
  const size_t count = summaries->GetCount();
  // The parallel lists may be shorter than the names. They are padded to the name count (report
  // scope, sum, empty group id and source) so that index is valid in each of them.
  if (summaries->scopes.size() < count) summaries->scopes.resize(count, kSummaryScopeReport);
  if (summaries->types.size() < count) summaries->types.resize(count, kSummarySum);
  PadTo(summaries->groupIds, count);
  PadTo(summaries->sources, count);

  const QuorvelGroups* groups = report->groups;
  const bool hasGroups = groups != nullptr && groups->GetCount() > 0;
  bool rebuild = false;
  if (row == "Name") {
    const wxString name = VariantText(value);
    // On a clash the page is rebuilt from the stored name, which puts the old name back in the row
    // before the error shows.
    if (NameTakenByAnother(summaries->names, name, index)) {
      ShowListItemProperties(kSummariesPageName, m_selectedListItemName);
      ShowError(NameTakenMessage(name), _("Rename"));
      return false;
    }
    summaries->names[index] = name;
    m_selectedListItemName = summaries->names[index];
    RetitlePage(GetPropertyPage(), kSummariesPageName, name);
    m_host->FillTree();
  } else if (row == "Value") {
    summaries->sources[index] = VariantText(value);
  } else if (row == "Type") {
    // Choice index 1 means count; any other index is stored as sum.
    summaries->types[index] = VariantNumber(value) == 1 ? kSummaryCount : kSummarySum;
  } else if (row == "Scope") {
    rebuild = true;
    // Group scope needs a group id. A summary with none gets the first group's id, and with no
    // groups at all it falls back to report scope. Example: choosing group scope in a report
    // without groups leaves the scope at report.
    if (VariantNumber(value) == 1) {
      summaries->scopes[index] = kSummaryScopeGroup;
      if (summaries->groupIds[index].empty()) {
        if (hasGroups)
          summaries->groupIds[index] = groups->groups.front().id;
        else
          summaries->scopes[index] = kSummaryScopeReport;
      }
    } else {
      summaries->scopes[index] = kSummaryScopeReport;
      summaries->groupIds[index].clear();
    }
  } else if (row == "Group") {
    rebuild = true;
    // The chosen value is an index into the groups list. An index outside it, such as -1, clears
    // the group and returns the summary to report scope.
    const std::int64_t chosen = VariantNumber(value);
    const ReportGroup* group =
        groups != nullptr && chosen >= 0 && chosen < static_cast<std::int64_t>(groups->GetCount())
            ? &groups->groups[static_cast<size_t>(chosen)]
            : nullptr;
    if (group != nullptr) {
      summaries->groupIds[index] = group->id;
      summaries->scopes[index] = kSummaryScopeGroup;
    } else {
      summaries->groupIds[index].clear();
      summaries->scopes[index] = kSummaryScopeReport;
    }
  }
  report->InvalidateData();
  // Scope and Group rebuild the page, so its rows show the scope and group actually stored after
  // any fallback.
  if (rebuild) ShowListItemProperties(kSummariesPageName, m_selectedListItemName);
  return true;
}

bool PropertyInspector::ChangeGroup(const wxString& row, const wxVariant& value) {
  Quorvel* report = m_host->GetInspectedReport();
  QuorvelGroups* groups = report->groups;
  // Groups are looked up by id rather than by name, so a rename here needs no clash check.
  const int index = groups != nullptr ? groups->IndexOfId(m_selectedGroupId) : -1;
  if (index < 0) return false;
  ReportGroup* group = groups->GetGroup(index);
  bool dropData = false;
  bool rebuild = false;
  if (row == "Name") {
    group->name = VariantText(value);
    rebuild = true;
  } else if (row == "Level") {
    const std::int64_t last = static_cast<std::int64_t>(groups->GetCount()) - 1;
    // Level is 1-based in the row and clamped to the group count. Example: with 3 groups, 0
    // becomes index 0 and 7 becomes index 2.
    const int target = static_cast<int>(std::clamp<std::int64_t>(VariantNumber(value) - 1, 0, last));
    if (target != index && groups->MoveGroup(index, target)) {
      dropData = true;
      rebuild = true;
    }
  } else if (row == "Expression") {
    group->expression = VariantText(value);
    dropData = true;
  } else if (row == "Enabled") {
    group->enabled = VariantFlag(value);
    dropData = true;
  } else if (row == "Repeat header") {
    group->repeatHeader = VariantFlag(value);
  } else if (row == "Page break before") {
    group->pageBreakBefore = VariantFlag(value);
  } else if (row == "Page break after") {
    group->pageBreakAfter = VariantFlag(value);
  } else if (row == "Keep together") {
    group->keepTogether = VariantFlag(value);
  } else if (row == "Rows with header") {
    // Clamped to 1 through 50 rows.
    group->orphanRows = static_cast<std::int32_t>(std::clamp<std::int64_t>(VariantNumber(value), 1, 50));
  }
  // A new order, expression or enabled flag drops the report's data; the other rows drop only its
  // layout.
  if (dropData)
    report->InvalidateData();
  else
    report->InvalidateLayout();
  // Sections and rulers are refreshed after every group change, since headers and footers are
  // ordered by group position.
  m_host->SortSections();
  m_host->RefreshRulers(false);
  if (rebuild) {
    m_host->FillTree();
    ShowListItemProperties(kGroupsPageName, m_selectedGroupId);
  }
  return true;
}

bool PropertyInspector::ChangeVariable(const wxString& row, const wxVariant& value) {
  QuorvelVariables* variables = m_host->GetInspectedReport()->variables;
  const int found = variables != nullptr ? variables->IndexOf(m_selectedListItemName) : -1;
  if (found < 0) return false;
  const size_t index = static_cast<size_t>(found);
  if (row == "Name") {
    const wxString name = VariantText(value);
    if (NameTakenByAnother(variables->names, name, index)) {
      ShowListItemProperties(kVariablesPageName, m_selectedListItemName);
      ShowError(NameTakenMessage(name), _("Rename"));
      return false;
    }
    variables->names[index] = name;
    m_selectedListItemName = variables->names[index];
    RetitlePage(GetPropertyPage(), kVariablesPageName, name);
    m_host->FillTree();
  } else if (row == "Value") {
    // Generation runs the copy: both must change, or the edit would only
    // take effect once the report is opened again.
    PadTo(variables->formulas, variables->GetCount());
    PadTo(variables->currentFormulas, variables->GetCount());
    variables->formulas[index] = VariantText(value);
    variables->SetCurrentValue(index, variables->formulas[index]);
  }
  return true;
}

bool PropertyInspector::ChangeParameter(const wxString& row, const wxVariant& value) {
  QuorvelParameters* parameters = m_host->GetInspectedReport()->parameters;
  const int found = parameters != nullptr ? parameters->IndexOf(m_selectedListItemName) : -1;
  if (found < 0) return false;
  const size_t index = static_cast<size_t>(found);
  const size_t count = parameters->GetCount();
  if (row == "Name") {
    const wxString name = VariantText(value);
    if (NameTakenByAnother(parameters->names, name, index)) {
      ShowListItemProperties(kParametersPageName, m_selectedListItemName);
      ShowError(NameTakenMessage(name), _("Rename"));
      return false;
    }
    parameters->names[index] = name;
    m_selectedListItemName = parameters->names[index];
    RetitlePage(GetPropertyPage(), kParametersPageName, name);
    m_host->FillTree();
  } else if (row == "Value") {
    // Both value lists are padded to the parameter count before they are indexed.
    PadTo(parameters->values, count);
    PadTo(parameters->currentValues, count);
    parameters->values[index] = VariantText(value);
    parameters->SetCurrentValue(index, parameters->values[index]);
  } else if (row == "Filter") {
    PadTo(parameters->filters, count);
    parameters->filters[index] = VariantText(value);
  }
  return true;
}
