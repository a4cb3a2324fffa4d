/*
 * Unit tests for the chart scale helpers: the choice of tick step and tick positions, the mapping
 * from values to pixel rows and columns, and the range finders for plain, stacked, percent,
 * secondary-axis, scatter, waterfall and sparkline charts. DataOf and Definition build the inputs,
 * with numbered series and categories. Most range tests set axis options and then call Normalize
 * before asking for a range. Parameterised suites pin down the edge cases: empty data, NaN and
 * infinities, reversed fixed limits, and magnitudes near the limit of a double.
 */
#include "chart/drawing/chart_scales.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace reportchart {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Labels the series S1..Sn and the categories "1", "2", ... in row order. Each row's values are
// copied as given, so a row may hold fewer or more values than there are series; the stacked range
// cases pass rows of two or three values.
PreparedData DataOf(std::vector<std::vector<double>> rows, std::size_t series = 1) {
  PreparedData data;
  for (std::size_t i = 0; i < series; ++i) data.seriesNames.push_back(wxString::Format("S%zu", i + 1));
  for (std::size_t r = 0; r < rows.size(); ++r) data.categories.push_back({wxString::Format("%zu", r + 1), rows[r]});
  return data;
}

// Each series gets only an id, with every other field left at its default. The type is the raw
// int32, so callers pass ChartKind constants.
ChartDefinition Definition(std::int32_t type, std::size_t series = 1) {
  ChartDefinition d;
  d.type = type;
  for (std::size_t i = 0; i < series; ++i) {
    ChartSeries s;
    s.id = wxString::Format("s%zu", i + 1);
    d.series.push_back(s);
  }
  return d;
}

struct StepCase {
  double width;
  double step;
};

class NiceStepTest : public ::testing::TestWithParam<StepCase> {};

// Worked cases: a width of 10 gives a step of 2 and so five intervals, and 7 gives 2, but 12 gives
// 5 and 26 gives 10. A zero, negative, NaN or infinite width falls back to a step of 1, and 1e300
// gives 2e299 without overflowing.
TEST_P(NiceStepTest, SplitsIntoAboutFiveIntervals) {
  EXPECT_DOUBLE_EQ(NiceStep(GetParam().width), GetParam().step) << "width " << GetParam().width;
}

INSTANTIATE_TEST_SUITE_P(Widths, NiceStepTest,
                         ::testing::Values(StepCase{10, 2}, StepCase{100, 20}, StepCase{7, 2}, StepCase{0.3, 0.1},
                                           StepCase{5, 1}, StepCase{26, 10}, StepCase{12, 5}, StepCase{3e-6, 1e-6},
                                           StepCase{1e300, 2e299}, StepCase{0, 1}, StepCase{-4, 1},
                                           StepCase{kNaN, 1}, StepCase{kInf, 1}));

struct TicksCase {
  double min, max;
  std::vector<double> ticks;
};

class AxisTicksTest : public ::testing::TestWithParam<TicksCase> {};

// Each expected tick is a multiple of the step that lies inside [min, max]; the range ends are not
// added when they miss a multiple.
TEST_P(AxisTicksTest, MultiplesOfTheStepWithinTheRange) {
  const TicksCase& c = GetParam();
  const std::vector<double> ticks = AxisTicks(c.min, c.max);
  ASSERT_EQ(ticks.size(), c.ticks.size()) << c.min << ".." << c.max;
  // The tolerance is relative (1e-9) plus a tiny absolute term, so a zero tick and steps of 1e-6
  // near 3 both compare despite rounding.
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9 * std::fabs(c.ticks[i]) + 1e-12);
}

// 0.5..9.5 keeps only the inner multiples 2..8, and 0..0 gives the single tick 0. A reversed
// range, a NaN end, or a span whose width overflows to infinity (-1e308..1e308) gives no ticks at
// all.
INSTANTIATE_TEST_SUITE_P(Ranges, AxisTicksTest,
                         ::testing::Values(TicksCase{0, 10, {0, 2, 4, 6, 8, 10}}, TicksCase{0.5, 9.5, {2, 4, 6, 8}},
                                           TicksCase{-2, 3, {-2, -1, 0, 1, 2, 3}},
                                           TicksCase{-50, -10, {-50, -40, -30, -20, -10}},
                                           TicksCase{3, 3.000003, {3, 3.000001, 3.000002, 3.000003}},
                                           TicksCase{0, 0, {0}}, TicksCase{5, 1, {}}, TicksCase{0, kNaN, {}},
                                           TicksCase{-1e308, 1e308, {}}));

// Both calls must stay within kMaxAxisTicks rather than loop or grow without bound.
TEST(AxisTicks, HugeRangesStopAtAThousandTicks) {
  // Values so large that the step vanishes in their precision.
  EXPECT_LE(AxisTicks(1e20, 1e20 + 1e5).size(), kMaxAxisTicks);
  EXPECT_LE(AxisTicks(0, 1e300).size(), kMaxAxisTicks);
}

// The plot is x 10..109 and y 20..69. Y counts up from the bottom row 69 over the height of 50: 5
// of 0..10 gives 69 - 25 = 44. X counts from the left edge over the width of 100: -5 gives 10 - 50
// = -40.
TEST(ValueMapping, RangeEndsLandOnThePlotEdges) {
  const wxRect plot(10, 20, 100, 50);
  EXPECT_EQ(ValueToY(plot, 0, 0, 10), 69);   // bottom row
  EXPECT_EQ(ValueToY(plot, 10, 0, 10), 19);  // the row just above
  EXPECT_EQ(ValueToY(plot, 5, 0, 10), 44);
  EXPECT_EQ(ValueToX(plot, 0, 0, 10), 10);
  EXPECT_EQ(ValueToX(plot, 10, 0, 10), 110);
  EXPECT_EQ(ValueToX(plot, -5, 0, 10), -40);  // outside, not clamped
  // Degenerate ranges and values beyond any pixel do not overflow.
  EXPECT_EQ(ValueToY(plot, 5, 1, 1), 69);
  // Only the side of the edge is checked, so a far value must not wrap into a pixel on the wrong
  // side.
  EXPECT_GT(ValueToY(plot, -1e300, 0, 1), 69);
  EXPECT_LT(ValueToX(plot, -1e300, 0, 1), 10);
  // NaN has to map to the same pixel on every call.
  EXPECT_EQ(ValueToY(plot, kNaN, 0, 1), ValueToY(plot, kNaN, 0, 1));
}

// stacking is the raw setting value: the stacked cases use 1 and the percent case uses 2. fixedMax
// switches autoMax off and applies fixedMaxValue.
struct RangeCase {
  const char* name;
  std::int32_t stacking;
  bool includeZero;
  bool fixedMax;
  double fixedMaxValue;
  std::vector<std::vector<double>> rows;
  double min, max;
};

class ValueRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ValueRangeTest, SpansTheValuesAsTheAxisSays) {
  const RangeCase& c = GetParam();
  // A Column chart with three series, so each row's values fill the first series in turn.
  ChartDefinition d = Definition(ChartKind::Column, 3);
  d.stacking = c.stacking;
  d.valueAxis.includeZero = c.includeZero;
  d.valueAxis.autoMax = !c.fixedMax;
  d.valueAxis.max = c.fixedMaxValue;
  d.Normalize();
  double min = 0, max = 0;
  ValueRange(d, DataOf(c.rows, 3), min, max);
  EXPECT_NEAR(min, c.min, 1e-12) << c.name;
  EXPECT_NEAR(max, c.max, 1e-12) << c.name;
}

// Worked cases: one value 3 without zero widens to 3..3.000003. Stacked rows sum their positive
// and negative parts apart, so {2, 3, -1} gives -1..5. Percent is always 0..100. No values gives
// 0..1. Non-finite values are skipped, and when nothing finite remains the result is 0..1 even
// with includeZero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueRangeTest,
    ::testing::Values(RangeCase{"with zero", 0, true, false, 0, {{5}, {7}}, 0, 7},
                      RangeCase{"without zero", 0, false, false, 0, {{5}, {7}}, 5, 7},
                      RangeCase{"fixed maximum", 0, true, true, 6, {{5}, {7}}, 0, 6},
                      RangeCase{"one value", 0, false, false, 0, {{3}}, 3, 3.000003},
                      RangeCase{"negatives", 0, true, false, 0, {{-5}, {-2}}, -5, 0},
                      RangeCase{"negatives without zero", 0, false, false, 0, {{-5}, {-2}}, -5, -2},
                      RangeCase{"stacked", 1, false, false, 0, {{3, -2}}, -2, 3},
                      RangeCase{"stacked sums", 1, false, false, 0, {{2, 3, -1}, {1, 1, 1}}, -1, 5},
                      RangeCase{"percent", 2, false, false, 0, {{2, 3}}, 0, 100},
                      RangeCase{"no values", 0, false, false, 0, {}, 0, 1},
                      RangeCase{"not numbers skipped", 0, false, false, 0, {{kNaN}, {4}, {kInf}, {6}}, 4, 6},
                      RangeCase{"only not numbers", 0, true, false, 0, {{kNaN}, {-kInf}}, 0, 1}));

// No Normalize here, so ValueRange itself must cope with the reversed and NaN fixed limits.
TEST(ValueRange, FixedMinimumAboveMaximumIsNormalised) {
  ChartDefinition d = Definition(ChartKind::Column);
  d.valueAxis.autoMin = false;
  d.valueAxis.autoMax = false;
  d.valueAxis.min = 100;
  d.valueAxis.max = 0;
  double min = 0, max = 0;
  ValueRange(d, DataOf({{5}}), min, max);
  EXPECT_EQ(min, 100);
  // The fixed minimum wins and the maximum is raised just past it, 100 to 100.0001.
  EXPECT_NEAR(max, 100.0001, 1e-9);
  // A NaN fixed minimum drops the whole fixed range back to the default 0..1.
  d.valueAxis.min = kNaN;
  ValueRange(d, DataOf({{5}}), min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1);
}

// series[1] is hidden, so the prepared data holds two columns: column 0 is series 0 (primary) and
// column 1 is series 2 (secondary). The primary axis spans 0..4 with zero. The secondary axis
// spans 500..700 without zero and is stretched to 900 by the target line that belongs to it.
TEST(AxisRange, SeparatesPrimaryAndSecondarySeriesWithTheirTargetLines) {
  ChartDefinition d = Definition(ChartKind::Combo, 3);
  d.series[1].secondaryAxis = true;
  d.series[1].visible = false;  // the second drawn series is the third one
  d.series[2].secondaryAxis = true;
  d.secondaryValueAxis.includeZero = false;
  ChartTargetLine line;
  line.value = 900;
  line.secondaryAxis = true;
  d.targetLines.push_back(line);
  d.Normalize();
  const PreparedData data = DataOf({{1, 500}, {4, 700}}, 2);
  double min = 0, max = 0;
  AxisRange(d, data, false, min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 4);
  AxisRange(d, data, true, min, max);
  EXPECT_EQ(min, 500);
  EXPECT_EQ(max, 900);
  EXPECT_FALSE(IsSecondarySeries(d, 0));
  // IsSecondarySeries takes the index among drawn series, so 1 means series[2].
  EXPECT_TRUE(IsSecondarySeries(d, 1));
  // Outside Combo nothing is secondary.
  d.type = ChartKind::Column;
  EXPECT_FALSE(IsSecondarySeries(d, 1));
}

// Labels are parsed as x values, and "2,5" reads as 2.5. The third label is not a number, so its
// category is left out of the range.
TEST(ScatterXRange, ReadsNumericCategoryLabels) {
  ChartDefinition d = Definition(ChartKind::Scatter);
  d.categoryAxis.includeZero = false;
  d.Normalize();
  PreparedData data = DataOf({{1}, {2}});
  data.categories[0].label = "2,5";
  data.categories[1].label = "10";
  data.categories.push_back({"not a number", {3}});
  double min = 0, max = 0;
  ScatterXRange(d, data, min, max);
  EXPECT_EQ(min, 2.5);
  EXPECT_EQ(max, 10);
  // With no numeric label left, the range falls back to 0..1.
  for (auto& c : data.categories) c.label = "x";
  ScatterXRange(d, data, min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1);
}

struct WaterfallCase {
  std::vector<std::vector<double>> rows;
  double min, max;
};

class WaterfallRangeTest : public ::testing::TestWithParam<WaterfallCase> {};

// The range covers the running totals and zero, whatever includeZero says.
TEST_P(WaterfallRangeTest, RunningTotalsAndZero) {
  ChartDefinition d = Definition(ChartKind::Waterfall);
  d.valueAxis.includeZero = false;  // zero is inside whatever the axis says
  d.Normalize();
  double min = 0, max = 0;
  WaterfallRange(d, DataOf(GetParam().rows), min, max);
  EXPECT_DOUBLE_EQ(min, GetParam().min);
  EXPECT_DOUBLE_EQ(max, GetParam().max);
}

// 10, -4, 6 run to 10, 6, 12, giving 0..12. -3, -4, 2 run to -3, -7, -5, giving -7..0. The empty
// row and the NaN add nothing. No rows gives 0..0.000001.
INSTANTIATE_TEST_SUITE_P(Cases, WaterfallRangeTest,
                         ::testing::Values(WaterfallCase{{{10}, {-4}, {6}}, 0, 12},
                                           WaterfallCase{{{-3}, {-4}, {2}}, -7, 0},
                                           WaterfallCase{{{5}, {}, {kNaN}, {1}}, 0, 6},
                                           WaterfallCase{{}, 0, 0.000001}));

// Only the first value of each category counts. False means no finite value was found, and the
// range then stays unset.
TEST(SparklineRange, FirstValuesTargetLinesAndZero) {
  ChartDefinition d = Definition(ChartKind::Sparkline);
  d.Normalize();
  double min = 0, max = 0;
  EXPECT_FALSE(SparklineRange(d, DataOf({{}, {}}), min, max));
  EXPECT_FALSE(SparklineRange(d, DataOf({{kNaN}}), min, max));
  ASSERT_TRUE(SparklineRange(d, DataOf({{5}, {8}}), min, max));
  // Zero is included, so 5 and 8 give 0..8.
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 8);
  ChartTargetLine line;
  line.value = -3;
  d.targetLines.push_back(line);
  ASSERT_TRUE(SparklineRange(d, DataOf({{5}, {8}}), min, max));
  // A target line below the data lowers the minimum to -3.
  EXPECT_EQ(min, -3);
  EXPECT_EQ(max, 8);
  // The axis settings do not apply to a sparkline.
  d.valueAxis.autoMax = false;
  d.valueAxis.max = 2;
  ASSERT_TRUE(SparklineRange(d, DataOf({{5}, {8}}), min, max));
  EXPECT_EQ(max, 8);
}

// In a Combo chart, series 0 defaults to Column, later series default to Line, and an explicit
// render is kept. Line and Area charts force their own render. A Bar chart reports Column.
TEST(EffectiveSeriesRender, ByKindAndComboSetting) {
  ChartDefinition combo = Definition(ChartKind::Combo, 3);
  combo.series[2].render = ChartSeriesRender::Area;
  combo.Normalize();
  EXPECT_EQ(EffectiveSeriesRender(combo, 0), ChartSeriesRender::Column);
  EXPECT_EQ(EffectiveSeriesRender(combo, 1), ChartSeriesRender::Line);
  EXPECT_EQ(EffectiveSeriesRender(combo, 2), ChartSeriesRender::Area);
  ChartDefinition line = Definition(ChartKind::Line, 2);
  line.series[0].render = ChartSeriesRender::Column;
  EXPECT_EQ(EffectiveSeriesRender(line, 0), ChartSeriesRender::Line);
  EXPECT_EQ(EffectiveSeriesRender(Definition(ChartKind::Area), 0), ChartSeriesRender::Area);
  EXPECT_EQ(EffectiveSeriesRender(Definition(ChartKind::Bar), 0), ChartSeriesRender::Column);
}

}  // namespace
}  // namespace reportchart
