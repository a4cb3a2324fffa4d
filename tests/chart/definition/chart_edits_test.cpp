/*
 * Tests the edit helpers that change a chart definition: numeric setters that clamp out-of-range
 * input instead of refusing it, series and target-line count setters with their bounds, type and
 * dynamic-series setters that trim series for kinds allowing only one, and the parser that splits
 * item row names into number and word. The clamp and row-name checks are table-driven
 * parameterised tests. WithSeries builds the chart that most of these checks start from.
 */
#include "chart/definition/chart_edits.h"

#include <gtest/gtest.h>

namespace reportchart {
namespace {

// Builds a chart with a category expression and n series with ids s1 … sn and a value expression,
// the base each edit test changes.
ChartDefinition WithSeries(std::size_t n) {
  ChartDefinition chart;
  chart.categoryExpression = "category";
  for (std::size_t i = 0; i < n; ++i) {
    ChartSeries s;
    s.id = wxString::Format("s%zu", i + 1);
    s.valueExpression = "value";
    chart.series.push_back(s);
  }
  return chart;
}

// One clamp check: the setter to call, a pointer-to-member naming the field it writes, the raw
// input and the stored result expected.
struct ClampCase {
  void (*set)(ChartDefinition&, std::int64_t);
  std::uint32_t ChartDefinition::*field;
  std::int64_t input;
  std::uint32_t expected;
};

class ChartNumberClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ChartNumberClamp, ClampsInsteadOfRefusing) {
  ChartDefinition chart = WithSeries(1);
  GetParam().set(chart, GetParam().input);
  EXPECT_EQ(chart.*(GetParam().field), GetParam().expected) << GetParam().input;
}

// Ranges shown by the cases: category limit 1 to 10000, dynamic series limit 1 to 32, histogram
// bins 2 to 100; 1 << 40 exceeds 32 bits, so the setter must clamp before narrowing.
INSTANTIATE_TEST_SUITE_P(
    Limits, ChartNumberClamp,
    ::testing::Values(ClampCase{SetChartCategoryLimit, &ChartDefinition::limit, 0, 1},
                      ClampCase{SetChartCategoryLimit, &ChartDefinition::limit, -5, 1},
                      ClampCase{SetChartCategoryLimit, &ChartDefinition::limit, 10000, 10000},
                      ClampCase{SetChartCategoryLimit, &ChartDefinition::limit, 10001, 10000},
                      ClampCase{SetChartCategoryLimit, &ChartDefinition::limit, 1LL << 40, 10000},
                      ClampCase{SetChartDynamicSeriesLimit, &ChartDefinition::dynamicSeriesLimit, 0, 1},
                      ClampCase{SetChartDynamicSeriesLimit, &ChartDefinition::dynamicSeriesLimit, 33, 32},
                      ClampCase{SetChartHistogramBins, &ChartDefinition::histogramBins, 1, 2},
                      ClampCase{SetChartHistogramBins, &ChartDefinition::histogramBins, -1, 2},
                      ClampCase{SetChartHistogramBins, &ChartDefinition::histogramBins, 500, 100},
                      ClampCase{SetChartHistogramBins, &ChartDefinition::histogramBins, 37, 37}));

// Sides below 20 become 20, and a 64-bit input above the int32 range saturates to INT32_MAX
// instead of wrapping.
TEST(ChartElementSide, AtLeastTwenty) {
  EXPECT_EQ(ClampChartElementSide(5), 20);
  EXPECT_EQ(ClampChartElementSide(-100), 20);
  EXPECT_EQ(ClampChartElementSide(20), 20);
  EXPECT_EQ(ClampChartElementSide(321), 321);
  EXPECT_EQ(ClampChartElementSide(1LL << 40), INT32_MAX);
}

TEST(SetChartSeriesCount, LengthensWithNumberedSeriesAndCuts) {
  ChartDefinition chart = WithSeries(1);
  SetChartSeriesCount(chart, 3);
  ASSERT_EQ(chart.series.size(), 3u);
  EXPECT_EQ(chart.series[0].id, "s1");  // kept as it was
  // Added series take 1-based position ids and names, so the third becomes series_3 and Series 3,
  // with no colour set.
  EXPECT_EQ(chart.series[2].id, "series_3");
  EXPECT_EQ(chart.series[2].name, "Series 3");
  EXPECT_EQ(chart.series[2].valueExpression, "value");
  EXPECT_EQ(chart.series[2].aggregate, ChartAggregate::Sum);
  EXPECT_FALSE(chart.series[2].color.IsOk());
  // Counts are bounded to 1 through 32: 40 gives 32 and 0 leaves one series, and the result still
  // passes ValidateChart.
  SetChartSeriesCount(chart, 40);
  EXPECT_EQ(chart.series.size(), 32u);
  SetChartSeriesCount(chart, 0);
  EXPECT_EQ(chart.series.size(), 1u);
  EXPECT_TRUE(ValidateChart(chart, nullptr));
}

// Pie charts and dynamic series ignore a larger requested count and stay at one series.
TEST(SetChartSeriesCount, OneSeriesForOneSeriesKindsAndDynamicSeries) {
  ChartDefinition pie = WithSeries(1);
  pie.type = ChartKind::Pie;
  SetChartSeriesCount(pie, 4);
  EXPECT_EQ(pie.series.size(), 1u);
  ChartDefinition dynamic = WithSeries(1);
  dynamic.dynamicSeries = true;
  SetChartSeriesCount(dynamic, 4);
  EXPECT_EQ(dynamic.series.size(), 1u);
}

TEST(SetChartTargetLineCount, ZeroToEightDefaultLines) {
  ChartDefinition chart = WithSeries(1);
  SetChartTargetLineCount(chart, 3);
  ASSERT_EQ(chart.targetLines.size(), 3u);
  // New target lines come out already normalised, with colour (192, 0, 0) and width 1.
  EXPECT_EQ(chart.targetLines[1].color, wxColour(192, 0, 0));  // normalised
  EXPECT_EQ(chart.targetLines[1].width, 1);
  // Line counts are bounded to 0 through 8, so negative input clears the list.
  SetChartTargetLineCount(chart, 99);
  EXPECT_EQ(chart.targetLines.size(), 8u);
  SetChartTargetLineCount(chart, -2);
  EXPECT_TRUE(chart.targetLines.empty());
}

// The result is true only when the type change removed something: Line keeps three series,
// Waterfall drops two, and a later Pie change has a single series left, so it returns false.
TEST(SetChartType, OneSeriesKindsDropTheRestAndDynamicSeries) {
  ChartDefinition chart = WithSeries(3);
  EXPECT_FALSE(SetChartType(chart, ChartKind::Line));
  EXPECT_EQ(chart.series.size(), 3u);
  EXPECT_TRUE(SetChartType(chart, ChartKind::Waterfall));
  EXPECT_EQ(chart.series.size(), 1u);
  EXPECT_FALSE(SetChartType(chart, ChartKind::Pie));  // nothing left to remove
  ChartDefinition dynamic = WithSeries(1);
  dynamic.dynamicSeries = true;
  // Sparkline also turns dynamic series off, which counts as a change, and the legend is hidden to
  // suit the kind.
  EXPECT_TRUE(SetChartType(dynamic, ChartKind::Sparkline));
  EXPECT_FALSE(dynamic.dynamicSeries);
  EXPECT_EQ(dynamic.legend, ChartLegendPosition::Hidden);  // normalised for the kind
  ChartDefinition bad = WithSeries(1);
  // An unknown kind value falls back to Column.
  SetChartType(bad, 12);
  EXPECT_EQ(bad.type, ChartKind::Column);
}

// Turning dynamic series on keeps only the first series as the template; for a Pareto chart the
// request is ignored.
TEST(SetChartDynamicSeries, KeepsTheTemplateSeriesOnly) {
  ChartDefinition chart = WithSeries(3);
  SetChartDynamicSeries(chart, true);
  EXPECT_TRUE(chart.dynamicSeries);
  EXPECT_EQ(chart.series.size(), 1u);
  SetChartDynamicSeries(chart, false);
  EXPECT_FALSE(chart.dynamicSeries);
  ChartDefinition pareto = WithSeries(1);
  pareto.type = ChartKind::Pareto;
  SetChartDynamicSeries(pareto, true);
  EXPECT_FALSE(pareto.dynamicSeries);
}

struct RowCase {
  const char* name;
  const char* prefix;
  bool ok;
  std::size_t number;
  const char* word;
};

class ChartItemRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ChartItemRow, NumberAndWord) {
  const RowCase& c = GetParam();
  std::size_t number = 0;
  wxString word;
  // The count 3 caps the accepted item number, so a valid row has a number from 1 to 3 followed by
  // a non-empty word.
  EXPECT_EQ(ParseChartItemRow(c.name, c.prefix, 3, number, word), c.ok) << c.name;
  if (c.ok) {
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(word, c.word);
  }
}

// Rejected rows: number above the count, zero, missing, non-numeric, too large to parse, missing
// word, or a prefix different from the one asked for.
INSTANTIATE_TEST_SUITE_P(
    Names, ChartItemRow,
    ::testing::Values(RowCase{"Series 2 color", "Series ", true, 2, "color"},
                      RowCase{"Series 3 secondary axis", "Series ", true, 3, "secondary axis"},
                      RowCase{"Target 1 value", "Target ", true, 1, "value"},
                      RowCase{"Series 4 name", "Series ", false, 0, ""},
                      RowCase{"Series 0 name", "Series ", false, 0, ""},
                      RowCase{"Series name", "Series ", false, 0, ""},
                      RowCase{"Series x2 name", "Series ", false, 0, ""},
                      RowCase{"Series 99999999999999999999 name", "Series ", false, 0, ""},
                      RowCase{"Series 2", "Series ", false, 0, ""},
                      RowCase{"Target 2 label", "Series ", false, 0, ""}));

}  // namespace
}  // namespace reportchart
