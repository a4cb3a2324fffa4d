// The chart element page: its rows for each chart kind, the values they
// show, and each change written to the chart definition with its clamp.
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include <wx/propgrid/advprops.h>

#include "chart/definition/chart_definition.h"
#include "inspector/property_values.h"
#include "inspector/size_property.h"
#include "inspector_fixture.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace inspectortest {
namespace {

using namespace reportchart;

// Adds a Details section to the report, points the host at it and places one 300 x 200 chart shape
// at (10, 20). Every test shows and edits this chart.
class ChartPageTest : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    section = new QuorvelSection("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report->sections.push_back(section);
    host.section = section;
    chart = new DragShape(ShapeKind::Chart, "Sales", wxString(), section);
    chart->x = 10;
    chart->y = 20;
    chart->width = 300;
    chart->height = 200;
    section->shapes.push_back(chart);
  }

  // Rebuilds the page from the current definition. Tests call it again after changing the
  // definition directly, because such changes reach the page only through a rebuild.
  void Show() { inspector->ShowShapeProperties(chart); }

  // Row names as a set, for presence checks where order does not matter.
  std::set<std::string> NameSet() const {
    std::set<std::string> names;
    for (const Row& row : Rows()) names.insert(row.name);
    return names;
  }

  // Creates the group table on first use and appends groups in the given order. That order is the
  // choice index of the Chart group row.
  void AddGroups(std::initializer_list<std::pair<const char*, const char*>> idsAndNames) {
    if (report->groups == nullptr) report->groups = new QuorvelGroups();
    for (const auto& [id, name] : idsAndNames) {
      ReportGroup group;
      group.id = id;
      group.name = name;
      report->groups->groups.push_back(group);
    }
  }

  // Keeps only the definition's first series and appends series_2 up to series_count, each with
  // value expression "value" and no colour. A count of 0 or 1 leaves one series.
  void WithSeries(size_t count) {
    chart->chart.series.resize(1);
    for (size_t n = 2; n <= count; ++n) {
      ChartSeries s;
      s.id = wxString::Format("series_%zu", n);
      s.valueExpression = "value";
      chart->chart.series.push_back(s);
    }
  }

  QuorvelSection* section = nullptr;
  DragShape* chart = nullptr;
};

// Expected row descriptions: row name, property class, variant type name and a false flag,
// compared whole against Rows().
const Row kString(const char* name) { return {name, "wxStringProperty", "string", false}; }
const Row kEnum(const char* name) { return {name, "wxEnumProperty", "long", false}; }
const Row kBool(const char* name) { return {name, "wxBoolProperty", "bool", false}; }
const Row kInt(const char* name) { return {name, "wxIntProperty", "long", false}; }
const Row kColour(const char* name) { return {name, "wxColourProperty", "wxColour", false}; }

TEST_F(ChartPageTest, ColumnChartShowsItsRowsInOrder) {
  // Adds one target line so the target rows appear; the default definition has none.
  chart->chart.targetLines.resize(1);
  Show();
  EXPECT_EQ(inspector->GetPageName(), "DragShape");
  EXPECT_EQ(inspector->GetCurrentElement(), chart);
  const std::vector<Row> expected = {
      {"Quorvels field", "wxPropertyCategory", "null", false},
      kString("Name"),
      {"Position", "wxSizeProperty", "wxSize", false},
      {"Size", "wxSizeProperty", "wxSize", false},
      kEnum("Chart type"),
      kEnum("Stacking"),
      kEnum("Data scope"),
      kString("Chart title"),
      kString("Category expression"),
      kEnum("Category data type"),
      kEnum("Date bucket"),
      kEnum("Sort categories"),
      kInt("Category limit"),
      kBool("Include Other"),
      kString("Other label"),
      kEnum("Null values"),
      kEnum("Legend"),
      kBool("Value labels"),
      kBool("Markers"),
      kString("Value format"),
      kBool("Dynamic series (pivot)"),
      kString("Pivot expression"),
      kInt("Dynamic series limit"),
      kBool("Dynamic Other series"),
      kString("Dynamic Other label"),
      kInt("Series count"),
      kString("Series 1 name"),
      kString("Series 1 value"),
      kEnum("Series 1 aggregate"),
      kBool("Series 1 visible"),
      kColour("Series 1 color"),
      kInt("Target line count"),
      kString("Target 1 label"),
      {"Target 1 value", "wxFloatProperty", "double", false},
      kColour("Target 1 color"),
      kInt("Target 1 width"),
      {"Chart appearance", "wxPropertyCategory", "null", false},
      kColour("Chart background"),
      kColour("Plot background"),
      kColour("Grid color"),
      kColour("Chart text color"),
      kColour("Chart border color"),
      kInt("Chart border width"),
      kString("Empty text"),
      kString("Value axis title"),
      kString("Value axis format"),
      kBool("Include zero"),
      kBool("Show grid"),
  };
  // The vector is compared whole, so adding, dropping or reordering any row fails here.
  EXPECT_EQ(Rows(), expected);
}

TEST_F(ChartPageTest, RowsThatDependOnTheKind) {
  const std::vector<std::string> dependent = {
      "Histogram bins",        "Waterfall total",       "Waterfall total label",  "Sparkline style",
      "Series 1 render",       "Series 1 secondary axis", "Target 1 secondary axis", "Secondary axis title",
      "Secondary axis format", "Secondary include zero", "Secondary show grid"};
  const std::set<std::string> secondaryAxis = {"Secondary axis title", "Secondary axis format",
                                               "Secondary include zero", "Secondary show grid",
                                               "Target 1 secondary axis"};
  // Combo shows the secondary-axis rows plus its per-series render and secondary-axis rows; Pareto
  // shows only the secondary-axis rows.
  const std::set<std::string> combo = [&] {
    std::set<std::string> rows = secondaryAxis;
    rows.insert({"Series 1 render", "Series 1 secondary axis"});
    return rows;
  }();
  struct Case {
    std::int32_t kind;
    std::set<std::string> shown;
  };
  const Case cases[] = {
      {ChartKind::Column, {}},
      {ChartKind::Bar, {}},
      {ChartKind::Line, {}},
      {ChartKind::Area, {}},
      {ChartKind::Pie, {}},
      {ChartKind::Doughnut, {}},
      {ChartKind::Combo, combo},
      {ChartKind::Scatter, {}},
      {ChartKind::Histogram, {"Histogram bins"}},
      {ChartKind::Pareto, secondaryAxis},
      {ChartKind::Waterfall, {"Waterfall total", "Waterfall total label"}},
      {ChartKind::Sparkline, {"Sparkline style"}},
  };
  for (const Case& c : cases) {
    chart->chart.type = c.kind;
    // Resets to one target line on each pass so "Target 1 secondary axis" can appear where the
    // kind allows it.
    chart->chart.targetLines.resize(1);
    Show();
    const std::set<std::string> names = NameSet();
    for (const std::string& row : dependent)
      EXPECT_EQ(names.count(row) == 1, c.shown.count(row) == 1) << "kind " << c.kind << ", row " << row;
    // The Chart type row's value is the kind number itself.
    EXPECT_EQ(Value("Chart type").GetLong(), c.kind);
  }
}

// Only some fields are set here; the rest show the definition's defaults, such as "category",
// "Other", "Other series", "1.00" and "No data".
TEST_F(ChartPageTest, RowsShowTheDefinitionsValues) {
  ChartDefinition& c = chart->chart;
  c.type = ChartKind::Waterfall;
  c.title = "Revenue";
  c.limit = 50;
  c.legend = ChartLegendPosition::Left;
  c.waterfallTotalLabel = "Sum";
  c.borderWidth = 3;
  c.valueAxis.title = "EUR";
  c.targetLines.resize(1);
  c.targetLines[0].label = "Goal";
  c.targetLines[0].value = 1.5;
  c.targetLines[0].width = 4;
  Show();
  EXPECT_EQ(Text("Name"), "Sales");
  EXPECT_EQ(SizeFromVariant(Value("Position")), wxSize(10, 20));
  EXPECT_EQ(SizeFromVariant(Value("Size")), wxSize(300, 200));
  EXPECT_EQ(Text("Chart type"), "Waterfall");
  EXPECT_EQ(Text("Chart title"), "Revenue");
  EXPECT_EQ(Text("Category expression"), "category");
  EXPECT_EQ(Value("Category limit").GetLong(), 50);
  EXPECT_EQ(Text("Legend"), "Left");
  EXPECT_EQ(Text("Other label"), "Other");
  EXPECT_EQ(Text("Dynamic Other label"), "Other series");
  EXPECT_EQ(Text("Value format"), "1.00");
  EXPECT_EQ(Text("Waterfall total label"), "Sum");
  // Waterfall total shows true although it was never set, so it is on by default.
  EXPECT_TRUE(Value("Waterfall total").GetBool());
  EXPECT_EQ(Value("Series count").GetLong(), 1);
  EXPECT_EQ(Text("Series 1 name"), "Series 1");
  EXPECT_EQ(Text("Series 1 value"), "value");
  EXPECT_EQ(Text("Series 1 aggregate"), "Sum");
  EXPECT_EQ(Value("Target line count").GetLong(), 1);
  EXPECT_EQ(Text("Target 1 label"), "Goal");
  EXPECT_DOUBLE_EQ(Value("Target 1 value").GetDouble(), 1.5);
  // The test locale's decimal separator is a comma; the row is not.
  EXPECT_EQ(Text("Target 1 value"), "1.5");
  // Default colours: target line (192,0,0), grid (220,220,220), border (160,160,160).
  EXPECT_EQ(VariantColour(Value("Target 1 color")), wxColour(192, 0, 0));
  EXPECT_EQ(Value("Target 1 width").GetLong(), 4);
  EXPECT_EQ(VariantColour(Value("Grid color")), wxColour(220, 220, 220));
  EXPECT_EQ(VariantColour(Value("Chart border color")), wxColour(160, 160, 160));
  EXPECT_EQ(Value("Chart border width").GetLong(), 3);
  EXPECT_EQ(Text("Empty text"), "No data");
  EXPECT_EQ(Text("Value axis title"), "EUR");
}

TEST_F(ChartPageTest, SeriesWithoutColourShowsThePaletteColourOfItsPosition) {
  WithSeries(3);
  // Only series 2 gets its own colour. Series 1 and 3 have none, so they show the palette colour
  // of positions 1 and 3.
  chart->chart.series[1].color = wxColour(10, 20, 30);
  Show();
  EXPECT_EQ(VariantColour(Value("Series 1 color")), wxColour(68, 114, 196));
  EXPECT_EQ(VariantColour(Value("Series 2 color")), wxColour(10, 20, 30));
  EXPECT_EQ(VariantColour(Value("Series 3 color")), wxColour(165, 165, 165));
  // Showing the colour does not give the series one.
  EXPECT_FALSE(chart->chart.series[2].color.IsOk());
}

// The group row exists only under the CurrentGroup scope. Under WholeReport it is left out even
// when groups exist.
TEST_F(ChartPageTest, ChartGroupRowListsTheGroupsWhenTheScopeIsCurrentGroup) {
  chart->chart.scope = ChartScope::WholeReport;
  AddGroups({{"g_region", "Region"}, {"g_city", ""}, {"g_year", "Year"}});
  Show();
  EXPECT_EQ(Find("Chart group"), nullptr);

  chart->chart.scope = ChartScope::CurrentGroup;
  chart->chart.groupId = "g_city";
  Show();
  wxPGProperty* row = Find("Chart group");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(KindOf(row), "wxEnumProperty");
  const wxPGChoices& choices = row->GetChoices();
  ASSERT_EQ(choices.GetCount(), 3u);
  EXPECT_EQ(choices.GetLabel(0), "Region");
  EXPECT_EQ(choices.GetLabel(1), "g_city");  // a group without a name shows its id
  EXPECT_EQ(choices.GetLabel(2), "Year");
  // The row's value is the choice index: 1 for g_city, the second group added.
  EXPECT_EQ(Value("Chart group").GetLong(), 1);
  // The row follows "Data scope".
  const std::vector<Row> rows = Rows();
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i].name == "Data scope") {
      EXPECT_EQ(rows[i + 1].name, "Chart group");
    }
  }

  // An id that matches no group leaves the row unspecified. Showing the page keeps the stored id
  // instead of clearing it.
  chart->chart.groupId = "gone";
  Show();
  ASSERT_NE(Find("Chart group"), nullptr);
  EXPECT_TRUE(Find("Chart group")->IsValueUnspecified());
  EXPECT_EQ(chart->chart.groupId, "gone");
}

TEST_F(ChartPageTest, ChartGroupRowWithoutGroupTableOrGroups) {
  chart->chart.scope = ChartScope::CurrentGroup;
  chart->chart.groupId = "g1";
  // With no group table the row is left out. An empty table still gives the row, with no choices.
  delete report->groups;
  report->groups = nullptr;
  Show();
  EXPECT_EQ(Find("Chart group"), nullptr);
  report->groups = new QuorvelGroups();
  Show();
  ASSERT_NE(Find("Chart group"), nullptr);
  EXPECT_EQ(Find("Chart group")->GetChoices().GetCount(), 0u);
}

TEST_F(ChartPageTest, ShowingThePageNormalisesTheDefinitionInPlace) {
  ChartDefinition& c = chart->chart;
  // Every field set from here on is out of range or empty.
  c.type = 12;
  c.legend = -1;
  c.limit = 0;
  c.histogramBins = 500;
  c.stacking = 7;
  c.otherLabel.clear();
  c.gridColor = wxColour();
  c.series[0].aggregate = 9;
  c.series[0].name.clear();
  c.series[0].id.clear();
  Show();
  // Each bad value is shown as its fallback: type 12 as Column, legend -1 as Bottom, limit 0 as
  // 200 and stacking 7 as None.
  EXPECT_EQ(Text("Chart type"), "Column");
  EXPECT_EQ(Text("Legend"), "Bottom");
  EXPECT_EQ(Value("Category limit").GetLong(), 200);
  EXPECT_EQ(Text("Stacking"), "None");
  EXPECT_EQ(Text("Other label"), "Other");
  EXPECT_EQ(Text("Series 1 name"), "series_1");
  EXPECT_EQ(Text("Series 1 aggregate"), "Sum");
  // The fallbacks are also written back into the definition. Bins of 500 become 100, the invalid
  // grid colour becomes (220,220,220), and the empty series id becomes series_1. A limit of 0
  // becomes 200 here, while typing 0 into the row gives 1.
  EXPECT_EQ(c.type, ChartKind::Column);
  EXPECT_EQ(c.legend, ChartLegendPosition::Bottom);
  EXPECT_EQ(c.limit, 200u);
  EXPECT_EQ(c.histogramBins, 100u);
  EXPECT_EQ(c.gridColor, wxColour(220, 220, 220));
  EXPECT_EQ(c.series[0].id, "series_1");
  // Only showing the page does not mark the report modified.
  EXPECT_EQ(host.modifiedCalls, 0);
}

// Each damage is applied to a fresh definition. The page must still build, show its counts and
// colours, and then accept an edit.
TEST_F(ChartPageTest, DamagedDefinitionsShowWhatTheyCan) {
  struct Case {
    const char* what;
    std::function<void(ChartDefinition&)> damage;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"no series", [](ChartDefinition& c) { c.series.clear(); }},
      {"an empty definition", [](ChartDefinition& c) { c = ChartDefinition(); }},
      {"no colours at all",
       [](ChartDefinition& c) {
         c.backgroundColor = c.plotBackgroundColor = c.gridColor = c.textColor = c.borderColor = wxColour();
       }},
      {"non-finite target values",
       [nan](ChartDefinition& c) {
         c.targetLines.resize(2);
         c.targetLines[0].value = nan;
         c.targetLines[1].value = std::numeric_limits<double>::infinity();
         c.targetLines[1].width = -4;
       }},
      {"a group that is not there",
       [](ChartDefinition& c) {
         c.scope = ChartScope::CurrentGroup;
         c.groupId = "missing";
       }},
      {"more series than a chart holds",
       [](ChartDefinition& c) {
         c.series.resize(40);
         c.type = ChartKind::Pie;
       }},
      {"huge numbers",
       [](ChartDefinition& c) {
         c.limit = 0xFFFFFFFFu;
         c.dynamicSeriesLimit = 0xFFFFFFFFu;
         c.borderWidth = std::numeric_limits<std::int32_t>::min();
       }},
  };
  for (const Case& c : cases) {
    // Reset on each case so damage from one case does not carry into the next.
    chart->chart = ChartDefinition();
    chart->chart.categoryExpression = "category";
    chart->chart.series.resize(1);
    c.damage(chart->chart);
    Show();
    EXPECT_EQ(inspector->GetPageName(), "DragShape") << c.what;
    EXPECT_NE(Find("Chart appearance"), nullptr) << c.what;
    // Compared after Show, so the shown count matches the definition as showing left it, whether
    // or not it was cut.
    EXPECT_EQ(static_cast<size_t>(Value("Series count").GetLong()), chart->chart.series.size()) << c.what;
    EXPECT_EQ(static_cast<size_t>(Value("Target line count").GetLong()), chart->chart.targetLines.size()) << c.what;
    EXPECT_TRUE(VariantColour(Value("Chart background")).IsOk()) << c.what;
    // Even a border width of INT32_MIN shows as zero or more.
    EXPECT_GE(Value("Chart border width").GetLong(), 0) << c.what;
    // A change on such a page is written as on any other.
    ASSERT_TRUE(Change("Chart title", wxVariant("after"))) << c.what;
    EXPECT_EQ(chart->chart.title, "after") << c.what;
  }
}

// Each row of the page written into the definition.
TEST_F(ChartPageTest, EachChangeIsWrittenToTheDefinition) {
  // One group, so choice index 0 of the Chart group row maps to g1.
  AddGroups({{"g1", "Region"}});
  struct Case {
    std::int32_t kind;
    const char* row;
    wxVariant value;
    std::function<void(const DragShape&)> check;
  };
  wxVariant red;
  red << wxColour(200, 10, 10);
  // Each case picks a kind where its row exists, such as Histogram for bins and Combo or Pareto
  // for the secondary-axis rows. Position keeps a negative coordinate, and an empty Other label is
  // stored as "Other".
  const Case cases[] = {
      {ChartKind::Column, "Name", wxVariant("Revenue chart"), [](const DragShape& e) { EXPECT_EQ(e.name, "Revenue chart"); }},
      {ChartKind::Column, "Position", SizeToVariant(wxSize(-4, 33)),
       [](const DragShape& e) { EXPECT_EQ(wxSize(e.x, e.y), wxSize(-4, 33)); }},
      {ChartKind::Column, "Size", SizeToVariant(wxSize(120, 90)),
       [](const DragShape& e) { EXPECT_EQ(wxSize(e.width, e.height), wxSize(120, 90)); }},
      {ChartKind::Column, "Stacking", wxVariant(2L), [](const DragShape& e) { EXPECT_EQ(e.chart.stacking, 2); }},
      {ChartKind::Column, "Chart title", wxVariant("Q1"), [](const DragShape& e) { EXPECT_EQ(e.chart.title, "Q1"); }},
      {ChartKind::Column, "Category expression", wxVariant("{$t.region}"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.categoryExpression, "{$t.region}"); }},
      {ChartKind::Column, "Category data type", wxVariant(2L), [](const DragShape& e) { EXPECT_EQ(e.chart.categoryType, 2); }},
      {ChartKind::Column, "Date bucket", wxVariant(3L), [](const DragShape& e) { EXPECT_EQ(e.chart.dateBucket, 3); }},
      {ChartKind::Column, "Sort categories", wxVariant(4L), [](const DragShape& e) { EXPECT_EQ(e.chart.sort, 4); }},
      {ChartKind::Column, "Category limit", wxVariant(25L), [](const DragShape& e) { EXPECT_EQ(e.chart.limit, 25u); }},
      {ChartKind::Column, "Include Other", wxVariant(false), [](const DragShape& e) { EXPECT_FALSE(e.chart.includeOther); }},
      {ChartKind::Column, "Other label", wxVariant("Rest"), [](const DragShape& e) { EXPECT_EQ(e.chart.otherLabel, "Rest"); }},
      {ChartKind::Column, "Other label", wxVariant(""), [](const DragShape& e) { EXPECT_EQ(e.chart.otherLabel, "Other"); }},
      {ChartKind::Column, "Null values", wxVariant(1L), [](const DragShape& e) { EXPECT_EQ(e.chart.nullPolicy, 1); }},
      {ChartKind::Column, "Legend", wxVariant(0L), [](const DragShape& e) { EXPECT_EQ(e.chart.legend, 0); }},
      {ChartKind::Column, "Value labels", wxVariant(true), [](const DragShape& e) { EXPECT_TRUE(e.chart.valueLabels); }},
      {ChartKind::Column, "Markers", wxVariant(false), [](const DragShape& e) { EXPECT_FALSE(e.chart.markers); }},
      {ChartKind::Column, "Value format", wxVariant("1.0"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.valueLabelFormat, "1.0"); }},
      {ChartKind::Column, "Pivot expression", wxVariant("{$t.year}"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.pivotExpression, "{$t.year}"); }},
      {ChartKind::Column, "Dynamic series limit", wxVariant(5L),
       [](const DragShape& e) { EXPECT_EQ(e.chart.dynamicSeriesLimit, 5u); }},
      {ChartKind::Column, "Dynamic Other series", wxVariant(false),
       [](const DragShape& e) { EXPECT_FALSE(e.chart.includeDynamicOther); }},
      {ChartKind::Column, "Dynamic Other label", wxVariant("More"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.dynamicOtherLabel, "More"); }},
      {ChartKind::Histogram, "Histogram bins", wxVariant(12L), [](const DragShape& e) { EXPECT_EQ(e.chart.histogramBins, 12u); }},
      {ChartKind::Waterfall, "Waterfall total", wxVariant(false),
       [](const DragShape& e) { EXPECT_FALSE(e.chart.waterfallTotal); }},
      {ChartKind::Waterfall, "Waterfall total label", wxVariant("End"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.waterfallTotalLabel, "End"); }},
      {ChartKind::Sparkline, "Sparkline style", wxVariant(2L), [](const DragShape& e) { EXPECT_EQ(e.chart.sparklineStyle, 2); }},
      {ChartKind::Column, "Series 1 name", wxVariant("Net"), [](const DragShape& e) { EXPECT_EQ(e.chart.series[0].name, "Net"); }},
      {ChartKind::Column, "Series 1 value", wxVariant("{$t.net}"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.series[0].valueExpression, "{$t.net}"); }},
      {ChartKind::Column, "Series 1 aggregate", wxVariant(3L),
       [](const DragShape& e) { EXPECT_EQ(e.chart.series[0].aggregate, 3); }},
      {ChartKind::Combo, "Series 1 render", wxVariant(2L), [](const DragShape& e) { EXPECT_EQ(e.chart.series[0].render, 2); }},
      {ChartKind::Combo, "Series 1 secondary axis", wxVariant(true),
       [](const DragShape& e) { EXPECT_TRUE(e.chart.series[0].secondaryAxis); }},
      {ChartKind::Column, "Series 1 visible", wxVariant(false),
       [](const DragShape& e) { EXPECT_FALSE(e.chart.series[0].visible); }},
      {ChartKind::Column, "Series 1 color", red,
       [](const DragShape& e) { EXPECT_EQ(e.chart.series[0].color, wxColour(200, 10, 10)); }},
      {ChartKind::Column, "Chart background", red,
       [](const DragShape& e) { EXPECT_EQ(e.chart.backgroundColor, wxColour(200, 10, 10)); }},
      {ChartKind::Column, "Plot background", red,
       [](const DragShape& e) { EXPECT_EQ(e.chart.plotBackgroundColor, wxColour(200, 10, 10)); }},
      {ChartKind::Column, "Grid color", red, [](const DragShape& e) { EXPECT_EQ(e.chart.gridColor, wxColour(200, 10, 10)); }},
      {ChartKind::Column, "Chart text color", red,
       [](const DragShape& e) { EXPECT_EQ(e.chart.textColor, wxColour(200, 10, 10)); }},
      {ChartKind::Column, "Chart border color", red,
       [](const DragShape& e) { EXPECT_EQ(e.chart.borderColor, wxColour(200, 10, 10)); }},
      {ChartKind::Column, "Chart border width", wxVariant(4L), [](const DragShape& e) { EXPECT_EQ(e.chart.borderWidth, 4); }},
      {ChartKind::Column, "Empty text", wxVariant("Nothing yet"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.emptyText, "Nothing yet"); }},
      {ChartKind::Column, "Value axis title", wxVariant("EUR"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.valueAxis.title, "EUR"); }},
      {ChartKind::Column, "Value axis format", wxVariant("1.000"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.valueAxis.format, "1.000"); }},
      {ChartKind::Column, "Include zero", wxVariant(false),
       [](const DragShape& e) { EXPECT_FALSE(e.chart.valueAxis.includeZero); }},
      {ChartKind::Column, "Show grid", wxVariant(false), [](const DragShape& e) { EXPECT_FALSE(e.chart.valueAxis.grid); }},
      {ChartKind::Pareto, "Secondary axis title", wxVariant("%"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.secondaryValueAxis.title, "%"); }},
      {ChartKind::Combo, "Secondary axis format", wxVariant("1"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.secondaryValueAxis.format, "1"); }},
      {ChartKind::Combo, "Secondary include zero", wxVariant(false),
       [](const DragShape& e) { EXPECT_FALSE(e.chart.secondaryValueAxis.includeZero); }},
      {ChartKind::Pareto, "Secondary show grid", wxVariant(false),
       [](const DragShape& e) { EXPECT_FALSE(e.chart.secondaryValueAxis.grid); }},
      {ChartKind::Column, "Target 1 label", wxVariant("Plan"),
       [](const DragShape& e) { EXPECT_EQ(e.chart.targetLines[0].label, "Plan"); }},
      {ChartKind::Column, "Target 1 value", wxVariant(-12.25),
       [](const DragShape& e) { EXPECT_DOUBLE_EQ(e.chart.targetLines[0].value, -12.25); }},
      {ChartKind::Column, "Target 1 color", red,
       [](const DragShape& e) { EXPECT_EQ(e.chart.targetLines[0].color, wxColour(200, 10, 10)); }},
      {ChartKind::Column, "Target 1 width", wxVariant(3L),
       [](const DragShape& e) { EXPECT_EQ(e.chart.targetLines[0].width, 3); }},
      {ChartKind::Pareto, "Target 1 secondary axis", wxVariant(true),
       [](const DragShape& e) { EXPECT_TRUE(e.chart.targetLines[0].secondaryAxis); }},
      {ChartKind::Column, "Chart group", wxVariant(0L), [](const DragShape& e) { EXPECT_EQ(e.chart.groupId, "g1"); }},
  };
  // Each case starts from a fresh definition with one series and one target line, so every
  // numbered item row exists.
  for (const Case& c : cases) {
    chart->chart = ChartDefinition();
    chart->chart.categoryExpression = "category";
    chart->chart.series.resize(1);
    chart->chart.targetLines.resize(1);
    chart->chart.type = c.kind;
    // The Chart group row needs the CurrentGroup scope. The starting id "other" differs from g1,
    // so the write is visible.
    if (std::string(c.row) == "Chart group") {
      chart->chart.scope = ChartScope::CurrentGroup;
      chart->chart.groupId = "other";
    }
    Show();
    // The counters are read after Show, so each change must add exactly one modified call and one
    // repaint.
    const int modified = host.modifiedCalls;
    const int repaints = host.repaints;
    ASSERT_TRUE(Change(c.row, c.value)) << c.row;
    c.check(*chart);
    EXPECT_EQ(host.modifiedCalls, modified + 1) << c.row;
    EXPECT_TRUE(host.modified) << c.row;
    EXPECT_EQ(host.repaints, repaints + 1) << c.row;
  }
}

// Numbers beyond their limits are clamped, not refused: the report is
// marked modified and the row shows the stored value.
TEST_F(ChartPageTest, NumbersAreClampedToTheirLimits) {
  struct Case {
    std::int32_t kind;
    const char* row;
    long typed;
    std::function<long(const DragShape&)> stored;
    long expected;
  };
  // Each getter reads the stored field back as long, so one table covers unsigned, signed and size
  // fields.
  const auto limit = [](const DragShape& e) { return static_cast<long>(e.chart.limit); };
  const auto dynamicLimit = [](const DragShape& e) { return static_cast<long>(e.chart.dynamicSeriesLimit); };
  const auto bins = [](const DragShape& e) { return static_cast<long>(e.chart.histogramBins); };
  const auto series = [](const DragShape& e) { return static_cast<long>(e.chart.series.size()); };
  const auto targets = [](const DragShape& e) { return static_cast<long>(e.chart.targetLines.size()); };
  const auto border = [](const DragShape& e) { return static_cast<long>(e.chart.borderWidth); };
  const auto targetWidth = [](const DragShape& e) { return static_cast<long>(e.chart.targetLines[0].width); };
  const Case cases[] = {
      {ChartKind::Column, "Category limit", 0, limit, 1},
      {ChartKind::Column, "Category limit", -7, limit, 1},
      {ChartKind::Column, "Category limit", 10000, limit, 10000},
      {ChartKind::Column, "Category limit", 10001, limit, 10000},
      {ChartKind::Column, "Category limit", 5000000000L, limit, 10000},
      {ChartKind::Column, "Dynamic series limit", 0, dynamicLimit, 1},
      {ChartKind::Column, "Dynamic series limit", 33, dynamicLimit, 32},
      {ChartKind::Histogram, "Histogram bins", 1, bins, 2},
      {ChartKind::Histogram, "Histogram bins", -3, bins, 2},
      {ChartKind::Histogram, "Histogram bins", 100, bins, 100},
      {ChartKind::Histogram, "Histogram bins", 500, bins, 100},
      {ChartKind::Column, "Series count", 0, series, 1},
      {ChartKind::Column, "Series count", 32, series, 32},
      {ChartKind::Column, "Series count", 40, series, 32},
      {ChartKind::Pie, "Series count", 3, series, 1},
      {ChartKind::Column, "Target line count", -1, targets, 0},
      {ChartKind::Column, "Target line count", 8, targets, 8},
      {ChartKind::Column, "Target line count", 9, targets, 8},
      {ChartKind::Column, "Chart border width", -2, border, 0},
      {ChartKind::Column, "Chart border width", 25, border, 20},
      {ChartKind::Column, "Target 1 width", 0, targetWidth, 1},
      {ChartKind::Column, "Target 1 width", 11, targetWidth, 10},
  };
  for (const Case& c : cases) {
    chart->chart = ChartDefinition();
    chart->chart.categoryExpression = "category";
    chart->chart.series.resize(1);
    chart->chart.targetLines.resize(1);
    chart->chart.type = c.kind;
    Show();
    const int modified = host.modifiedCalls;
    ASSERT_TRUE(Change(c.row, wxVariant(c.typed))) << c.row << " " << c.typed;
    EXPECT_EQ(c.stored(*chart), c.expected) << c.row << " " << c.typed;
    // The row then shows the clamped value, not the typed one.
    EXPECT_EQ(Value(c.row).GetLong(), c.expected) << c.row << " " << c.typed;
    // A clamped value still counts as exactly one modification.
    EXPECT_EQ(host.modifiedCalls, modified + 1) << c.row;
  }
}

TEST_F(ChartPageTest, SizeIsAtLeastTwentyAndNegativeSizesAreClampedNotRefused) {
  struct Case {
    wxSize typed;
    wxSize stored;
  };
  // Each side is raised to at least 20. 5 x 5 becomes 20 x 20, a width of -30 becomes 20, and a
  // height of 19 becomes 20 while the other side is kept.
  const Case cases[] = {{{5, 5}, {20, 20}}, {{-30, 100}, {20, 100}}, {{20, 19}, {20, 20}}, {{640, 480}, {640, 480}}};
  for (const Case& c : cases) {
    // The cases share the chart, so the last one leaves it at 640 x 480, which the single-child
    // edit below relies on.
    Show();
    ASSERT_TRUE(Change("Size", SizeToVariant(c.typed)));
    EXPECT_EQ(wxSize(chart->width, chart->height), c.stored) << c.typed.x << "x" << c.typed.y;
    EXPECT_EQ(SizeFromVariant(Value("Size")), c.stored);
  }
  // One child typed alone takes the same clamp.
  Show();
  // Item 1 of the Size row is the height. Changing it alone through the grid stores 20 for the
  // typed 3 and keeps the width at 640.
  ASSERT_TRUE(inspector->GetManager()->GetGrid()->ChangePropertyValue(Find("Size")->Item(1), wxVariant(3L)));
  Pump();
  EXPECT_EQ(chart->height, 20);
  EXPECT_EQ(chart->width, 640);
  EXPECT_EQ(Find("Size")->Item(1)->GetValue().GetLong(), 20);
}

TEST_F(ChartPageTest, RaisingTheSeriesCountAddsNumberedSeriesAndRebuilds) {
  chart->chart.series[0].name = "Revenue";
  Show();
  // Raising the count keeps the existing first series, including its name, and appends numbered
  // ones.
  ASSERT_TRUE(Change("Series count", wxVariant(3L)));
  ASSERT_EQ(chart->chart.series.size(), 3u);
  EXPECT_EQ(chart->chart.series[0].name, "Revenue");
  for (size_t i = 1; i < 3; ++i) {
    // New series i + 1 gets id series_(i+1), name "Series (i+1)", value "value" and no colour.
    EXPECT_EQ(chart->chart.series[i].id, wxString::Format("series_%zu", i + 1));
    EXPECT_EQ(chart->chart.series[i].name, wxString::Format("Series %zu", i + 1));
    EXPECT_EQ(chart->chart.series[i].valueExpression, "value");
    EXPECT_FALSE(chart->chart.series[i].color.IsOk());
  }
  // The page is rebuilt, so rows for the new series exist at once. Series 2 shows the palette
  // colour (237,125,49).
  EXPECT_EQ(Text("Series 3 name"), "Series 3");
  EXPECT_EQ(VariantColour(Value("Series 2 color")), wxColour(237, 125, 49));
  ASSERT_TRUE(Change("Series 3 name", wxVariant("Cost")));
  EXPECT_EQ(chart->chart.series[2].name, "Cost");
  // Lowering the count to 1 drops series 2 and 3 along with their rows.
  ASSERT_TRUE(Change("Series count", wxVariant(1L)));
  EXPECT_EQ(chart->chart.series.size(), 1u);
  EXPECT_EQ(Find("Series 2 name"), nullptr);
}

TEST_F(ChartPageTest, TargetLineCountAddsDefaultLinesAndRebuilds) {
  // Pareto is used so new target lines also get their secondary-axis row.
  chart->chart.type = ChartKind::Pareto;
  Show();
  EXPECT_EQ(Find("Target 1 label"), nullptr);
  ASSERT_TRUE(Change("Target line count", wxVariant(2L)));
  ASSERT_EQ(chart->chart.targetLines.size(), 2u);
  // New lines take colour (192,0,0), width 1 and an empty label.
  EXPECT_EQ(chart->chart.targetLines[1].color, wxColour(192, 0, 0));
  EXPECT_EQ(chart->chart.targetLines[1].width, 1);
  EXPECT_NE(Find("Target 2 secondary axis"), nullptr);
  EXPECT_EQ(Text("Target 2 label"), "");
}

TEST_F(ChartPageTest, ChartTypeOfOneSeriesKindCutsTheSeriesAndRebuilds) {
  WithSeries(3);
  Show();
  ASSERT_NE(Find("Series 3 name"), nullptr);
  // Pie holds one series, so the change cuts the list to one and rebuilds the page.
  ASSERT_TRUE(Change("Chart type", wxVariant(static_cast<long>(ChartKind::Pie))));
  EXPECT_EQ(chart->chart.type, ChartKind::Pie);
  EXPECT_EQ(chart->chart.series.size(), 1u);
  EXPECT_EQ(Find("Series 2 name"), nullptr);
  EXPECT_EQ(Value("Series count").GetLong(), 1);

  // Dynamic series are switched off by a one-series kind, and the page rebuilt.
  chart->chart.type = ChartKind::Column;
  chart->chart.dynamicSeries = true;
  Show();
  // Histogram also switches dynamic series off, and the rebuilt page has the Histogram bins row.
  ASSERT_TRUE(Change("Chart type", wxVariant(static_cast<long>(ChartKind::Histogram))));
  EXPECT_FALSE(chart->chart.dynamicSeries);
  EXPECT_NE(Find("Histogram bins"), nullptr);
}

TEST_F(ChartPageTest, ChartTypeThatKeepsTheSeriesLeavesThePageAsItWas) {
  Show();
  // The held row pointer tells whether the page was rebuilt: the same pointer afterwards means it
  // was not.
  wxPGProperty* before = Find("Chart type");
  ASSERT_TRUE(Change("Chart type", wxVariant(static_cast<long>(ChartKind::Combo))));
  EXPECT_EQ(chart->chart.type, ChartKind::Combo);
  // Combo keeps the series, so the type is stored without a rebuild, and its rows stay absent
  // until the next Show.
  EXPECT_EQ(Find("Chart type"), before);
  EXPECT_EQ(Find("Series 1 render"), nullptr);
  EXPECT_EQ(host.modifiedCalls, 1);
  // The kind's rows come with the next rebuild.
  Show();
  EXPECT_NE(Find("Series 1 render"), nullptr);
  EXPECT_NE(Find("Secondary axis title"), nullptr);
}

TEST_F(ChartPageTest, DataScopePicksTheFirstGroupOrFallsBack) {
  Show();
  // Choice 1 without a group table falls back to WholeReport and adds no row, yet still counts as
  // a modification.
  ASSERT_TRUE(Change("Data scope", wxVariant(1L)));
  EXPECT_EQ(chart->chart.scope, ChartScope::WholeReport);  // no group table
  EXPECT_EQ(Find("Chart group"), nullptr);
  EXPECT_EQ(host.modifiedCalls, 1);

  AddGroups({{"g_region", "Region"}, {"g_year", "Year"}});
  Show();
  // With groups present, choosing the current-group scope takes the first group's id.
  ASSERT_TRUE(Change("Data scope", wxVariant(1L)));
  EXPECT_EQ(chart->chart.scope, ChartScope::CurrentGroup);
  EXPECT_EQ(chart->chart.groupId, "g_region");
  ASSERT_NE(Find("Chart group"), nullptr);
  EXPECT_EQ(Text("Chart group"), "Region");

  ASSERT_TRUE(Change("Chart group", wxVariant(1L)));
  EXPECT_EQ(chart->chart.groupId, "g_year");
  // A position beyond the groups leaves the choice as it was.
  SendChanged("Chart group", wxVariant(5L));
  EXPECT_EQ(chart->chart.groupId, "g_year");

  // Going back to whole report clears the id and removes the group row.
  ASSERT_TRUE(Change("Data scope", wxVariant(0L)));
  EXPECT_EQ(chart->chart.scope, ChartScope::WholeReport);
  EXPECT_TRUE(chart->chart.groupId.empty());
  EXPECT_EQ(Find("Chart group"), nullptr);
}

TEST_F(ChartPageTest, DynamicSeriesKeepOnlyTheTemplateSeries) {
  WithSeries(3);
  Show();
  // Turning dynamic series on keeps only the first series as the template and rebuilds without the
  // other rows.
  ASSERT_TRUE(Change("Dynamic series (pivot)", wxVariant(true)));
  EXPECT_TRUE(chart->chart.dynamicSeries);
  EXPECT_EQ(chart->chart.series.size(), 1u);
  EXPECT_EQ(Find("Series 2 name"), nullptr);
  // With dynamic series on, the count stays 1 whatever is typed.
  ASSERT_TRUE(Change("Series count", wxVariant(4L)));
  EXPECT_EQ(chart->chart.series.size(), 1u);
  EXPECT_EQ(Value("Series count").GetLong(), 1);

  chart->chart.dynamicSeries = false;
  chart->chart.type = ChartKind::Waterfall;
  Show();
  // Waterfall refuses dynamic series: the flag stays false and the row is reset to false.
  ASSERT_TRUE(Change("Dynamic series (pivot)", wxVariant(true)));
  EXPECT_FALSE(chart->chart.dynamicSeries);
  EXPECT_FALSE(Value("Dynamic series (pivot)").GetBool());
}

TEST_F(ChartPageTest, ItemRowsWhoseNumberIsOutOfRangeWriteNothing) {
  WithSeries(3);
  chart->chart.targetLines.resize(2);
  Show();
  // The definition shrinks behind the page's back.
  chart->chart.series.resize(1);
  chart->chart.targetLines.resize(1);
  // The rows for series 3 and target 2 now point past their lists. Their writes are dropped and
  // the lists do not grow.
  ASSERT_TRUE(Change("Series 3 name", wxVariant("ghost")));
  ASSERT_TRUE(Change("Target 2 label", wxVariant("ghost")));
  EXPECT_EQ(chart->chart.series.size(), 1u);
  EXPECT_EQ(chart->chart.targetLines.size(), 1u);
  EXPECT_NE(chart->chart.series[0].name, "ghost");
  EXPECT_NE(chart->chart.targetLines[0].label, "ghost");
  // Still normalised and marked modified.
  EXPECT_EQ(host.modifiedCalls, 2);
}

// Mend: "nan" and "inf" read as real numbers; a target line keeps its value.
TEST_F(ChartPageTest, NonFiniteTargetValueIsNotStored) {
  chart->chart.targetLines.resize(1);
  chart->chart.targetLines[0].value = 7.5;
  Show();
  // Each non-finite value leaves 7.5 both stored and shown, and none of them counts as a
  // modification.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    SendChanged("Target 1 value", wxVariant(bad));
    EXPECT_DOUBLE_EQ(chart->chart.targetLines[0].value, 7.5);
    EXPECT_DOUBLE_EQ(Value("Target 1 value").GetDouble(), 7.5);
  }
  EXPECT_EQ(host.modifiedCalls, 0);
  // The definition still passes validation afterwards.
  EXPECT_TRUE(ValidateChart(chart->chart, nullptr));
}

TEST_F(ChartPageTest, TargetValueTypedAsTextReadsWithAPoint) {
  chart->chart.targetLines.resize(1);
  Show();
  wxPGProperty* row = Find("Target 1 value");
  ASSERT_NE(row, nullptr);
  wxVariant typed;
  // The text goes through the row's own StringToValue, so the point is read as the decimal
  // separator.
  ASSERT_TRUE(row->StringToValue(typed, "2.75"));
  ASSERT_TRUE(Change("Target 1 value", typed));
  EXPECT_DOUBLE_EQ(chart->chart.targetLines[0].value, 2.75);
  EXPECT_EQ(Text("Target 1 value"), "2.75");
}

TEST_F(ChartPageTest, ColourLeftWithoutValueTakesTheDefault) {
  chart->chart.series[0].color = wxColour(1, 2, 3);
  chart->chart.targetLines.resize(1);
  Show();
  // An empty variant stores each colour's default: (220,220,220) for the grid and (192,0,0) for a
  // target line.
  SendChanged("Grid color", wxVariant());
  EXPECT_EQ(chart->chart.gridColor, wxColour(220, 220, 220));
  SendChanged("Target 1 color", wxVariant());
  EXPECT_EQ(chart->chart.targetLines[0].color, wxColour(192, 0, 0));
  // A series without a colour goes back to its palette colour.
  SendChanged("Series 1 color", wxVariant());
  EXPECT_FALSE(chart->chart.series[0].color.IsOk());
}

TEST_F(ChartPageTest, UnknownRowWritesNothingButFinishes) {
  Show();
  // A copy is kept so the whole definition can be compared afterwards.
  const ChartDefinition before = chart->chart;
  // The rows "Series" and "Target 1" have no field part after the item name, so they match no
  // field.
  inspector->GetPropertyPage()->Append(new wxStringProperty("Series", wxPG_LABEL, ""));
  inspector->GetPropertyPage()->Append(new wxStringProperty("Target 1", wxPG_LABEL, ""));
  ASSERT_TRUE(Change("Series", wxVariant("x")));
  ASSERT_TRUE(Change("Target 1", wxVariant("x")));
  // Nothing is written, yet each change still counts as one modification and one repaint.
  EXPECT_EQ(chart->chart, before);
  EXPECT_EQ(host.modifiedCalls, 2);
  EXPECT_EQ(host.repaints, 2);
}

}  // namespace
}  // namespace inspectortest
