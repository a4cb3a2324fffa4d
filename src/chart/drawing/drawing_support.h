#pragma once
// Small pieces the painters share: series colours, reading values, text
// placement.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/string.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

// The data's colour of drawn series i, or the palette colour i % 12 when the
// data hold none (or an unset one).
wxColour SeriesColour(const PreparedData& data, std::size_t i);

// Value i of the category; a missing value reads as 0.
double ValueAt(const PreparedCategory& category, std::size_t i);
// The first value, and whether the category has one.
bool FirstValue(const PreparedCategory& category, double& value);

// Value label text: the value with the decimals of valueLabelFormat.
wxString ValueLabel(const ChartDefinition& definition, double value);

// Draws the text centred on (cx, cy).
void DrawTextCentred(wxDC& dc, const wxString& text, std::int32_t cx, std::int32_t cy);

// A polyline through the points; past 32 segments in pieces of four: the
// anti-aliased stroker's cost grows much faster than the length of one long,
// dense path. With the toolkit's round joins and caps the pieces cover what
// the whole line would; only the shading where two pieces meet can differ.
void DrawPolyline(wxDC& dc, const std::vector<wxPoint>& points);

// Filled circles of one diameter with the context's brush, bounding boxes at
// (x - diameter / 2, y - diameter / 2); in one fill on a graphics context.
void FillDots(wxDC& dc, const std::vector<wxPoint>& centres, std::int32_t diameter);

// The graphics context under an anti-aliased context, or null. Pen and brush
// are still set through the wxDC, so that both keep the same state.
wxGraphicsContext* GraphicsOf(wxDC& dc);

// Keeps a pixel coordinate computed from data within what the drawing
// backends handle; far outside the plot it no longer matters where.
std::int32_t ClampPixel(double value);

}  // namespace reportchart
