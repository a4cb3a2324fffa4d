#pragma once
// The four tables every report owns: parameters, variables and summaries as
// parallel arrays (entry i of each array belongs together), and the ordered
// list of groups held by value.

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/object.h>
#include <wx/string.h>

class QuorvelParameters : public wxObject {
 public:
  ~QuorvelParameters() override = default;

  // The current value starts as the defined value.
  void Add(const wxString& name, const wxString& value, const wxString& filter);
  size_t GetCount() const { return names.GetCount(); }
  // First entry whose name equals the text exactly, else -1.
  int IndexOf(const wxString& name) const;
  // Index must lie in 0 .. count - 1.
  wxString GetValue(size_t index) const;
  wxString GetFilter(size_t index) const;
  wxString GetCurrentValue(size_t index) const;
  void SetCurrentValue(size_t index, const wxString& text);
  // Removes entry index from every array; false when out of range.
  bool Remove(size_t index);

  wxArrayString names;          // referred to as {?name}
  wxArrayString values;         // as defined and saved
  wxArrayString filters;        // filter column; empty = none
  wxArrayString currentValues;  // in force for the next generation; not saved
};

class QuorvelVariables : public wxObject {
 public:
  ~QuorvelVariables() override = default;

  // The current formula starts as the formula.
  void Add(const wxString& name, const wxString& formula);
  size_t GetCount() const { return names.GetCount(); }
  int IndexOf(const wxString& name) const;
  wxString GetValue(size_t index) const;  // the formula
  wxString GetFilter(size_t index) const;  // always empty for variables
  wxString GetCurrentValue(size_t index) const;
  void SetCurrentValue(size_t index, const wxString& text);
  bool Remove(size_t index);

  wxArrayString names;            // referred to as {@name}
  wxArrayString formulas;         // Lua formula as saved
  wxArrayString unused;           // never filled for variables
  wxArrayString currentFormulas;  // in force for the next generation; not saved
};

inline constexpr std::int32_t kSummarySum = 0;
inline constexpr std::int32_t kSummaryCount = 1;
inline constexpr std::int32_t kSummaryScopeReport = 0;
inline constexpr std::int32_t kSummaryScopeGroup = 1;

class QuorvelSummaries : public wxObject {
 public:
  ~QuorvelSummaries() override = default;

  void Add(const wxString& name, const wxString& source, std::int32_t type, std::int32_t scope,
           const wxString& groupId);
  size_t GetCount() const { return names.GetCount(); }
  int IndexOf(const wxString& name) const;
  wxString GetValue(size_t index) const;  // the source
  // The attribute arrays may be shorter than names: a missing entry reads as
  // 0 or empty.
  std::int32_t GetType(size_t index) const;
  std::int32_t GetScope(size_t index) const;
  wxString GetGroupId(size_t index) const;
  bool Remove(size_t index);

  wxArrayString names;  // referred to as {#name}
  wxArrayString sources;
  std::vector<std::int32_t> types;   // kSummarySum or kSummaryCount
  std::vector<std::int32_t> scopes;  // kSummaryScopeReport or kSummaryScopeGroup
  wxArrayString groupIds;            // group of scope 1
};

struct ReportGroup {
  wxString id;  // unique within the report
  wxString name;
  wxString expression;
  bool enabled = true;
  bool repeatHeader = false;
  bool pageBreakBefore = false;
  bool pageBreakAfter = false;
  bool keepTogether = false;
  std::int32_t orphanRows = 1;  // 1 to 50
};

class QuorvelGroups : public wxObject {
 public:
  ~QuorvelGroups() override = default;

  size_t GetCount() const { return groups.size(); }
  // The wished id trimmed, or one made from the name; made unique with "_2",
  // "_3" and so on.
  wxString MakeGroupId(const wxString& wishedId, const wxString& name) const;
  // Appends a copy with a unique id and returns that id.
  wxString AddGroup(const ReportGroup& group);
  int IndexOfId(const wxString& id) const;      // exact
  int IndexOfName(const wxString& name) const;  // ignoring letter case
  int FindGroup(const wxString& key) const;     // by id, then by name
  ReportGroup* GetGroup(int index);
  const ReportGroup* GetGroup(int index) const;
  bool MoveGroup(int from, int to);
  bool RemoveGroup(int index);

  std::vector<ReportGroup> groups;  // index 0 is the outermost group
};

// The query with one condition per filtered parameter of the report
// (run_support/parameter_filters.h); no parameters leave it as it is.
bool ApplyParameterFilters(const wxString& sql, const wxString& serverType, const QuorvelParameters* parameters,
                           wxString* output, wxString* error = nullptr);
