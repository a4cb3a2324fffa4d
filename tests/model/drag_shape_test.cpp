/*
 * Tests DragShape construction: every kind gets the same field defaults, and only a chart gets a
 * sample chart definition. Also checks that ShapeKindFromName maps names to kind numbers, and that
 * number formatting uses the shape's own separators and its width.
 */
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/pen.h>

#include "model/drag_shape.h"
#include "model/quorvel_section.h"

namespace {

TEST(DragShape, ConstructorDefaultsAreTheSameForEveryKind) {
  QuorvelSection section("Details", 50, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  // The kinds from Label to Chart are consecutive numbers, so this loop covers each one.
  for (std::int32_t kind = ShapeKind::Label; kind <= ShapeKind::Chart; ++kind) {
    DragShape shape(kind, "name", "value", &section);
    EXPECT_EQ(shape.kind, kind);
    EXPECT_EQ(shape.name, "name");
    EXPECT_EQ(shape.value, "value");
    EXPECT_EQ(shape.section, &section);
    EXPECT_EQ(shape.x, 0);
    EXPECT_EQ(shape.y, 0);
    EXPECT_EQ(shape.width, 0);
    EXPECT_EQ(shape.height, 0);
    EXPECT_EQ(shape.borderColor, wxColour(0, 0, 0));
    EXPECT_EQ(shape.textColor, wxColour(0, 0, 0));
    EXPECT_EQ(shape.backgroundColor, wxColour(255, 255, 255));
    EXPECT_EQ(shape.backgroundColor.Alpha(), wxALPHA_OPAQUE);
    EXPECT_EQ(shape.font.GetPointSize(), 12);
    EXPECT_EQ(shape.font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(shape.font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_FALSE(shape.font.GetUnderlined());
    // The raw value is tied to the flags on the next line.
    EXPECT_EQ(shape.alignment, 80);
    EXPECT_EQ(shape.alignment, wxLEFT | wxTOP);
    EXPECT_EQ(shape.barcode, 0);
    EXPECT_FALSE(shape.canGrow);
    EXPECT_EQ(shape.maxLines, 0);
    EXPECT_EQ(shape.valueType, 0);
    EXPECT_EQ(shape.decimalPoint, "1.00");
    EXPECT_EQ(shape.decimalSeparator, ",");
    EXPECT_EQ(shape.thousandsSeparator, " ");
    EXPECT_EQ(shape.borderWidth, 1);
    // The raw value is tied to wxCAP_PROJECTING on the next line.
    EXPECT_EQ(shape.lineCap, 131);
    EXPECT_EQ(shape.lineCap, wxCAP_PROJECTING);
    EXPECT_FALSE(shape.extendBottom);
    EXPECT_FALSE(shape.moveBottom);
    EXPECT_TRUE(shape.dateFormat.empty() && shape.imageData.empty() && shape.imageFormat.empty());
    EXPECT_TRUE(shape.style.empty() && shape.table.empty() && shape.tableField.empty());
    EXPECT_TRUE(shape.conditionalFormats.empty());
    EXPECT_FALSE(shape.GetBitmap().IsOk());
  }
}

TEST(DragShape, ANewChartGetsItsNameAsTitleAndOneSampleSeries) {
  // The constructor accepts a null section.
  DragShape chart(ShapeKind::Chart, "Sales", "", nullptr);
  EXPECT_EQ(chart.chart.title, "Sales");
  EXPECT_EQ(chart.chart.categoryExpression, "category");
  ASSERT_EQ(chart.chart.series.size(), 1u);
  EXPECT_EQ(chart.chart.series[0].id, "series_1");
  EXPECT_EQ(chart.chart.series[0].name, "Series 1");
  EXPECT_EQ(chart.chart.series[0].valueExpression, "value");
  EXPECT_EQ(chart.chart.series[0].aggregate, reportchart::ChartAggregate::Sum);
  EXPECT_TRUE(chart.chart.series[0].visible);
}

TEST(DragShape, OtherKindsKeepTheDefaultChart) {
  DragShape label(ShapeKind::Label, "Sales", "", nullptr);
  EXPECT_TRUE(label.chart.series.empty());
  EXPECT_TRUE(label.chart.title.empty());
  EXPECT_TRUE(label.chart == reportchart::ChartDefinition());
}

// A name must match whole, ignoring letter case. Leading spaces, extra letters and unknown names
// give 0, and both "Image" and "ImageField" give 8.
TEST(ShapeKindFromName, IgnoresLetterCase) {
  struct Case {
    const char* name;
    std::int32_t kind;
  } cases[] = {
      {"Label", 1},    {"lAbEl", 1},     {"LABEL", 1},      {"Frame", 2},     {"Line", 3},
      {"DataField", 4}, {"varfield", 5},  {"ParamField", 6}, {"SUMFIELD", 7},  {"Image", 8},
      {"ImageField", 8}, {"Subreport", 9}, {"subreport", 9}, {"Chart", 10},    {"Text", 0},
      {"Unknown", 0},  {"", 0},          {" Label", 0},     {"Labels", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ShapeKindFromName(c.name), c.kind) << c.name;
}

}  // namespace

namespace {

// The element's own settings reach the number formatting and its measuring.
TEST(DragShape, FormatsNumbersWithItsOwnSettings) {
  // A 1×1 memory DC gives the formatters something to measure text with.
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  DragShape shape(ShapeKind::DataField, "amount", "", nullptr);
  shape.width = 100000;
  // With valueType 2 the integer formatter leaves the text untouched, while the decimal one
  // formats it.
  shape.valueType = 2;
  wxString text = "1234.5";
  shape.FormatIntegerText(text, dc);  // wrong value type: unchanged
  EXPECT_EQ(text, "1234.5");
  shape.FormatDecimalText(text, dc);
  // Default separators (',' for decimals, ' ' for thousands) and two decimal places turn 1234.5
  // into "1 234,50".
  EXPECT_EQ(text, "1 234,50");
  shape.width = 1;
  text = "1234.5";
  // At width 1 the formatted text cannot fit, and a run of '#' is returned instead.
  shape.FormatDecimalText(text, dc);
  EXPECT_EQ(text, "#######");
}

}  // namespace
