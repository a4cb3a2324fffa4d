/*
 * Applies the chart element page's edits to a ChartDefinition. Each setter clamps its number into
 * the bounds from the definition or edit headers, trims the series list where the kind or dynamic
 * series allow only one, and then calls Normalize, so the definition is repaired after every
 * change. ParseChartItemRow turns a row name back into a one-based item number and its word,
 * checked against the current count.
 */
#include "chart/definition/chart_edits.h"

#include <algorithm>

namespace reportchart {

namespace {

// Works in int64 so that page input beyond 32 bits clamps instead of wrapping before the narrowing
// cast; e.g. -5 becomes lo and 1e10 becomes hi.
std::int64_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

std::int32_t ClampChartElementSide(std::int64_t side) {
  // With INT32_MAX as the upper bound the cast always stays in range; e.g. 5 becomes 20.
  return static_cast<std::int32_t>(Clamp(side, kMinChartElementSide, INT32_MAX));
}

// The code is stored as given and Normalize repairs an out-of-range one. changed reports only the
// trimming done here, not what Normalize alters.
bool SetChartType(ChartDefinition& chart, std::int32_t type) {
  chart.type = type;
  bool changed = false;
  if (IsSingleSeriesKind(type)) {
    if (chart.series.size() > 1) {
      chart.series.resize(1);
      changed = true;
    }
    if (chart.dynamicSeries) {
      chart.dynamicSeries = false;
      changed = true;
    }
  }
  chart.Normalize();
  return changed;
}

void SetChartDynamicSeries(ChartDefinition& chart, bool on) {
  // A one-series kind forces this off whatever on says.
  chart.dynamicSeries = on && !IsSingleSeriesKind(chart.type);
  // Only the first series survives, as the template; ValidateChart refuses dynamic series with any
  // other count.
  if (chart.dynamicSeries && chart.series.size() > 1) chart.series.resize(1);
  chart.Normalize();
}

void SetChartCategoryLimit(ChartDefinition& chart, std::int64_t limit) {
  chart.limit = static_cast<std::uint32_t>(Clamp(limit, 1, kMaxCategoryLimit));
  chart.Normalize();
}

void SetChartDynamicSeriesLimit(ChartDefinition& chart, std::int64_t limit) {
  chart.dynamicSeriesLimit = static_cast<std::uint32_t>(Clamp(limit, 1, kMaxDynamicSeriesLimit));
  chart.Normalize();
}

void SetChartHistogramBins(ChartDefinition& chart, std::int64_t bins) {
  chart.histogramBins = static_cast<std::uint32_t>(Clamp(bins, kMinHistogramBins, kMaxHistogramBins));
  chart.Normalize();
}

void SetChartSeriesCount(ChartDefinition& chart, std::int64_t count) {
  std::int64_t n = Clamp(count, 1, static_cast<std::int64_t>(kMaxChartSeries));
  if (chart.dynamicSeries || IsSingleSeriesKind(chart.type)) n = 1;
  const std::size_t target = static_cast<std::size_t>(n);
  // Shrinking drops series from the end, so the kept ones keep their ids and settings.
  if (chart.series.size() > target) chart.series.resize(target);
  while (chart.series.size() < target) {
    // Numbering continues from the current size; e.g. growing two series to four adds series_3 and
    // series_4.
    const std::size_t number = chart.series.size() + 1;
    ChartSeries series;
    series.id = wxString::Format("series_%zu", number);
    series.name = wxString::Format("Series %zu", number);
    series.valueExpression = "value";
    chart.series.push_back(series);
  }
  chart.Normalize();
}

void SetChartTargetLineCount(ChartDefinition& chart, std::int64_t count) {
  chart.targetLines.resize(static_cast<std::size_t>(Clamp(count, 0, static_cast<std::int64_t>(kMaxChartTargetLines))));
  chart.Normalize();
}

bool ParseChartItemRow(const wxString& rowName, const wxString& prefix, std::size_t count, std::size_t& number,
                       wxString& word) {
  if (!rowName.StartsWith(prefix)) return false;
  const wxString rest = rowName.Mid(prefix.length());
  const int blank = rest.Find(' ');
  // A blank at 0 means there are no digits before it.
  if (blank == wxNOT_FOUND || blank == 0) return false;
  const wxString digits = rest.Left(static_cast<std::size_t>(blank));
  // At most nine digits keeps n below 10^9, so the accumulation cannot overflow; signs and other
  // characters are refused too.
  if (digits.length() > 9 || !std::all_of(digits.begin(), digits.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; }))
    return false;
  std::size_t n = 0;
  for (wxUniChar c : digits) n = n * 10 + static_cast<std::size_t>(c.GetValue() - '0');
  // Zero and numbers above count are refused before number is written. For example, with prefix
  // "Series " and count 3, "Series 2 color" gives number 2 and word "color".
  if (n < 1 || n > count) return false;
  number = n;
  word = rest.Mid(static_cast<std::size_t>(blank) + 1);
  return true;
}

}  // namespace reportchart
