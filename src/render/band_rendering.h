#pragma once
// Replaying a recorded subreport page at a subreport element's place.

#include <cstdint>

#include <wx/dc.h>

#include "model/layout_types.h"

// Fills the subreport's box white, then draws each recorded item clipped to
// the box, grown by half the stroke of frames and lines so that a border on
// the box's edge stays whole. The origin is summed in 64 bits: only what
// lies within the context's reach is drawn.
void DrawPreparedSubreport(wxDC& dc, const PreparedSubreport& subreport, std::int64_t originX,
                           std::int64_t originY);
