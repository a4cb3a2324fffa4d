#pragma once
// Small pieces the painters share: series colours, reading values, text
// placement.

#include <cstddef>
#include <cstdint>

#include <wx/colour.h>
#include <wx/dc.h>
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

// Keeps a pixel coordinate computed from data within what the drawing
// backends handle; far outside the plot it no longer matters where.
std::int32_t ClampPixel(double value);

}  // namespace reportchart
