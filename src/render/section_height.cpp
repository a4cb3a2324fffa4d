// The one entry point for a section's height on a row. For now a section is
// as tall as it was designed; growing elements and subreports extend it later.

#include "model/quorvel.h"
#include "model/quorvel_section.h"

std::int32_t Quorvel::MeasureSectionHeight(wxDC* dc, QuorvelSection* section, std::int32_t row) {
  if (!section || section->height <= 0) return 0;
  if (!IsSectionVisible(section, row)) return 0;
  return section->height;
}
