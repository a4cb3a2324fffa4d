#include "chart/drawing/drawing_support.h"

#include <cmath>

#include "chart/data/chart_number.h"

namespace reportchart {

wxColour SeriesColour(const PreparedData& data, std::size_t i) {
  if (i < data.seriesColours.size() && data.seriesColours[i].IsOk()) return data.seriesColours[i];
  return DefaultSeriesColour(static_cast<std::uint32_t>(i % 12));
}

double ValueAt(const PreparedCategory& category, std::size_t i) {
  return i < category.values.size() ? category.values[i] : 0.0;
}

bool FirstValue(const PreparedCategory& category, double& value) {
  if (category.values.empty()) return false;
  value = category.values.front();
  return true;
}

wxString ValueLabel(const ChartDefinition& definition, double value) {
  return FormatLikeSample(definition.valueLabelFormat, value);
}

void DrawTextCentred(wxDC& dc, const wxString& text, std::int32_t cx, std::int32_t cy) {
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(text, &tw, &th);
  dc.DrawText(text, cx - tw / 2, cy - th / 2);
}

std::int32_t ClampPixel(double value) {
  constexpr double kLimit = 1 << 22;
  if (std::isnan(value)) return 0;
  if (value > kLimit) return static_cast<std::int32_t>(kLimit);
  if (value < -kLimit) return static_cast<std::int32_t>(-kLimit);
  return static_cast<std::int32_t>(value);
}

}  // namespace reportchart
