/*
 * Checks the default state of a chart definition, its series and its axes, then checks that
 * copying, assigning, self-assigning and normalizing keep every field equal yet independent. A
 * helper builds a definition that differs from the default in every field, with 32 series and 10
 * target lines, so equality and copy checks cover the whole structure. Default series colours from
 * the palette are checked at both ends of the index range.
 */
#include "chart/definition/chart_definition.h"

#include <gtest/gtest.h>

namespace reportchart {
namespace {

// Shared by the three axis checks below: each axis starts with empty title and format, automatic
// bounds at zero, with zero included and grid lines shown.
void ExpectDefaultAxis(const ChartAxis& axis) {
    EXPECT_TRUE(axis.title.empty());
    EXPECT_TRUE(axis.format.empty());
    EXPECT_TRUE(axis.autoMin);
    EXPECT_TRUE(axis.autoMax);
    EXPECT_EQ(axis.min, 0.0);
    EXPECT_EQ(axis.max, 0.0);
    EXPECT_TRUE(axis.includeZero);
    EXPECT_TRUE(axis.grid);
}

// Pins down each default, so a changed default in the definition fails here rather than in
// rendering or serialisation code that relies on it.
TEST(ChartDefinitionDefaults, EveryFieldHasItsDefault) {
    const ChartDefinition d;
    EXPECT_EQ(d.type, ChartKind::Column);
    EXPECT_EQ(d.stacking, 0);
    EXPECT_EQ(d.scope, 0);
    EXPECT_TRUE(d.groupId.empty());
    EXPECT_TRUE(d.title.empty());
    EXPECT_TRUE(d.categoryExpression.empty());
    EXPECT_EQ(d.categoryType, 0);
    EXPECT_EQ(d.dateBucket, 0);
    EXPECT_TRUE(d.series.empty());
    EXPECT_FALSE(d.dynamicSeries);
    EXPECT_TRUE(d.pivotExpression.empty());
    EXPECT_EQ(d.dynamicSeriesLimit, 12u);
    EXPECT_TRUE(d.includeDynamicOther);
    EXPECT_EQ(d.dynamicOtherLabel, "Other series");
    EXPECT_EQ(d.sort, 0);
    EXPECT_EQ(d.limit, 200u);
    EXPECT_TRUE(d.includeOther);
    EXPECT_EQ(d.otherLabel, "Other");
    EXPECT_EQ(d.nullPolicy, 0);
    EXPECT_EQ(d.legend, 3);
    EXPECT_FALSE(d.valueLabels);
    EXPECT_TRUE(d.markers);
    EXPECT_EQ(d.valueLabelFormat, "1.00");
    ExpectDefaultAxis(d.categoryAxis);
    ExpectDefaultAxis(d.valueAxis);
    ExpectDefaultAxis(d.secondaryValueAxis);
    EXPECT_EQ(d.histogramBins, 10u);
    EXPECT_TRUE(d.waterfallTotal);
    EXPECT_EQ(d.waterfallTotalLabel, "Total");
    EXPECT_EQ(d.sparklineStyle, 0);
    EXPECT_TRUE(d.targetLines.empty());
    EXPECT_EQ(d.backgroundColor, wxColour(255, 255, 255));
    EXPECT_EQ(d.plotBackgroundColor, wxColour(255, 255, 255));
    EXPECT_EQ(d.gridColor, wxColour(220, 220, 220));
    EXPECT_EQ(d.textColor, wxColour(0, 0, 0));
    EXPECT_EQ(d.borderColor, wxColour(160, 160, 160));
    EXPECT_EQ(d.borderWidth, 1);
    EXPECT_EQ(d.emptyText, "No data");
}

TEST(ChartDefinitionDefaults, SeriesDefaults) {
    const ChartSeries s;
    EXPECT_TRUE(s.id.empty());
    EXPECT_TRUE(s.name.empty());
    EXPECT_TRUE(s.valueExpression.empty());
    EXPECT_EQ(s.aggregate, ChartAggregate::Sum);
    EXPECT_EQ(s.render, ChartSeriesRender::Automatic);
    EXPECT_FALSE(s.secondaryAxis);
    // An unset series colour is an invalid wxColour, not a colour value; IsOk distinguishes the
    // two.
    EXPECT_FALSE(s.color.IsOk());
    EXPECT_TRUE(s.visible);
}

// Normalize must leave a default definition untouched, so it cannot be used to change defaults
// silently; the copy is taken first so the comparison sees the state before Normalize.
TEST(ChartDefinitionDefaults, DefaultIsAlreadyNormal) {
    ChartDefinition d;
    const ChartDefinition before = d;
    d.Normalize();
    EXPECT_EQ(d, before);
}

// A definition that differs from the default in every field.
ChartDefinition MakeRichDefinition() {
    ChartDefinition d;
    d.type = ChartKind::Combo;
    d.stacking = ChartStacking::Normal;
    d.scope = ChartScope::CurrentGroup;
    d.groupId = "g1";
    // The title is built from UTF-8 bytes so that non-ASCII text takes part in the copy and
    // equality checks.
    d.title = wxString::FromUTF8("Sprzedaż \xF0\x9F\x93\x88");
    d.categoryExpression = "orders.month";
    d.categoryType = ChartCategoryType::Date;
    d.dateBucket = ChartDateBucket::Quarter;
    d.dynamicSeries = true;
    d.pivotExpression = "orders.region";
    d.dynamicSeriesLimit = 5;
    d.includeDynamicOther = false;
    d.dynamicOtherLabel = "Rest";
    d.sort = ChartSortOrder::ValueAscending;
    d.limit = 50;
    d.includeOther = false;
    d.otherLabel = "Misc";
    d.nullPolicy = ChartNullPolicy::UseZero;
    d.legend = ChartLegendPosition::Left;
    d.valueLabels = true;
    d.markers = false;
    d.valueLabelFormat = "1.0";
    d.categoryAxis.title = "Month";
    d.valueAxis.autoMin = false;
    d.valueAxis.min = -5.5;
    d.secondaryValueAxis.autoMax = false;
    d.secondaryValueAxis.max = 99.25;
    d.histogramBins = 20;
    d.waterfallTotal = false;
    d.waterfallTotalLabel = "Sum";
    d.sparklineStyle = SparklineStyle::WinLoss;
    d.backgroundColor = wxColour(1, 2, 3);
    d.plotBackgroundColor = wxColour(4, 5, 6);
    d.gridColor = wxColour(7, 8, 9);
    d.textColor = wxColour(10, 11, 12);
    d.borderColor = wxColour(13, 14, 15);
    d.borderWidth = 3;
    d.emptyText = "Nothing";
    // 32 series exercise the larger series lists; the modulo patterns vary every series field
    // across items.
    for (int i = 0; i < 32; ++i) {
        ChartSeries s;
        s.id = wxString::Format("s%d", i);
        s.name = wxString::Format("Series %d", i);
        s.valueExpression = wxString::Format("orders.v%d", i);
        s.aggregate = i % 6;
        s.render = i % 4;
        s.secondaryAxis = (i % 2) == 1;
        // Indices 0, 3, 6, … 30 keep an invalid colour, 11 of the 32, so copies must carry both
        // set and unset colours.
        if (i % 3 != 0) s.color = wxColour(i, 2 * i, 3 * i);  // every third stays unset
        s.visible = (i % 5) != 0;
        d.series.push_back(s);
    }
    for (int i = 0; i < 10; ++i) {
        ChartTargetLine line;
        line.label = wxString::Format("Target %d", i);
        // Values are 0, 10.5, 21.0, … 94.5; index 2 gives 21.0, checked after the copy is changed.
        line.value = 10.5 * i;
        line.color = wxColour(100, i, 0);
        // i stays below 10, so widths run 1 through 10.
        line.width = 1 + i % 10;
        line.secondaryAxis = (i % 2) == 0;
        d.targetLines.push_back(line);
    }
    return d;
}

TEST(ChartDefinitionCopy, CopyConstructorGivesEqualIndependentDefinition) {
    const ChartDefinition source = MakeRichDefinition();
    ChartDefinition copy(source);
    ASSERT_EQ(copy, source);
    ASSERT_EQ(copy.series.size(), 32u);
    ASSERT_EQ(copy.targetLines.size(), 10u);

    // Changing nested series, target lines, an axis, a string and a colour in the copy shows that
    // none of them is shared with the source.
    copy.series[7].name = "Changed";
    copy.series[7].color = wxColour(200, 200, 200);
    copy.series.pop_back();
    copy.targetLines[2].value = -1;
    copy.valueAxis.min = 42;
    copy.title += "x";
    copy.gridColor = wxColour(0, 0, 255);

    const ChartDefinition pristine = MakeRichDefinition();
    EXPECT_EQ(source, pristine);
    EXPECT_EQ(source.series[7].name, "Series 7");
    // Index 7 has 7 % 3 == 1, so its colour was set to (7, 14, 21).
    EXPECT_EQ(source.series[7].color, wxColour(7, 14, 21));
    EXPECT_EQ(source.series.size(), 32u);
    EXPECT_EQ(source.targetLines[2].value, 21.0);
    EXPECT_EQ(source.gridColor, wxColour(7, 8, 9));
}

TEST(ChartDefinitionCopy, AssignmentReplacesEverythingAndStaysIndependent) {
    const ChartDefinition source = MakeRichDefinition();
    ChartDefinition target;
    // The target starts with 40 series against the source's 32, so assignment must drop the extra
    // entries rather than overwrite only the first 32.
    target.series.resize(40);  // more than the source: all must go
    target.targetLines.resize(1);
    target = source;
    ASSERT_EQ(target, source);

    target.series[0].valueExpression = "other";
    target.targetLines.clear();
    EXPECT_EQ(source, MakeRichDefinition());

    // Assigning a default definition resets every field.
    target = ChartDefinition();
    EXPECT_EQ(target, ChartDefinition());
}

TEST(ChartDefinitionCopy, SelfAssignmentLeavesDefinitionUnchanged) {
    ChartDefinition d = MakeRichDefinition();
    ChartDefinition& alias = d;
    // Assigning through a reference to the same object must not clear or corrupt it before
    // reading.
    d = alias;
    EXPECT_EQ(d, MakeRichDefinition());
}

// Normalize must not replace an unset series colour with a palette colour, nor change a set one.
TEST(ChartDefinitionCopy, UnsetSeriesColourSurvivesCopyAndNormalize) {
    ChartDefinition d;
    d.series.resize(2);
    d.series[1].color = wxColour(1, 2, 3);
    ChartDefinition copy = d;
    copy.Normalize();
    EXPECT_FALSE(copy.series[0].color.IsOk());
    EXPECT_EQ(copy.series[1].color, wxColour(1, 2, 3));
}

TEST(ChartDefinitionCopy, EqualityNoticesAChangedSeriesColour) {
    ChartDefinition a = MakeRichDefinition();
    ChartDefinition b = a;
    // Series 0 is an unset-colour series (0 % 3 == 0), so equality must compare set against unset
    // colours.
    b.series[0].color = wxColour(9, 9, 9);  // was unset
    EXPECT_FALSE(a == b);
}

TEST(DefaultSeriesColour, PaletteWrapsEveryTwelve) {
    EXPECT_EQ(DefaultSeriesColour(0), wxColour(68, 114, 196));
    EXPECT_EQ(DefaultSeriesColour(1), wxColour(237, 125, 49));
    EXPECT_EQ(DefaultSeriesColour(11), wxColour(67, 104, 43));
    EXPECT_EQ(DefaultSeriesColour(12), DefaultSeriesColour(0));
    // 4294967295 is the largest 32-bit unsigned value; the palette index wraps by modulo 12
    // without overflow at the top of the range.
    EXPECT_EQ(DefaultSeriesColour(4294967295u), DefaultSeriesColour(4294967295u % 12));
}

}  // namespace
}  // namespace reportchart
