/*
 * Checks how ChartLayout splits a chart rectangle into title, legend and plot bands, along with
 * the helpers declared in the sample-data and series-painter headers. Definitions are built by
 * Kind, which runs Normalize so that kind rules apply before layout. The expected rectangles fix
 * exact pixel margins: a legend band sized from the chart, axis margins that depend on the kind
 * and on secondary axes, and a margin that widens only when measured label widths exceed the
 * default. MakeSampleData, SingleSeriesData, ShareOfCategoryTotal and AreaTint are checked against
 * fixed numbers.
 */
#include "chart/drawing/chart_layout.h"

#include <string>

#include <gtest/gtest.h>

#include "chart/drawing/sample_data.h"
#include "chart/drawing/series_painters.h"

namespace reportchart {
namespace {

// The legend defaults to Hidden so that margin cases are not shifted by a legend band. Normalize
// may still override the legend for some kinds, as it does for Sparkline.
ChartDefinition Kind(std::int32_t type, std::int32_t legend = ChartLegendPosition::Hidden) {
  ChartDefinition d;
  d.type = type;
  d.legend = legend;
  d.Normalize();
  return d;
}

struct LegendBandCase {
  std::int32_t legend;
  wxRect rect;
  wxRect expected;  // the legend rectangle
};

class LegendBandTest : public ::testing::TestWithParam<LegendBandCase> {};

// Horizontal bands span the full width at the top or bottom edge, and side bands span the full
// height. The size grows with the chart but is capped: a 300-high chart gets 44 rows and a 90-high
// one gets 30, while a 100-wide chart gives half its width to a right-hand legend.
TEST_P(LegendBandTest, TakesItsShareOfTheChart) {
  const LegendBandCase& c = GetParam();
  const ChartLayoutResult layout = ChartLayout(c.rect, Kind(ChartKind::Column, c.legend), 2);
  EXPECT_EQ(layout.legend, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, LegendBandTest,
                         ::testing::Values(LegendBandCase{ChartLegendPosition::Bottom, {0, 0, 400, 300}, {0, 256, 400, 44}},
                                           LegendBandCase{ChartLegendPosition::Bottom, {0, 0, 400, 90}, {0, 60, 400, 30}},
                                           LegendBandCase{ChartLegendPosition::Bottom, {0, 0, 400, 60}, {0, 34, 400, 26}},
                                           LegendBandCase{ChartLegendPosition::Top, {10, 20, 400, 300}, {10, 20, 400, 44}},
                                           LegendBandCase{ChartLegendPosition::Right, {0, 0, 200, 100}, {110, 0, 90, 100}},
                                           LegendBandCase{ChartLegendPosition::Right, {0, 0, 100, 100}, {50, 0, 50, 100}},
                                           LegendBandCase{ChartLegendPosition::Left, {5, 0, 800, 100}, {5, 0, 200, 100}}));

// With zero entries no legend band is reserved even though Top is set. The 24-row title plus an
// 8-pixel margin puts the plot at y 32, and 300 - 32 - 8 leaves 260 rows.
TEST(ChartLayout, TitleBandAndNoLegendWithoutEntries) {
  ChartDefinition d = Kind(ChartKind::Pie, ChartLegendPosition::Top);
  d.title = "Sales";
  const ChartLayoutResult layout = ChartLayout(wxRect(0, 0, 400, 300), d, 0);
  EXPECT_EQ(layout.titleHeight, 24);
  EXPECT_TRUE(layout.legend.IsEmpty());
  EXPECT_EQ(layout.plot, wxRect(8, 32, 384, 260));
}

struct MarginCase {
  ChartDefinition definition;
  wxRect plot;
};

// Combo keeps secondaryAxis on series 1 through Normalize, so the layout must reserve a right-hand
// axis margin.
ChartDefinition WithSecondarySeries() {
  ChartDefinition d;
  d.type = ChartKind::Combo;
  d.legend = ChartLegendPosition::Hidden;
  d.series.resize(2);
  d.series[1].secondaryAxis = true;
  d.Normalize();
  return d;
}

class PlotMarginTest : public ::testing::TestWithParam<MarginCase> {};

TEST_P(PlotMarginTest, LeavesRoomForTheAxes) {
  EXPECT_EQ(ChartLayout(wxRect(0, 0, 400, 300), GetParam().definition, 1).plot, GetParam().plot);
}

// Bar needs a left margin of 72 but only 26 at the bottom, against 54 and 34 for Column. Pareto
// and a secondary series both widen the right margin from 10 to 54. Doughnut uses 8 on every side
// and Sparkline uses 5.
INSTANTIATE_TEST_SUITE_P(Kinds, PlotMarginTest,
                         ::testing::Values(MarginCase{Kind(ChartKind::Bar), {72, 8, 318, 266}},
                                           MarginCase{Kind(ChartKind::Column), {54, 8, 336, 258}},
                                           MarginCase{Kind(ChartKind::Pareto), {54, 8, 292, 258}},
                                           MarginCase{WithSecondarySeries(), {54, 8, 292, 258}},
                                           MarginCase{Kind(ChartKind::Doughnut), {8, 8, 384, 284}},
                                           MarginCase{Kind(ChartKind::Sparkline), {5, 5, 390, 290}}));

// Adds a value-axis title, which the label-room cases use to test title placement.
ChartDefinition Titled(std::int32_t type) {
  ChartDefinition d = Kind(type);
  d.valueAxis.title = "Amount";
  return d;
}

struct LabelRoomCase {
  const char* name;
  ChartDefinition definition;
  AxisLabelWidths labels;
  wxRect plot;
};

class LabelRoomTest : public ::testing::TestWithParam<LabelRoomCase> {};

TEST_P(LabelRoomTest, WidensOnlyForLabelsThatDoNotFit) {
  EXPECT_EQ(ChartLayout(wxRect(0, 0, 400, 300), GetParam().definition, 1, GetParam().labels).plot, GetParam().plot);
}

// Worked widths: a 60-wide left label gives 60 + 5 + 1 = 66. With the title moved, the left margin
// is 60 + 2 + 16 + 5 + 1 = 84. On the right, a 60-wide label gives 400 - 54 - 281 = 65, which is
// 60 + 5. A moved Pareto title gives 60 + 2 + 16 + 5 = 83. Bar ignores the widths, and huge widths
// are cut so the plot keeps one pixel.
INSTANTIATE_TEST_SUITE_P(
    Widths, LabelRoomTest,
    ::testing::Values(
        // Labels and gap of 5 plus one pixel inside the chart's edge.
        LabelRoomCase{"FitsExactly", Kind(ChartKind::Column), {48, 0}, {54, 8, 336, 258}},
        LabelRoomCase{"WiderLeft", Kind(ChartKind::Column), {60, 0}, {66, 8, 324, 258}},
        // The title keeps its place while the labels fit, else moves clear
        // of them: labels, 2 pixels and a line of text.
        LabelRoomCase{"TitleFits", Titled(ChartKind::Column), {48, 0, 16}, {54, 8, 336, 258}},
        LabelRoomCase{"TitleMoves", Titled(ChartKind::Column), {60, 0, 16}, {84, 8, 306, 258}},
        LabelRoomCase{"ScatterToo", Kind(ChartKind::Scatter), {70, 0}, {76, 8, 314, 258}},
        LabelRoomCase{"SecondaryFits", WithSecondarySeries(), {20, 49}, {54, 8, 292, 258}},
        LabelRoomCase{"WiderRight", WithSecondarySeries(), {20, 60}, {54, 8, 281, 258}},
        // Pareto's percentage axis always has a title.
        LabelRoomCase{"ParetoTitleFits", Kind(ChartKind::Pareto), {0, 49, 16}, {54, 8, 292, 258}},
        LabelRoomCase{"ParetoTitleMoves", Kind(ChartKind::Pareto), {0, 60, 16}, {54, 8, 263, 258}},
        // A secondary target line alone draws the axis beside the small margin.
        LabelRoomCase{"RightWithoutSecondarySeries", Kind(ChartKind::Combo), {0, 30}, {54, 8, 311, 258}},
        LabelRoomCase{"BarKeepsItsRoom", Kind(ChartKind::Bar), {200, 200}, {72, 8, 318, 266}},
        LabelRoomCase{"PlotKeepsOnePixel", WithSecondarySeries(), {1000, 1000}, {345, 8, 1, 258}}),
    [](const ::testing::TestParamInfo<LabelRoomCase>& info) { return std::string(info.param.name); });

// A bar chart with a three-entry bottom legend in 30 by 20 pixels leaves no room at all, so both
// plot sides are held at one pixel rather than going to zero or below.
TEST(ChartLayout, TinyChartsKeepAPlotOfOnePixel) {
  const ChartLayoutResult bar = ChartLayout(wxRect(0, 0, 30, 20), Kind(ChartKind::Bar, ChartLegendPosition::Bottom), 3);
  EXPECT_EQ(bar.plot.width, 1);
  EXPECT_EQ(bar.plot.height, 1);
  const ChartLayoutResult spark = ChartLayout(wxRect(0, 0, 8, 30), Kind(ChartKind::Sparkline), 1);
  EXPECT_EQ(spark.plot, wxRect(4, 5, 1, 20));  // the narrow side collapses around its centre
}

// Sample values ignore expressions. Hidden series are skipped, and an unnamed series is named by
// its 1-based position, so the third becomes series_3 without Normalize.
TEST(MakeSampleData, FixedValuesForEveryVisibleSeries) {
  ChartDefinition d;
  d.series.resize(3);
  d.series[0].color = wxColour(1, 2, 3);
  d.series[1].visible = false;
  const PreparedData data = MakeSampleData(d);
  ASSERT_EQ(data.categories.size(), 4u);
  EXPECT_EQ(data.categories[0].label, "A");
  EXPECT_EQ(data.categories[3].label, "D");
  ASSERT_EQ(data.seriesNames.size(), 2u);
  EXPECT_EQ(data.seriesNames[1], "series_3");
  EXPECT_EQ(data.seriesColours[0], wxColour(1, 2, 3));
  EXPECT_EQ(data.seriesColours[1], DefaultSeriesColour(2));  // its place in the list, hidden ones counted
  const double first[] = {12, 18, 9, 15}, second[] = {7, 11, 14, 10};
  for (std::size_t c = 0; c < 4; ++c) {
    ASSERT_EQ(data.categories[c].values.size(), 2u);
    EXPECT_EQ(data.categories[c].values[0], first[c]);
    EXPECT_EQ(data.categories[c].values[1], second[c]);
  }
  EXPECT_TRUE(data.message.empty());
  EXPECT_EQ(data.sourceRows, 0u);
}

// Without series one placeholder series is made. With four series, category A reads 12, 7, 4, 12,
// so the fourth reuses the first series' values.
TEST(MakeSampleData, OneSampleSeriesWithoutSeriesAndTheFourthRepeatsTheFirst) {
  const PreparedData none = MakeSampleData(ChartDefinition());
  ASSERT_EQ(none.seriesNames.size(), 1u);
  EXPECT_EQ(none.seriesNames[0], "Series 1");
  EXPECT_EQ(none.categories[1].values, std::vector<double>{18});
  ChartDefinition four;
  four.series.resize(4);
  const PreparedData data = MakeSampleData(four);
  EXPECT_EQ(data.categories[0].values, (std::vector<double>{12, 7, 4, 12}));
}

// The colour list has no entry for index 1, so a default colour is used. A category too short to
// hold the series yields 0, and sourceRows is copied over.
TEST(SingleSeriesData, OneSeriesWithItsColourAndMissingValuesAsZero) {
  PreparedData data;
  data.seriesNames = {"a", "b"};
  data.seriesColours = {wxColour(1, 1, 1)};
  data.categories = {{"x", {1, 2}}, {"y", {3}}};
  data.sourceRows = 7;
  const PreparedData single = SingleSeriesData(data, 1);
  EXPECT_EQ(single.seriesNames, std::vector<wxString>{"b"});
  EXPECT_EQ(single.seriesColours[0], DefaultSeriesColour(1));
  EXPECT_EQ(single.categories[0].values, std::vector<double>{2});
  EXPECT_EQ(single.categories[1].values, std::vector<double>{0});
  EXPECT_EQ(single.sourceRows, 7u);
}

// Shares use absolute values: |2| + |3| + |-1| = 6, so the first value gives 33.3% and the
// negative one 16.7%. An index past the end or a zero total gives 0. A NaN is left out of the
// total, so 4 takes 100%.
TEST(ShareOfCategoryTotal, AbsoluteShares) {
  const PreparedCategory c{"x", {2, 3, -1}};
  EXPECT_NEAR(ShareOfCategoryTotal(c, 0), 33.333333, 1e-5);
  EXPECT_NEAR(ShareOfCategoryTotal(c, 1), 50.0, 1e-9);
  EXPECT_NEAR(ShareOfCategoryTotal(c, 2), 16.666667, 1e-5);
  EXPECT_EQ(ShareOfCategoryTotal(c, 3), 0.0);
  EXPECT_EQ(ShareOfCategoryTotal(PreparedCategory{"z", {0, 0}}, 0), 0.0);
  EXPECT_EQ(ShareOfCategoryTotal(PreparedCategory{"n", {std::nan(""), 4}}, 1), 100.0);
}

// Each channel rises by 75 and is capped at 255: 192 + 75 = 267 becomes 255, 68 + 75 gives 143,
// and 196 + 75 = 271 becomes 255.
TEST(AreaTint, LightensEachChannelUpTo255) {
  EXPECT_EQ(AreaTint(wxColour(255, 192, 0)), wxColour(255, 255, 75));
  EXPECT_EQ(AreaTint(wxColour(68, 114, 196)), wxColour(143, 189, 255));
}

}  // namespace
}  // namespace reportchart
