/*
 * Builds a section's long and short captions from its kind, name, group and order. Both use
 * FindSectionGroup for group headers and footers and append the order only when it is nonzero.
 */
#include "canvas/section_captions.h"

#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "model/text_case.h"

wxString SectionShortName(const wxString& name) {
  static const struct {
    const char* name;
    const char* shortName;
  } kShortNames[] = {{"ReportHeader", "RH"}, {"PageHeader", "PH"},   {"Details", "D"},
                     {"ReportFooter", "RF"}, {"PageFooter", "PF"}};
  // Names are matched ignoring case; a name outside the table comes back unchanged.
  for (const auto& entry : kShortNames) {
    if (quorvelmodel::EqualsNoCase(name, entry.name)) return entry.shortName;
  }
  return name;
}

wxString FindSectionGroup(const QuorvelSection* section, const Quorvel* report) {
  if (!section || section->groupId.empty()) return wxString();
  // Without a report or its groups table, on a negative index from FindGroup, or for a group with
  // an empty name, the raw group id is shown.
  if (report && report->groups) {
    const int index = report->groups->FindGroup(section->groupId);
    const ReportGroup* group = index >= 0 ? report->groups->GetGroup(index) : nullptr;
    if (group && !group->name.empty()) return group->name;
  }
  return section->groupId;
}

wxString SectionCaption(const QuorvelSection* section, const Quorvel* report) {
  if (!section) return wxString();
  wxString caption;
  if (section->kind == SectionKind::GroupHeader) {
    caption = "Group Header: " + FindSectionGroup(section, report);
  } else if (section->kind == SectionKind::GroupFooter) {
    caption = "Group Footer: " + FindSectionGroup(section, report);
  } else {
    caption = section->name;
  }
  // Order 0 adds nothing; order 2 on a Details section gives "Details_2", while the short caption
  // gives "D 2".
  if (section->order != 0) caption += wxString::Format("_%d", static_cast<int>(section->order));
  return caption;
}

wxString SectionShortCaption(const QuorvelSection* section, const Quorvel* report) {
  if (!section) return wxString();
  wxString caption;
  if (section->kind == SectionKind::GroupHeader) {
    caption = "GH " + FindSectionGroup(section, report);
  } else if (section->kind == SectionKind::GroupFooter) {
    caption = "GF " + FindSectionGroup(section, report);
  } else {
    caption = SectionShortName(section->name);
  }
  if (section->order != 0) caption += wxString::Format(" %d", static_cast<int>(section->order));
  return caption;
}
