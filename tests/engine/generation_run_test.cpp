/*
 * Runs Quorvel::GenerateWithControl end to end. Some runs use real SQLite files made per test.
 * Others use a fake driver whose connections follow the global g_script, so that connect failures,
 * query failures, thrown exceptions, cancels and time-outs can be produced on demand. The
 * GenerationRunTest fixture resets g_script and registers the fake driver in SetUp. Each call to
 * Generate makes a new control and keeps it, with the error text, so a test can inspect progress
 * and messages afterwards. The tests cover prepared cells and chart data, the data cache key,
 * exact row and byte limits, cancelling and timing out while waiting, querying, compiling or
 * calculating, message wording and password redaction, and the preparation lock shared by
 * concurrent runs.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "base/debug_log.h"
#include "run_support/generation_control.h"
#include "engine/formula_sandbox.h"
#include "engine/generation_run_support.h"
#include "generation_run_test_support.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "support/processor_time.h"
#include "support/report_fixture.h"
#include "support/slow_compile.h"

// Readable failure output.
void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

namespace {

using namespace std::chrono_literals;
using generationtest::PreparedTable;

// Converts a UTF-8 literal to wxString so that test texts such as Polish words keep their
// characters.
wxString U8(const char* text) { return wxString::FromUTF8(text); }

// ---------------------------------------------------------------------------
// A driver whose connections do what the test says, to reach the endings a
// real server gives only by chance.

struct FakeScript {
  // When set, the driver returns an empty connection pointer instead of a connection.
  bool createNull = false;
  // When set, the driver hands out a FakeStreamingConnection, so the query goes through
  // ExecuteStreaming instead of Execute.
  bool streaming = false;
  // When false, Connect fails and passes connectError on as its message.
  bool connectOk = true;
  wxString connectError;
  // Runs inside Execute/ExecuteStreaming; the query then fails with
  // queryError when queryOk is false.
  std::function<void()> during;
  // Checked only after the during hook and any scripted throw have run.
  bool queryOk = true;
  wxString queryError;
  // 0 nothing, 1 std::bad_alloc, 2 runtime_error("boom"), 3 runtime_error(""), 4 an int,
  // 5 runtime_error with bytes that are not UTF-8.
  int throwKind = 0;
  // Result columns and rows (all cells text) handed on a successful query.
  std::vector<wxString> columns;
  // Each row is expected to hold one cell per entry of columns.
  std::vector<std::vector<wxString>> rows;

  // What happened.
  int disconnects = 0;
  int cancels = 0;
  // Records whether ExecuteStreaming received options, so that a test can check the limits and
  // cancel flag the run passed down.
  bool sawOptions = false;
  StreamingOptions options;
};

// Global because the driver creates connections without any way to hand them a script. SetUp
// replaces it with a fresh FakeScript so that counters never carry over between tests.
FakeScript g_script;
std::mutex g_scriptMutex;

// Must match the Driver= part of kFakeConnection; that is how a report's connection string selects
// this driver.
const char kFakeDriver[] = "Quorvels Fake Driver";
// The password must never reach a message or the debug log.
const char kFakeConnection[] = "Driver=Quorvels Fake Driver;Data Source=fake;Version=3;Password=hunter2-secret";

// Throws the exception chosen by throwKind; any other value returns normally so the query carries
// on.
void ThrowAsScripted() {
  switch (g_script.throwKind) {
    case 1: throw std::bad_alloc();
    case 2: throw std::runtime_error("boom");
    case 3: throw std::runtime_error("");
    case 4: throw 42;
    case 5: throw std::runtime_error("bad \xFF byte \xC3(");
    default: break;
  }
}

// Buffered connection: builds the whole result in memory and returns it from Execute. Connect
// ignores the connection info it is given.
class FakeConnection : public IDbConnection {
 public:
  bool Connect(const DbConnectionInfo&, wxString* error) override {
    if (g_script.connectOk) {
      connected = true;
      return true;
    }
    if (error) *error = g_script.connectError;
    return false;
  }
  // Counts every disconnect; the tests expect exactly one per run that connected, whether the
  // query succeeded, failed or threw.
  void Disconnect() override {
    connected = false;
    ++g_script.disconnects;
  }
  bool IsConnected() const override { return connected; }
  // Runs in a fixed order: the during hook first (so a test can cancel or time out while the query
  // is running), then any scripted throw, then the scripted failure, and only then the result.
  bool Execute(const wxString&, QueryResult* result, wxString* error) override {
    if (g_script.during) g_script.during();
    ThrowAsScripted();
    if (!g_script.queryOk) {
      if (error) *error = g_script.queryError;
      return false;
    }
    result->Clear();
    // With no columns the call succeeds but adds no result set. This is how an UPDATE-style query
    // with no table is produced.
    if (g_script.columns.empty()) return true;
    ResultSet set;
    for (const wxString& name : g_script.columns) set.columns.push_back({name, "TEXT"});
    for (const auto& row : g_script.rows) {
      for (const wxString& cell : row) {
        const std::string bytes = cell.utf8_string();
        // Each cell stores its offset into the shared arena and its byte length. For example, the
        // row {"1", "żółw"} gives cells {0,1} and {1,7}, because the second word takes seven UTF-8
        // bytes.
        set.cells.push_back({static_cast<uint32_t>(set.arena.size()), static_cast<int32_t>(bytes.size())});
        set.arena.insert(set.arena.end(), bytes.begin(), bytes.end());
      }
      ++set.rowCount;
    }
    result->sets.push_back(std::move(set));
    return true;
  }
  // Only counted; the call is never interrupted here. Cancel tests pair it with queryOk false to
  // act as an interrupted query.
  void Cancel() override { ++g_script.cancels; }

 protected:
  bool connected = false;
};

// Streams rows into the run's sink one at a time instead of building a result set, and records the
// options it was given.
class FakeStreamingConnection : public FakeConnection, public IDbStreamingConnection {
 public:
  bool ExecuteStreaming(const wxString&, IDbStreamSink* sink, const StreamingOptions* options,
                        wxString* error) override {
    // The options are copied, so the test can read them after the run has ended.
    g_script.sawOptions = options != nullptr;
    if (options) g_script.options = *options;
    if (g_script.during) g_script.during();
    ThrowAsScripted();
    if (!g_script.queryOk) {
      if (error) *error = g_script.queryError;
      return false;
    }
    std::vector<ResultColumn> columns;
    for (const wxString& name : g_script.columns) columns.push_back({name, "TEXT"});
    // If the sink refuses the columns, the call returns false and keeps whatever error the sink
    // wrote.
    if (!sink->BeginResultSet(columns, error)) return false;
    for (const auto& row : g_script.rows) {
      std::vector<std::string> bytes;
      for (const wxString& cell : row) bytes.push_back(cell.utf8_string());
      // Each cell only points into bytes, so bytes must stay alive until Row returns for this row.
      std::vector<StreamCell> cells;
      for (const std::string& b : bytes) cells.push_back({b.data(), static_cast<uint32_t>(b.size()), false});
      if (!sink->Row(cells.data(), static_cast<uint32_t>(cells.size()), error)) return false;
    }
    return sink->EndResultSet(columns.empty() ? 3 : -1, error);
  }
};

class FakeDriver : public IDatabaseDriver {
 public:
  wxString Name() const override { return kFakeDriver; }
  // Checks the script's flags at the moment a connection is created, so tests must set them before
  // calling Generate.
  std::shared_ptr<IDbConnection> CreateConnection() const override {
    if (g_script.createNull) return {};
    if (g_script.streaming) return std::make_shared<FakeStreamingConnection>();
    return std::make_shared<FakeConnection>();
  }
};

// ---------------------------------------------------------------------------

class GenerationRunTest : public testing::Test {
 protected:
  // The run's drivers are registered first. The fake driver is registered on every SetUp, but only
  // the first registration is accepted.
  void SetUp() override {
    EnsureDriversRegistered();
    RegisterDriver(std::make_unique<FakeDriver>());  // once; later calls are refused
    g_script = FakeScript();
    // A zero time-out is the fixture's default. The tests that need a time-out set their own
    // value.
    settings.timeoutSeconds = 0;
  }
  // Turns off the debug log and clears its folder, so a later test never writes into a folder that
  // has already been removed.
  void TearDown() override {
    SetDebugLogEnabled(false);
    SetDebugLogFolderForTesting(wxString());
  }

  // A report on a real SQLite file made from the script.
  void UseSqlite(const std::string& script, const wxString& sql) {
    std::string error;
    const std::string file = folder.File("data.db");
    ASSERT_TRUE(CreateSqliteDatabase(file, script, &error)) << error;
    report.SetConnectionString(SqliteConnectionString(file));
    report.sql = sql;
  }
  void UseFake(const wxString& sql = "SELECT a FROM t") {
    report.SetConnectionString(kFakeConnection);
    report.sql = sql;
  }

  // Stores the control in the fixture so a test can read its progress after the run. A new control
  // is made for each call because a control is refused once it has been used.
  GenerationResult::Value Generate(std::shared_ptr<QuorvelGenerationControl> control = nullptr) {
    this->control = control ? control : std::make_shared<QuorvelGenerationControl>();
    return report.GenerateWithControl(settings, this->control, &error);
  }

  TempFolder folder;
  Quorvel report{"Orders"};
  GenerationSettings settings;
  std::shared_ptr<QuorvelGenerationControl> control;
  wxString error;
};

// Returns an empty string when the file cannot be opened; tests use that to skip log checks.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- the whole road on a real SQLite file -----------------------------------

TEST_F(GenerationRunTest, OrdersReportPreparedCellByCell) {
  std::string script = "CREATE TABLE orders (id INTEGER PRIMARY KEY, region TEXT, city TEXT, amount REAL, qty INTEGER);";
  for (const std::string& insert : generationtest::OrdersInserts("orders")) script += insert + ";";
  UseSqlite(script, "");
  generationtest::AddOrdersDefinition(report);

  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  EXPECT_TRUE(error.empty()) << error;
  // A successful build marks the data valid, and the cache key matches the one built from the same
  // settings.
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(report.dataCacheKey, report.BuildDataCacheKey(settings));
  EXPECT_TRUE(report.lastError.empty());
  // Four columns come from the query; the rest of the twelve are calculated: two variables, four
  // summaries and two parameters, in that order.
  EXPECT_EQ(report.dataColumnCount, 4);
  EXPECT_EQ(generationtest::Utf8(report.columnNames), generationtest::kOrdersColumnNames);
  EXPECT_EQ(generationtest::Utf8(report.columnTables),
            (std::vector<std::string>{"data", "data", "data", "data", "variable", "variable", "summary", "summary",
                                      "summary", "summary", "parameter", "parameter"}));
  // The kinds follow the same order as the tables above: data, variable, summary and parameter.
  EXPECT_EQ(report.columnKinds, (std::vector<std::int32_t>{4, 4, 4, 4, 5, 5, 7, 7, 7, 7, 6, 6}));

  // SQLite's REAL values print in their shortest form, such as "4.5" and "1.0", unlike the two
  // decimals of a server's DECIMAL column.
  const std::vector<std::vector<std::string>> data = {{"North", "Gdańsk", "4.5", "3"},
                                                      {"North", "Sopot", "5.25", "2"},
                                                      {"South", "Kraków", "7.25", "4"},
                                                      {"South", "Kraków", "2.75", "2"},
                                                      {"South", "Zakopane", "1.0", "5"}};
  const auto table = PreparedTable(report);
  ASSERT_EQ(table.size(), data.size());
  for (std::size_t r = 0; r < table.size(); ++r) {
    std::vector<std::string> expected = data[r];
    expected.insert(expected.end(), generationtest::kOrdersCalculated[r].begin(),
                    generationtest::kOrdersCalculated[r].end());
    EXPECT_EQ(table[r], expected) << "row " << r;
    ASSERT_LT(r, report.groupKeys.size());
    EXPECT_EQ(generationtest::Utf8(report.groupKeys.RowKeys(r)), generationtest::kOrdersGroupKeys[r]) << "row " << r;
  }

  // After a build, progress holds the final stage at 100 percent, with the row count and a nonzero
  // byte count.
  const GenerationProgress progress = control->GetProgress();
  EXPECT_EQ(progress.stage, GenerationStage::DataReady);
  EXPECT_EQ(progress.percent, 100);
  EXPECT_EQ(progress.rows, 5u);
  EXPECT_GT(progress.bytes, 0u);
}

TEST_F(GenerationRunTest, ChartDataArePreparedWithTheRowsAndKeptOnACacheHit) {
  std::string script = "CREATE TABLE orders (id INTEGER PRIMARY KEY, region TEXT, city TEXT, amount REAL, qty INTEGER);";
  for (const std::string& insert : generationtest::OrdersInserts("orders")) script += insert + ";";
  UseSqlite(script, "");
  generationtest::AddOrdersDefinition(report);
  auto* section = new QuorvelSection("Details", 100, 0, SectionKind::Details, true, 0, wxColour(255, 255, 255),
                                     wxString(), wxString());
  report.sections.push_back(section);
  auto* chart = new DragShape(ShapeKind::Chart, "Sales", wxString(), section);
  chart->chart.categoryExpression = "data.region";
  chart->chart.series.front().valueExpression = "data.amount";
  section->shapes.push_back(chart);

  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  // A chart over the whole report gives the same prepared data for any row; here row 3 is asked
  // for, and row 0 later returns the same object.
  const auto data = report.FindPreparedChartData(chart, 3);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->categories.size(), 2u);
  EXPECT_EQ(data->categories[0].label, "North");  // the filter dropped row 1
  ASSERT_EQ(data->categories[0].values.size(), 1u);
  // The category sums are the amounts of the prepared rows: North 4.5 + 5.25 = 9.75, and South
  // 7.25 + 2.75 + 1.0 = 11.0.
  EXPECT_DOUBLE_EQ(data->categories[0].values[0], 9.75);
  EXPECT_EQ(data->categories[1].label, "South");
  ASSERT_EQ(data->categories[1].values.size(), 1u);
  EXPECT_DOUBLE_EQ(data->categories[1].values[0], 11.0);
  EXPECT_EQ(data->sourceRows, 5u);
  EXPECT_EQ(report.chartBytes, data->byteSize);
  EXPECT_GT(control->GetProgress().bytes, report.chartBytes);  // the rows' bytes and the chart's

  // On a cache hit the chart is not built again, and the very same prepared chart object is
  // returned.
  const std::uint64_t builds = report.statistics.chartBuilds;
  ASSERT_EQ(Generate(), GenerationResult::CacheHit) << error;
  EXPECT_EQ(report.statistics.chartBuilds, builds);
  EXPECT_EQ(report.statistics.chartCacheHits, 1u);
  EXPECT_EQ(report.FindPreparedChartData(chart, 0), data);

  // A chart whose category names no column draws its message; the rows stay.
  chart->chart.categoryExpression = "data.missing";
  // The chart's settings are not part of the data cache key, so the run is still a cache hit while
  // the chart data are prepared anew, this time with the error message.
  ASSERT_EQ(Generate(), GenerationResult::CacheHit) << error;
  const auto problem = report.FindPreparedChartData(chart, 0);
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->categories.empty());
  EXPECT_EQ(problem->message, "Category field was not found: data.missing");
  EXPECT_EQ(report.rowCount, 5);
}

// A chart made of columns dragged from the schema: its references name the
// schema table "sales", while the query gives its columns the table "data".
struct DraggedChartCase {
  const char* what;
  const char* category;
  const char* value;
  const char* pivot;  // dynamic series when set
  bool perRegion;     // scope: the current run of a group on region
  // Per range of rows: category, series and value, in the chart's order.
  std::vector<std::vector<std::tuple<const char*, const char*, double>>> expected;
};

// For example, East's amount sums to 10 + 3 = 13 in the dotted and placeholder cases. With the
// pivot on product, East instead splits into Pen 3 and Ink 2 by quantity.
const DraggedChartCase kDraggedChartCases[] = {
    {"dotted", "sales.region", "sales.amount", nullptr, false,
     {{{"East", "Sum", 13.0}, {"West", "Sum", 2.5}, {"North", "Sum", 4.0}}}},
    {"placeholders", "{$sales.region}", "{$sales.amount}", nullptr, false,
     {{{"East", "Sum", 13.0}, {"West", "Sum", 2.5}, {"North", "Sum", 4.0}}}},
    {"pivot", "sales.region", "sales.qty", "sales.product", false,
     {{{"East", "Pen", 3.0}, {"East", "Ink", 2.0}, {"West", "Ink", 1.0}, {"North", "Pad", 2.0}}}},
    {"per group", "sales.product", "sales.amount", nullptr, true,
     {{{"Pen", "Sum", 10.0}, {"Ink", "Sum", 3.0}}, {{"Ink", "Sum", 2.5}}, {{"Pad", "Sum", 4.0}}}},
};

TEST_F(GenerationRunTest, ChartOfDraggedColumnsSumsTheirRows) {
  UseSqlite("CREATE TABLE sales (region TEXT, product TEXT, qty INTEGER, amount REAL);"
            "INSERT INTO sales VALUES ('East', 'Pen', 3, 10), ('East', 'Ink', 2, 3), ('West', 'Ink', 1, 2.5),"
            " ('North', 'Pad', 2, 4);",
            "SELECT region, product, qty, amount FROM sales");
  ReportGroup region;
  region.id = "region";
  region.name = "Region";
  // The group is keyed on the schema name, as a dragged column would be, although the query's
  // columns belong to the table "data".
  region.expression = "sales.region";
  report.groups->AddGroup(region);
  auto* section = new QuorvelSection("Details", 100, 0, SectionKind::Details, true, 0, wxColour(255, 255, 255),
                                     wxString(), wxString());
  report.sections.push_back(section);
  auto* chart = new DragShape(ShapeKind::Chart, "Sales", wxString(), section);
  section->shapes.push_back(chart);

  // All cases reuse one report and one chart. The query never changes, so a run may be built or
  // served from the cache, and only a failure stops the test.
  for (const DraggedChartCase& c : kDraggedChartCases) {
    SCOPED_TRACE(c.what);
    chart->chart.categoryExpression = c.category;
    chart->chart.series.front().name = "Sum";
    chart->chart.series.front().valueExpression = c.value;
    chart->chart.dynamicSeries = c.pivot != nullptr;
    chart->chart.pivotExpression = c.pivot ? c.pivot : "";
    chart->chart.scope = c.perRegion ? reportchart::ChartScope::CurrentGroup : reportchart::ChartScope::WholeReport;
    chart->chart.groupId = c.perRegion ? "region" : "";
    ASSERT_NE(Generate(), GenerationResult::Failed) << error;
    ASSERT_EQ(report.rowCount, 4);
    ASSERT_EQ(report.columnTables.front(), "data");

    // The rows stay in insert order (East, East, West, North), so each run of a region starts at
    // row 0, 2 or 3.
    const std::int32_t firstRows[] = {0, 2, 3};  // where each region's rows begin
    for (size_t range = 0; range < c.expected.size(); ++range) {
      // For a chart scoped to the current group, the row passed in selects that group's run; a
      // whole-report chart always uses row 0.
      const auto data = report.FindPreparedChartData(chart, c.perRegion ? firstRows[range] : 0);
      ASSERT_TRUE(data);
      EXPECT_EQ(data->message, "") << "range " << range;
      std::vector<std::tuple<std::string, std::string, double>> got, want;
      // Only nonzero values are kept, so pivot cells for combinations that do not occur (such as
      // East with Pad) do not have to be listed.
      for (const auto& category : data->categories)
        for (size_t s = 0; s < category.values.size() && s < data->seriesNames.size(); ++s)
          if (category.values[s] != 0)
            got.emplace_back(category.label.utf8_string(), data->seriesNames[s].utf8_string(), category.values[s]);
      for (const auto& [label, series, value] : c.expected[range]) want.emplace_back(label, series, value);
      EXPECT_EQ(got, want) << "range " << range;
    }
  }
}

// With no SQL the run prepares zero rows and still counts as a new revision. The earlier error
// text is left unchanged.
TEST_F(GenerationRunTest, ReportWithoutSqlIsBuiltEmptyWithoutConnecting) {
  UseFake("");
  g_script.createNull = true;  // a connection attempt would fail the run
  report.lastError = "earlier";
  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(report.dataRevision, 1u);
  EXPECT_EQ(report.lastError, "earlier");
  const GenerationProgress progress = control->GetProgress();
  EXPECT_EQ(progress.stage, GenerationStage::DataReady);
  EXPECT_EQ(progress.percent, 100);
  EXPECT_EQ(progress.rows, 0u);
}

// RunGeneration takes its limits from report.generation instead of a caller's settings, so an
// invalid maximum there is refused with its range.
TEST_F(GenerationRunTest, RunGenerationUsesTheReportsOwnSettings) {
  UseFake("");
  report.generation.maxRows = 0;  // invalid: must be refused
  wxString message;
  EXPECT_FALSE(report.RunGeneration(&message));
  EXPECT_EQ(message, "Maximum row count must be between 1 and 5000000.");
  report.generation.maxRows = 10;
  EXPECT_TRUE(report.RunGeneration(&message)) << message;
  EXPECT_TRUE(report.RunGeneration(&message)) << message;  // served from the cache
}

// --- the data cache ---------------------------------------------------------

TEST_F(GenerationRunTest, SecondRunIsServedFromTheCacheAndLogged) {
  UseSqlite("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x'), ('y');", "SELECT a FROM t");
  // A password is added to the connection string so the log can be checked for leaks.
  report.SetConnectionString(report.connectionString + ";Password=hunter2-secret");
  SetDebugLogFolderForTesting(wxString::FromUTF8(folder.Path()));
  SetDebugLogEnabled(true);
  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  const std::uint64_t revision = report.dataRevision;
  // A copy of the row, taken so the cache hit can be compared against it.
  PreparedRow firstRow = report.rows[0];

  ASSERT_EQ(Generate(), GenerationResult::CacheHit) << error;
  EXPECT_EQ(report.rows[0], firstRow);  // the same rows, not a rebuild
  EXPECT_EQ(report.dataRevision, revision);
  const GenerationProgress progress = control->GetProgress();
  EXPECT_EQ(progress.stage, GenerationStage::DataReady);
  EXPECT_EQ(progress.rows, 2u);

  const std::string log = ReadFile(folder.File("Quorvels_debug.log"));
  // The log checks are skipped, rather than failed, when nothing could be written.
  if (log.empty()) GTEST_SKIP() << "the debug log folder is not writable";
  EXPECT_NE(log.find("[DataCache] build\r\n"), std::string::npos) << log;
  // sqlLength=15 is the length of "SELECT a FROM t", and the SQLite run reads the result by
  // streaming.
  EXPECT_NE(log.find("[FillData] query report=Orders server=SQLite sqlLength=15 mode=streaming\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[FillData] SQL ok rows=2 cols=1 sqlMs="), std::string::npos) << log;
  EXPECT_NE(log.find("[FillData] finished report=\"Orders\" rows=2 cols=1 totalMs="), std::string::npos) << log;
  EXPECT_NE(log.find("[DataCache] hit report; sqlLength=15\r\n"), std::string::npos) << log;
  // The password added above must appear nowhere in the log.
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
}

// Each case changes one thing after a first build and gives the result the second run must return.
struct CacheChange {
  const char* name;
  std::function<void(Quorvel&, GenerationSettings&)> change;
  GenerationResult::Value expected;
};

class GenerationCacheTest : public GenerationRunTest, public testing::WithParamInterface<CacheChange> {};

TEST_P(GenerationCacheTest, CacheKeptOrRebuilt) {
  UseSqlite("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x'), ('y');", "SELECT a FROM t");
  // A parameter is added so that changing its value can alter the cache key.
  report.parameters->Add("p", "1", "");
  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  GetParam().change(report, settings);
  EXPECT_EQ(Generate(), GetParam().expected) << error;
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(report.rowCount, 2);
}

// The time-out and batch size leave the cache key unchanged, so the second run is a cache hit. A
// new row limit or parameter value changes the key and forces a rebuild.
INSTANTIATE_TEST_SUITE_P(
    Changes, GenerationCacheTest,
    testing::Values(
        CacheChange{"timeout", [](Quorvel&, GenerationSettings& s) { s.timeoutSeconds = 30; },
                    GenerationResult::CacheHit},
        CacheChange{"batchRows", [](Quorvel&, GenerationSettings& s) { s.batchRows = 1; }, GenerationResult::CacheHit},
        CacheChange{"maxRows", [](Quorvel&, GenerationSettings& s) { s.maxRows = 1000; }, GenerationResult::Built},
        CacheChange{"parameter", [](Quorvel& r, GenerationSettings&) { r.parameters->SetCurrentValue(0, "2"); },
                    GenerationResult::Built}),
    [](const testing::TestParamInfo<CacheChange>& info) { return std::string(info.param.name); });

// --- limits at their boundary ----------------------------------------------

struct LimitCase {
  const char* name;
  int rows;
  std::uint32_t maxRows;
  std::uint32_t maxDataMiB;
  int textLength;      // of the one data column
  bool withParameter;  // a calculated column holding "ab"
  const char* message;  // null: Built
  std::uint64_t bytes;  // charged in all when built; 0: not checked
};

class GenerationLimitTest : public GenerationRunTest, public testing::WithParamInterface<LimitCase> {};

// Charges: a row 4 + 20 x columns, a text 2 bytes per unit; 1 MiB is
// 1,048,576 bytes. One column of 20 characters costs 24 + 40 = 64 bytes a
// row; one column of 8 characters plus a parameter of 2 costs 44 + 16 + 4.
TEST_P(GenerationLimitTest, StopsExactlyPastTheLimit) {
  const LimitCase& c = GetParam();
  // printf pads each number with zeros and substr cuts it, so every value is exactly textLength
  // characters long. With length 3, 7 becomes "007" and 1000 becomes "100".
  std::ostringstream sql;
  sql << "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " << c.rows
      << ") SELECT substr(printf('%0" << c.textLength << "d', x), 1, " << c.textLength << ") AS v FROM n";
  // The query reads no table; the script only has to produce a database file to connect to.
  UseSqlite("CREATE TABLE unused (a);", wxString::FromUTF8(sql.str()));
  if (c.withParameter) report.parameters->Add("p", "ab", "");
  settings.maxRows = c.maxRows;
  settings.maxDataMiB = c.maxDataMiB;
  const GenerationResult::Value result = Generate();
  if (!c.message) {
    EXPECT_EQ(result, GenerationResult::Built) << error;
    EXPECT_EQ(report.rowCount, c.rows);
    if (c.bytes) {
      EXPECT_EQ(control->GetProgress().bytes, c.bytes);
    }
    return;
  }
  // A run stopped by a limit clears the data: nothing is valid, no rows remain, and the cache key
  // is empty.
  EXPECT_EQ(result, GenerationResult::Failed);
  EXPECT_EQ(error, c.message);
  EXPECT_EQ(report.lastError, c.message);
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_TRUE(report.dataCacheKey.empty());
  EXPECT_EQ(control->GetProgress().stage, GenerationStage::Failed);
  EXPECT_EQ(control->GetProgress().percent, 100);
}

// rowsAtLimit charges 4 + 20 + 3 x 2 = 30 bytes a row. At 20 characters a row costs 64 bytes, so
// 16384 rows fill 1 MiB exactly and one row more exceeds it. The variant with a parameter charges
// 44 + 16 + 4 = 64 bytes a row as well. The read limit's message omits the size; the calculated
// one names it.
INSTANTIATE_TEST_SUITE_P(
    Limits, GenerationLimitTest,
    testing::Values(LimitCase{"rowsAtLimit", 10, 10, 256, 3, false, nullptr, 10 * 30},
                    LimitCase{"rowsOverLimit", 11, 10, 256, 3, false, "Report row limit exceeded.", 0},
                    LimitCase{"oneRowAllowed", 1, 1, 256, 3, false, nullptr, 30},
                    LimitCase{"oneRowTooMany", 2, 1, 256, 3, false, "Report row limit exceeded.", 0},
                    LimitCase{"readBytesAtLimit", 16384, 500000, 1, 20, false, nullptr, 1048576},
                    LimitCase{"readBytesOverLimit", 16385, 500000, 1, 20, false,
                              "Report data memory limit exceeded.", 0},
                    LimitCase{"calculatedBytesAtLimit", 16384, 500000, 1, 8, true, nullptr, 1048576},
                    LimitCase{"calculatedBytesOverLimit", 16385, 500000, 1, 8, true,
                              "Report data memory limit exceeded (1 MiB).", 0}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A text built line by line copies the text so far at every step: each of
// these allocates some 400 MB for its short text, in well under the formula
// limit's instructions and far less than a second.
TEST_F(GenerationRunTest, VariablesBuildingTextsLineByLineGetTheirValues) {
  UseSqlite("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2);", "SELECT x FROM t");
  // The two variables build strings by repeated concatenation to test memory reuse inside the
  // formula state.
  report.variables->Add("lines",
                        "local s = '' for i = 1, 5000 do s = s .. 'line ' .. i .. ' of the report text.' end return #s");
  report.variables->Add("characters", "local s = '' for i = 1, 30000 do s = s .. 'x' end return #s");
  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  // Each line is 25 characters plus the digits of i. For i from 1 to 5000 the digits add up to
  // 18893, so the total is 125000 + 18893 = 143893.
  EXPECT_EQ(PreparedTable(report),
            (std::vector<std::vector<std::string>>{{"1", "143893", "30000"}, {"2", "143893", "30000"}}));
}

// --- cancel and time-out -----------------------------------------------------

// Counts to a big number inside SQLite: seconds of work with no row out.
const char kSlowSql[] =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000000000) SELECT sum(x) FROM n";

// Cancels from another thread a moment after the run's progress shows it
// has reached the given stage at or past the given percent.
class LateCancel {
 public:
  // The thread polls progress every millisecond for up to 20 s, then waits 50 ms and cancels. It
  // cancels even if the stage was never reached, so a run that misses that stage still ends.
  LateCancel(std::shared_ptr<QuorvelGenerationControl> control, std::int32_t stage, std::int32_t percent)
      : thread([control, stage, percent, this] {
          const auto end = std::chrono::steady_clock::now() + 20s;
          while (!stop && std::chrono::steady_clock::now() < end) {
            const GenerationProgress now = control->GetProgress();
            if (now.stage == stage && now.percent >= percent) break;
            std::this_thread::sleep_for(1ms);
          }
          std::this_thread::sleep_for(50ms);
          control->RequestCancel(CancelReason::Cancelled);
        }) {}
  // Setting stop ends the polling early. The thread still sleeps and cancels once more before the
  // join; by then the run has already finished.
  ~LateCancel() {
    stop = true;
    thread.join();
  }

 private:
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST_F(GenerationRunTest, CancelMidQueryEndsCancelled) {
  UseSqlite("CREATE TABLE unused (a);", kSlowSql);
  auto shared = std::make_shared<QuorvelGenerationControl>();
  const auto start = std::chrono::steady_clock::now();
  GenerationResult::Value result;
  {
    // Cancels once the run reports the query stage at 8 percent; the slow query keeps it there for
    // seconds.
    LateCancel cancel(shared, GenerationStage::ExecutingQuery, 8);
    result = Generate(shared);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_EQ(result, GenerationResult::Cancelled) << error;
  EXPECT_EQ(error, "Report generation was cancelled.");
  EXPECT_EQ(report.lastError, "Report generation was cancelled.");
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_EQ(shared->GetProgress().stage, GenerationStage::Cancelled);
  // The stage becomes Cancelled, but the percent stays where the query left it.
  EXPECT_EQ(shared->GetProgress().percent, 8);  // still in the query
  std::lock_guard<std::mutex> lock(shared->mutex);
  // Once the run ends, the control no longer points at the connection it interrupted.
  EXPECT_EQ(shared->cancelTarget, nullptr);
}

TEST_F(GenerationRunTest, CancelMidFormulaEndsCancelled) {
  // Two thousand rows, each running a loop of some 100,000 instructions
  // (under the sandbox's limit): seconds of formula work.
  UseSqlite("CREATE TABLE unused (a);",
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) SELECT x FROM n");
  // The 30000-iteration loop runs once for each of the 2000 rows, which keeps the run busy in row
  // processing.
  report.variables->Add("busy", "local s = 0 for i = 1, 30000 do s = s + i end return s");
  auto shared = std::make_shared<QuorvelGenerationControl>();
  GenerationResult::Value result;
  {
    // Waits until the rows are being processed, at 12 percent or more, so the cancel lands inside
    // formula work rather than in the query.
    LateCancel cancel(shared, GenerationStage::ProcessingRows, 12);
    result = Generate(shared);
  }
  EXPECT_EQ(result, GenerationResult::Cancelled) << error;
  EXPECT_EQ(error, "Report generation was cancelled.");
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_EQ(shared->GetProgress().stage, GenerationStage::Cancelled);
  // Past the query, inside the first pass over the rows.
  EXPECT_GE(shared->GetProgress().percent, 12);
  // The stage is still the first pass over the rows, which stays below 78 percent.
  EXPECT_LT(shared->GetProgress().percent, 78);
}

// Prepared variables that fill the formula state: the generation fails with
// the calculation's memory message (not the one for an unknown error, and
// no exit). What it leaves behind is given back, so that a generation that
// fits in the same state is built next.
class FormulaMemoryDeathTest : public GenerationRunTest {};

// The 400 variables fill a formula state limited to 256 KiB above the memory already in use. The
// child process exits 0 only if that run fails with the memory message and a run cut down to 10
// variables is then built.
TEST_F(FormulaMemoryDeathTest, FullFormulaStateFailsTheGeneration) {
  UseSqlite("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2);", "SELECT x FROM t");
  for (int i = 0; i < 400; ++i)
    report.variables->Add(wxString::Format("v%d", i), wxString::Format("return {$data.x} + %d", i));
  // The threadsafe style runs the death test in a fresh process, so the lowered formula memory
  // limit never reaches the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetFormulaMemoryLimit(FormulaMemoryInUse() + 256 * 1024);
        const GenerationResult::Value full = Generate();
        std::fprintf(stderr, "[%s]\n", error.utf8_string().c_str());
        const bool failed = full == GenerationResult::Failed && report.rowCount == 0 &&
                            error == "Not enough memory while calculating report data.";
        while (report.variables->GetCount() > 10) report.variables->Remove(report.variables->GetCount() - 1);
        report.InvalidateData();
        const GenerationResult::Value fits = Generate();
        std::fprintf(stderr, "[%s]\n", error.utf8_string().c_str());
        const bool built = fits == GenerationResult::Built && report.rowCount == 2;
        // The exit skips the fixture's end, which would remove its folder.
        std::error_code ignored;
        std::filesystem::remove_all(folder.Path(), ignored);
        std::_Exit(failed && built ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A one-second time-out must stop the slow query well before it finishes, and the control must
// record the reason as TimedOut.
TEST_F(GenerationRunTest, SlowQueryTimesOut) {
  UseSqlite("CREATE TABLE unused (a);", kSlowSql);
  settings.timeoutSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Generate(), GenerationResult::TimedOut) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_EQ(error, "Report generation timed out.");
  EXPECT_EQ(report.lastError, "Report generation timed out.");
  EXPECT_EQ(control->GetCancelReason(), CancelReason::TimedOut);
  EXPECT_EQ(control->GetProgress().stage, GenerationStage::TimedOut);
}

// A variable whose compile takes 4 to 7 s of processor time (a chain of
// 60,000 "or", compiled twice: to see whether it loads, and to run it), in
// which no instruction runs, hears a Cancel and the report's time-out as a
// running formula does. Bounded by the processor time of the thread that
// generates: from a Cancel asked once it has spent 0.3 s of it (inside the
// first compile, which the limit would stop only after a second), and all of
// it for a time-out of 1 s, before which the thread cannot spend more than
// that second.
struct CompileStop {
  const char* what;
  bool timeOut;
};

// Prints the case by its name in gtest output.
void PrintTo(const CompileStop& c, std::ostream* os) { *os << c.what; }

class GenerationCompileStopTest : public GenerationRunTest, public testing::WithParamInterface<CompileStop> {};

// Returns the given clock's reading in seconds, used with the generating thread's processor-time
// clock.
double SecondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST_P(GenerationCompileStopTest, IsHeardInsideTheCompile) {
  const bool timeOut = GetParam().timeOut;
  UseSqlite("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2);", "SELECT x FROM t");
  report.variables->Add("chain", wxString::FromUTF8(testsupport::LongOrChain()));
  if (timeOut) settings.timeoutSeconds = 1;
  // Generate runs on this thread, so its processor-time clock measures the generation's own work.
  clockid_t generating{};
  ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &generating), 0);
  auto shared = std::make_shared<QuorvelGenerationControl>();
  const double start = SecondsOf(generating);
  std::atomic<bool> ended{false};
  std::atomic<double> cancelledAt{-1};
  // In the time-out case the thread has nothing to do. Otherwise it waits until the generating
  // thread has spent 0.3 s of processor time and then cancels, unless the run has already ended.
  std::thread canceller([&] {
    if (timeOut) return;
    while (!ended && SecondsOf(generating) - start < 0.3) std::this_thread::sleep_for(1ms);
    if (ended) return;
    shared->RequestCancel(CancelReason::Cancelled);
    cancelledAt = SecondsOf(generating);
  });
  const GenerationResult::Value result = Generate(shared);
  const double end = SecondsOf(generating);
  ended = true;
  canceller.join();
  // Allows for slower processors in how long the stop may take to be heard.
  constexpr double kHeard = 0.2 * testsupport::kProcessorTimeScale;
  if (timeOut) {
    EXPECT_EQ(result, GenerationResult::TimedOut) << error;
    EXPECT_EQ(error, "Report generation timed out.");
    // The time-out's second, room for its watchdog to wake late, and its being heard.
    EXPECT_LT(end - start, 1 + 0.8 + kHeard);
  } else {
    EXPECT_EQ(result, GenerationResult::Cancelled) << error;
    EXPECT_EQ(error, "Report generation was cancelled.");
    ASSERT_GE(cancelledAt.load(), 0) << "the generation ended before the cancel";
    // The run must end within kHeard of processor time after the cancel.
    EXPECT_LT(end - cancelledAt, kHeard);
  }
}

INSTANTIATE_TEST_SUITE_P(Variables, GenerationCompileStopTest,
                         testing::Values(CompileStop{"Cancel", false}, CompileStop{"TimeOut", true}),
                         [](const auto& info) { return std::string(info.param.what); });

// --- endings reached through the test driver --------------------------------

struct QueryFailure {
  // Each case is a message from the driver and the result and message the run must turn it into.
  const char* name;
  bool streaming;
  const char* driverMessage;
  GenerationResult::Value result;
  const char* message;
};

class GenerationQueryFailureTest : public GenerationRunTest, public testing::WithParamInterface<QueryFailure> {};

TEST_P(GenerationQueryFailureTest, DriverMessageDecidesTheEnding) {
  const QueryFailure& c = GetParam();
  UseFake();
  g_script.streaming = c.streaming;
  g_script.queryOk = false;
  g_script.queryError = U8(c.driverMessage);
  EXPECT_EQ(Generate(), c.result);
  EXPECT_EQ(error, U8(c.message));
  EXPECT_EQ(report.lastError, U8(c.message));
  // Only a time-out ends in the TimedOut stage; every other query failure ends in Failed.
  EXPECT_EQ(control->GetProgress().stage,
            c.result == GenerationResult::TimedOut ? GenerationStage::TimedOut : GenerationStage::Failed);
  // The connection is closed exactly once, even though the query failed.
  EXPECT_EQ(g_script.disconnects, 1);
}

// A message containing "timed out" or "timeout" in any letter case counts as a time-out, but "time
// is out" does not. An empty message becomes the generic query error.
INSTANTIATE_TEST_SUITE_P(
    Messages, GenerationQueryFailureTest,
    testing::Values(
        QueryFailure{"queryTimeoutExpired", false, "Query Timeout Expired", GenerationResult::TimedOut,
                     "Report generation timed out."},
        QueryFailure{"upperCaseTimedOut", true, "STATEMENT TIMED OUT after 5 s", GenerationResult::TimedOut,
                     "Report generation timed out."},
        QueryFailure{"mixedCaseTimeOut", true, "server said: TimeOut", GenerationResult::TimedOut,
                     "Report generation timed out."},
        QueryFailure{"otherMessagePassedOn", false, "near \"FORM\": syntax error", GenerationResult::Failed,
                     "near \"FORM\": syntax error"},
        QueryFailure{"timeSplitIsNoTimeout", true, "time is out", GenerationResult::Failed, "time is out"},
        QueryFailure{"emptyMessage", false, "", GenerationResult::Failed, "Cannot execute report query."},
        QueryFailure{"emptyMessageStreaming", true, "", GenerationResult::Failed, "Cannot execute report query."}),
    [](const testing::TestParamInfo<QueryFailure>& info) { return std::string(info.param.name); });

// Each case sets a connection string and how the fake driver fails, with the message the run must
// report.
struct ConnectionFailure {
  const char* name;
  const char* connectionString;
  bool createNull;
  bool connectOk;
  const char* connectError;
  const char* message;
};

class GenerationConnectionTest : public GenerationRunTest, public testing::WithParamInterface<ConnectionFailure> {};

TEST_P(GenerationConnectionTest, FailsWithItsMessage) {
  const ConnectionFailure& c = GetParam();
  UseFake();
  // The per-server strings are cleared so that the plain connection string set next is the one the
  // run uses.
  report.connectionStringByServerType.clear();
  report.connectionString = c.connectionString;
  g_script.createNull = c.createNull;
  g_script.connectOk = c.connectOk;
  g_script.connectError = U8(c.connectError);
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  EXPECT_EQ(error, U8(c.message));
  EXPECT_EQ(report.lastError, U8(c.message));
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_EQ(control->GetProgress().stage, GenerationStage::Failed);
  std::lock_guard<std::mutex> lock(control->mutex);
  // A run that failed while connecting leaves no cancel target behind.
  EXPECT_EQ(control->cancelTarget, nullptr);
}

// Some cases fail before any connection exists: an unknown driver name, or an empty connection
// string.
INSTANTIATE_TEST_SUITE_P(
    Endings, GenerationConnectionTest,
    testing::Values(ConnectionFailure{"connectEmptyMessage", kFakeConnection, false, false, "",
                                      "Cannot connect to report database."},
                    ConnectionFailure{"connectMessagePassedOn", kFakeConnection, false, false, "Access denied",
                                      "Access denied"},
                    ConnectionFailure{"noConnectionObject", kFakeConnection, true, true, "",
                                      "Cannot create database connection object."},
                    ConnectionFailure{"unknownDriver", "Driver=No Such Driver;Data Source=x;Version=3", false, true,
                                      "", "Database driver is not available in this build."},
                    ConnectionFailure{"unreadableConnectionString", "", false, true, "",
                                      "Connection string is empty or invalid."}),
    [](const testing::TestParamInfo<ConnectionFailure>& info) { return std::string(info.param.name); });

// Each case is a kind of exception thrown during the query and the message it must become.
struct ThrowCase {
  const char* name;
  int throwKind;
  const char* message;
};

class GenerationExceptionTest : public GenerationRunTest, public testing::WithParamInterface<ThrowCase> {};

TEST_P(GenerationExceptionTest, QueryExceptionsBecomeMessagesAndTheConnectionCloses) {
  UseFake();
  g_script.throwKind = GetParam().throwKind;
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  EXPECT_EQ(error, wxString::FromUTF8(GetParam().message));
  EXPECT_EQ(report.lastError, wxString::FromUTF8(GetParam().message));
  EXPECT_EQ(g_script.disconnects, 1);
  std::lock_guard<std::mutex> lock(control->mutex);
  // Even after an exception, the connection is closed once and the cancel target is cleared.
  EXPECT_EQ(control->cancelTarget, nullptr);
}

// A standard exception with text passes that text on. An empty text, or a thrown value that is not
// an exception, gets the generic message, and a bad_alloc gets the memory message.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, GenerationExceptionTest,
    testing::Values(ThrowCase{"outOfMemory", 1, "Not enough memory while reading report data."},
                    ThrowCase{"withMessage", 2, "Unexpected database error: boom"},
                    ThrowCase{"emptyMessage", 3, "Unexpected database error while preparing report data."},
                    ThrowCase{"notAStandardException", 4, "Unexpected database error while preparing report data."},
                    ThrowCase{"messageNotUtf8", 5, "Unexpected database error: bad \xEF\xBF\xBD byte \xEF\xBF\xBD("}),
    [](const testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

TEST_F(GenerationRunTest, RunningQueryIsTheCancelTargetAndCancelInterruptsIt) {
  UseFake();
  bool targetWasConnection = false;
  g_script.queryOk = false;  // a cancelled call: false with an empty message
  // Runs inside the query. It checks under the control's mutex that the connection is the cancel
  // target, then cancels; that must call the connection's Cancel once.
  g_script.during = [&] {
    {
      std::lock_guard<std::mutex> lock(control->mutex);
      targetWasConnection = control->cancelTarget != nullptr;
    }
    control->RequestCancel(CancelReason::Cancelled);
  };
  EXPECT_EQ(Generate(), GenerationResult::Cancelled);
  EXPECT_TRUE(targetWasConnection);
  EXPECT_EQ(g_script.cancels, 1);
  EXPECT_EQ(g_script.disconnects, 1);
  EXPECT_EQ(error, "Report generation was cancelled.");
}

// A time-out from the control while the query runs also cancels the connection, but the run ends
// as TimedOut rather than Cancelled.
TEST_F(GenerationRunTest, WatchdogTimeoutDuringQueryEndsTimedOut) {
  UseFake();
  g_script.queryOk = false;
  g_script.during = [&] { control->Timeout(); };
  EXPECT_EQ(Generate(), GenerationResult::TimedOut);
  EXPECT_EQ(error, "Report generation timed out.");
  EXPECT_EQ(g_script.cancels, 1);
}

TEST_F(GenerationRunTest, StreamingQueryGetsTheRunsLimitsAndCancelFlag) {
  UseFake();
  g_script.streaming = true;
  g_script.queryOk = false;
  g_script.queryError = "stop here";
  settings.timeoutSeconds = 86400;
  settings.batchRows = 64;
  settings.maxRows = 1000;
  settings.maxDataMiB = 2;
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  ASSERT_TRUE(g_script.sawOptions);
  // 86400 s becomes 86400000 ms.
  EXPECT_EQ(g_script.options.timeoutMs, 86400000u);
  EXPECT_EQ(g_script.options.batchRows, 64u);
  EXPECT_EQ(g_script.options.cancelFlag, control->CancelFlag());
  // Just past the sink's own limits, so that its messages win.
  EXPECT_EQ(g_script.options.maxRows, 1001u);
  EXPECT_EQ(g_script.options.maxBytes, 3u * 1048576u);
}

// A column named "t.a" takes the table t, while the unqualified "b" goes to "data". The variable
// reads t.a, so 1 + 10 = 11 and 2 + 10 = 12.
TEST_F(GenerationRunTest, BufferedRowsGoThroughTheSameSink) {
  UseFake();
  g_script.columns = {"t.a", "b"};
  g_script.rows = {{"1", U8("żółw")}, {"2", ""}};
  report.variables->Add("v", "return {$t.a} + 10");
  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  EXPECT_EQ(PreparedTable(report),
            (std::vector<std::vector<std::string>>{{"1", "żółw", "11"}, {"2", "", "12"}}));
  EXPECT_EQ(generationtest::Utf8(report.columnTables), (std::vector<std::string>{"t", "data", "variable"}));
  EXPECT_EQ(g_script.disconnects, 1);
}

struct NoTableCase {
  const char* name;
  bool streaming;
};

class GenerationNoTableTest : public GenerationRunTest, public testing::WithParamInterface<NoTableCase> {};

// Both the buffered and the streaming paths must refuse a query that gives no columns.
TEST_P(GenerationNoTableTest, QueryWithoutColumnsFails) {
  UseFake("UPDATE t SET a = 1");
  g_script.streaming = GetParam().streaming;
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  EXPECT_EQ(error, "Report query returned no tabular result set.");
  EXPECT_EQ(report.lastError, "Report query returned no tabular result set.");
}

INSTANTIATE_TEST_SUITE_P(Modes, GenerationNoTableTest,
                         testing::Values(NoTableCase{"buffered", false}, NoTableCase{"streaming", true}),
                         [](const testing::TestParamInfo<NoTableCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(GenerationRunTest, SqliteUpdateOnlyReturnsNoTabularResultSet) {
  UseSqlite("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);", "UPDATE t SET a = 2");
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  EXPECT_EQ(error, "Report query returned no tabular result set.");
}

TEST_F(GenerationRunTest, FailedParameterFilterFails) {
  UseFake("SELECT a FROM t");
  // The parameter filter is not a column name, so it fails before any connection is made.
  report.parameters->Add("p", "1", "a; DROP TABLE t");  // not a column name
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(report.lastError, error);
  EXPECT_EQ(g_script.disconnects, 0);  // no connection was made
}

struct SecretCase {
  const char* name;
  bool inConnect;        // the message comes from Connect, else from the query
  const char* message;   // "{cs}" stands for the connection string
  const char* expected;  // "{redacted}" likewise, redacted
};

class GenerationSecretTest : public GenerationRunTest, public testing::WithParamInterface<SecretCase> {};

// A driver that echoes the connection must not show its password.
TEST_P(GenerationSecretTest, MessagesNeverShowThePassword) {
  const SecretCase& c = GetParam();
  UseFake();
  wxString message = U8(c.message);
  // The placeholder is replaced with the full connection string, password included, so the
  // driver's message echoes it.
  message.Replace("{cs}", kFakeConnection);
  if (c.inConnect) {
    g_script.connectOk = false;
    g_script.connectError = message;
  } else {
    g_script.queryOk = false;
    g_script.queryError = message;
  }
  SetDebugLogFolderForTesting(wxString::FromUTF8(folder.Path()));
  SetDebugLogEnabled(true);
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  wxString expected = U8(c.expected);
  // Where the message contained the whole connection string, the expected text has its redacted
  // form.
  expected.Replace("{redacted}", RedactConnectionString(kFakeConnection));
  EXPECT_EQ(error, expected);
  EXPECT_FALSE(report.lastError.Contains("hunter2"));
  // The log must be free of the password as well, not just the messages.
  EXPECT_EQ(ReadFile(folder.File("Quorvels_debug.log")).find("hunter2"), std::string::npos);
}

// When the query's message holds the password alone, only the password is replaced by three
// asterisks.
INSTANTIATE_TEST_SUITE_P(
    Messages, GenerationSecretTest,
    testing::Values(SecretCase{"plainConnectFailure", true, "", "Cannot connect to report database."},
                    SecretCase{"connectEchoesTheString", true, "cannot open {cs}", "cannot open {redacted}"},
                    SecretCase{"queryEchoesThePassword", false, "bad login hunter2-secret here",
                               "bad login *** here"}),
    [](const testing::TestParamInfo<SecretCase>& info) { return std::string(info.param.name); });

// --- the control and the preparation lock -----------------------------------

TEST_F(GenerationRunTest, InvalidSettingsFailWithoutTouchingTheReport) {
  // The batch size of 0 is invalid, so the run fails during settings validation.
  UseFake("");
  settings.batchRows = 0;
  report.lastError = "before";
  EXPECT_EQ(Generate(), GenerationResult::Failed);
  EXPECT_EQ(error, "Batch row count must be between 1 and 65536.");
  EXPECT_EQ(report.lastError, "before");
  // The control was never begun: invalid settings are refused before the run starts and before the
  // report is touched.
  EXPECT_EQ(control->begun.load(), 0);
}

TEST_F(GenerationRunTest, ControlUsedTwiceFails) {
  UseFake("");
  ASSERT_EQ(Generate(), GenerationResult::Built);
  auto used = control;
  // The progress is set by hand. The refused second run must leave it exactly as it was.
  used->UpdateProgress(GenerationStage::DataReady, 100, 7, 9);
  EXPECT_EQ(report.GenerateWithControl(settings, used, &error), GenerationResult::Failed);
  EXPECT_EQ(error, "Generation control objects are single-use.");
  EXPECT_EQ(report.lastError, "Generation control objects are single-use.");
  EXPECT_EQ(used->GetProgress().stage, GenerationStage::DataReady);
  EXPECT_EQ(used->GetProgress().rows, 7u);
}

TEST_F(GenerationRunTest, EmptyControlPointerUsesAPrivateOne) {
  UseFake("");
  std::shared_ptr<QuorvelGenerationControl> none;
  EXPECT_EQ(report.GenerateWithControl(settings, none, &error), GenerationResult::Built) << error;
  // The caller's empty pointer stays empty; the run makes and uses its own control.
  EXPECT_EQ(none, nullptr);
}

struct EarlyCancel {
  const char* name;
  std::int32_t reason;
  GenerationResult::Value result;
  std::int32_t stage;
};

class GenerationEarlyCancelTest : public GenerationRunTest, public testing::WithParamInterface<EarlyCancel> {};

TEST_P(GenerationEarlyCancelTest, CancelBeforeTheRunLeavesTheDataAlone) {
  UseFake("");
  ASSERT_EQ(Generate(), GenerationResult::Built);
  report.lastError = "kept";
  auto fresh = std::make_shared<QuorvelGenerationControl>();
  // The control is cancelled before it is used. The run then stops at 0 percent and leaves the
  // built data and error alone; a time-out reason reads as one that happened while waiting for the
  // lock.
  fresh->RequestCancel(GetParam().reason);
  EXPECT_EQ(Generate(fresh), GetParam().result);
  EXPECT_EQ(error, GetParam().reason == CancelReason::TimedOut
                       ? "Report generation timed out while waiting for another preparation."
                       : "Report generation was cancelled.");
  EXPECT_EQ(report.lastError, "kept");
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(fresh->GetProgress().stage, GetParam().stage);
  EXPECT_EQ(fresh->GetProgress().percent, 0);
}

INSTANTIATE_TEST_SUITE_P(Reasons, GenerationEarlyCancelTest,
                         testing::Values(EarlyCancel{"cancelled", CancelReason::Cancelled,
                                                     GenerationResult::Cancelled, GenerationStage::Cancelled},
                                         EarlyCancel{"timedOut", CancelReason::TimedOut, GenerationResult::TimedOut,
                                                     GenerationStage::TimedOut}),
                         [](const testing::TestParamInfo<EarlyCancel>& info) { return std::string(info.param.name); });

TEST_F(GenerationRunTest, CancelWhileWaitingForTheLockLeavesTheOthersDataUntouched) {
  UseSqlite("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x');", "SELECT a FROM t");
  ASSERT_EQ(Generate(), GenerationResult::Built) << error;
  const wxString key = report.dataCacheKey;
  PreparedRow row = report.rows[0];
  // The new row limit changes the cache key. Had it got the lock, the waiting run would have
  // rebuilt and replaced the data.
  settings.maxRows = 77;  // a different key: the waiting run would rebuild

  // Another preparation holds the lock.
  std::unique_lock<std::timed_mutex> other(*report.preparationLock);
  auto waiting = std::make_shared<QuorvelGenerationControl>();
  GenerationResult::Value result = GenerationResult::Built;
  wxString waitError;
  std::thread thread([&] { result = report.GenerateWithControl(settings, waiting, &waitError); });
  // The pause gives the other thread time to reach the wait, which shows as the Preparing stage.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(waiting->GetProgress().stage, GenerationStage::Preparing);
  waiting->RequestCancel(CancelReason::Cancelled);
  thread.join();
  // The lock is released only after the join, so the cancel alone ended the wait.
  other.unlock();

  EXPECT_EQ(result, GenerationResult::Cancelled);
  EXPECT_EQ(waitError, "Report generation was cancelled.");
  EXPECT_EQ(waiting->GetProgress().stage, GenerationStage::Cancelled);
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(report.dataCacheKey, key);
  EXPECT_EQ(report.rows[0], row);
  EXPECT_TRUE(report.lastError.empty());
}

TEST_F(GenerationRunTest, TimeoutWhileWaitingForTheLock) {
  UseFake("");
  settings.timeoutSeconds = 1;
  std::unique_lock<std::timed_mutex> other(*report.preparationLock);
  GenerationResult::Value result = GenerationResult::Built;
  // The lock stays held until the thread has joined, so only the one-second time-out can end the
  // wait. No data was built before, so nothing is valid afterwards.
  std::thread thread([&] { result = Generate(); });
  thread.join();
  EXPECT_EQ(result, GenerationResult::TimedOut);
  EXPECT_EQ(error, "Report generation timed out while waiting for another preparation.");
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_TRUE(report.lastError.empty());
}

TEST_F(GenerationRunTest, SecondGenerationWaitsForTheFirst) {
  UseSqlite("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x');", "SELECT a FROM t");
  std::unique_lock<std::timed_mutex> other(*report.preparationLock);
  GenerationResult::Value result = GenerationResult::Failed;
  std::thread thread([&] { result = Generate(); });
  // While the lock is held, the waiting run has built nothing.
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(report.dataValid, 0);  // still waiting
  other.unlock();
  thread.join();
  EXPECT_EQ(result, GenerationResult::Built) << error;
  EXPECT_EQ(report.rowCount, 1);
}

TEST_F(GenerationRunTest, CancelAfterFinishingHasNoEffect) {
  UseFake("");
  ASSERT_EQ(Generate(), GenerationResult::Built);
  control->RequestCancel(CancelReason::Cancelled);
  // A finished run ignores a later cancel: the control does not report cancelled, and the data
  // stay.
  EXPECT_FALSE(control->IsCancelled());
  EXPECT_EQ(control->GetProgress().stage, GenerationStage::DataReady);
  EXPECT_EQ(report.dataValid, 1);
}

TEST_F(GenerationRunTest, FillDataOnACancelledControlKeepsTheData) {
  UseFake("");
  ASSERT_EQ(Generate(), GenerationResult::Built);
  auto cancelled = std::make_shared<QuorvelGenerationControl>();
  // FillData is called directly, with a control that is already begun and cancelled. It must end
  // at once and keep the data built before.
  cancelled->Begin();
  cancelled->RequestCancel(CancelReason::TimedOut);
  EXPECT_EQ(report.FillData(settings, cancelled, &error), GenerationResult::TimedOut);
  EXPECT_EQ(error, "Report generation timed out.");
  EXPECT_EQ(report.lastError, "Report generation timed out.");
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(cancelled->GetProgress().stage, GenerationStage::TimedOut);
}

// --- the pieces on their own -------------------------------------------------

TEST(StreamingOptionsTest, TimeoutIsComputedWideAndClamped) {
  DbCancelFlag flag{0};
  GenerationSettings settings;
  // 4294968 x 1000 = 4294968000, which exceeds 32 bits, so the value is clamped to 4294967295.
  settings.timeoutSeconds = 4294968;  // x 1000 passes 32 bits
  settings.maxRows = 5000000;
  settings.maxDataMiB = 2047;
  const StreamingOptions options = MakeStreamingOptions(settings, &flag);
  EXPECT_EQ(options.timeoutMs, 4294967295u);
  EXPECT_EQ(options.maxRows, 5000001u);
  // 2047 MiB is 2146435072 bytes; times 1.5 this gives 3219652608.
  EXPECT_EQ(options.maxBytes, 3219652608u);  // 1.5 x 2047 MiB
  EXPECT_EQ(options.cancelFlag, &flag);
  settings.timeoutSeconds = 0;
  // A time-out of zero seconds becomes zero milliseconds.
  EXPECT_EQ(MakeStreamingOptions(settings, &flag).timeoutMs, 0u);
}

}  // namespace
