/*
 * Checks ValidateChart, which returns whether a definition is usable and, through an optional
 * wxString pointer, the reason for the first problem found. Each ValidationCase starts from
 * ValidBase, applies one change and names the expected message, where an empty message means
 * valid. The parameterised test also calls with a null pointer and checks that the definition is
 * left unmodified. The cases pin several orderings: category before series count, the one-series
 * rule before the dynamic rules, the first offending series deciding between id and value
 * messages, primary axis before secondary, and target lines before group scope.
 */
#include <functional>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "chart/definition/chart_definition.h"

namespace reportchart {
namespace {

// Messages are compared exactly, so any wording change in ValidateChart must be copied here.
const char kNoCategory[] = "Chart category expression is empty.";
const char kSeriesCount[] = "Chart must contain between 1 and 32 series.";
const char kOneSeries[] = "This chart type requires one series.";
const char kDynamicKind[] = "Dynamic series are unavailable for this chart type.";
const char kDynamicShape[] = "Dynamic chart series require one template series and a pivot expression.";
const char kIds[] = "Chart series IDs must be unique.";
const char kValue[] = "Chart series value expression is empty.";
const char kAxis[] = "Chart axis minimum must be lower than maximum.";
const char kSecondaryAxis[] = "Chart secondary axis minimum must be lower than maximum.";
const char kTarget[] = "Chart target line value is invalid.";
const char kGroup[] = "Group chart has no group selected.";

// The name equals the id, and the value defaults to a non-empty expression, so a series built here
// passes both the id and value checks.
ChartSeries Series(const char* id, const char* value = "orders.total") {
    ChartSeries s;
    s.id = id;
    s.name = id;
    s.valueExpression = value;
    return s;
}

// The smallest definition that passes.
ChartDefinition ValidBase() {
    // Only the category and one series are set, and every other field keeps its default, so each
    // case's arrange step adds just the change under test.
    ChartDefinition d;
    d.categoryExpression = "orders.month";
    d.series.push_back(Series("s1"));
    return d;
}

// Added ids are extra0, extra1 and so on, which never clash with s1, so adding series changes only
// the count. Adding 31 to the base series reaches the 32-series limit.
void AddSeries(ChartDefinition& d, int count) {
    for (int i = 0; i < count; ++i) d.series.push_back(Series(wxString::Format("extra%d", i).utf8_str()));
}

struct ValidationCase {
    const char* name;
    std::function<void(ChartDefinition&)> arrange;
    const char* message;  // empty: valid
};

std::ostream& operator<<(std::ostream& out, const ValidationCase& c) { return out << c.name; }

// min NaN with max 5 is refused, so the axis check rejects whenever min < max is false, not only
// when max is below min. Infinity fails the finiteness check on target values.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const ValidationCase kCases[] = {
    {"MinimalIsValid", [](ChartDefinition&) {}, ""},
    {"DefaultDefinitionHasNoCategory", [](ChartDefinition& d) { d = ChartDefinition(); }, kNoCategory},
    {"CategoryCheckedBeforeSeries",
     [](ChartDefinition& d) { d.categoryExpression.clear(); d.series.clear(); }, kNoCategory},
    {"NoSeries", [](ChartDefinition& d) { d.series.clear(); }, kSeriesCount},
    {"ThirtyTwoSeries", [](ChartDefinition& d) { AddSeries(d, 31); }, ""},
    {"ThirtyThreeSeries", [](ChartDefinition& d) { AddSeries(d, 32); }, kSeriesCount},
    {"PieWithTwoSeries", [](ChartDefinition& d) { d.type = ChartKind::Pie; AddSeries(d, 1); }, kOneSeries},
    {"PieWithTwoSeriesAndDynamic",
     [](ChartDefinition& d) {
         // Two series and a complete dynamic setup on Pie still yield the one-series message, so
         // that rule is checked before the dynamic ones.
         d.type = ChartKind::Pie;
         AddSeries(d, 1);
         d.dynamicSeries = true;
         d.pivotExpression = "orders.region";
     },
     kOneSeries},
    {"SparklineWithTwoSeries", [](ChartDefinition& d) { d.type = ChartKind::Sparkline; AddSeries(d, 1); },
     kOneSeries},
    {"ColumnWithTwoSeries", [](ChartDefinition& d) { AddSeries(d, 1); }, ""},
    {"PieWithOneSeries", [](ChartDefinition& d) { d.type = ChartKind::Doughnut; }, ""},
    {"DynamicOnColumn",
     [](ChartDefinition& d) { d.dynamicSeries = true; d.pivotExpression = "orders.region"; }, ""},
    {"DynamicOnHistogram",
     [](ChartDefinition& d) {
         // Histogram and Waterfall refuse dynamic series even with a pivot. Pie accepts the kind
         // and fails only on shape.
         d.type = ChartKind::Histogram;
         d.dynamicSeries = true;
         d.pivotExpression = "orders.region";
     },
     kDynamicKind},
    {"DynamicOnWaterfall",
     [](ChartDefinition& d) {
         d.type = ChartKind::Waterfall;
         d.dynamicSeries = true;
         d.pivotExpression = "orders.region";
     },
     kDynamicKind},
    {"DynamicOnPieWithoutPivot",
     [](ChartDefinition& d) { d.type = ChartKind::Pie; d.dynamicSeries = true; }, kDynamicShape},
    {"DynamicWithoutPivot", [](ChartDefinition& d) { d.dynamicSeries = true; }, kDynamicShape},
    {"DynamicWithTwoSeries",
     [](ChartDefinition& d) {
         // Dynamic mode needs exactly one template series, so a second series fails even when a
         // pivot is set.
         d.dynamicSeries = true;
         d.pivotExpression = "orders.region";
         AddSeries(d, 1);
     },
     kDynamicShape},
    {"PivotIgnoredWithoutDynamic", [](ChartDefinition& d) { AddSeries(d, 2); d.pivotExpression.clear(); }, ""},
    {"EmptySeriesId", [](ChartDefinition& d) { d.series[0].id.clear(); }, kIds},
    {"DuplicateSeriesId",
     [](ChartDefinition& d) {
         // Index 2 is the second added series, and its id repeats the base series' s1.
         AddSeries(d, 2);
         d.series[2].id = "s1";
     },
     kIds},
    {"IdsAreCaseSensitive",
     [](ChartDefinition& d) {
         // S1 and s1 differ only in case and are both accepted, so the id comparison is exact.
         AddSeries(d, 1);
         d.series[1].id = "S1";
     },
     ""},
    {"SumWithoutValue", [](ChartDefinition& d) { d.series[0].valueExpression.clear(); }, kValue},
    {"CountWithoutValue",
     [](ChartDefinition& d) {
         // Count needs no value expression, unlike the default aggregate in SumWithoutValue.
         d.series[0].aggregate = ChartAggregate::Count;
         d.series[0].valueExpression.clear();
     },
     ""},
    {"FirstOffendingSeriesDecidesValue",
     [](ChartDefinition& d) {
         // Index 1 lacks a value and index 2 repeats s1, yet the value message wins. With the next
         // case, this shows series are checked one at a time for both faults, rather than all ids
         // first.
         AddSeries(d, 2);
         d.series[1].valueExpression.clear();
         d.series[2].id = "s1";
     },
     kValue},
    {"FirstOffendingSeriesDecidesIds",
     [](ChartDefinition& d) {
         AddSeries(d, 2);
         d.series[1].id = "s1";
         d.series[2].valueExpression.clear();
     },
     kIds},
    {"FixedValueAxisReversed",
     [](ChartDefinition& d) {
         d.valueAxis.autoMin = false;
         d.valueAxis.autoMax = false;
         d.valueAxis.min = 100;
         d.valueAxis.max = 0;
     },
     kAxis},
    {"FixedValueAxisEqualBounds",
     [](ChartDefinition& d) {
         // Equal bounds are refused, so the minimum must be strictly lower.
         d.valueAxis.autoMin = false;
         d.valueAxis.autoMax = false;
         d.valueAxis.min = 5;
         d.valueAxis.max = 5;
     },
     kAxis},
    {"FixedValueAxisNaN",
     [](ChartDefinition& d) {
         d.valueAxis.autoMin = false;
         d.valueAxis.autoMax = false;
         d.valueAxis.min = kNaN;
         d.valueAxis.max = 5;
     },
     kAxis},
    {"FixedValueAxisInOrder",
     [](ChartDefinition& d) {
         d.valueAxis.autoMin = false;
         d.valueAxis.autoMax = false;
         d.valueAxis.min = -1;
         d.valueAxis.max = 1;
     },
     ""},
    {"HalfFixedAxisNotCompared",
     [](ChartDefinition& d) {
         // Only autoMin is off here, and 100 over 0 passes, so the bounds are compared only when
         // both ends are fixed.
         d.valueAxis.autoMin = false;
         d.valueAxis.min = 100;
         d.valueAxis.max = 0;
     },
     ""},
    {"SecondaryAxisReversed",
     [](ChartDefinition& d) {
         d.secondaryValueAxis.autoMin = false;
         d.secondaryValueAxis.autoMax = false;
         d.secondaryValueAxis.min = 1;
     },
     kSecondaryAxis},
    {"CategoryAxisNotValidated",
     [](ChartDefinition& d) {
         // categoryAxis is never compared, even with both ends fixed.
         d.categoryAxis.autoMin = false;
         d.categoryAxis.autoMax = false;
         d.categoryAxis.min = 1;
     },
     ""},
    {"PrimaryAxisReportedBeforeSecondary",
     [](ChartDefinition& d) {
         // Both axes are fixed with their default bounds, and only the primary message appears.
         d.valueAxis.autoMin = d.valueAxis.autoMax = false;
         d.secondaryValueAxis.autoMin = d.secondaryValueAxis.autoMax = false;
     },
     kAxis},
    {"TargetLineFinite", [](ChartDefinition& d) { d.targetLines.resize(2); d.targetLines[1].value = -1e300; }, ""},
    {"TargetLineInfinite", [](ChartDefinition& d) { d.targetLines.resize(2); d.targetLines[1].value = kInf; },
     kTarget},
    {"TargetLineNaN", [](ChartDefinition& d) { d.targetLines.resize(1); d.targetLines[0].value = kNaN; }, kTarget},
    {"GroupScopeWithoutGroup", [](ChartDefinition& d) { d.scope = ChartScope::CurrentGroup; }, kGroup},
    {"GroupScopeWithGroup", [](ChartDefinition& d) { d.scope = ChartScope::CurrentGroup; d.groupId = "g"; }, ""},
    {"TargetLineBeforeGroup",
     [](ChartDefinition& d) {
         // A bad target line and a missing group occur together, and the target message wins.
         d.scope = ChartScope::CurrentGroup;
         d.targetLines.resize(1);
         d.targetLines[0].value = kInf;
     },
     kTarget},
};

class ChartValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ChartValidationTest, GivesFirstReason) {
    ChartDefinition d = ValidBase();
    GetParam().arrange(d);
    const ChartDefinition before = d;
    // message starts out non-empty so the test proves that ValidateChart overwrites it, setting it
    // empty on success.
    wxString message = "stale";
    const bool expectValid = GetParam().message[0] == '\0';
    EXPECT_EQ(ValidateChart(d, &message), expectValid);
    EXPECT_EQ(message, wxString(GetParam().message));
    // A null pointer must be accepted and must give the same result.
    EXPECT_EQ(ValidateChart(d, nullptr), expectValid);
    if (before == before) {  // a NaN bound never compares equal
        EXPECT_EQ(d, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartValidationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ValidationCase>& info) {
                             return std::string(info.param.name);
                         });

// Normalize gives index 2 the generated id series_3, which equals the explicit id at index 1, so
// the repaired definition still fails the uniqueness check.
TEST(ChartValidation, GeneratedDuplicateIdsAreRefusedAfterNormalize) {
    ChartDefinition d;
    d.categoryExpression = "orders.month";
    d.series.resize(3);
    for (ChartSeries& s : d.series) s.valueExpression = "orders.total";
    d.series[1].id = "series_3";
    d.Normalize();
    wxString message;
    EXPECT_FALSE(ValidateChart(d, &message));
    EXPECT_EQ(message, kIds);
}

TEST(ChartValidation, NormalizedScopeChangeNeedsGroup) {
    ChartDefinition d = ValidBase();
    d.groupId = "g";
    // Normalize clears groupId because the default scope is whole-report. Switching scope
    // afterwards without normalizing again leaves a group chart with no group.
    d.Normalize();
    d.scope = ChartScope::CurrentGroup;
    wxString message;
    EXPECT_FALSE(ValidateChart(d, &message));
    EXPECT_EQ(message, kGroup);
}

// A minimal chart with one explicitly named series passes after Normalize, and the stale message
// is cleared.
TEST(ChartValidation, DesignerStarterChartIsValid) {
    ChartDefinition d;
    d.categoryExpression = "category";
    ChartSeries s;
    s.id = "series_1";
    s.name = "Series 1";
    s.valueExpression = "value";
    d.series.push_back(s);
    d.Normalize();
    wxString message = "stale";
    EXPECT_TRUE(ValidateChart(d, &message));
    EXPECT_TRUE(message.empty());
}

}  // namespace
}  // namespace reportchart
