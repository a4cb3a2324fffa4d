// The pages of one group, summary, variable or parameter of the report.
#include <algorithm>

#include "inspector/editor_properties.h"
#include "inspector/inspector_host.h"
#include "inspector/long_text_property.h"
#include "inspector/property_inspector.h"
#include "inspector/whole_number_property.h"
#include "model/quorvel.h"

// Rebuilds the page under the category's name and fills it with the item the key names. When there
// is no such item or the category is unknown, the report page is shown instead.
void PropertyInspector::ShowListItemProperties(wxString category, wxString key) {
  const NameColumnFit fit(*this);
  // The commit happens while the old rows still exist, so a typed value is written to the item
  // they stood for before the page is replaced.
  CommitPendingEdit();
  RebuildPage(category);
  Quorvel* report = m_host->GetInspectedReport();
  // With no inspected report the freshly rebuilt page stays empty.
  if (report == nullptr) return;
  if (category == kGroupsPageName) {
    // Groups are looked up by id; the other lists are looked up by IndexOf on the key.
    const int index = report->groups != nullptr ? report->groups->IndexOfId(key) : -1;
    if (index < 0) {
      ShowReportProperties();
      return;
    }
    AppendGroupPage(report, index);
    return;
  }
  // Returns -1 for a missing table, a key that is not found, or an index at or past GetCount. For
  // example, IndexOf giving 3 on a table of 3 yields -1, so names[index] below stays in range.
  auto indexIn = [&](const auto* table) -> int {
    if (table == nullptr) return -1;
    const int index = table->IndexOf(key);
    return index >= 0 && static_cast<size_t>(index) < table->GetCount() ? index : -1;
  };
  wxPropertyGridPage* page = GetPropertyPage();
  if (category == kSummariesPageName) {
    const int index = indexIn(report->summaries);
    if (index < 0) {
      ShowReportProperties();
      return;
    }
    AppendSummaryPage(report, index);
  } else if (category == kVariablesPageName) {
    const int index = indexIn(report->variables);
    if (index < 0) {
      ShowReportProperties();
      return;
    }
    const QuorvelVariables& variables = *report->variables;
    page->Append(new wxPropertyCategory(category + ": " + variables.names[index]));
    page->Append(new wxStringProperty("Name", wxPG_LABEL, variables.names[index]));
    page->Append(new PropertyGridFormulaEditor("Value", wxPG_LABEL, variables.GetValue(index), report));
  } else if (category == kParametersPageName) {
    const int index = indexIn(report->parameters);
    if (index < 0) {
      ShowReportProperties();
      return;
    }
    const QuorvelParameters& parameters = *report->parameters;
    // The value and filter lists may be shorter than the names; a missing entry shows as empty
    // text.
    const wxString current =
        static_cast<size_t>(index) < parameters.currentValues.size() ? parameters.GetCurrentValue(index) : wxString();
    const wxString filter =
        static_cast<size_t>(index) < parameters.filters.size() ? parameters.GetFilter(index) : wxString();
    page->Append(new wxPropertyCategory(category + ": " + parameters.names[index]));
    page->Append(new wxStringProperty("Name", wxPG_LABEL, parameters.names[index]));
    page->Append(new LongTextProperty("Value", wxPG_LABEL, current));
    page->Append(new wxStringProperty("Filter", wxPG_LABEL, filter));
  } else {
    ShowReportProperties();
  }
}

// The caller has checked that groups exists and that index is in range.
void PropertyInspector::AppendGroupPage(Quorvel* report, int index) {
  wxPropertyGridPage* page = GetPropertyPage();
  const QuorvelGroups& groups = *report->groups;
  const ReportGroup& group = groups.groups[static_cast<size_t>(index)];
  // A group without a name is headed by its id.
  page->Append(new wxPropertyCategory("Group: " + (group.name.empty() ? group.id : group.name)));
  wxPGProperty* id = page->Append(new wxStringProperty("Id", wxPG_LABEL, group.id));
  page->SetPropertyReadOnly(id, true);
  page->Append(new wxStringProperty("Name", wxPG_LABEL, group.name));
  // The level is the group's position plus one: the group at index 0 shows level 1.
  wxPGProperty* level = page->Append(new WholeNumberProperty("Level", wxPG_LABEL, index + 1));
  level->SetAttribute(wxPG_ATTR_MIN, 1L);
  // The maximum is the group count but at least 1, so it never falls below the minimum. With three
  // groups the range is 1 to 3.
  level->SetAttribute(wxPG_ATTR_MAX, static_cast<long>(std::max<size_t>(groups.GetCount(), 1)));
  page->SetPropertyHelpString(level, "Group nesting order. Level 1 is the outermost group.");
  wxPGProperty* expression =
      page->Append(new PropertyGridFormulaEditor("Expression", wxPG_LABEL, group.expression, report));
  wxPGProperty* enabled = page->Append(new wxBoolProperty("Enabled", wxPG_LABEL, group.enabled));
  page->SetPropertyHelpString(expression, "Set a field/expression, then enable the group.");
  page->SetPropertyHelpString(enabled, "A group with an empty expression remains inactive.");
  page->Append(new wxBoolProperty("Repeat header", wxPG_LABEL, group.repeatHeader));
  page->Append(new wxBoolProperty("Page break before", wxPG_LABEL, group.pageBreakBefore));
  page->Append(new wxBoolProperty("Page break after", wxPG_LABEL, group.pageBreakAfter));
  page->Append(new wxBoolProperty("Keep together", wxPG_LABEL, group.keepTogether));
  page->Append(new WholeNumberProperty("Rows with header", wxPG_LABEL, group.orphanRows));
}

// The caller has checked that summaries exists and that index is in range.
void PropertyInspector::AppendSummaryPage(Quorvel* report, int index) {
  wxPropertyGridPage* page = GetPropertyPage();
  const QuorvelSummaries& summaries = *report->summaries;
  const size_t at = static_cast<size_t>(index);

  wxPGChoices types;
  types.Add("SUM", 0);
  types.Add("COUNT", 1);
  page->Append(new wxEnumProperty("Type", wxPG_LABEL, types, summaries.GetType(at)));
  wxPGChoices scopes;
  scopes.Add("Report", 0);
  scopes.Add("Group", 1);
  page->Append(new wxEnumProperty("Scope", wxPG_LABEL, scopes, summaries.GetScope(at)));

  wxPGChoices groupChoices;
  // "(none)" carries -1, so a summary with no group, or with a group id matching no group, selects
  // it. Every other choice carries the group's position.
  groupChoices.Add("(none)", -1);
  int selected = -1;
  if (report->groups != nullptr) {
    const QuorvelGroups& groups = *report->groups;
    for (size_t g = 0; g < groups.GetCount(); ++g) {
      const ReportGroup& group = groups.groups[g];
      groupChoices.Add(group.name.empty() ? group.id : group.name, static_cast<int>(g));
    }
    const wxString groupId = summaries.GetGroupId(at);
    if (!groupId.empty()) {
      // The stored group is matched first by id and then by name; with neither found, selected
      // stays -1.
      selected = groups.IndexOfId(groupId);
      if (selected < 0) selected = groups.IndexOfName(groupId);
    }
  }
  page->Append(new wxEnumProperty("Group", wxPG_LABEL, groupChoices, selected));

  // This heading is appended after the Type, Scope and Group rows, so only Name and Value follow
  // it.
  page->Append(new wxPropertyCategory(wxString(kSummariesPageName) + ": " + summaries.names[at]));
  page->Append(new wxStringProperty("Name", wxPG_LABEL, summaries.names[at]));
  page->Append(new LongTextProperty("Value", wxPG_LABEL, summaries.GetValue(at)));
}
