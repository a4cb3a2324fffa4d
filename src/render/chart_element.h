#pragma once
// A chart element drawn into its rectangle, on pages and on the design page.

#include <memory>

#include <wx/dc.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"
#include "render/drawing_reach.h"

// Both draw the part of the rectangle within the context's reach
// (drawing_reach.h), laid out in that part; the rectangle is summed in 64
// bits, so callers hand over an element's place as it is.

// The chart with its prepared data (no data: the empty text). When the
// drawing fails, the chart's frame and title are drawn instead. The
// context's pen, brush, font, text colour and clipping are left as they were.
void DrawChartElement(wxDC& dc, const WideRect& rect, const reportchart::ChartDefinition& chart,
                      const std::shared_ptr<reportchart::PreparedData>& data);

// The chart on the design page, with sample data.
void DrawChartDesign(wxDC& dc, const WideRect& rect, const reportchart::ChartDefinition& chart);
