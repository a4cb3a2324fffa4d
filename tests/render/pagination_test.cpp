// Pagination of fixed-height sections on A4 with 15 mm margins: 267 mm, so a
// printable height of 1068 units. Expected pages are worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

constexpr std::int32_t kA4Height = 1068;

// groupId ties a group header or footer to the ReportGroup with the same id. The cases leave it
// empty for every other kind of section.
struct SectionSpec {
  const char* name;
  std::int32_t kind;
  std::int32_t height;
  const char* groupId = "";
};

// Bit flags, combined with | in the cases. Grp reads each bit into one bool of the group.
enum GroupFlags { kKeep = 1, kRepeat = 2, kBefore = 4, kAfter = 8 };

// The id also serves as the group's name and expression, because MakeReport sets each row's keys
// directly. An orphanRows of 1 is the default, and that default keeps a header at a page's foot
// with a single row (OrphanRowsOneKeepsHeader).
ReportGroup Grp(const char* id, int flags = 0, std::int32_t orphanRows = 1) {
  ReportGroup g;
  g.id = id;
  g.name = id;
  g.expression = wxString("{$t.") + id + "}";
  g.keepTogether = flags & kKeep;
  g.repeatHeader = flags & kRepeat;
  g.pageBreakBefore = flags & kBefore;
  g.pageBreakAfter = flags & kAfter;
  g.orphanRows = orphanRows;
  return g;
}

using SK = SectionKind::Value;

// Builds a report in memory with no data source: the sections are stacked in the order given,
// there is one column "id" holding the 1-based row number, and each row gets the group keys listed
// for it. The number of rows is keys.size(), so NoKeys(n) gives n rows that carry no keys.
std::unique_ptr<Quorvel> MakeReport(const std::vector<SectionSpec>& sections, const std::vector<ReportGroup>& groups,
                                    const std::vector<std::vector<std::string>>& keys) {
  auto report = std::make_unique<Quorvel>("layout");
  // Added in 64 bits and kept in range as the reader does: tests stack huge heights.
  std::int64_t top = 0;
  for (const SectionSpec& s : sections) {
    // Each top is clamped to INT32_MAX instead of wrapping. With two sections of 2000000000 units,
    // the second starts at 2000000000, and a third would be clamped rather than start at
    // 4000000000.
    const auto sectionTop = static_cast<std::int32_t>(std::min<std::int64_t>(top, INT32_MAX));
    auto* section = new QuorvelSection(s.name, s.height, sectionTop, s.kind, true, 0, *wxWHITE, "", "");
    section->groupId = s.groupId;
    report->sections.push_back(section);
    top += s.height;
  }
  for (const ReportGroup& g : groups) report->groups->AddGroup(g);
  const std::int32_t n = static_cast<std::int32_t>(keys.size());
  report->columnNames = {"id"};
  report->columnTables = {"t"};
  report->columnTypes = {"INTEGER"};
  report->columnKinds = {PreparedColumnKind::DataColumn};
  report->columnExpressions = {""};
  report->dataColumnCount = 1;
  // A report with no rows gets no row array at all.
  if (n > 0) {
    report->rows = NewPreparedRowArray(static_cast<size_t>(n));
    report->rowCapacity = n;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    report->rows[i] = NewPreparedRow(1);
    report->rows[i][0].push_back(wxString::FromUTF8(std::to_string(i + 1)));
    std::vector<wxString> rowKeys;
    for (const std::string& k : keys[static_cast<size_t>(i)]) rowKeys.push_back(wxString::FromUTF8(k));
    report->groupKeys.AppendRow(rowKeys);
    // rowCount grows with each row added, so it always matches the rows filled so far.
    report->rowCount = i + 1;
  }
  // Set only after every row and key is in place.
  report->dataValid = 1;
  return report;
}

// One page as "name:row@y" per band; a repeated header is marked "*".
std::vector<std::string> Describe(const Quorvel& report) {
  // A band without a row prints row -1, as in "RH:-1@0" of the NoRows case.
  std::vector<std::string> pages;
  for (const LayoutPage& page : report.layoutPages) {
    std::string text;
    for (const LayoutBand& band : page.bands) {
      if (!text.empty()) text += ' ';
      text += band.section->name.utf8_string() + ":" + std::to_string(band.row) + (band.repeatedHeader ? "*" : "") +
              "@" + std::to_string(band.y);
    }
    pages.push_back(text);
  }
  return pages;
}

// "D:first..last" Details bands of height h from y.
std::string Run(const char* name, int first, int last, int y, int h) {
  // For example, Run("D", 0, 2, 40, 50) gives "D:0@40 D:1@90 D:2@140".
  std::string text;
  for (int r = first; r <= last; ++r, y += h) {
    if (!text.empty()) text += ' ';
    text += std::string(name) + ":" + std::to_string(r) + "@" + std::to_string(y);
  }
  return text;
}

// Each character is one row whose only key is for the outer group. "AAB" gives rows 0 and 1 in
// group A and row 2 in group B.
std::vector<std::vector<std::string>> Keys(const std::string& outer) {
  std::vector<std::vector<std::string>> keys;
  for (char c : outer) keys.push_back({std::string(1, c)});
  return keys;
}

// n rows, each with an empty list of keys.
std::vector<std::vector<std::string>> NoKeys(int rows) { return std::vector<std::vector<std::string>>(rows); }

struct LayoutCase {
  const char* name;
  std::vector<SectionSpec> sections;
  std::vector<ReportGroup> groups;
  std::vector<std::vector<std::string>> keys;
  std::vector<std::string> pages;
  std::vector<std::int32_t> groupPages = {};   // {GROUPPAGE} per page, when given
  std::vector<std::int32_t> groupCounts = {};  // {GROUPPAGES} per page, when given
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// With this header and footer, 1000 units are left for bands between them. The footer sits at 1068
// - 28 = 1040 on every page.
const SectionSpec kPH{"PH", SK::PageHeader, 40};
const SectionSpec kPF{"PF", SK::PageFooter, 28};
const SectionSpec kD50{"D", SK::Details, 50};
const SectionSpec kD100{"D", SK::Details, 100};

const std::vector<LayoutCase>& Cases() {
  // A function-local static, so later tests can index it. Cases()[0] is NoRows and Cases()[10] is
  // PageBreakBeforeFirstGroup, so reordering the list breaks those tests.
  static const std::vector<LayoutCase> cases = {
      {"NoRows",
       {{"RH", SK::ReportHeader, 100}, kPH, kD50, {"RF", SK::ReportFooter, 60}, {"PF", SK::PageFooter, 30}},
       {},
       NoKeys(0),
       {"RH:-1@0 PH:-1@100 RF:-1@140 PF:-1@1038"}},
      {"NoBandsStillOnePage", {{"D", SK::Details, 0}, kPF}, {}, NoKeys(0), {"PF:-1@1040"}},
      // 40 + 20 x 50 + 28 = 1068 exactly.
      {"PageExactlyFull", {kPH, kD50, kPF}, {}, NoKeys(20), {"PH:0@0 " + Run("D", 0, 19, 40, 50) + " PF:19@1040"}},
      {"OneRowMore",
       {kPH, kD50, kPF},
       {},
       NoKeys(21),
       {"PH:0@0 " + Run("D", 0, 19, 40, 50) + " PF:19@1040", "PH:20@0 D:20@40 PF:20@1040"}},
      {"GroupHeaderAndFooter",
       {kPH, {"GH", SK::GroupHeader, 30, "g0"}, kD50, {"GF", SK::GroupFooter, 20, "g0"}, kPF},
       {Grp("g0")},
       Keys("AAB"),
       {"PH:0@0 GH:0@40 D:0@70 D:1@120 GF:1@170 GH:2@190 D:2@220 GF:2@270 PF:2@1040"}},
      // Run A is 50 + 600 + 50 = 700; run B does not fit below it but fits a page.
      {"KeepTogetherMovesRun",
       {{"GH", SK::GroupHeader, 50, "g0"}, kD100, {"GF", SK::GroupFooter, 50, "g0"}},
       {Grp("g0", kKeep)},
       Keys("AAAAAABBBBBB"),
       {"GH:0@0 " + Run("D", 0, 5, 50, 100) + " GF:5@650", "GH:6@0 " + Run("D", 6, 11, 50, 100) + " GF:11@650"},
       {1, 1},
       {1, 1}},
      {"WithoutKeepTogetherRunSplits",
       {{"GH", SK::GroupHeader, 50, "g0"}, kD100, {"GF", SK::GroupFooter, 50, "g0"}},
       {Grp("g0")},
       Keys("AAAAAABBBBBB"),
       {"GH:0@0 " + Run("D", 0, 5, 50, 100) + " GF:5@650 GH:6@700 " + Run("D", 6, 8, 750, 100),
        Run("D", 9, 11, 0, 100) + " GF:11@300"}},
      {"RepeatedHeaderOnContinuation",
       {{"GH", SK::GroupHeader, 50, "g0"}, kD100, {"GF", SK::GroupFooter, 50, "g0"}},
       {Grp("g0", kRepeat)},
       Keys("AAAAAABBBBBB"),
       {"GH:0@0 " + Run("D", 0, 5, 50, 100) + " GF:5@650 GH:6@700 " + Run("D", 6, 8, 750, 100),
        "GH:9*@0 " + Run("D", 9, 11, 50, 100) + " GF:11@350"},
       {1, 1},
       {1, 1}},
      // The header of B needs itself and three Details rows: 350 units below y 850.
      {"OrphanRowsMoveHeader",
       {{"GH", SK::GroupHeader, 50, "g0"}, kD100},
       {Grp("g0", 0, 3)},
       Keys("AAAAAAAABBB"),
       {"GH:0@0 " + Run("D", 0, 7, 50, 100), "GH:8@0 " + Run("D", 8, 10, 50, 100)}},
      {"OrphanRowsOneKeepsHeader",
       {{"GH", SK::GroupHeader, 50, "g0"}, kD100},
       {Grp("g0")},
       Keys("AAAAAAAABBB"),
       {"GH:0@0 " + Run("D", 0, 7, 50, 100) + " GH:8@850 D:8@900", Run("D", 9, 10, 0, 100)}},
      {"PageBreakBeforeFirstGroup",
       {{"RH", SK::ReportHeader, 100}, kPH, kD50, kPF},
       {Grp("g0", kBefore)},
       Keys("AAB"),
       {"RH:0@0 PH:0@100 PF:0@1040", "PH:0@0 D:0@40 D:1@90 PF:1@1040", "PH:2@0 D:2@40 PF:2@1040"},
       {1, 2, 1},
       {2, 2, 1}},
      {"PageBreakAfterReportFooterAlone",
       {kPH, kD50, {"RF", SK::ReportFooter, 60}, kPF},
       {Grp("g0", kAfter)},
       Keys("AB"),
       {"PH:0@0 D:0@40 PF:0@1040", "PH:1@0 D:1@40 PF:1@1040", "RF:1@0 PF:1@1040"}},
      {"PageBreakAfterLastRunAddsNoPage",
       {kPH, kD50, kPF},
       {Grp("g0", kAfter)},
       Keys("AB"),
       {"PH:0@0 D:0@40 PF:0@1040", "PH:1@0 D:1@40 PF:1@1040"}},
      // The outer change at row 2 closes and reopens the inner group, whose key stays x.
      {"NestedGroups",
       {{"GH0", SK::GroupHeader, 30, "outer"},
        {"GH1", SK::GroupHeader, 20, "inner"},
        kD50,
        {"GF1", SK::GroupFooter, 10, "inner"},
        {"GF0", SK::GroupFooter, 15, "outer"}},
       {Grp("outer"), Grp("inner")},
       {{"A", "x"}, {"A", "x"}, {"B", "x"}},
       {"GH0:0@0 GH1:0@30 D:0@50 D:1@100 GF1:1@150 GF0:1@160 GH0:2@175 GH1:2@205 D:2@225 GF1:2@275 GF0:2@285"}},
      {"BandTallerThanPage",
       {kPH, {"D", SK::Details, 1200}, kPF},
       {},
       NoKeys(2),
       {"PH:0@0 D:0@40 PF:0@1040", "PH:1@0 D:1@40 PF:1@1040"}},
      // A kept run of 1250 units cannot fit any page: it flows band by band.
      {"KeptRunTallerThanPage",
       {{"GH", SK::GroupHeader, 50, "g0"}, kD100},
       {Grp("g0", kKeep)},
       Keys("AAAAAAAAAAAA"),
       {"GH:0@0 " + Run("D", 0, 9, 50, 100), Run("D", 10, 11, 0, 100)}},
      {"DisabledGroupGetsNoBands",
       {{"GH", SK::GroupHeader, 30, "g0"}, kD50},
       {[] {
         // Keys A and B would start a new group, yet the expected pages hold no GH band once the
         // group is disabled.
         ReportGroup g = Grp("g0");
         g.enabled = false;
         return g;
       }()},
       Keys("AB"),
       {"D:0@0 D:1@50"}},
  };
  return cases;
}

class PaginationTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PaginationTest, PagesAsWorkedOut) {
  const LayoutCase& c = GetParam();
  auto report = MakeReport(c.sections, c.groups, c.keys);
  // The outputs start at -1, so a value BuildLayout never writes shows up as a mismatch.
  std::int32_t maxFooter = -1, headers = -1, total = -1;
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, &maxFooter, &headers, &total)) << report->layoutError;
  EXPECT_EQ(Describe(*report), c.pages);
  EXPECT_TRUE(report->layoutValid);
  EXPECT_EQ(report->layoutHeight, kA4Height);

  // The sum is kept in 64 bits. The reported total must equal each page's content plus its footer,
  // and maxFooter must equal the tallest footer.
  std::int64_t sum = 0;
  std::int32_t largestFooter = 0;
  for (const LayoutPage& page : report->layoutPages) {
    sum += page.contentHeight + page.footerHeight;
    largestFooter = std::max(largestFooter, page.footerHeight);
  }
  EXPECT_EQ(total, sum);
  EXPECT_EQ(maxFooter, largestFooter);
  // There is one first row and one end row for each page.
  ASSERT_EQ(report->pageFirstRows.size(), report->layoutPages.size());
  ASSERT_EQ(report->pageEndRows.size(), report->layoutPages.size());
  // Only the cases that list group page numbers or counts check them.
  if (!c.groupPages.empty()) {
    EXPECT_EQ(report->groupPageNumbers, c.groupPages);
  }
  if (!c.groupCounts.empty()) {
    EXPECT_EQ(report->groupPageCounts, c.groupCounts);
  }
}

INSTANTIATE_TEST_SUITE_P(A4, PaginationTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// RH, PH and RF give 100 + 40 + 60 = 200 units of content, plus the 30-unit footer. The headers
// output is the report header's 100, and with no rows both row lists hold 0.
TEST(PaginationDetails, NoRowsPageFooterAndOutputs) {
  auto report = MakeReport(Cases()[0].sections, {}, NoKeys(0));
  std::int32_t maxFooter = 0, headers = 0, total = 0;
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, &maxFooter, &headers, &total));
  EXPECT_EQ(headers, 100);
  EXPECT_EQ(maxFooter, 30);
  EXPECT_EQ(total, 200 + 30);
  EXPECT_EQ(report->pageFirstRows, std::vector<std::int32_t>{0});
  EXPECT_EQ(report->pageEndRows, std::vector<std::int32_t>{0});
}

// The bands are GH:0 D:0 D:1 GF:1 GH:2 D:2 GF:2. Band 5 is row 2, the only row of group B, so it
// both starts and ends a group. With rows 0 to 2 on the page, the end row is 3, one past the last.
TEST(PaginationDetails, GroupFlagsOnBandsAndRowRanges) {
  auto report = MakeReport({{"GH", SK::GroupHeader, 30, "g0"}, kD50, {"GF", SK::GroupFooter, 20, "g0"}},
                           {Grp("g0")}, Keys("AAB"));
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  ASSERT_EQ(report->layoutPages.size(), 1u);
  const auto& bands = report->layoutPages[0].bands;
  ASSERT_EQ(bands.size(), 7u);
  EXPECT_TRUE(bands[0].startsGroup);
  EXPECT_EQ(bands[0].group, 0);
  EXPECT_TRUE(bands[1].startsGroup);   // details of row 0
  EXPECT_FALSE(bands[1].endsGroup);
  EXPECT_TRUE(bands[2].endsGroup);     // details of row 1
  EXPECT_TRUE(bands[3].endsGroup);     // footer
  EXPECT_TRUE(bands[5].startsGroup && bands[5].endsGroup);
  EXPECT_EQ(report->pageFirstRows, std::vector<std::int32_t>{0});
  EXPECT_EQ(report->pageEndRows, std::vector<std::int32_t>{3});
}

// Without the page header and footer, 21 x 50 = 1050 units fit within 1068.
TEST(PaginationDetails, OmitHeadersDropsPageSections) {
  auto report = MakeReport({kPH, kD50, kPF}, {}, NoKeys(21));
  std::int32_t maxFooter = -1;
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, true, &maxFooter, nullptr, nullptr));
  ASSERT_EQ(report->layoutPages.size(), 1u);  // 21 x 50 fits without them
  EXPECT_EQ(report->layoutPages[0].footerHeight, 0);
  EXPECT_EQ(maxFooter, 0);
  EXPECT_TRUE(report->layoutOmitHeaders);
}

// A height of 0 is taken as 1, so each 50-unit band overflows alone and starts its own page at y
// 0.
TEST(PaginationDetails, HeightBelowOneIsOne) {
  auto report = MakeReport({kD50}, {}, NoKeys(2));
  ASSERT_TRUE(report->BuildLayout(nullptr, 0, false, nullptr, nullptr, nullptr));
  EXPECT_EQ(report->layoutHeight, 1);
  EXPECT_EQ(Describe(*report), (std::vector<std::string>{"D:0@0", "D:1@0"}));
}

// The report header takes page 1 and each of the three Details bands takes a page of its own: 4
// pages. Four times 2000000000 overflows 32 bits, so the total stops at the 32-bit maximum.
TEST(PaginationDetails, TotalsOverAWholeReportSaturateInsteadOfWrapping) {
  const std::int32_t huge = 2000000000;
  auto report = MakeReport({{"RH", SK::ReportHeader, huge}, {"D", SK::Details, huge}}, {}, NoKeys(3));
  std::int32_t headers = 0, total = 0;
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, &headers, &total));
  EXPECT_EQ(report->layoutPages.size(), 4u);
  EXPECT_EQ(headers, huge);
  EXPECT_EQ(total, std::numeric_limits<std::int32_t>::max());
  for (const LayoutPage& page : report->layoutPages) EXPECT_EQ(page.contentHeight, huge);
}

// A cancel stops the layout as cancelled; the report's time-out running out
// says so instead.
TEST(PaginationDetails, CancelledGenerationStopsLayout) {
  auto report = MakeReport({kD50}, {}, NoKeys(3));
  // A good layout is built before each cancelled one, so each cancel is shown to fail a rebuild of
  // an already valid layout.
  for (const auto& [reason, message] : {std::pair{CancelReason::TimedOut, "Report generation timed out."},
                                        std::pair{CancelReason::Cancelled, "Layout was cancelled."}}) {
    ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
    QuorvelGenerationControl control;
    control.RequestCancel(reason);
    // The scope lasts only for this pass of the loop, so the last BuildLayout below runs without
    // any cancel.
    CurrentGenerationScope scope(&control);
    EXPECT_FALSE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
    EXPECT_EQ(report->layoutError, message);
  }
  // A failed build leaves no pages behind.
  EXPECT_TRUE(report->layoutPages.empty());
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  // A later successful build clears the error message.
  EXPECT_TRUE(report->layoutError.empty());
}

TEST(PaginationDetails, HiddenSectionGetsNoBand) {
  auto report = MakeReport({{"RH", SK::ReportHeader, 100}, kD50}, {}, NoKeys(1));
  report->sections[0]->visible = false;
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  EXPECT_EQ(Describe(*report), std::vector<std::string>{"D:0@0"});
}

// Case 10 has group page numbers {1, 2, 1} and counts {2, 2, 1} on its 3 pages. A page number
// outside 1 to 3 comes back as given. A page count outside that range is cachedPageCount, which is
// 3 here.
TEST(GroupPages, NumbersOutsideThePages) {
  auto report = MakeReport(Cases()[10].sections, Cases()[10].groups, Cases()[10].keys);
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  report->cachedPageCount = 3;
  EXPECT_EQ(report->GroupPageNumber(0), 0);
  EXPECT_EQ(report->GroupPageNumber(-2), -2);
  EXPECT_EQ(report->GroupPageNumber(2), 2);
  EXPECT_EQ(report->GroupPageNumber(3), 1);
  EXPECT_EQ(report->GroupPageNumber(9), 9);
  EXPECT_EQ(report->GroupPageCount(1), 2);
  EXPECT_EQ(report->GroupPageCount(9), 3);
  EXPECT_EQ(report->GroupPageCount(0), 3);
}

// 1000 units between header and footer hold 20 rows, so 45 rows fill pages of 20, 20 and 5.
// Without any group, these pages count as one run.
TEST(GroupPages, WithoutGroupTheReportIsOneRun) {
  auto report = MakeReport({kPH, kD50, kPF}, {}, NoKeys(45));
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  EXPECT_EQ(report->groupPageNumbers, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(report->groupPageCounts, (std::vector<std::int32_t>{3, 3, 3}));
}

// The second argument 1 is the inner group's index, and GroupKeyAt(1, 0) reads the outer key. The
// inner key stays x, yet the inner group restarts at row 1 because the outer key changes there.
// Row 3 lies past the rows and index 2 past the groups, so both are false; a row past the end has
// an empty key.
TEST(GroupBoundaries, OuterChangeEndsInnerGroup) {
  auto report = MakeReport({kD50}, {Grp("outer"), Grp("inner")}, {{"A", "x"}, {"B", "x"}, {"B", "x"}});
  EXPECT_TRUE(report->GroupStartsAt(0, 1));
  EXPECT_TRUE(report->GroupEndsAt(0, 1));
  EXPECT_TRUE(report->GroupStartsAt(1, 1));
  EXPECT_FALSE(report->GroupStartsAt(2, 1));
  EXPECT_TRUE(report->GroupEndsAt(2, 1));
  EXPECT_FALSE(report->GroupStartsAt(3, 1));
  EXPECT_FALSE(report->GroupStartsAt(0, 2));
  EXPECT_EQ(report->GroupKeyAt(1, 0), "B");
  EXPECT_EQ(report->GroupKeyAt(5, 0), "");
}

}  // namespace
