#pragma once
// Value ranges, ticks and the mapping of values to pixels, shared by the
// axes and the painters.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

inline constexpr std::size_t kMaxAxisTicks = 1000;

// About a fifth of the width as 1, 2 or 5 times a power of ten; 1 for a
// width that is not finite or not positive.
double NiceStep(double width);
// Multiples of NiceStep(max - min) from min to max, at most kMaxAxisTicks.
std::vector<double> AxisTicks(double min, double max);

// min maps to the plot's bottom row, max to the row just above the plot.
std::int32_t ValueToY(const wxRect& plot, double value, double min, double max);
// min maps to the plot's left column, max just right of its right column.
std::int32_t ValueToX(const wxRect& plot, double value, double min, double max);

// The definition is the normalised copy the drawing works on.
void ValueRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max);
void AxisRange(const ChartDefinition& definition, const PreparedData& data, bool secondary, double& min,
               double& max);
void ScatterXRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max);
void WaterfallRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max);
// False when no category has a value: nothing is drawn then.
bool SparklineRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max);

// Whether drawn series `position` uses the secondary axis (Combo only).
bool IsSecondarySeries(const ChartDefinition& definition, std::size_t position);
// ChartSeriesRender Column, Line or Area for drawn series `position`.
std::int32_t EffectiveSeriesRender(const ChartDefinition& definition, std::size_t position);

}  // namespace reportchart
