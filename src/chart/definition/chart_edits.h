// Changes the chart element page makes to a chart definition, with the
// clamps it applies: numbers outside their limits are clamped, not refused.
// Each change ends by normalising the definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "chart/definition/chart_definition.h"

namespace reportchart {

inline constexpr std::int32_t kMinChartElementSide = 20;
inline constexpr std::size_t kMaxChartTargetLines = 8;

// A chart element's width or height: at least 20.
std::int32_t ClampChartElementSide(std::int64_t side);

// The kind; a kind that draws one series keeps only the first series and
// switches dynamic series off. True when that removed a series or switched
// dynamic series off (the page's rows change then).
bool SetChartType(ChartDefinition& chart, std::int32_t type);
// Dynamic series, never on for a kind that draws one series; when on, only
// the first (template) series is kept.
void SetChartDynamicSeries(ChartDefinition& chart, bool on);
// 1 to 10,000 categories.
void SetChartCategoryLimit(ChartDefinition& chart, std::int64_t limit);
// 1 to 32 dynamic series.
void SetChartDynamicSeriesLimit(ChartDefinition& chart, std::int64_t limit);
// 2 to 100 bins.
void SetChartHistogramBins(ChartDefinition& chart, std::int64_t bins);
// 1 to 32 series, exactly 1 with dynamic series or a one-series kind. Added
// series number N get the id "series_N", the name "Series N" and the value
// expression "value".
void SetChartSeriesCount(ChartDefinition& chart, std::int64_t count);
// 0 to 8 target lines; added lines are default ones.
void SetChartTargetLineCount(ChartDefinition& chart, std::int64_t count);

// A series or target line row name: prefix ("Series " or "Target "), the
// item number N counted from 1, a blank and the word ("Series 2 color").
// False when there is no blank, the number does not read, or N is outside
// 1..count; number is then left alone.
bool ParseChartItemRow(const wxString& rowName, const wxString& prefix, std::size_t count, std::size_t& number,
                       wxString& word);

}  // namespace reportchart
