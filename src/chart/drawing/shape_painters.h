#pragma once
// Painters of the kinds that do not draw series side by side: Pie and
// Doughnut, Scatter, Waterfall and Sparkline.

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

inline const wxColour kWaterfallRiseColour(112, 173, 71);
inline const wxColour kWaterfallFallColour(192, 80, 77);
inline const wxColour kWaterfallTotalColour(68, 114, 196);
inline const wxColour kSparklineNegativeColour(192, 80, 77);

void PaintPie(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data);
void PaintScatter(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                  double xMin, double xMax, double yMin, double yMax);
void PaintWaterfall(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                    double min, double max);
void PaintSparkline(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                    double min, double max);

}  // namespace reportchart
