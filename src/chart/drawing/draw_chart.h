#pragma once
// One chart element drawn into a rectangle of any drawing surface.

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

// Frame, background, title, legend, axes and the kind's painter (or the
// data's message or the empty text when there are no categories), drawn
// anti-aliased where the context allows, on a normalised copy of the
// definition. The context's font, pen, brush, text colour and clipping are
// left as they were. False, with nothing drawn, for a rectangle without area
// or a context that cannot draw.
bool DrawChart(wxDC& dc, const wxRect& rect, const ChartDefinition& definition, const PreparedData& data);

}  // namespace reportchart
