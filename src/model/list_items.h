#pragma once
// New and removed parameters, variables, summaries and groups of a report,
// as the explorer's Add and Delete commands make them. A missing table is
// created on the first addition.

#include <memory>
#include <vector>

#include <wx/string.h>

class Quorvel;
class QuorvelGroups;
class QuorvelSection;
class QuorvelSummaries;

inline constexpr const char* kNewSummaryName = "New summary";
inline constexpr const char* kNewVariableName = "New variable";
inline constexpr const char* kNewParameterName = "New parameter";
inline constexpr const char* kNewGroupName = "New group";
inline constexpr const char* kGroupHeaderSectionName = "GroupHeader";
inline constexpr const char* kGroupFooterSectionName = "GroupFooter";
inline constexpr int kNewGroupSectionHeight = 50;

// Each appends an entry with its defaults under a name made unique among the
// table's names, drops the prepared data and returns the name.
wxString AddNewSummary(Quorvel& report);
wxString AddNewVariable(Quorvel& report);
wxString AddNewParameter(Quorvel& report);

// "New group", or "New group N" with the first N from 2 that no group has
// (group names are compared ignoring letter case).
wxString NextGroupName(const QuorvelGroups& groups);
// Appends a default group and, at the end of the section list, its empty
// header and footer; drops the prepared data and returns the group's id.
// The sections are left for the canvas to put into band order.
wxString AddNewGroup(Quorvel& report);

// Summaries of the group become report summaries without a group; the scope
// and group-id arrays are first made as long as the names.
void RescopeGroupSummaries(QuorvelSummaries& summaries, const wxString& groupId);

// Removes group index: its header and footer sections leave the section list
// (other sections keep their order, also one of another kind with the same
// group id), a subreport named only by subreport elements of those sections
// is detached, its summaries are rescoped, the record goes and the prepared
// data are dropped. The removed sections, with their elements, come back in
// *removed for the caller to dispose of once nothing points at them. False,
// with nothing changed, when there is no such group.
bool RemoveReportGroup(Quorvel& report, int index, std::vector<std::unique_ptr<QuorvelSection>>* removed);
