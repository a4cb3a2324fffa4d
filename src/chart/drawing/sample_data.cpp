/*
 * Builds placeholder data from a normalized copy of the definition: one sample series is added
 * when it has none, then one name and colour per visible series, then four categories filled from
 * a fixed table.
 */
#include "chart/drawing/sample_data.h"

#include <array>

namespace reportchart {

namespace {
constexpr std::array<double, 12> kSampleValues = {12, 18, 9, 15, 7, 11, 14, 10, 4, 8, 6, 12};
}

PreparedData MakeSampleData(const ChartDefinition& definition) {
  ChartDefinition chart(definition);
  chart.Normalize();
  if (chart.series.empty()) {
    ChartSeries sample;
    sample.id = "sample";
    sample.name = "Series 1";
    sample.valueExpression = "sample.value";
    chart.series.push_back(sample);
  }
  PreparedData data;
  std::size_t visible = 0;
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const ChartSeries& s = chart.series[i];
    if (!s.visible) continue;
    data.seriesNames.push_back(s.name);
    data.seriesColours.push_back(s.color.IsOk() ? s.color : DefaultSeriesColour(static_cast<std::uint32_t>(i % 12)));
    ++visible;
  }
  const char* labels[] = {"A", "B", "C", "D"};
  for (std::size_t c = 0; c < 4; ++c) {
    PreparedCategory category;
    category.label = labels[c];
    // Drawn series i reads row i % 3 of the table. For example, series 1 at category C reads entry
    // 4 * 1 + 2 = 6.
    for (std::size_t i = 0; i < visible; ++i) category.values.push_back(kSampleValues[4 * (i % 3) + c]);
    data.categories.push_back(std::move(category));
  }
  return data;
}

}  // namespace reportchart
