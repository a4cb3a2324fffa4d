// Chart preparation over prepared data filled in by hand: no database.
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "chart/data/chart_data_builder.h"
#include "run_support/generation_control.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

using namespace reportchart;

// keys holds one entry per group level. A shorter list leaves the deeper levels without a key for
// that row.
struct TestRow {
  wxString region;
  wxString amount;
  wxString pivot;
  std::vector<wxString> keys;  // group keys, one per level
};

class ReportChartDataTest : public ::testing::Test {
 protected:
  // The single Details section holds every chart that AddChart creates.
  void SetUp() override {
    section = new QuorvelSection("Details", 100, 0, SectionKind::Details, true, 0, wxColour(255, 255, 255),
                                 wxString(), wxString());
    report.sections.push_back(section);
    SetColumns();
  }

  // Three data columns, a variable column and a summary column; dataColumnCount 3 marks the first
  // three as data. Charts accept the variable as a category, but the summary is refused as a value
  // (see SummaryIsNoValueColumn). UnchangedChartsCountACacheHit calls this again after clearing
  // prepared data.
  void SetColumns() {
    report.columnNames = {"region", "amount", "pivot", "{@label}", "{#total}"};
    report.columnTables = {"sales", "sales", "sales", "variable", "summary"};
    report.columnTypes = {"text", "real", "text", "string", "SUM"};
    report.columnKinds = {PreparedColumnKind::DataColumn, PreparedColumnKind::DataColumn,
                          PreparedColumnKind::DataColumn, PreparedColumnKind::Variable,
                          PreparedColumnKind::Summary};
    report.columnExpressions.assign(report.columnNames.size(), wxString());
    report.dataColumnCount = 3;
  }

  // front() relies on a new chart shape starting with one series. The chart sums amounts per
  // region.
  DragShape* AddChart(const wxString& name) {
    auto* shape = new DragShape(ShapeKind::Chart, name, wxString(), section);
    shape->chart.categoryExpression = "sales.region";
    shape->chart.series.front().valueExpression = "sales.amount";
    section->shapes.push_back(shape);
    return shape;
  }

  // The default expression groups by region, matching the first key in each TestRow.
  void AddGroup(const wxString& id, const wxString& name, bool enabled = true,
                const wxString& expression = "{$sales.region}") {
    ReportGroup group;
    group.id = id;
    group.name = name;
    group.enabled = enabled;
    group.expression = expression;
    report.groups->groups.push_back(group);
  }

  // Replaces the prepared rows; the variable column repeats the region.
  void SetRows(const std::vector<TestRow>& rows) {
    // The old rows are freed with the old count before rowCount is overwritten.
    DeletePreparedRows(report.rows, report.rowCount);
    report.rowCount = static_cast<std::int32_t>(rows.size());
    report.rowCapacity = report.rowCount + 1;
    report.rows = NewPreparedRowArray(static_cast<size_t>(report.rowCapacity));
    // Group keys are rebuilt in step with the rows, one AppendRow per row, so row i and its keys
    // share an index.
    report.groupKeys.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      PreparedRow row = NewPreparedRow(report.columnNames.size());
      row[0].push_back(rows[i].region);
      row[1].push_back(rows[i].amount);
      row[2].push_back(rows[i].pivot);
      row[3].push_back(rows[i].region);
      row[4].push_back("0");
      report.rows[i] = row;
      report.groupKeys.AppendRow(rows[i].keys);
    }
  }

  // Only maxDataMiB is changed from the default settings: 256 unless a test lowers it to 1 or 2.
  // bytes, error and control may each be null.
  bool Prepare(std::uint64_t* bytes = nullptr, wxString* error = nullptr,
               const std::shared_ptr<QuorvelGenerationControl>& control = nullptr, std::uint32_t maxDataMiB = 256) {
    GenerationSettings settings;
    settings.maxDataMiB = maxDataMiB;
    return report.PrepareChartData(settings, control, bytes, error);
  }

  // A null data yields an empty list, so the comparisons fail instead of dereferencing null.
  static std::vector<wxString> Labels(const std::shared_ptr<PreparedData>& data) {
    std::vector<wxString> labels;
    if (data) {
      for (const PreparedCategory& c : data->categories) labels.push_back(c.label);
    }
    return labels;
  }

  Quorvel report{"Sales"};
  QuorvelSection* section = nullptr;
};

// A whole-report chart is stored under firstRow -1. "2,5" reads as 2.5, so A = 1 + 3 = 4. bytes is
// added to, not replaced: 1000 plus byteSize. chartsKey is saved as BuildChartsKey so a later
// unchanged Prepare can count a hit.
TEST_F(ReportChartDataTest, WholeReportChartAggregatesEveryRow) {
  DragShape* chart = AddChart("Totals");
  SetRows({{"A", "1", "", {}}, {"B", "2,5", "", {}}, {"A", "3", "", {}}});
  std::uint64_t bytes = 1000;
  wxString error = "stale";
  ASSERT_TRUE(Prepare(&bytes, &error));
  EXPECT_TRUE(error.empty());

  ASSERT_EQ(report.preparedCharts.size(), 1u);
  const auto data = report.FindPreparedChartData(chart, 2);
  ASSERT_TRUE(data);
  EXPECT_EQ(data, report.preparedCharts.at(ChartDataKey{chart, -1}));
  EXPECT_EQ(Labels(data), (std::vector<wxString>{"A", "B"}));
  EXPECT_EQ(data->categories[0].values, std::vector<double>{4.0});
  EXPECT_EQ(data->categories[1].values, std::vector<double>{2.5});
  EXPECT_EQ(data->sourceRows, 3u);
  EXPECT_EQ(report.chartBytes, data->byteSize);
  EXPECT_EQ(report.statistics.chartBytes, data->byteSize);
  EXPECT_EQ(bytes, 1000 + data->byteSize);
  EXPECT_EQ(report.statistics.chartBuilds, 1u);
  EXPECT_EQ(report.chartsKey, report.BuildChartsKey());
  // Any row finds the whole-report data, also one outside the table.
  EXPECT_EQ(report.FindPreparedChartData(chart, -5), data);
}

// The variable column repeats the region, so Count gives A = 2.
TEST_F(ReportChartDataTest, VariableColumnsServeAsCategories) {
  DragShape* chart = AddChart("ByLabel");
  chart->chart.categoryExpression = "{@label}";
  chart->chart.series.front().aggregate = ChartAggregate::Count;
  SetRows({{"A", "", "", {}}, {"A", "", "", {}}});
  ASSERT_TRUE(Prepare());
  const auto data = report.FindPreparedChartData(chart, 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(Labels(data), std::vector<wxString>{"A"});
  EXPECT_EQ(data->categories[0].values, std::vector<double>{2.0});
}

// April and May fall into 2024-Q2, summing 1 + 2 = 3, and "someday" is kept as its own label.
// After switching to Month, Prepare builds again and splits Q2 into 2024-04 and 2024-05.
TEST_F(ReportChartDataTest, DateCategoriesFallIntoBuckets) {
  DragShape* chart = AddChart("ByQuarter");
  chart->chart.dateBucket = ChartDateBucket::Quarter;
  SetRows({{"2024-04-15", "1", "", {}}, {"2024-05-01", "2", "", {}}, {"someday", "4", "", {}}});
  ASSERT_TRUE(Prepare());
  const auto quarter = report.FindPreparedChartData(chart, 0);
  EXPECT_EQ(Labels(quarter), (std::vector<wxString>{"2024-Q2", "someday"}));
  EXPECT_EQ(quarter->categories[0].values, std::vector<double>{3.0});

  chart->chart.dateBucket = ChartDateBucket::Month;
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Labels(report.FindPreparedChartData(chart, 0)),
            (std::vector<wxString>{"2024-04", "2024-05", "someday"}));
}

// On an unchanged key the second Prepare reuses the same data pointer. It builds nothing, adds no
// bytes to the caller's 77 and reports no progress.
TEST_F(ReportChartDataTest, UnchangedChartsCountACacheHit) {
  DragShape* chart = AddChart("Totals");
  SetRows({{"A", "1", "", {}}});
  ASSERT_TRUE(Prepare());
  const auto first = report.FindPreparedChartData(chart, 0);
  std::uint64_t bytes = 77;
  auto control = std::make_shared<QuorvelGenerationControl>();
  ASSERT_TRUE(Prepare(&bytes, nullptr, control));
  EXPECT_EQ(report.statistics.chartCacheHits, 1u);
  EXPECT_EQ(report.statistics.chartBuilds, 1u);
  EXPECT_EQ(report.FindPreparedChartData(chart, 0), first);
  EXPECT_EQ(bytes, 77u);
  EXPECT_EQ(control->GetProgress().stage, 0);  // no progress on a hit

  // Cleared prepared data drop the key, so everything is built again.
  report.ClearPreparedData();
  SetColumns();
  SetRows({{"A", "1", "", {}}});
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(report.statistics.chartBuilds, 2u);
}

struct KeyEdit {
  const char* name;
  void (*edit)(DragShape&);
  bool changesKey;
};

void PrintTo(const KeyEdit& e, std::ostream* os) { *os << e.name; }

class ChartsKeyTest : public ReportChartDataTest, public ::testing::WithParamInterface<KeyEdit> {};

// Two charts make the key cover more than one entry, and only the first is edited. After the next
// Prepare a cache hit is counted exactly when the key did not change.
TEST_P(ChartsKeyTest, FollowsWhatChangesChartData) {
  DragShape* chart = AddChart("Totals");
  AddChart("Second");
  SetRows({{"A", "1", "", {}}});
  ASSERT_TRUE(Prepare());
  const wxString before = report.BuildChartsKey();
  GetParam().edit(*chart);
  EXPECT_EQ(report.BuildChartsKey() != before, GetParam().changesKey);
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(report.statistics.chartCacheHits, GetParam().changesKey ? 0u : 1u);
}

// The name enters the key (see "2:Ab" below) and so does the series colour, while layout position,
// legend and title do not.
INSTANTIATE_TEST_SUITE_P(
    Edits, ChartsKeyTest,
    ::testing::Values(KeyEdit{"Rename", [](DragShape& s) { s.name = "Renamed"; }, true},
                      KeyEdit{"SeriesColour", [](DragShape& s) { s.chart.series[0].color = wxColour(9, 9, 9); }, true},
                      KeyEdit{"Category", [](DragShape& s) { s.chart.categoryExpression = "{@label}"; }, true},
                      KeyEdit{"Legend", [](DragShape& s) { s.chart.legend = ChartLegendPosition::Top; }, false},
                      KeyEdit{"Title", [](DragShape& s) { s.chart.title = "New title"; }, false},
                      KeyEdit{"Position", [](DragShape& s) { s.x += 40; }, false}),
    [](const ::testing::TestParamInfo<KeyEdit>& info) { return std::string(info.param.name); });

// A label shape is not counted, so a report with only a label gives "0|". One chart gives "1|"
// followed by its length-prefixed name. Lookups for a non-chart shape or a null shape return
// nothing.
TEST_F(ReportChartDataTest, KeyCountsChartsAndSkipsOtherElements) {
  auto* label = new DragShape(ShapeKind::Label, "Caption", "text", section);
  section->shapes.push_back(label);
  EXPECT_EQ(report.BuildChartsKey(), "0|");
  AddChart("Ab");
  EXPECT_TRUE(report.BuildChartsKey().StartsWith("1|2:Ab"));
  EXPECT_FALSE(report.FindPreparedChartData(label, 0));
  EXPECT_FALSE(report.FindPreparedChartData(nullptr, 0));
}

// Rows 0-1 are N, rows 2-4 are S and row 5 is W, so the runs start at 0, 2 and 5 and each builds
// once. S sums 3 + 4 + 5 = 12 over 3 rows. Row 6 lies past the table, and -1 belongs to no run.
// chartBytes is the sum over all stored entries.
TEST_F(ReportChartDataTest, GroupChartGetsOneEntryPerRun) {
  AddGroup("g_region", "Region");
  DragShape* chart = AddChart("PerRegion");
  chart->chart.scope = ChartScope::CurrentGroup;
  chart->chart.groupId = "REGION";  // found by name, letter case ignored
  SetRows({{"N", "1", "", {"N"}},
           {"N", "2", "", {"N"}},
           {"S", "3", "", {"S"}},
           {"S", "4", "", {"S"}},
           {"S", "5", "", {"S"}},
           {"W", "6", "", {"W"}}});
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(report.preparedCharts.size(), 3u);
  for (std::int32_t first : {0, 2, 5}) EXPECT_TRUE(report.preparedCharts.count(ChartDataKey{chart, first})) << first;
  EXPECT_EQ(report.statistics.chartBuilds, 3u);

  const auto second = report.preparedCharts.at(ChartDataKey{chart, 2});
  for (std::int32_t row : {2, 3, 4}) EXPECT_EQ(report.FindPreparedChartData(chart, row), second) << row;
  EXPECT_EQ(Labels(second), std::vector<wxString>{"S"});
  EXPECT_EQ(second->categories[0].values, std::vector<double>{12.0});
  EXPECT_EQ(second->sourceRows, 3u);
  EXPECT_EQ(Labels(report.FindPreparedChartData(chart, 1)), std::vector<wxString>{"N"});
  EXPECT_FALSE(report.FindPreparedChartData(chart, 6));
  EXPECT_FALSE(report.FindPreparedChartData(chart, -1));

  std::uint64_t total = 0;
  for (const auto& [key, data] : report.preparedCharts) total += data->byteSize;
  EXPECT_EQ(report.chartBytes, total);
}

// The year change from 2023 to 2024 splits N at row 2, and the region change starts S at 3. Rows 5
// and 6 have no region key and each form a run of their own, giving 0, 2, 3, 5, 6. Row 4 therefore
// finds the run starting at 3.
TEST_F(ReportChartDataTest, InnerGroupRunsSplitAtOuterKeysAndMissingKeys) {
  AddGroup("year", "Year", true, "{$sales.pivot}");
  AddGroup("region", "Region");
  DragShape* chart = AddChart("PerRegion");
  chart->chart.scope = ChartScope::CurrentGroup;
  chart->chart.groupId = "region";
  SetRows({{"N", "1", "", {"2023", "N"}},
           {"N", "1", "", {"2023", "N"}},
           {"N", "1", "", {"2024", "N"}},
           {"S", "1", "", {"2024", "S"}},
           {"S", "1", "", {"2024", "S"}},
           {"S", "1", "", {"2024"}},
           {"S", "1", "", {"2024"}}});
  ASSERT_TRUE(Prepare());
  std::vector<std::int32_t> firsts;
  for (const auto& [key, data] : report.preparedCharts) firsts.push_back(key.firstRow);
  EXPECT_EQ(firsts, (std::vector<std::int32_t>{0, 2, 3, 5, 6}));
  EXPECT_EQ(report.FindPreparedChartData(chart, 4), report.preparedCharts.at(ChartDataKey{chart, 3}));
  EXPECT_EQ(report.FindPreparedChartData(chart, 6), report.preparedCharts.at(ChartDataKey{chart, 6}));
}

// A chart that cannot be aggregated keeps its reason as its data; the
// preparation goes on with the other charts.
struct StoredProblem {
  const char* name;
  void (*setUp)(DragShape&, QuorvelGroups&);
  const char* message;
};

void PrintTo(const StoredProblem& p, std::ostream* os) { *os << p.name; }

class StoredProblemTest : public ReportChartDataTest, public ::testing::WithParamInterface<StoredProblem> {};

// The broken chart is stored under -1 with its message, no categories and 0 bytes. Prepare still
// succeeds with an empty error. Only the good chart counts as a build and toward chartBytes.
TEST_P(StoredProblemTest, ChartShowsItsMessageAndOthersPrepare) {
  DragShape* broken = AddChart("Broken");
  DragShape* good = AddChart("Good");
  GetParam().setUp(*broken, *report.groups);
  SetRows({{"A", "1", "P", {"A"}}, {"B", "2", "Q", {"B"}}});
  wxString error;
  ASSERT_TRUE(Prepare(nullptr, &error));
  EXPECT_TRUE(error.empty());

  ASSERT_TRUE(report.preparedCharts.count(ChartDataKey{broken, -1}));
  const auto stored = report.preparedCharts.at(ChartDataKey{broken, -1});
  EXPECT_EQ(stored->message, GetParam().message);
  EXPECT_TRUE(stored->categories.empty());
  EXPECT_EQ(stored->byteSize, 0u);
  // Group charts find their message too, from any row.
  EXPECT_EQ(report.FindPreparedChartData(broken, 1), stored);

  EXPECT_EQ(Labels(report.FindPreparedChartData(good, 0)), (std::vector<wxString>{"A", "B"}));
  EXPECT_EQ(report.statistics.chartBuilds, 1u);
  EXPECT_EQ(report.chartBytes, report.FindPreparedChartData(good, 0)->byteSize);
}

// Missing category, pivot or value columns each name the missing field. A summary column is not
// accepted as a value. The category is checked before the values. An empty category expression
// fails definition checks. An unknown, disabled or expression-less group all share one message.
INSTANTIATE_TEST_SUITE_P(
    Problems, StoredProblemTest,
    ::testing::Values(
        StoredProblem{"MissingCategory",
                      [](DragShape& s, QuorvelGroups&) { s.chart.categoryExpression = "sales.nope"; },
                      "Category field was not found: sales.nope"},
        StoredProblem{"MissingPivot",
                      [](DragShape& s, QuorvelGroups&) {
                        s.chart.dynamicSeries = true;
                        s.chart.pivotExpression = "sales.year";
                      },
                      "Pivot field was not found: sales.year"},
        StoredProblem{"MissingValue",
                      [](DragShape& s, QuorvelGroups&) {
                        ChartSeries extra = s.chart.series[0];
                        extra.id = "series_2";
                        extra.valueExpression = "sales.cost";
                        s.chart.series.push_back(extra);
                      },
                      "Value field was not found: sales.cost"},
        StoredProblem{"SummaryIsNoValueColumn",
                      [](DragShape& s, QuorvelGroups&) { s.chart.series[0].valueExpression = "{#total}"; },
                      "Value field was not found: {#total}"},
        StoredProblem{"FirstMissingColumnWins",
                      [](DragShape& s, QuorvelGroups&) {
                        s.chart.categoryExpression = "sales.nope";
                        s.chart.series[0].valueExpression = "sales.cost";
                      },
                      "Category field was not found: sales.nope"},
        StoredProblem{"InvalidDefinition",
                      [](DragShape& s, QuorvelGroups&) { s.chart.categoryExpression.clear(); },
                      "Chart category expression is empty."},
        StoredProblem{"UnknownGroup",
                      [](DragShape& s, QuorvelGroups&) {
                        s.chart.scope = ChartScope::CurrentGroup;
                        s.chart.groupId = "nowhere";
                      },
                      "The chart references an unavailable group."},
        StoredProblem{"DisabledGroup",
                      [](DragShape& s, QuorvelGroups& groups) {
                        ReportGroup g;
                        g.id = "g";
                        g.name = "G";
                        g.expression = "{$sales.region}";
                        g.enabled = false;
                        groups.groups.push_back(g);
                        s.chart.scope = ChartScope::CurrentGroup;
                        s.chart.groupId = "g";
                      },
                      "The chart references an unavailable group."},
        StoredProblem{"GroupWithoutExpression",
                      [](DragShape& s, QuorvelGroups& groups) {
                        ReportGroup g;
                        g.id = "g";
                        g.name = "G";
                        groups.groups.push_back(g);
                        s.chart.scope = ChartScope::CurrentGroup;
                        s.chart.groupId = "g";
                      },
                      "The chart references an unavailable group."}),
    [](const ::testing::TestParamInfo<StoredProblem>& info) { return std::string(info.param.name); });

TEST_F(ReportChartDataTest, NoRows) {
  AddGroup("g", "G");
  DragShape* whole = AddChart("Whole");
  // With no rows a whole-report chart still gets empty data with no message. A group chart gets no
  // entry because there are no runs. Progress still reaches PreparingCharts at 96.
  whole->chart.categoryExpression = "sales.nope";  // no rows: a missing column is no error
  DragShape* grouped = AddChart("Grouped");
  grouped->chart.scope = ChartScope::CurrentGroup;
  grouped->chart.groupId = "g";
  SetRows({});
  auto control = std::make_shared<QuorvelGenerationControl>();
  ASSERT_TRUE(Prepare(nullptr, nullptr, control));

  const auto data = report.FindPreparedChartData(whole, 0);
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->categories.empty());
  EXPECT_TRUE(data->message.empty());
  EXPECT_EQ(data->sourceRows, 0u);
  EXPECT_EQ(report.preparedCharts.size(), 1u);
  EXPECT_FALSE(report.FindPreparedChartData(grouped, 0));
  const GenerationProgress progress = control->GetProgress();
  EXPECT_EQ(progress.stage, GenerationStage::PreparingCharts);
  EXPECT_EQ(progress.percent, 96);
}

// Progress reports the 2 rows and the caller's 500 bytes plus chartBytes, and the output bytes
// match it.
TEST_F(ReportChartDataTest, ProgressEndsAt96WithRowsAndBytes) {
  AddChart("One");
  AddChart("Two");
  AddChart("Three");
  SetRows({{"A", "1", "", {}}, {"B", "1", "", {}}});
  auto control = std::make_shared<QuorvelGenerationControl>();
  std::uint64_t bytes = 500;
  ASSERT_TRUE(Prepare(&bytes, nullptr, control));
  const GenerationProgress progress = control->GetProgress();
  EXPECT_EQ(progress.stage, GenerationStage::PreparingCharts);
  EXPECT_EQ(progress.percent, 96);
  EXPECT_EQ(progress.rows, 2u);
  EXPECT_EQ(progress.bytes, 500 + report.chartBytes);
  EXPECT_EQ(bytes, progress.bytes);
}

// Prepares once under a roomy limit, then edits the chart so that the next
// preparation must build again.
class ChartCacheKeptTest : public ReportChartDataTest {
 protected:
  // The snapshot is taken after a successful first Prepare. Renaming the series then changes the
  // key, so each test's Prepare must build again.
  void SetUp() override {
    ReportChartDataTest::SetUp();
    chart = AddChart("Totals");
    SetRows({{"A", "1", "P", {}}, {"B", "2", "Q", {}}, {"C", "3", "R", {}}});
    ASSERT_TRUE(Prepare());
    kept = report.preparedCharts;
    keptKey = report.chartsKey;
    keptBytes = report.chartBytes;
    // Same length as "Series 1", so the new data take as many bytes.
    chart->chart.series[0].name = "Series 2";
  }

  // A failed Prepare must leave the map, the key and both byte totals exactly as they were.
  void ExpectCacheKept() {
    EXPECT_EQ(report.preparedCharts, kept);
    EXPECT_EQ(report.chartsKey, keptKey);
    EXPECT_EQ(report.chartBytes, keptBytes);
    EXPECT_EQ(report.statistics.chartBytes, keptBytes);
  }

  DragShape* chart = nullptr;
  PreparedChartMap kept;
  wxString keptKey;
  std::uint64_t keptBytes = 0;
};

// 1 MiB is 1048576 bytes, and the rebuild takes keptBytes again. Starting at limit - keptBytes + 1
// ends one byte over, so Prepare fails with bytes untouched. A start already at twice the limit
// also fails. A start of limit - keptBytes ends exactly at the limit and passes, so the limit
// itself is allowed.
TEST_F(ChartCacheKeptTest, MemoryLimitFailsAtItsBoundary) {
  const std::uint64_t limit = 1048576;

  std::uint64_t bytes = limit - keptBytes + 1;
  wxString error;
  EXPECT_FALSE(Prepare(&bytes, &error, nullptr, 1));
  EXPECT_EQ(error, "Chart data memory limit exceeded (1 MiB).");
  EXPECT_EQ(bytes, limit - keptBytes + 1);
  ExpectCacheKept();

  bytes = 2 * limit;  // already beyond the limit
  EXPECT_FALSE(Prepare(&bytes, &error, nullptr, 1));
  EXPECT_EQ(error, "Chart data memory limit exceeded (1 MiB).");

  bytes = limit - keptBytes;  // exactly full
  EXPECT_TRUE(Prepare(&bytes, &error, nullptr, 1)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(bytes, limit);
}

TEST_F(ChartCacheKeptTest, ChartsTogetherAboveTheLimitFail) {
  // Long labels: 3 categories of about 40000 characters each per chart.
  std::vector<TestRow> rows;
  // Each chart has 3 labels of 40000 characters at 2 bytes each, about 240000 bytes. Five charts
  // take about 1200000 bytes, above 1048576 but below 2 MiB, so 1 fails and 2 passes.
  for (const char* letter : {"A", "B", "C"}) rows.push_back({wxString(letter[0], 40000), "1", "", {}});
  SetRows(rows);
  for (int i = 0; i < 4; ++i) AddChart(wxString::Format("Extra%d", i));
  wxString error;
  EXPECT_FALSE(Prepare(nullptr, &error, nullptr, 1));
  EXPECT_EQ(error, "Chart data memory limit exceeded (1 MiB).");
  ExpectCacheKept();
  EXPECT_TRUE(Prepare(nullptr, &error, nullptr, 2)) << error;
}

// A cancel requested before Prepare returns false with an empty error, keeps bytes and the cache,
// and leaves progress at 94, short of the 96 that finishes the charts stage.
TEST_F(ChartCacheKeptTest, CancelBeforeTheChartsStopsWithoutMessage) {
  auto control = std::make_shared<QuorvelGenerationControl>();
  control->RequestCancel(CancelReason::Cancelled);
  std::uint64_t bytes = 5;
  wxString error = "stale";
  EXPECT_FALSE(Prepare(&bytes, &error, control));
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(bytes, 5u);
  ExpectCacheKept();
  EXPECT_EQ(control->GetProgress().percent, 94);
}

// Pivots P, Q and R exceed the dynamic limit of 2 with Other off. The builder's message comes back
// prefixed with the chart name in quotes.
TEST_F(ChartCacheKeptTest, BuilderFailureNamesTheChart) {
  chart->chart.dynamicSeries = true;
  chart->chart.pivotExpression = "sales.pivot";
  chart->chart.dynamicSeriesLimit = 2;
  chart->chart.includeDynamicOther = false;
  wxString error;
  EXPECT_FALSE(Prepare(nullptr, &error));
  EXPECT_EQ(error, "Chart 'Totals': Chart dynamic series limit exceeded.");
  ExpectCacheKept();
}

}  // namespace
