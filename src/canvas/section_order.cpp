/*
 * Decides when two sections stand for the same band, and gives each section a numeric key whose
 * ascending order is the order of the report's bands.
 */
#include "canvas/section_order.h"

#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "model/text_case.h"

bool SectionsMatch(const QuorvelSection* a, const QuorvelSection* b) {
  if (!a || !b) return false;
  if (a == b) return true;
  // Group bands compare ids exactly; every other kind compares names ignoring case.
  if (a->kind != b->kind || a->isDetails != b->isDetails) return false;
  if (a->kind == SectionKind::GroupHeader || a->kind == SectionKind::GroupFooter) return a->groupId == b->groupId;
  return quorvelmodel::EqualsNoCase(a->name, b->name);
}

namespace {

// Index of the section's group by id, else by name; -1 when it names none.
int GroupIndex(const QuorvelSection* section, const Quorvel* report) {
  if (section->groupId.empty() || !report || !report->groups) return -1;
  return report->groups->FindGroup(section->groupId);
}

}  // namespace

std::int32_t SectionOrderKey(const QuorvelSection* section, const Quorvel* report, std::int32_t groupCount) {
  if (!section) return 9000;
  switch (section->kind) {
    case SectionKind::ReportHeader: return 0;
    case SectionKind::PageHeader: return 1000;
    case SectionKind::GroupHeader: {
      const int index = GroupIndex(section, report);
      // With 3 groups, the headers of groups 0, 1 and 2 get 2000, 2001 and 2002, and their footers
      // get 5002, 5001 and 5000, so footers close groups in reverse order. A header or footer
      // whose group is not found gets 2003 or 5003 and sorts after the found ones.
      return index >= 0 ? 2000 + index : 2000 + groupCount;
    }
    case SectionKind::Details: return 4000;
    case SectionKind::GroupFooter: {
      const int index = GroupIndex(section, report);
      return index >= 0 ? 4999 + groupCount - index : 5000 + groupCount;
    }
    case SectionKind::ReportFooter: return 7000;
    case SectionKind::PageFooter: return 8000;
    default: return 9000;
  }
}
