#pragma once
// Axis lines, ticks, grid, tick and category labels and axis titles. They
// use the context's current font.

#include <cstdint>

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

// The width of the widest tick label of min..max in format, in the
// context's current font.
std::int32_t WidestTickLabel(wxDC& dc, const wxString& format, double min, double max);

// Column, Line, Area, Histogram, Combo, Pareto and Waterfall.
void DrawAxes(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
              double min, double max);
// Bar: values along X, categories along Y.
void DrawBarAxes(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                 double min, double max);
// The secondary value axis at the plot's right edge.
void DrawSecondaryAxis(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double min, double max);
void DrawScatterAxes(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double xMin, double xMax,
                     double yMin, double yMax);

}  // namespace reportchart
