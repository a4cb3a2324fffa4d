/*
 * Keeps each report table consistent under edits: parameters, variables and summaries add to and
 * remove from all of their parallel arrays together, and each added group gets an id no other
 * group holds. Reads by index go through bounds-checked helpers, so an index past the end, or past
 * a shorter attribute array, yields an empty text or 0 instead of touching the array.
 * ApplyParameterFilters hands the parameter arrays to the run-support overload of the same name as
 * a filter table.
 */
#include "model/report_tables.h"

#include "model/text_case.h"
#include "run_support/parameter_filters.h"

namespace {

// Case-sensitive comparison; with duplicate names the lowest index wins, and an empty array gives
// -1.
int IndexOfExact(const wxArrayString& names, const wxString& name) {
  for (size_t i = 0; i < names.GetCount(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// An index at or past the count returns an empty text without indexing the array, which is what
// lets every getter accept any index.
wxString At(const wxArrayString& array, size_t index) {
  return index < array.GetCount() ? array[index] : wxString();
}

// An index past the end is ignored, so Remove can walk arrays shorter than the names array.
void RemoveAt(wxArrayString& array, size_t index) {
  if (index < array.GetCount()) array.RemoveAt(index);
}

void RemoveAt(std::vector<std::int32_t>& array, size_t index) {
  if (index < array.size()) array.erase(array.begin() + static_cast<std::ptrdiff_t>(index));
}

// Only ASCII lowercase letters and digits count; uppercase or accented letters, spaces and
// punctuation all act as separators in MakeGroupId.
bool IsIdChar(wxUniChar c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

// Parameters

void QuorvelParameters::Add(const wxString& name, const wxString& value, const wxString& filter) {
  names.Add(name);
  values.Add(value);
  filters.Add(filter);
  currentValues.Add(value);
}

int QuorvelParameters::IndexOf(const wxString& name) const { return IndexOfExact(names, name); }
wxString QuorvelParameters::GetValue(size_t index) const { return At(values, index); }
wxString QuorvelParameters::GetFilter(size_t index) const { return At(filters, index); }
wxString QuorvelParameters::GetCurrentValue(size_t index) const { return At(currentValues, index); }

void QuorvelParameters::SetCurrentValue(size_t index, const wxString& text) {
  if (index < currentValues.GetCount()) currentValues[index] = text;
}

// The range is judged by the names array alone; each other array is trimmed only where it reaches
// that index.
bool QuorvelParameters::Remove(size_t index) {
  if (index >= names.GetCount()) return false;
  RemoveAt(names, index);
  RemoveAt(values, index);
  RemoveAt(filters, index);
  RemoveAt(currentValues, index);
  return true;
}

// Variables

void QuorvelVariables::Add(const wxString& name, const wxString& formula) {
  names.Add(name);
  formulas.Add(formula);
  currentFormulas.Add(formula);
}

int QuorvelVariables::IndexOf(const wxString& name) const { return IndexOfExact(names, name); }
wxString QuorvelVariables::GetValue(size_t index) const { return At(formulas, index); }
wxString QuorvelVariables::GetFilter(size_t index) const { return At(unused, index); }
wxString QuorvelVariables::GetCurrentValue(size_t index) const { return At(currentFormulas, index); }

void QuorvelVariables::SetCurrentValue(size_t index, const wxString& text) {
  if (index < currentFormulas.GetCount()) currentFormulas[index] = text;
}

bool QuorvelVariables::Remove(size_t index) {
  if (index >= names.GetCount()) return false;
  RemoveAt(names, index);
  RemoveAt(formulas, index);
  RemoveAt(unused, index);
  RemoveAt(currentFormulas, index);
  return true;
}

// Summaries

void QuorvelSummaries::Add(const wxString& name, const wxString& source, std::int32_t type,
                           std::int32_t scope, const wxString& groupId) {
  names.Add(name);
  sources.Add(source);
  types.push_back(type);
  scopes.push_back(scope);
  groupIds.Add(groupId);
}

int QuorvelSummaries::IndexOf(const wxString& name) const { return IndexOfExact(names, name); }
wxString QuorvelSummaries::GetValue(size_t index) const { return At(sources, index); }
// A missing type reads as 0, which is kSummarySum; a missing scope likewise reads as
// kSummaryScopeReport.
std::int32_t QuorvelSummaries::GetType(size_t index) const { return index < types.size() ? types[index] : 0; }
std::int32_t QuorvelSummaries::GetScope(size_t index) const { return index < scopes.size() ? scopes[index] : 0; }
wxString QuorvelSummaries::GetGroupId(size_t index) const { return At(groupIds, index); }

bool QuorvelSummaries::Remove(size_t index) {
  if (index >= names.GetCount()) return false;
  RemoveAt(names, index);
  RemoveAt(sources, index);
  RemoveAt(types, index);
  RemoveAt(scopes, index);
  RemoveAt(groupIds, index);
  return true;
}

// Groups

wxString QuorvelGroups::MakeGroupId(const wxString& wishedId, const wxString& name) const {
  wxString base = wishedId;
  base.Trim(true).Trim(false);
  if (base.empty()) {
    bool inOtherRun = false;
    // Each run of non-id characters becomes one underscore, and none is written before the first
    // id character: "sales / region 2" gives "sales_region_2", and "--total" gives "total".
    for (wxUniChar c : quorvelmodel::FoldCase(name)) {
      if (IsIdChar(c)) {
        base += c;
        inOtherRun = false;
      } else if (!inOtherRun) {
        inOtherRun = true;
        if (!base.empty()) base += '_';
      }
    }
    while (!base.empty() && base.Last() == '_') base.RemoveLast();
    if (base.empty()) base = "group";
  }
  if (IndexOfId(base) < 0) return base;
  // Suffixes count up from 2 until one is free: with "group" and "group_2" taken, the result is
  // "group_3".
  for (unsigned long n = 2;; ++n) {
    const wxString candidate = base + wxString::Format("_%lu", n);
    if (IndexOfId(candidate) < 0) return candidate;
  }
}

wxString QuorvelGroups::AddGroup(const ReportGroup& group) {
  ReportGroup copy = group;
  // The caller's id is always passed through MakeGroupId, so two adds with the same wished id "x"
  // get "x" and "x_2".
  copy.id = MakeGroupId(group.id, group.name);
  groups.push_back(copy);
  return copy.id;
}

int QuorvelGroups::IndexOfId(const wxString& id) const {
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int QuorvelGroups::IndexOfName(const wxString& name) const {
  for (size_t i = 0; i < groups.size(); ++i) {
    if (quorvelmodel::EqualsNoCase(groups[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// An id match wins over a name match, so a key equal to one group's id and to another group's name
// finds the first.
int QuorvelGroups::FindGroup(const wxString& key) const {
  const int byId = IndexOfId(key);
  return byId >= 0 ? byId : IndexOfName(key);
}

ReportGroup* QuorvelGroups::GetGroup(int index) {
  if (index < 0 || static_cast<size_t>(index) >= groups.size()) return nullptr;
  return &groups[static_cast<size_t>(index)];
}

const ReportGroup* QuorvelGroups::GetGroup(int index) const {
  return const_cast<QuorvelGroups*>(this)->GetGroup(index);
}

bool QuorvelGroups::MoveGroup(int from, int to) {
  const int count = static_cast<int>(groups.size());
  if (from < 0 || from >= count || to < 0 || to >= count) return false;
  if (from == to) return true;
  // Copied before the erase, which would invalidate a reference. Erasing and then inserting at to
  // leaves the group at index to: [A, B, C] with from 0, to 2 becomes [B, C, A].
  const ReportGroup moved = groups[static_cast<size_t>(from)];
  groups.erase(groups.begin() + from);
  groups.insert(groups.begin() + to, moved);
  return true;
}

bool QuorvelGroups::RemoveGroup(int index) {
  if (index < 0 || static_cast<size_t>(index) >= groups.size()) return false;
  groups.erase(groups.begin() + index);
  return true;
}

bool ApplyParameterFilters(const wxString& sql, const wxString& serverType, const QuorvelParameters* parameters,
                           wxString* output, wxString* error) {
  if (parameters == nullptr) {
    if (error != nullptr) error->clear();
    if (output == nullptr) {
      if (error != nullptr) *error = "SQL output target is null.";
      return false;
    }
    *output = sql;
    return true;
  }
  // Built from the current values rather than the saved ones, so values set before generation are
  // the ones filtered on.
  const ParameterFilterTable table{parameters->names, parameters->filters, parameters->currentValues};
  return ApplyParameterFilters(sql, serverType, table, output, error);
}
