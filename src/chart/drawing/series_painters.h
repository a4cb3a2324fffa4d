#pragma once
// Painters of the kinds that draw series against a category axis, and the
// target lines.

#include <cstddef>

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

// Column, Histogram and Pareto bars (vertical) or Bar bars (horizontal).
void PaintColumns(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                  bool horizontal, double min, double max);
// |value i| in percent of the sum of the category's absolute values.
double ShareOfCategoryTotal(const PreparedCategory& category, std::size_t i);
// Line, or Area with the area flag.
void PaintLines(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                bool area, double min, double max);
// The data of drawn series i alone.
PreparedData SingleSeriesData(const PreparedData& data, std::size_t i);
// The column series of a Combo chart, side by side.
void PaintComboColumns(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                       double min, double max, double secondaryMin, double secondaryMax);
// Bars and the cumulative percentage line.
void PaintPareto(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                 double min, double max);
void DrawTargetLines(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double min, double max,
                     double secondaryMin, double secondaryMax);
void DrawBarTargetLines(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double min, double max);

// The area fill of a series: each channel raised by 75, at most 255.
wxColour AreaTint(const wxColour& colour);

}  // namespace reportchart
