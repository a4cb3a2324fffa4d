#pragma once
// Texts that key the report's chart cache, and the date buckets of date
// categories.

#include <cstdint>

#include <wx/string.h>

#include "chart/definition/chart_definition.h"

namespace reportchart {

// The text's length in characters, a colon, then the text.
wxString LengthPrefixed(const wxString& text);

// Everything of the definition that changes its aggregated data, joined by
// "|"; drawing-only fields (stacking, legend, axes, labels, target lines,
// appearance colours) are left out.
wxString MakeChartCacheKey(const ChartDefinition& definition);

// The value as the date bucket groups it: "2024-04-15" gives 2024-04-15,
// 2024-04, 2024-Q2 or 2024 for Day, Month, Quarter and Year. Bucket None, a
// value that is no date and an unknown bucket code give the value unchanged.
wxString DateBucketText(const wxString& value, std::int32_t bucket);

}  // namespace reportchart
