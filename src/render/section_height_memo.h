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

class SectionHeightMemo {
 public:
  SectionHeightMemo(Quorvel& report, wxDC* dc) : report_(report), dc_(dc) {}

  std::int32_t Height(QuorvelSection* section, std::int32_t row);
  // Hands the caches to the report and logs their counters.
  void InstallSubreportCaches();

 private:
  std::int32_t MeasureOnce(QuorvelSection* section, std::int32_t row);

  Quorvel& report_;
  wxDC* dc_;
  // Per section: the rows measured so far, by row; once a section is
  // measured at many rows (a Details band), an array indexed by row + 1
  // (row -1 included), -1 not measured yet. Headers measured once or once a
  // page never touch an array of the whole table.
  struct SectionHeights {
    std::unordered_map<std::int32_t, std::int32_t> sparse;
    HugePageVector<std::int32_t> dense;
  };
  std::unordered_map<QuorvelSection*, SectionHeights> heights_;
  PreparedSubreportMap prepared_;
  SubreportByElementRowMap byElementRow_;
  std::uint64_t bytes_ = 0;
  std::uint64_t builds_ = 0;
  std::uint64_t hits_ = 0;
};
