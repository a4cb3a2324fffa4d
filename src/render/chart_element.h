#pragma once
// A chart element drawn into its rectangle, on pages and on the design page.

#include <memory>

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

// The chart's frame (border colour and width, background) and its title in
// the top 24 units; the context's pen, brush, font, text colour and clipping
// are left as they were. The painters of the chart kinds are not part of
// this library, so neither data nor sample data are drawn here.
void DrawChartElement(wxDC& dc, const wxRect& rect, const reportchart::ChartDefinition& chart,
                      const std::shared_ptr<reportchart::PreparedData>& data);
