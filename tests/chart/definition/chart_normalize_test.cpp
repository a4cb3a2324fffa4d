/*
 * Checks that ChartDefinition::Normalize repairs out-of-range codes, empty labels, unset colours,
 * numeric limits and per-series fields, and that it applies rules that depend on the chart kind.
 * Each NormalizeCase pairs an arrange step with a check step. The arrange step spoils part of a
 * default definition, and the check step inspects the result. The parameterised test runs arrange,
 * Normalize and check in that order, then normalizes a copy once more and expects no change, so
 * every repair must be idempotent. A separate test shows that fields with no repair rule pass
 * through untouched.
 */
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "chart/definition/chart_definition.h"

namespace reportchart {
namespace {

// name becomes the generated test name, so it must be unique. arrange mutates a
// default-constructed definition before Normalize, and check holds the expectations that run after
// it.
struct NormalizeCase {
    const char* name;
    std::function<void(ChartDefinition&)> arrange;
    std::function<void(const ChartDefinition&)> check;
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const NormalizeCase& c) { return out << c.name; }

// Series built here have empty ids and names, so Normalize must fill them. Because arrange assigns
// the whole result, every other field of the definition is reset to its default too.
ChartDefinition WithSeries(int count) {
    ChartDefinition d;
    d.series.resize(static_cast<std::size_t>(count));
    return d;
}

// Cases whose names end in Stays or Kept pin a boundary value that must survive, and the rest pin
// the fallback. Most out-of-range codes become 0, but type becomes Column and legend becomes
// Bottom: type 12 becomes Column while 11 (Sparkline) stays. limit falls back to 200 when it is 0
// or above 10000; a negative limit cast to uint32 is huge, so it also gets 200. dynamicSeriesLimit
// falls back to 12 outside 1..32. histogramBins is clamped to 2..100, so 1 gives 2 and the cast of
// -1 gives 100. borderWidth is clamped to 0..20.
const NormalizeCase kCases[] = {
    {"TypeAboveRangeBecomesColumn", [](ChartDefinition& d) { d.type = 12; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.type, ChartKind::Column); }},
    {"NegativeTypeBecomesColumn", [](ChartDefinition& d) { d.type = -1; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.type, ChartKind::Column); }},
    {"SparklineTypeStays", [](ChartDefinition& d) { d.type = 11; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.type, ChartKind::Sparkline); }},
    {"StackingOutOfRange", [](ChartDefinition& d) { d.stacking = 3; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.stacking, 0); }},
    {"StackingPercentStaysOnColumn", [](ChartDefinition& d) { d.stacking = 2; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.stacking, 2); }},
    {"ScopeOutOfRange", [](ChartDefinition& d) { d.scope = 2; d.groupId = "g"; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.scope, 0); EXPECT_TRUE(d.groupId.empty()); }},
    {"SortOutOfRange", [](ChartDefinition& d) { d.sort = 5; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.sort, 0); }},
    {"LegendMinusOneBecomesBottom", [](ChartDefinition& d) { d.legend = -1; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.legend, ChartLegendPosition::Bottom); }},
    {"LegendFiveBecomesBottom", [](ChartDefinition& d) { d.legend = 5; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.legend, ChartLegendPosition::Bottom); }},
    {"LegendHiddenStays", [](ChartDefinition& d) { d.legend = 0; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.legend, 0); }},
    {"NullPolicyOutOfRange", [](ChartDefinition& d) { d.nullPolicy = 2; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.nullPolicy, 0); }},
    {"CategoryTypeOutOfRange", [](ChartDefinition& d) { d.categoryType = 4; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.categoryType, 0); }},
    {"DateBucketOutOfRange", [](ChartDefinition& d) { d.dateBucket = -3; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.dateBucket, 0); }},
    {"DateBucketYearStays", [](ChartDefinition& d) { d.dateBucket = 4; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.dateBucket, 4); }},
    {"LimitZero", [](ChartDefinition& d) { d.limit = 0; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.limit, 200u); }},
    {"LimitAboveMaximum", [](ChartDefinition& d) { d.limit = 10001; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.limit, 200u); }},
    {"LimitAtMaximumStays", [](ChartDefinition& d) { d.limit = 10000; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.limit, 10000u); }},
    {"LimitOneStays", [](ChartDefinition& d) { d.limit = 1; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.limit, 1u); }},
    {"NegativeLimitFromFile", [](ChartDefinition& d) { d.limit = static_cast<std::uint32_t>(-5); },
     [](const ChartDefinition& d) { EXPECT_EQ(d.limit, 200u); }},
    {"DynamicSeriesLimit33", [](ChartDefinition& d) { d.dynamicSeriesLimit = 33; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.dynamicSeriesLimit, 12u); }},
    {"DynamicSeriesLimitZero", [](ChartDefinition& d) { d.dynamicSeriesLimit = 0; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.dynamicSeriesLimit, 12u); }},
    {"DynamicSeriesLimit32Stays", [](ChartDefinition& d) { d.dynamicSeriesLimit = 32; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.dynamicSeriesLimit, 32u); }},
    {"HistogramBinsOne", [](ChartDefinition& d) { d.histogramBins = 1; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.histogramBins, 2u); }},
    {"HistogramBins500", [](ChartDefinition& d) { d.histogramBins = 500; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.histogramBins, 100u); }},
    {"NegativeHistogramBinsBecomeMaximum",
     [](ChartDefinition& d) { d.histogramBins = static_cast<std::uint32_t>(-1); },
     [](const ChartDefinition& d) { EXPECT_EQ(d.histogramBins, 100u); }},
    {"SparklineStyleOutOfRange", [](ChartDefinition& d) { d.sparklineStyle = 3; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.sparklineStyle, 0); }},
    {"EmptyLabelsFilled",
     [](ChartDefinition& d) {
         d.dynamicOtherLabel.clear();
         d.waterfallTotalLabel.clear();
         d.otherLabel.clear();
         d.emptyText.clear();
     },
     [](const ChartDefinition& d) {
         // Each empty label gets its own default text rather than one shared value.
         EXPECT_EQ(d.dynamicOtherLabel, "Other series");
         EXPECT_EQ(d.waterfallTotalLabel, "Total");
         EXPECT_EQ(d.otherLabel, "Other");
         EXPECT_EQ(d.emptyText, "No data");
     }},
    {"OwnLabelsKept",
     [](ChartDefinition& d) {
         // A lone space counts as non-empty, so Normalize tests only for an empty string, not for
         // blank content.
         d.otherLabel = " ";
         d.emptyText = "Brak danych";
     },
     [](const ChartDefinition& d) {
         EXPECT_EQ(d.otherLabel, " ");
         EXPECT_EQ(d.emptyText, "Brak danych");
     }},
    {"UnsetColoursTakeDefaults",
     [](ChartDefinition& d) {
         // A default-constructed wxColour is not IsOk. Normalize treats that as unset and gives
         // each colour role its own fixed default, while a valid colour, as in SetColoursKept, is
         // kept.
         d.backgroundColor = wxColour();
         d.plotBackgroundColor = wxColour();
         d.gridColor = wxColour();
         d.textColor = wxColour();
         d.borderColor = wxColour();
     },
     [](const ChartDefinition& d) {
         EXPECT_EQ(d.backgroundColor, wxColour(255, 255, 255));
         EXPECT_EQ(d.plotBackgroundColor, wxColour(255, 255, 255));
         EXPECT_EQ(d.gridColor, wxColour(220, 220, 220));
         EXPECT_EQ(d.textColor, wxColour(0, 0, 0));
         EXPECT_EQ(d.borderColor, wxColour(160, 160, 160));
     }},
    {"SetColoursKept", [](ChartDefinition& d) { d.textColor = wxColour(10, 20, 30); },
     [](const ChartDefinition& d) { EXPECT_EQ(d.textColor, wxColour(10, 20, 30)); }},
    {"BorderWidthNegative", [](ChartDefinition& d) { d.borderWidth = -4; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.borderWidth, 0); }},
    {"BorderWidthAboveMaximum", [](ChartDefinition& d) { d.borderWidth = 21; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.borderWidth, 20); }},
    {"BorderWidthZeroStays", [](ChartDefinition& d) { d.borderWidth = 0; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.borderWidth, 0); }},
    {"LineKeepsStacking", [](ChartDefinition& d) { d.type = ChartKind::Area; d.stacking = 1; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.stacking, 1); }},
    {"PieLosesStacking", [](ChartDefinition& d) { d.type = ChartKind::Pie; d.stacking = 2; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.stacking, 0); }},
    {"ComboLosesStacking", [](ChartDefinition& d) { d.type = ChartKind::Combo; d.stacking = 1; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.stacking, 0); }},
    {"ScatterGetsNumberCategoriesAndNoStacking",
     [](ChartDefinition& d) { d.type = ChartKind::Scatter; d.stacking = 1; d.categoryType = 1; },
     [](const ChartDefinition& d) {
         // Both fields were in range before Normalize, so these changes come from the Scatter rule
         // and not from range repair.
         EXPECT_EQ(d.stacking, 0);
         EXPECT_EQ(d.categoryType, ChartCategoryType::Number);
     }},
    {"HistogramGetsNumberCategories",
     [](ChartDefinition& d) { d.type = ChartKind::Histogram; d.categoryType = 2; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.categoryType, ChartCategoryType::Number); }},
    {"ParetoSortsByValueDescending", [](ChartDefinition& d) { d.type = ChartKind::Pareto; d.sort = 1; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.sort, ChartSortOrder::ValueDescending); }},
    {"WaterfallKeepsSourceOrder", [](ChartDefinition& d) { d.type = ChartKind::Waterfall; d.sort = 4; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.sort, ChartSortOrder::SourceOrder); }},
    {"SparklineSourceOrderAndHiddenLegend",
     [](ChartDefinition& d) { d.type = ChartKind::Sparkline; d.sort = 2; d.legend = 2; d.stacking = 1; },
     [](const ChartDefinition& d) {
         // Sparkline overrides three values that were in range: sort becomes source order, legend
         // becomes Hidden and stacking becomes 0.
         EXPECT_EQ(d.sort, ChartSortOrder::SourceOrder);
         EXPECT_EQ(d.legend, ChartLegendPosition::Hidden);
         EXPECT_EQ(d.stacking, 0);
     }},
    {"InvalidKindTreatedAsColumnForOverrides",
     [](ChartDefinition& d) { d.type = 99; d.stacking = 1; d.sort = 3; },
     [](const ChartDefinition& d) {
         // Type 99 ends as 0, and stacking 1 and sort 3 survive exactly as they would on a plain
         // Column.
         EXPECT_EQ(d.type, 0);
         EXPECT_EQ(d.stacking, 1);
         EXPECT_EQ(d.sort, 3);
     }},
    {"WholeReportScopeEmptiesGroup", [](ChartDefinition& d) { d.scope = 0; d.groupId = "grp"; },
     [](const ChartDefinition& d) { EXPECT_TRUE(d.groupId.empty()); }},
    {"GroupScopeKeepsGroup", [](ChartDefinition& d) { d.scope = 1; d.groupId = "grp"; },
     [](const ChartDefinition& d) { EXPECT_EQ(d.groupId, "grp"); }},
    {"EmptySeriesIdsNumberedByPosition", [](ChartDefinition& d) { d = WithSeries(3); },
     [](const ChartDefinition& d) {
         // An empty id becomes series_ followed by the 1-based position, and the empty name then
         // copies the new id, so index 2 gets series_3 for both.
         EXPECT_EQ(d.series[0].id, "series_1");
         EXPECT_EQ(d.series[1].id, "series_2");
         EXPECT_EQ(d.series[2].id, "series_3");
         EXPECT_EQ(d.series[2].name, "series_3");
     }},
    {"GeneratedIdMayRepeatAnExistingOne",
     [](ChartDefinition& d) {
         // Id generation looks only at position, not at ids already present. Index 1 keeps its
         // explicit series_3 and index 2 is given series_3 as well. ValidateChart later refuses
         // the duplicate.
         d = WithSeries(3);
         d.series[1].id = "series_3";
     },
     [](const ChartDefinition& d) {
         EXPECT_EQ(d.series[0].id, "series_1");
         EXPECT_EQ(d.series[1].id, "series_3");
         EXPECT_EQ(d.series[2].id, "series_3");
     }},
    {"EmptyNameTakesOwnId",
     [](ChartDefinition& d) {
         // An explicit id fills an empty name. An explicit name is kept while its series still
         // receives a positional id.
         d = WithSeries(2);
         d.series[0].id = "revenue";
         d.series[1].name = "Kept";
     },
     [](const ChartDefinition& d) {
         EXPECT_EQ(d.series[0].name, "revenue");
         EXPECT_EQ(d.series[1].id, "series_2");
         EXPECT_EQ(d.series[1].name, "Kept");
     }},
    {"SeriesCodesClamped",
     [](ChartDefinition& d) {
         // Aggregate codes 6 and -1 fall back to Sum, while 0 (None) and 5 (Maximum) are valid.
         // Render codes 4 and -2 fall back to 0, and 3 (Area) is kept. series[2].render is left at
         // its default.
         d = WithSeries(4);
         d.series[0].aggregate = 6;
         d.series[1].aggregate = -1;
         d.series[2].aggregate = 0;
         d.series[3].aggregate = 5;
         d.series[0].render = 4;
         d.series[1].render = -2;
         d.series[3].render = 3;
     },
     [](const ChartDefinition& d) {
         EXPECT_EQ(d.series[0].aggregate, ChartAggregate::Sum);
         EXPECT_EQ(d.series[1].aggregate, ChartAggregate::Sum);
         EXPECT_EQ(d.series[2].aggregate, ChartAggregate::None);
         EXPECT_EQ(d.series[3].aggregate, ChartAggregate::Maximum);
         EXPECT_EQ(d.series[0].render, 0);
         EXPECT_EQ(d.series[1].render, 0);
         EXPECT_EQ(d.series[3].render, ChartSeriesRender::Area);
     }},
    {"SecondaryAxisSeriesOnlyInCombo",
     [](ChartDefinition& d) {
         // Pareto keeps secondaryAxis on target lines (see the last cases) but clears it on
         // series. Of the kinds tested, only Combo keeps it on a series.
         d = WithSeries(1);
         d.type = ChartKind::Pareto;
         d.series[0].secondaryAxis = true;
     },
     [](const ChartDefinition& d) { EXPECT_FALSE(d.series[0].secondaryAxis); }},
    {"SecondaryAxisSeriesKeptInCombo",
     [](ChartDefinition& d) {
         d = WithSeries(1);
         d.type = ChartKind::Combo;
         d.series[0].secondaryAxis = true;
     },
     [](const ChartDefinition& d) { EXPECT_TRUE(d.series[0].secondaryAxis); }},
    {"SeriesColourUntouched",
     [](ChartDefinition& d) {
         // Series colours are not defaulted the way the chart colours are, so an unset series
         // colour is still invalid after Normalize.
         d = WithSeries(2);
         d.series[1].color = wxColour(5, 6, 7);
     },
     [](const ChartDefinition& d) {
         EXPECT_FALSE(d.series[0].color.IsOk());
         EXPECT_EQ(d.series[1].color, wxColour(5, 6, 7));
     }},
    {"TargetLineRepairs",
     [](ChartDefinition& d) {
         // Width 0 rises to 1 and 11 falls to 10, so widths are clamped to 1..10. An unset colour
         // gets a fixed default while a set one is kept. secondaryAxis is cleared on the default
         // kind.
         d.targetLines.resize(3);
         d.targetLines[0].width = 0;
         d.targetLines[1].width = 11;
         d.targetLines[1].color = wxColour(1, 1, 1);
         d.targetLines[2].width = 10;
         d.targetLines[2].secondaryAxis = true;
     },
     [](const ChartDefinition& d) {
         EXPECT_EQ(d.targetLines[0].color, wxColour(192, 0, 0));
         EXPECT_EQ(d.targetLines[0].width, 1);
         EXPECT_EQ(d.targetLines[1].color, wxColour(1, 1, 1));
         EXPECT_EQ(d.targetLines[1].width, 10);
         EXPECT_EQ(d.targetLines[2].width, 10);
         EXPECT_FALSE(d.targetLines[2].secondaryAxis);
     }},
    {"TargetLineSecondaryAxisKeptInPareto",
     [](ChartDefinition& d) {
         // The target-line flag survives on Pareto even though Pareto clears the same flag on
         // series.
         d.type = ChartKind::Pareto;
         d.targetLines.resize(1);
         d.targetLines[0].secondaryAxis = true;
     },
     [](const ChartDefinition& d) { EXPECT_TRUE(d.targetLines[0].secondaryAxis); }},
    {"TargetLineSecondaryAxisKeptInCombo",
     [](ChartDefinition& d) {
         d.type = ChartKind::Combo;
         d.targetLines.resize(1);
         d.targetLines[0].secondaryAxis = true;
     },
     [](const ChartDefinition& d) { EXPECT_TRUE(d.targetLines[0].secondaryAxis); }},
};

class ChartNormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

// Starting from a default definition means anything arrange leaves alone is already valid, so a
// case exercises only its own repair.
TEST_P(ChartNormalizeTest, RepairsDefinition) {
    ChartDefinition d;
    GetParam().arrange(d);
    d.Normalize();
    GetParam().check(d);

    // A second pass changes nothing.
    ChartDefinition again = d;
    // A repair that rewrote its own output on every pass would make this comparison fail for that
    // case.
    again.Normalize();
    EXPECT_EQ(again, d);
}

// The name lambda turns each case's name into the test name, which gtest requires to be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ChartNormalizeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NormalizeCase>& info) {
                             return std::string(info.param.name);
                         });

// Normalize has no rule for titles, expressions, an empty valueLabelFormat, axis bounds or series
// visibility. Even a fixed minimum of 100 over a maximum of 0 is left as it is, and only
// ValidateChart judges axis bounds.
TEST(ChartNormalize, LeavesOtherFieldsAlone) {
    ChartDefinition d;
    d.title = "Sales";
    d.categoryExpression = "orders.month";
    d.pivotExpression = "orders.region";
    d.valueLabelFormat = "";
    d.valueAxis.autoMin = false;
    d.valueAxis.min = 100;
    d.valueAxis.max = 0;
    ChartSeries s;
    s.id = "a";
    s.name = "A";
    s.valueExpression = "orders.total";
    s.visible = false;
    d.series.push_back(s);
    const ChartDefinition before = d;
    d.Normalize();
    EXPECT_EQ(d, before);
}

}  // namespace
}  // namespace reportchart
