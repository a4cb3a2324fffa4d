// Print preparation and the layout cache: when pages are reused, when they
// are rebuilt, what a failure leaves behind, and the fingerprint's bytes.
// Sections have fixed heights: report header 100, page header 40, details
// 50, page footer 28 units; expected figures are worked out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "support/report_fixture.h"

namespace {

namespace fs = std::filesystem;

// Places the new section right under the earlier ones: its top is the sum of their heights, so
// MakeReport's sections start at 0, 100, 140 and 190.
void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  report.sections.push_back(new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", ""));
}

// A report without SQL: its generation gives zero rows.
std::unique_ptr<Quorvel> MakeReport(const char* name = "Sales") {
  auto report = std::make_unique<Quorvel>(name);
  AddSection(*report, "RH", SectionKind::ReportHeader, 100);
  AddSection(*report, "PH", SectionKind::PageHeader, 40);
  AddSection(*report, "D", SectionKind::Details, 50);
  AddSection(*report, "PF", SectionKind::PageFooter, 28);
  return report;
}

// Holds the four results of PreparePrinting: the returned total height, plus the page count,
// largest footer and report header height written through pointers.
struct Outcome {
  std::int32_t total = 0;
  std::int32_t pages = 0;
  std::int32_t maxFooter = 0;
  std::int32_t reportHeader = 0;
  bool operator==(const Outcome& o) const {
    return total == o.total && pages == o.pages && maxFooter == o.maxFooter && reportHeader == o.reportHeader;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{total " << o.total << ", pages " << o.pages << ", footer " << o.maxFooter << ", header "
            << o.reportHeader << "}";
}

Outcome Prepare(Quorvel& report, std::int32_t height, bool omitHeaders = false) {
  // Starting every field at -2 makes an output that PreparePrinting never wrote stand out in a
  // mismatch, apart from the -1 and 0 that a failure writes.
  Outcome o{-2, -2, -2, -2};
  o.total = report.PreparePrinting(height, &o.pages, &o.maxFooter, &o.reportHeader, omitHeaders);
  return o;
}

// Logs into a fresh folder; the switch is on only where a test turns it on.
class PrintPreparation : public ::testing::Test {
 protected:
  // The log starts off and points into this test's folder, so no log file is made unless a test
  // calls StartLog. TearDown turns it off and clears the folder again.
  void SetUp() override {
    SetDebugLogEnabled(false);
    SetDebugLogFolderForTesting(wxString::FromUTF8(folder_.Path()));
  }
  void TearDown() override {
    SetDebugLogEnabled(false);
    SetDebugLogFolderForTesting(wxString());
  }

  fs::path LogFile() const { return fs::path(folder_.Path()) / "Quorvels_debug.log"; }

  // Switches the log on; false when its file cannot be written here, so
  // that the log lines are checked only where they can appear.
  bool StartLog() {
    SetDebugLogEnabled(true);
    // A first line is written so that the file exists to be checked.
    DebugLog("[Test] start");
    return fs::exists(LogFile());
  }

  // The texts of the "[LayoutCache]" lines, without their time stamps.
  std::vector<std::string> CacheLines() const {
    std::ifstream in(LogFile(), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The first 20 characters are the time stamp, so a cache line has its 13-character tag at
      // offset 20; a trailing carriage return from CRLF endings is dropped first.
      if (line.size() > 20 && line.compare(20, 13, "[LayoutCache]") == 0) lines.push_back(line.substr(20));
    }
    return lines;
  }

  TempFolder folder_;
};

const Outcome kNoRows{168, 1, 28, 100};         // RH 100 + PH 40, footer 28
const Outcome kNoRowsOmitted{100, 1, 0, 100};  // no page header or footer

TEST_F(PrintPreparation, ReportWithoutSqlGetsOnePage) {
  auto report = MakeReport();
  EXPECT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  EXPECT_TRUE(report->lastError.empty());
  // A report with no SQL still counts as generated data with zero rows. The cache stores the
  // height, the data revision and the fingerprint it was built for.
  EXPECT_EQ(report->dataValid, 1);
  EXPECT_EQ(report->rowCount, 0);
  ASSERT_EQ(report->layoutPages.size(), 1u);
  EXPECT_TRUE(report->layoutValid);
  EXPECT_TRUE(report->layoutCacheValid);
  EXPECT_EQ(report->layoutHeight, 1068);
  EXPECT_EQ(report->layoutDataRevision, report->dataRevision);
  EXPECT_EQ(report->layoutCacheKey, report->ComputeLayoutFingerprint());
}

// The test runs with the log off and on, so a hit behaves the same either way, and when the log is
// on it records a build then a hit.
class SecondCall : public PrintPreparation, public ::testing::WithParamInterface<bool> {};

TEST_P(SecondCall, IsAHitWithTheSameResults) {
  const bool logging = GetParam();
  // Log lines are checked only when the log is on and its file could be made.
  const bool logWritable = logging && StartLog();
  auto report = MakeReport();
  const Outcome first = Prepare(*report, 1068);
  ASSERT_EQ(first, kNoRows) << report->lastError;
  const std::uint64_t revision = report->layoutRevision;
  // Seeing the same page storage after the second call shows that the pages were neither dropped
  // nor built again.
  const LayoutPage* pages = report->layoutPages.data();

  EXPECT_EQ(Prepare(*report, 1068), first);
  EXPECT_EQ(report->layoutRevision, revision);  // nothing was dropped or rebuilt
  EXPECT_EQ(report->layoutPages.data(), pages);
  EXPECT_TRUE(report->layoutCacheValid);
  if (logWritable) {
    EXPECT_EQ(CacheLines(), (std::vector<std::string>{"[LayoutCache] build", "[LayoutCache] hit"}));
  }
  // With the log off, the whole run must not create the log file.
  if (!logging) {
    EXPECT_FALSE(fs::exists(LogFile()));
  }
}

INSTANTIATE_TEST_SUITE_P(DebugLog, SecondCall, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "LogOn" : "LogOff"; });

struct RepeatCase {
  const char* name;
  std::int32_t firstHeight;
  bool firstOmit;
  std::int32_t secondHeight;
  bool secondOmit;
  bool hit;
  Outcome second;
  std::int32_t layoutHeight;  // after the second call
};

// Names each case in test output by its name field.
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class Repeat : public PrintPreparation, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(Repeat, BuildsOnlyWhenHeightOrFlagChanged) {
  const RepeatCase& c = GetParam();
  const bool logWritable = StartLog();
  auto report = MakeReport();
  // Only the first call needs to succeed; its revision is the base the second call is compared
  // with.
  ASSERT_GE(Prepare(*report, c.firstHeight, c.firstOmit).total, 0) << report->lastError;
  const std::uint64_t revision = report->layoutRevision;

  EXPECT_EQ(Prepare(*report, c.secondHeight, c.secondOmit), c.second);
  // A hit leaves layoutRevision unchanged, and a build changes it.
  EXPECT_EQ(report->layoutRevision == revision, c.hit);
  EXPECT_EQ(report->layoutHeight, c.layoutHeight);
  // layoutOmitHeaders follows the latest call, whether it hit or built.
  EXPECT_EQ(report->layoutOmitHeaders, c.secondOmit);
  if (logWritable) {
    const std::vector<std::string> expected{"[LayoutCache] build",
                                            c.hit ? "[LayoutCache] hit" : "[LayoutCache] build"};
    EXPECT_EQ(CacheLines(), expected);
  }
}

// OtherHeight still fits 168 on one page of 1000. Setting the flag drops the page header and
// footer to give kNoRowsOmitted. Heights 0 and -7 both become 1, while 1 and 2 stay different
// layouts.
INSTANTIATE_TEST_SUITE_P(
    LayoutCache, Repeat,
    ::testing::Values(RepeatCase{"SameHeightAndFlag", 1068, false, 1068, false, true, kNoRows, 1068},
                      RepeatCase{"OtherHeight", 1068, false, 1000, false, false, kNoRows, 1000},
                      RepeatCase{"OmitHeadersSet", 1068, false, 1068, true, false, kNoRowsOmitted, 1068},
                      RepeatCase{"OmitHeadersCleared", 1068, true, 1068, false, false, kNoRows, 1068},
                      // Heights below 1 are taken as 1, so they all name the same layout.
                      RepeatCase{"ZeroThenNegative", 0, false, -7, false, true, kNoRows, 1},
                      RepeatCase{"OneThenZero", 1, false, 0, false, true, kNoRows, 1},
                      RepeatCase{"OneThenTwo", 1, false, 2, false, false, kNoRows, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A real SQLite file with rows 1..25 in table items.
class GeneratedRows : public PrintPreparation {
 protected:
  void SetUp() override {
    // The base SetUp runs first so the log folder is in place; a failed ASSERT here stops the test
    // before its body.
    PrintPreparation::SetUp();
    const std::string file = folder_.File("items.db");
    std::string script = "CREATE TABLE items(id INTEGER, name TEXT);";
    for (int i = 1; i <= 25; ++i)
      script += "INSERT INTO items VALUES(" + std::to_string(i) + ", 'item " + std::to_string(i) + "');";
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(file, script, &error)) << error;
    report_ = MakeReport("Items");
    report_->connectionString = SqliteConnectionString(file);
    report_->sql = "SELECT id, name FROM items ORDER BY id";
  }

  std::unique_ptr<Quorvel> report_;
};

TEST_F(GeneratedRows, PagesFollowTheRows) {
  // Page 1: RH, PH, rows 0-17 (140 + 18 x 50 = 1040), footer at 1040.
  // Page 2: PH, rows 18-24 (40 + 7 x 50 = 390).
  EXPECT_EQ(Prepare(*report_, 1068), (Outcome{1040 + 28 + 390 + 28, 2, 28, 100})) << report_->lastError;
  EXPECT_EQ(report_->rowCount, 25);
  // pageFirstRows holds each page's first row and pageEndRows the row after its last, so page 1
  // covers rows 0 to 17.
  EXPECT_EQ(report_->pageFirstRows, (std::vector<std::int32_t>{0, 18}));
  EXPECT_EQ(report_->pageEndRows, (std::vector<std::int32_t>{18, 25}));

  // Without headers: RH and rows 0-18 (100 + 19 x 50 = 1050), then rows 19-24.
  EXPECT_EQ(Prepare(*report_, 1068, true), (Outcome{1050 + 300, 2, 0, 100}));

  // Height 1: page 1 holds RH and PH only, then one row per page.
  EXPECT_EQ(Prepare(*report_, 0), (Outcome{168 + 25 * (90 + 28), 26, 28, 100}));
  // The height asked for was 0, and the layout keeps it as 1.
  EXPECT_EQ(report_->layoutHeight, 1);
}

TEST_F(GeneratedRows, NewDataRebuildTheLayout) {
  const bool logWritable = StartLog();
  ASSERT_EQ(Prepare(*report_, 1068).pages, 2) << report_->lastError;
  const std::uint64_t data = report_->dataRevision;

  // A changed query counts as new data: dataRevision rises and the layout is built for the new
  // rows, with layoutDataRevision catching up to it.
  report_->sql = "SELECT id, name FROM items WHERE id <= 5 ORDER BY id";
  // RH, PH and five rows: 140 + 250 = 390.
  EXPECT_EQ(Prepare(*report_, 1068), (Outcome{390 + 28, 1, 28, 100})) << report_->lastError;
  EXPECT_GT(report_->dataRevision, data);
  EXPECT_EQ(report_->layoutDataRevision, report_->dataRevision);
  EXPECT_EQ(report_->rowCount, 5);
  if (logWritable) {
    EXPECT_EQ(CacheLines(), (std::vector<std::string>{"[LayoutCache] build", "[LayoutCache] build"}));
  }
}

TEST_F(GeneratedRows, FailedGenerationLeavesNoPagesAndTheNextCallTriesAgain) {
  ASSERT_EQ(Prepare(*report_, 1068).pages, 2) << report_->lastError;
  const wxString goodSql = report_->sql;
  report_->sql = "SELECT id FROM missing_table";

  // A failed generation returns -1, writes 0 to all three outputs, names the missing table in
  // lastError, and drops the pages and the cache.
  EXPECT_EQ(Prepare(*report_, 1068), (Outcome{-1, 0, 0, 0}));
  EXPECT_TRUE(report_->lastError.Contains("missing_table")) << report_->lastError;
  EXPECT_TRUE(report_->layoutPages.empty());
  EXPECT_FALSE(report_->layoutCacheValid);

  // Restoring the query lets the next call generate again and clears lastError, so no earlier
  // failure lingers.
  report_->sql = goodSql;
  EXPECT_EQ(Prepare(*report_, 1068).pages, 2) << report_->lastError;
  EXPECT_TRUE(report_->lastError.empty());
}

TEST_F(PrintPreparation, ChangedParameterGivesNewDataAndABuild) {
  auto report = MakeReport();
  // Region starts as North. Changing its current value to South later counts as new data and
  // forces a build.
  report->parameters->Add("Region", "North", "");
  ASSERT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  const std::uint64_t data = report->dataRevision;
  const std::uint64_t revision = report->layoutRevision;

  report->parameters->SetCurrentValue(0, "South");
  EXPECT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  EXPECT_GT(report->dataRevision, data);
  EXPECT_EQ(report->layoutDataRevision, report->dataRevision);
  EXPECT_NE(report->layoutRevision, revision);

  // A third call with nothing changed is a hit on the rebuilt layout.
  const std::uint64_t rebuilt = report->layoutRevision;
  EXPECT_EQ(Prepare(*report, 1068), kNoRows);
  EXPECT_EQ(report->layoutRevision, rebuilt);
}

TEST_F(PrintPreparation, HitMeasuresNothingUntilTheLayoutIsInvalidated) {
  auto report = MakeReport();
  ASSERT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  // Edits reach the cache only through InvalidateLayout, so a hit keeps the
  // figures of the layout it was built with.
  report->sections[0]->height = 200;
  EXPECT_EQ(Prepare(*report, 1068), kNoRows);
  report->InvalidateLayout();
  // After invalidation the new figures show: 200 + 40 + 28 = 268, and the report header output
  // reads 200.
  EXPECT_EQ(Prepare(*report, 1068), (Outcome{268, 1, 28, 200}));
}

// Holds one change applied to a subreport or to its nested subreport between two preparations, and
// whether the parent's second call is still a hit.
struct SubreportChange {
  const char* name;
  std::function<void(Quorvel& sub, Quorvel& nested)> change;
  bool hit;
};

void PrintTo(const SubreportChange& c, std::ostream* os) { *os << c.name; }

class SubreportChanges : public PrintPreparation, public ::testing::WithParamInterface<SubreportChange> {};

TEST_P(SubreportChanges, ForceTheParentToRebuild) {
  const SubreportChange& c = GetParam();
  auto report = MakeReport();
  auto* sub = new Quorvel("Orders");
  sub->isSubreport = true;
  auto* nested = new Quorvel("Lines");
  nested->isSubreport = true;
  sub->subReports.push_back(nested);
  // sub holds nested and the report holds sub, so a change two levels down must reach the parent's
  // cache decision.
  report->subReports.push_back(sub);

  ASSERT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  const std::uint64_t revision = report->layoutRevision;
  c.change(*sub, *nested);
  EXPECT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  EXPECT_EQ(report->layoutRevision == revision, c.hit);
  // Whether it hit or built, the stored key equals a fingerprint computed afresh afterwards.
  EXPECT_EQ(report->layoutCacheKey, report->ComputeLayoutFingerprint());
}

// Only NoChange hits. Invalidating either level, raising the subreport's data revision, editing
// its SQL or renaming the nested report each makes the parent build.
INSTANTIATE_TEST_SUITE_P(
    LayoutCache, SubreportChanges,
    ::testing::Values(SubreportChange{"NoChange", [](Quorvel&, Quorvel&) {}, true},
                      SubreportChange{"SubreportInvalidated", [](Quorvel& s, Quorvel&) { s.InvalidateLayout(); },
                                      false},
                      SubreportChange{"NestedInvalidated", [](Quorvel&, Quorvel& n) { n.InvalidateLayout(); },
                                      false},
                      SubreportChange{"SubreportDataRebuilt", [](Quorvel& s, Quorvel&) { ++s.dataRevision; },
                                      false},
                      SubreportChange{"SubreportSqlChanged", [](Quorvel& s, Quorvel&) { s.sql = "SELECT 2"; },
                                      false},
                      SubreportChange{"NestedRenamed", [](Quorvel&, Quorvel& n) { n.name = "Items"; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct NullOutput {
  const char* name;
  bool pageCount, maxFooter, reportHeader;  // which outputs are given
};

void PrintTo(const NullOutput& c, std::ostream* os) { *os << c.name; }

class NullOutputs : public PrintPreparation, public ::testing::WithParamInterface<NullOutput> {};

TEST_P(NullOutputs, FailWithoutRunningTheGeneration) {
  const NullOutput& c = GetParam();
  auto report = MakeReport();
  std::int32_t pages = 7, footer = 7, header = 7;
  // Any null output makes PreparePrinting return -1 with its message before it generates:
  // dataValid stays 0, dataRevision stays 0, and no layout is marked valid.
  EXPECT_EQ(report->PreparePrinting(1068, c.pageCount ? &pages : nullptr, c.maxFooter ? &footer : nullptr,
                                    c.reportHeader ? &header : nullptr, false),
            -1);
  EXPECT_EQ(report->lastError, "PreparePrinting requires valid output pointers.");
  EXPECT_EQ(report->dataValid, 0);
  EXPECT_EQ(report->dataRevision, 0u);
  EXPECT_FALSE(report->layoutValid);
}

// Each output is left out alone once, then all three are left out together.
INSTANTIATE_TEST_SUITE_P(LayoutCache, NullOutputs,
                         ::testing::Values(NullOutput{"PageCount", false, true, true},
                                           NullOutput{"MaxFooter", true, false, true},
                                           NullOutput{"ReportHeader", true, true, false},
                                           NullOutput{"All", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintPreparation, FailedBuildDropsTheLayout) {
  auto report = MakeReport();
  ASSERT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  {
    // A cancelled generation current on this thread stops pagination.
    QuorvelGenerationControl control;
    control.RequestCancel(CancelReason::Cancelled);
    // The scope makes the cancelled control current on this thread until the closing brace, so
    // only the call inside it sees the cancel.
    CurrentGenerationScope scope(&control);
    EXPECT_EQ(Prepare(*report, 1000), (Outcome{-1, 0, 0, 0}));
  }
  // The failure outlives the scope: lastError still holds the cancel message, and no pages or
  // cache remain.
  EXPECT_EQ(report->lastError, "Layout was cancelled.");
  EXPECT_TRUE(report->layoutPages.empty());
  EXPECT_FALSE(report->layoutValid);
  EXPECT_FALSE(report->layoutCacheValid);

  // The layout of the earlier height is gone too, so the next call builds.
  const std::uint64_t revision = report->layoutRevision;
  // Because the cache was dropped on failure, returning to 1068 builds again rather than hitting
  // the layout made before the cancel.
  EXPECT_EQ(Prepare(*report, 1068), kNoRows) << report->lastError;
  EXPECT_NE(report->layoutRevision, revision);
  EXPECT_TRUE(report->lastError.empty());
}

// --- The fingerprint's bytes.

// "<length>:<text>" for ASCII text.
std::string P(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

// Gives the data cache key built from the report's own generation settings, as UTF-8.
std::string Key(const Quorvel& report) { return report.BuildDataCacheKey(report.generation).utf8_string(); }

// The part of a subreport, up to its own subreport count.
std::string Head(const Quorvel& report) {
  // Builds a subreport's part of the fingerprint: name, layout revision, data revision and data
  // key, each written as length, colon, text.
  return P(report.name.utf8_string()) + P(std::to_string(report.layoutRevision)) +
         P(std::to_string(report.dataRevision)) + P(Key(report));
}

// Reports linked by hand: links may be shared or cyclic, so they are cut
// before the reports are deleted.
struct Graph {
  // Every link is cleared first, so the reports are deleted with empty subreport lists, whatever
  // links they held.
  ~Graph() {
    for (auto& r : reports) r->subReports.clear();
  }
  // Adds a report owned by the graph with the given revisions; the layout revision is 1 unless
  // told otherwise.
  Quorvel* Add(const char* name, std::uint64_t layoutRevision = 1, std::uint64_t dataRevision = 0) {
    reports.push_back(std::make_unique<Quorvel>(name));
    reports.back()->layoutRevision = layoutRevision;
    reports.back()->dataRevision = dataRevision;
    return reports.back().get();
  }
  std::vector<std::unique_ptr<Quorvel>> reports;
};

TEST(LayoutFingerprint, WithoutSubreports) {
  Quorvel report("Top");
  // With no subreports, the fingerprint is only the list's count 0, written as 1:0.
  EXPECT_EQ(report.ComputeLayoutFingerprint(), "1:0");
}

TEST(LayoutFingerprint, OneSubreport) {
  Graph g;
  Quorvel* top = g.Add("Top");
  Quorvel* orders = g.Add("Orders", 3, 2);
  orders->sql = "SELECT * FROM orders";
  orders->generation.maxRows = 10;  // its own settings go into its key
  top->subReports = {orders};
  const std::string k = Key(*orders);
  // The expected text is the subreport count 1, then Orders' head with layout revision 3, data
  // revision 2 and its key, then Orders' own count 0.
  EXPECT_EQ(top->ComputeLayoutFingerprint().utf8_string(),
            "1:1" "6:Orders" "1:3" "1:2" + std::to_string(k.size()) + ":" + k + "1:0");
}

TEST(LayoutFingerprint, NullSharedAndCyclicLinks) {
  Graph g;
  Quorvel* top = g.Add("Top", 9, 9);
  Quorvel* a = g.Add("A", 4, 1);
  Quorvel* b = g.Add("B", 5, 0);
  // top: a, null, b, a; a: b; b: top (a cycle back to the report itself).
  top->subReports = {a, nullptr, b, a};
  a->subReports = {b};
  b->subReports = {top};
  // The walk marks the subreports it has visited but not the report it starts from. So top's head
  // appears once when b links back to it, and repeated links are written as seen.
  const std::string expected = "1:4" + Head(*a) + "1:1" + Head(*b) + "1:1" + Head(*top) + "1:4" + "4:seen" +
                               "4:null" + "4:seen" + "4:seen" + "4:null" + "4:seen" + "4:seen";
  // Inside top's own part its four links come again: a and b seen, the null
  // entry, a seen; then top's remaining list: null, b seen, a seen.
  EXPECT_EQ(top->ComputeLayoutFingerprint().utf8_string(), expected);
}

TEST(LayoutFingerprint, RevisionsKeepAllTheirDigitsUnderAnyLocale) {
  Graph g;
  Quorvel* top = g.Add("Top");
  // The largest uint64 needs all 20 digits, and no digit grouping or separator from the locale may
  // enter the text.
  Quorvel* sub = g.Add("Sub", std::numeric_limits<std::uint64_t>::max(), 1234567890123ULL);
  top->subReports = {sub};
  EXPECT_EQ(top->ComputeLayoutFingerprint().utf8_string(),
            "1:1" "3:Sub" "20:18446744073709551615" "13:1234567890123" + P(Key(*sub)) + "1:0");
}

TEST(LayoutFingerprint, NameLengthCountsUtf16Units) {
  Graph g;
  Quorvel* top = g.Add("Top");
  Quorvel* sub = g.Add("x");
  sub->name = wxString::FromUTF8("Zam\xC3\xB3wienia\xF0\x9F\x93\x8A");  // 10 characters and one outside the BMP
  top->subReports = {sub};
  const std::string fingerprint = top->ComputeLayoutFingerprint().utf8_string();
  // The prefix 12 counts UTF-16 units: ten characters of one unit each and the last of two. In
  // UTF-8 the name takes 15 bytes, hence 3 + 3 + 15.
  EXPECT_EQ(fingerprint.substr(0, 3 + 3 + 15), "1:1" "12:" "Zam\xC3\xB3wienia\xF0\x9F\x93\x8A");
}

}  // namespace
