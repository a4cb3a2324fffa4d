#pragma once
// The "chart" object of a Chart element in a report file.

#include "chart/definition/chart_definition.h"
#include "model/json_helpers.h"

// The chart object of a normalised copy; the definition is not changed.
JsonValue ChartToJson(JsonDocument& document, const reportchart::ChartDefinition& definition);
JsonValue ChartAxisToJson(JsonDocument& document, const reportchart::ChartAxis& axis);

// False, target unchanged, when either is null; otherwise the target is
// replaced by the normalised definition read from the object.
bool ReadChartDefinition(const JsonValue* object, reportchart::ChartDefinition* target);
void ReadChartAxis(const JsonValue* object, reportchart::ChartAxis* axis);
