#pragma once
// Section heights of one layout build: each (section, row) is measured once,
// against the build's measuring context, into the build's own subreport
// caches, which the report takes over only when the build succeeds.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/huge_page_allocator.h"
#include "model/layout_types.h"

class Quorvel;
class QuorvelSection;
class wxDC;

// Whether the section's height can differ from row to row (a condition, a
// growing data field or image, a growing label whose formats change its
// font, a subreport); false means one measurement serves every row. Kept
// beside Quorvel::MeasureSectionHeight.
bool SectionHeightVariesByRow(const QuorvelSection& section);

class SectionHeightMemo {
 public:
  SectionHeightMemo(Quorvel& report, wxDC* dc) : report_(report), dc_(dc) {}

  // The section's number in this memo; the same section keeps its number.
  // Hot loops measure through the number instead of hashing the section.
  std::uint32_t Slot(QuorvelSection* section);
  QuorvelSection* SectionOf(std::uint32_t slot) const { return sections_[slot].section; }
  // True once the section's one height is known for all rows.
  bool Fixed(std::uint32_t slot) const { return sections_[slot].fixed >= 0; }

  std::int32_t Height(std::uint32_t slot, std::int32_t row) {
    const SectionHeights& memo = sections_[slot];
    return memo.fixed >= 0 ? memo.fixed : Lookup(slot, row);
  }
  // Hands the caches to the report and logs their counters.
  void InstallSubreportCaches();

 private:
  std::int32_t Lookup(std::uint32_t slot, std::int32_t row);
  std::int32_t MeasureOnce(QuorvelSection* section, std::int32_t row);

  Quorvel& report_;
  wxDC* dc_;
  // Per section: its one height once measured when no row changes it;
  // else the rows measured so far, by row, and once the section is measured
  // at many rows (a Details band), an array indexed by row + 1 (row -1
  // included), -1 not measured yet. Headers measured once or once a page
  // never touch an array of the whole table.
  struct SectionHeights {
    QuorvelSection* section = nullptr;
    bool variesByRow = true;
    std::int32_t fixed = -1;
    std::unordered_map<std::int32_t, std::int32_t> sparse;
    HugePageVector<std::int32_t> dense;
  };
  std::vector<SectionHeights> sections_;
  std::unordered_map<QuorvelSection*, std::uint32_t> slots_;
  PreparedSubreportMap prepared_;
  SubreportByElementRowMap byElementRow_;
  std::uint64_t bytes_ = 0;
  std::uint64_t builds_ = 0;
  std::uint64_t hits_ = 0;
};
