// The report object without the toolkit running: defaults, invalidation,
// subreport ownership, summary references, the JSON sniff and the fallback
// paper table (the paper database exists only once the toolkit has started).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "model/quorvel.h"

namespace {

namespace fs = std::filesystem;

// Counts destructions so tests can tell a report was deleted exactly once.
class CountedReport : public Quorvel {
 public:
  // Keeps a reference to the caller's multiset, so that multiset must outlive every CountedReport
  // made with it.
  CountedReport(const wxString& name, std::multiset<wxString>& deleted) : Quorvel(name), deleted_(deleted) {}
  // Records the name on each destruction; a multiset keeps repeats, so a report deleted twice
  // would show up as two entries.
  ~CountedReport() override { deleted_.insert(name); }

 private:
  std::multiset<wxString>& deleted_;
};

// Sets every data-side field to a value different from its default, so a test can tell exactly
// which fields a clear resets and which it keeps. The data is two rows of two cells each, in an
// array sized for four rows.
void GiveReportData(Quorvel& report) {
  report.rows = NewPreparedRowArray(4);
  report.rowCapacity = 4;
  for (int r = 0; r < 2; ++r) {
    report.rows[r] = NewPreparedRow(2);
    report.rows[r][0].push_back("a");
    report.rows[r][1].push_back("b");
  }
  report.rowCount = 2;
  report.dataColumnCount = 1;
  // One data column ("id") followed by a variable column, which agrees with dataColumnCount being
  // 1.
  report.columnNames = {"id", "{@v}"};
  report.columnTables = {"t", "variable"};
  report.columnTypes = {"int", "string"};
  report.columnKinds = {PreparedColumnKind::DataColumn, PreparedColumnKind::Variable};
  report.columnExpressions = {"", "return 1"};
  report.groupKeys.AppendRow({"k"});
  report.groupKeys.AppendRow({"k"});
  report.preparedCharts[ChartDataKey{nullptr, -1}] = std::make_shared<reportchart::PreparedData>();
  report.chartBytes = 64;
  // chartBuilds is set apart from chartBytes so the tests can show that clears reset the byte
  // count but keep the build counter.
  report.statistics.chartBytes = 64;
  report.statistics.chartBuilds = 3;
  report.chartsKey = "1|x";
  report.dataValid = 1;
  report.dataCacheKey = "key";
  report.dataRevision = 5;
  report.lastError = "old";
}

// Fills every layout field with a non-default value, including both subreport caches, so that
// ExpectNoLayout can prove a full layout reset.
void GiveReportLayout(Quorvel& report) {
  report.layoutPages.resize(2);
  report.pageFirstRows = {0, 1};
  report.pageEndRows = {1, 2};
  report.groupPageNumbers = {1, 2};
  report.groupPageCounts = {2, 2};
  report.layoutValid = true;
  report.layoutHeight = 1000;
  report.layoutOmitHeaders = true;
  report.preparedSubreports[SubreportCacheKey{}] = std::make_shared<PreparedSubreport>();
  report.subreportsByElementRow[{nullptr, 0}] = std::make_shared<PreparedSubreport>();
  report.subreportCacheBytes = 40;
  report.layoutCacheValid = true;
  report.layoutDataRevision = 5;
  report.layoutCacheKey = "1:0";
  report.cachedPageCount = 2;
  report.cachedMaxFooterHeight = 10;
  report.cachedReportHeaderHeight = 20;
  report.cachedTotalHeight = 30;
  report.shapeColumns[nullptr] = 1;
}

// Checks the layout-side reset values; cachedPageCount returns to 1 rather than 0, the same value
// the constructor gives it.
void ExpectNoLayout(const Quorvel& report) {
  EXPECT_TRUE(report.layoutPages.empty());
  EXPECT_TRUE(report.pageFirstRows.empty() && report.pageEndRows.empty());
  EXPECT_TRUE(report.groupPageNumbers.empty() && report.groupPageCounts.empty());
  EXPECT_FALSE(report.layoutValid);
  EXPECT_EQ(report.layoutHeight, 0);
  EXPECT_FALSE(report.layoutOmitHeaders);
  EXPECT_TRUE(report.preparedSubreports.empty() && report.subreportsByElementRow.empty());
  EXPECT_EQ(report.subreportCacheBytes, 0u);
  EXPECT_FALSE(report.layoutCacheValid);
  EXPECT_EQ(report.layoutDataRevision, 0u);
  EXPECT_TRUE(report.layoutCacheKey.empty());
  EXPECT_EQ(report.cachedPageCount, 1);
  EXPECT_EQ(report.cachedMaxFooterHeight, 0);
  EXPECT_EQ(report.cachedReportHeaderHeight, 0);
  EXPECT_EQ(report.cachedTotalHeight, 0);
  EXPECT_TRUE(report.shapeColumns.empty());
}

// The constructor defaults are checked field by field. The paper id 3 pairs with a 210 x 297 mm
// page and 15 mm margins on every side. The data and layout counters start at their reset values,
// and cachedPageCount starts at 1, as ExpectNoLayout expects after a reset.
TEST(Quorvel, ConstructorDefaults) {
  Quorvel report("Sales");
  EXPECT_EQ(report.name, "Sales");
  EXPECT_EQ(report.GetPaperId(), 3);
  EXPECT_EQ(report.GetOrientation(), 1);
  EXPECT_EQ(report.GetPaperSizeMm(), wxSize(210, 297));
  EXPECT_EQ(report.GetMarginTopLeft(), wxPoint(15, 15));
  EXPECT_EQ(report.GetMarginBottomRight(), wxPoint(15, 15));
  // Compares the whole settings struct at once with its == operator.
  EXPECT_TRUE(report.GetGenerationSettings() == (GenerationSettings{120, 500000, 256, 256}));
  EXPECT_NE(report.parameters, nullptr);
  EXPECT_NE(report.variables, nullptr);
  EXPECT_NE(report.groups, nullptr);
  EXPECT_NE(report.summaries, nullptr);
  EXPECT_NE(report.preparationLock, nullptr);
  EXPECT_FALSE(report.isSubreport);
  EXPECT_EQ(report.rows, nullptr);
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_EQ(report.layoutRevision, 1u);
  EXPECT_EQ(report.layoutPageCount, 1);
  EXPECT_EQ(report.cachedPageCount, 1);
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_EQ(report.dataRevision, 0u);
  Quorvel other("Other");
  // Each report gets a lock of its own; reports only share a lock after TakeContentFrom.
  EXPECT_NE(report.preparationLock, other.preparationLock);
}

TEST(Quorvel, PrintableSizeTurnsForLandscape) {
  Quorvel report("r");
  // Portrait page with 15 mm margins: 210 - 15 - 15 = 180 wide and 297 - 15 - 15 = 267 high.
  EXPECT_EQ(report.GetPrintableSize(), wxSize(180, 267));
  report.orientation = 2;
  EXPECT_EQ(report.GetPrintableSize(), wxSize(267, 180));
  report.marginLeft = 10;
  report.marginTop = 5;
  // In landscape the page is 297 x 210. Width is 297 - 10 (left) - 15 (right) = 272, and height is
  // 210 - 5 (top) - 15 (bottom) = 190.
  EXPECT_EQ(report.GetPrintableSize(), wxSize(272, 190));
}

TEST(Quorvel, ClearPreparedDataKeepsTheDataStateAndDropsTheLayout) {
  Quorvel report("r");
  GiveReportData(report);
  GiveReportLayout(report);
  const std::uint64_t revision = report.layoutRevision;
  report.ClearPreparedData();
  EXPECT_EQ(report.rows, nullptr);
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_EQ(report.rowCapacity, 0);
  EXPECT_EQ(report.dataColumnCount, 0);
  EXPECT_TRUE(report.columnNames.empty() && report.columnTables.empty() && report.columnTypes.empty());
  EXPECT_TRUE(report.columnKinds.empty() && report.columnExpressions.empty() && report.groupKeys.empty());
  EXPECT_TRUE(report.preparedCharts.empty());
  EXPECT_EQ(report.chartBytes, 0u);
  EXPECT_EQ(report.statistics.chartBytes, 0u);
  EXPECT_EQ(report.statistics.chartBuilds, 3u);  // counters are statistics, not cache
  EXPECT_TRUE(report.chartsKey.empty());
  // ClearPreparedData drops the rows and columns but keeps the validity flag, cache key, last
  // error and data revision.
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(report.dataCacheKey, "key");
  EXPECT_EQ(report.lastError, "old");
  EXPECT_EQ(report.dataRevision, 5u);
  ExpectNoLayout(report);
  // ClearPreparedData raises layoutRevision by exactly one.
  EXPECT_EQ(report.layoutRevision, revision + 1);
}

TEST(Quorvel, InvalidateDataAlsoDropsTheDataState) {
  Quorvel report("r");
  GiveReportData(report);
  // InvalidateData performs the same row clearing and also resets dataValid, dataCacheKey and
  // lastError. dataRevision keeps its value of 5.
  report.InvalidateData();
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_TRUE(report.dataCacheKey.empty());
  EXPECT_TRUE(report.lastError.empty());
  EXPECT_EQ(report.dataRevision, 5u);
}

TEST(Quorvel, InvalidateLayoutKeepsDataAndAdvancesTheRevisionPastZero) {
  Quorvel report("r");
  GiveReportData(report);
  GiveReportLayout(report);
  report.layoutError = "kept for the caller";
  // Only layout fields are reset; the data stays, and so does layoutError.
  report.InvalidateLayout();
  ExpectNoLayout(report);
  EXPECT_EQ(report.rowCount, 2);
  EXPECT_EQ(report.layoutError, "kept for the caller");
  // The revision starts at 1, so one invalidation gives 2.
  EXPECT_EQ(report.layoutRevision, 2u);
  report.layoutRevision = UINT64_MAX;
  report.InvalidateLayout();
  // Stepping past UINT64_MAX lands on 1 instead of wrapping to 0, so an invalidated layout never
  // gets revision 0.
  EXPECT_EQ(report.layoutRevision, 1u);
}

TEST(Quorvel, ReleaseContentDeletesEachSubreportOnceAndNullsTheTables) {
  std::multiset<wxString> deleted;
  {
    Quorvel report("top");
    auto* a = new CountedReport("a", deleted);
    auto* b = new CountedReport("b", deleted);
    auto* nested = new CountedReport("nested", deleted);
    a->subReports.push_back(nested);
    // The duplicate a, the null entry and the report itself must each be skipped, so that a is
    // deleted once and the report is never deleted from inside its own call.
    report.subReports = {a, nullptr, a, &report};  // a twice, a null and a self entry
    // a appears in both lists and is still deleted only once; nested is reached through a's own
    // subReports.
    report.detachedSubreports = {b, a};
    report.styles.emplace_back();
    report.sql = "select 1";
    report.ReleaseContent();
    EXPECT_EQ(deleted, (std::multiset<wxString>{"a", "b", "nested"}));
    EXPECT_TRUE(report.subReports.empty() && report.detachedSubreports.empty());
    EXPECT_EQ(report.parameters, nullptr);
    EXPECT_EQ(report.variables, nullptr);
    EXPECT_EQ(report.groups, nullptr);
    EXPECT_EQ(report.summaries, nullptr);
    // Only owned objects are freed: styles and sql keep their values.
    EXPECT_EQ(report.styles.size(), 1u);
    EXPECT_EQ(report.sql, "select 1");
    report.ReleaseContent();  // a second release is harmless
  }
  // The destructor runs after ReleaseContent and frees nothing a second time, so the count stays
  // at three.
  EXPECT_EQ(deleted.size(), 3u);
}

// ContainsReport searches downward through both subReports and detachedSubreports, at any depth.
// It returns false for the report itself, for null, for unrelated reports, and when asked about an
// ancestor.
TEST(Quorvel, ContainsReportWalksBothListsAtAnyDepth) {
  Quorvel top("top");
  auto* live = new Quorvel("live");
  auto* detached = new Quorvel("detached");
  auto* deep = new Quorvel("deep");
  detached->subReports.push_back(deep);
  top.subReports.push_back(live);
  top.detachedSubreports.push_back(detached);
  Quorvel stranger("stranger");
  EXPECT_TRUE(top.ContainsReport(live));
  EXPECT_TRUE(top.ContainsReport(detached));
  EXPECT_TRUE(top.ContainsReport(deep));
  EXPECT_FALSE(top.ContainsReport(&top));
  EXPECT_FALSE(top.ContainsReport(nullptr));
  EXPECT_FALSE(top.ContainsReport(&stranger));
  EXPECT_FALSE(live->ContainsReport(&top));
}

// a and b list each other, so the search must stop on reports it has already visited instead of
// recursing forever.
TEST(Quorvel, ContainsReportEndsOnACycle) {
  Quorvel a("a");
  Quorvel b("b");
  a.subReports.push_back(&b);
  b.subReports.push_back(&a);
  Quorvel c("c");
  EXPECT_FALSE(a.ContainsReport(&c));
  EXPECT_TRUE(a.ContainsReport(&b));
  a.subReports.clear();  // not owned here
  b.subReports.clear();
}

TEST(Quorvel, DetachSubreportMovesALiveSubreportOnce) {
  Quorvel top("top");
  auto* sub = new Quorvel("sub");
  auto* other = new Quorvel("other");
  top.subReports = {sub, other};
  GiveReportLayout(top);
  const std::uint64_t revision = top.layoutRevision;
  // A successful detach moves the subreport from subReports to detachedSubreports, invalidates the
  // layout and raises the revision by one.
  EXPECT_TRUE(top.DetachSubreport(sub));
  EXPECT_EQ(top.subReports, std::vector<Quorvel*>{other});
  EXPECT_EQ(top.detachedSubreports, std::vector<Quorvel*>{sub});
  EXPECT_FALSE(top.layoutValid);
  EXPECT_EQ(top.layoutRevision, revision + 1);

  // Already detached, never a subreport, null or the report itself: nothing changes.
  Quorvel stranger("stranger");
  // The candidates are: a report already detached, a report never added, null, and the report
  // itself.
  for (Quorvel* candidate : {sub, &stranger, static_cast<Quorvel*>(nullptr), &top}) {
    EXPECT_FALSE(top.DetachSubreport(candidate));
  }
  EXPECT_EQ(top.subReports.size(), 1u);
  EXPECT_EQ(top.detachedSubreports.size(), 1u);
  // Refused detaches leave both lists and the layout revision untouched.
  EXPECT_EQ(top.layoutRevision, revision + 1);
  // A detached subreport still counts as contained in its report.
  EXPECT_TRUE(top.ContainsReport(sub));
}

// The cases show the rules. "{#" anywhere in the text counts as a reference. Text that starts
// exactly with "summary." counts, but not with a leading space or a capital S. Any other text
// counts only if, once surrounding blanks are trimmed, it equals an existing summary name, case
// included.
TEST(Quorvel, IsSummaryReference) {
  Quorvel report("r");
  struct Case {
    const char* text;
    bool withSummary;  // a summary named "total" exists
    bool expected;
  } cases[] = {
      {"{#anything}", false, true},  {"x {# y", false, true},        {"summary.x", false, true},
      {" summary.x", false, false},  {"total", false, false},        {"total", true, true},
      {"  total \t", true, true},    {"Total", true, false},         {"Summary.total", true, false},
      {"{@total}", true, false},     {"", true, false},              {"totals", true, false},
  };
  for (const Case& c : cases) {
    // The five tables are parallel, so each one is cleared; every case then starts with either no
    // summaries or exactly one.
    report.summaries->names.Clear();
    report.summaries->sources.Clear();
    report.summaries->types.clear();
    report.summaries->scopes.clear();
    report.summaries->groupIds.Clear();
    if (c.withSummary) report.summaries->Add("total", "{$o.amount}", 0, 0, "");
    EXPECT_EQ(report.IsSummaryReference(c.text), c.expected) << c.text;
  }
  report.summaries->Add("Summary.total", "", 0, 0, "");
  // A name match does not depend on case or prefix: a summary literally named "Summary.total" is
  // found, even though the "summary." prefix rule fails on the capital S.
  EXPECT_TRUE(report.IsSummaryReference("Summary.total"));
  report.ReleaseContent();
  // The last case left "total" in the table, which made it a reference. After ReleaseContent the
  // summaries table is null, and the check returns false instead.
  EXPECT_FALSE(report.IsSummaryReference("total"));  // no tables left
}

// The source is given non-default settings, a style, a subreport, a parameter and prepared data,
// and its pointers are saved first. This lets the test tell moved objects from copies.
TEST(Quorvel, TakeContentFromMovesOwnershipAndSharesTheLock) {
  std::multiset<wxString> deleted;
  Quorvel target("target");
  target.subReports.push_back(new CountedReport("old sub", deleted));
  auto* source = new Quorvel("From file");
  source->marginTop = 1;
  source->paperId = 0;
  source->widthMm = 100;
  source->heightMm = 150;
  source->orientation = 2;
  source->generation.maxRows = 10;
  source->sql = "select 1";
  source->sqlByServerType["SQLite"] = "select 2";
  source->connectionString = "cs";
  source->styles.emplace_back();
  source->styles.back().name = "Title";
  auto* sub = new CountedReport("sub", deleted);
  source->subReports.push_back(sub);
  source->parameters->Add("p", "1", "");
  QuorvelParameters* parameters = source->parameters;
  GiveReportData(*source);
  PreparedRow* rows = source->rows;
  const auto lock = source->preparationLock;

  // Releases the target's own content first, then takes over the source's settings, its owned
  // objects and its lock.
  target.TakeContentFrom(*source);
  EXPECT_EQ(deleted, std::multiset<wxString>{"old sub"});  // the target's own content was released
  EXPECT_EQ(target.name, "From file");
  EXPECT_EQ(target.marginTop, 1);
  EXPECT_EQ(target.paperId, 0);
  // With paperId 0, the size comes from widthMm and heightMm.
  EXPECT_EQ(target.GetPaperSizeMm(), wxSize(100, 150));
  EXPECT_EQ(target.orientation, 2);
  EXPECT_EQ(target.generation.maxRows, 10u);
  EXPECT_EQ(target.sqlByServerType.at("SQLite"), "select 2");
  EXPECT_EQ(target.connectionString, "cs");
  ASSERT_EQ(target.styles.size(), 1u);
  EXPECT_EQ(target.styles[0].name, "Title");
  EXPECT_EQ(target.subReports, std::vector<Quorvel*>{sub});
  EXPECT_EQ(target.parameters, parameters);
  EXPECT_EQ(target.rows, rows);
  EXPECT_EQ(target.rowCount, 2);
  EXPECT_EQ(target.dataCacheKey, "key");
  // The target now holds the very same lock object as the source, not a new one.
  EXPECT_EQ(target.preparationLock, lock);

  // Nothing moved is left with the source, so deleting it frees nothing twice.
  EXPECT_TRUE(source->subReports.empty());
  EXPECT_EQ(source->parameters, nullptr);
  EXPECT_EQ(source->rows, nullptr);
  EXPECT_EQ(source->rowCount, 0);
  delete source;
  EXPECT_EQ(deleted.size(), 1u);
  // The rows moved to the target can still be read after the source is deleted.
  EXPECT_EQ(target.rows[1][1].Text(), "b");
}

// Paper sizes without the toolkit running come from the fallback table.
TEST(Quorvel, ValidatePageSettingsUsesTheTableWithoutAPaperDatabase) {
  // Paper 1 gives 216 x 279 from the table, and the 1 x 1 size passed in is ignored. Paper 117
  // gives 841 x 1189, and an empty size with zero margins is accepted.
  Quorvel report("r");
  wxString error;
  ASSERT_TRUE(report.ValidatePageSettings(1, 1, wxSize(1, 1), wxPoint(10, 10), wxPoint(10, 10), &error)) << error;
  EXPECT_EQ(report.GetPaperSizeMm(), wxSize(216, 279));
  ASSERT_TRUE(report.ValidatePageSettings(117, 1, wxSize(), wxPoint(), wxPoint(), &error)) << error;
  EXPECT_EQ(report.GetPaperSizeMm(), wxSize(841, 1189));
  EXPECT_EQ(report.GetPaperId(), 117);
}

// A unique folder under the system temporary directory, removed with everything in it when the
// object is destroyed.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvels-model-XXXXXX").string();
    // mkdtemp replaces the X's in the pattern in place and creates the folder.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    // The folder's permissions are reset to owner-all before removal. The error_code overloads
    // keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  wxString Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return wxString::FromUTF8((path_ / name).string());
  }
  wxString Path(const std::string& name) const { return wxString::FromUTF8((path_ / name).string()); }

 private:
  fs::path path_;
};

// A name ending in .json is taken as JSON whatever the file holds. Any other file counts only if
// its first non-blank byte is { or [. Blank means space, tab, CR or LF, and only the first 128
// bytes are searched. That is why 127 spaces followed by { passes but 128 spaces do not.
TEST(LooksLikeJsonFile, ExtensionOrFirstNonBlankByte) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"a.report", " \t\r\n[1]", true},
      {"b.report", "{\"n\":\"A\"}", true},
      {"c.txt", "x{}", false},
      {"d.txt", "", false},
      {"e.txt", "  \n\n\t ", false},
      {"f.txt", "\xEF\xBB\xBF{}", false},  // a byte order mark is not blank
      {"g.txt", std::string(128, ' ') + "{", false},  // beyond the first 128 bytes
      {"h.txt", std::string(127, ' ') + "{", true},
      {"i.json", "not json at all", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksLikeJsonFile(dir.Write(c.name, c.bytes)), c.expected) << c.name;
  }
}

// The extension check ignores case and happens before the file is opened, so a missing .json file
// still counts as JSON.
TEST(LooksLikeJsonFile, JsonExtensionIsTrustedWithoutOpening) {
  TempDir dir;
  EXPECT_TRUE(LooksLikeJsonFile(dir.Path("missing.JSON")));
  EXPECT_TRUE(LooksLikeJsonFile(dir.Path("missing.Json")));
  EXPECT_FALSE(LooksLikeJsonFile(dir.Path("missing.txt")));
  EXPECT_FALSE(LooksLikeJsonFile(dir.Path("missing")));
}

// A directory with a .report name, and a file with all permissions removed, both count as not
// JSON, because neither can be read.
TEST(LooksLikeJsonFile, UnreadableFileIsNotJson) {
  TempDir dir;
  const wxString folder = dir.Path("folder.report");
  fs::create_directory(folder.utf8_string());
  EXPECT_FALSE(LooksLikeJsonFile(folder));
  if (geteuid() != 0) {  // root reads any file
    const wxString locked = dir.Write("locked.report", "{}");
    chmod(locked.utf8_string().c_str(), 0);
    EXPECT_FALSE(LooksLikeJsonFile(locked));
  }
}

}  // namespace
