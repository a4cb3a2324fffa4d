/*
 * Flattens a chart definition into one text key, field by field and then series by series, so
 * equal definitions give equal keys. Also maps date values to the text of their day, month,
 * quarter or year bucket.
 */
#include "chart/data/chart_cache_key.h"

#include <cstdint>

#include "base/date_format.h"
#include "base/decimal_text.h"

namespace reportchart {

namespace {

const char* Flag(bool value) { return value ? "1" : "0"; }

wxString ColourText(const wxColour& colour) {
  if (!colour.IsOk()) return "-";
  // Only the three channels count, so an alpha never changes the key.
  return wxColour(colour.Red(), colour.Green(), colour.Blue()).GetAsString(wxC2S_CSS_SYNTAX);
}

}  // namespace

wxString LengthPrefixed(const wxString& text) {
  // The length marks where the text ends even when it holds a separator: "a|b" gives "3:a|b".
  return DecimalText(static_cast<unsigned long long>(text.length())) + ":" + text;
}

wxString MakeChartCacheKey(const ChartDefinition& d) {
  wxString key;
  key << DecimalText(d.type) << '|' << DecimalText(d.scope) << '|' << d.groupId << '|' << d.categoryExpression
      << '|' << DecimalText(d.categoryType) << '|' << DecimalText(d.dateBucket) << '|' << DecimalText(d.sort)
      << '|' << DecimalText(d.limit) << '|' << Flag(d.includeOther) << '|' << DecimalText(d.nullPolicy) << '|'
      << d.otherLabel << '|' << Flag(d.dynamicSeries) << '|' << d.pivotExpression << '|'
      << DecimalText(d.dynamicSeriesLimit) << '|' << Flag(d.includeDynamicOther) << '|' << d.dynamicOtherLabel
      << '|' << DecimalText(d.histogramBins);
  // Each series appends its id, name, value expression, aggregate, visibility and colour, in the
  // order the series are held.
  for (const ChartSeries& series : d.series) {
    key << '|' << series.id << '|' << series.name << '|' << series.valueExpression << '|'
        << DecimalText(series.aggregate) << '|' << Flag(series.visible) << '|' << ColourText(series.color);
  }
  return key;
}

wxString DateBucketText(const wxString& value, std::int32_t bucket) {
  // A bucket outside Day to Year is returned unchanged, and so is a value that does not format as
  // an ISO date with dashes at positions 4 and 7.
  if (bucket < ChartDateBucket::Day || bucket > ChartDateBucket::Year) return value;
  const wxString date = FormatDateByPattern(value, kDatePatternIso);
  if (date.length() < 10 || date[4] != '-' || date[7] != '-') return value;
  switch (bucket) {
    case ChartDateBucket::Day:
      return date.substr(0, 10);
    case ChartDateBucket::Month:
      return date.substr(0, 7);
    case ChartDateBucket::Year:
      return date.substr(0, 4);
    default:
      break;
  }
  // Any other bucket within the range takes the quarter from the month digits: month 08 gives (8 -
  // 1) / 3 + 1 = 3, and so "YYYY-Q3". Non-digit or out-of-range months return the value unchanged.
  const wxUniChar tens = date[5];
  const wxUniChar ones = date[6];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return value;
  const long month = static_cast<long>(tens.GetValue() - '0') * 10 + static_cast<long>(ones.GetValue() - '0');
  if (month < 1 || month > 12) return value;
  return date.substr(0, 4) + "-Q" + DecimalText((month - 1) / 3 + 1);
}

}  // namespace reportchart
