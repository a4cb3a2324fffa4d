#pragma once
// Fixed data drawn where a chart has no prepared data (the design page).

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

// Categories "A" to "D" with fixed values for every visible series (one
// series "Series 1" when the definition has none).
PreparedData MakeSampleData(const ChartDefinition& definition);

}  // namespace reportchart
