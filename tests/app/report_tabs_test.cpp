/*
 * Tests the tab helpers of the report window: the file name proposed when a report is saved, the
 * open top-level report a subreport belongs to, the tabs that close along with a tab, and the
 * modified reports asked about when the window closes. The helpers take a plain list of
 * ReportTabInfo entries, each a tab kind and a report pointer, so the tests build these lists by
 * hand and open no window. The fixture builds one report tree, with sub under first and nested
 * under sub, plus stray, a subreport that sits in no report.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/report_file_names.h"
#include "app/report_tabs.h"
#include "model/quorvel.h"

namespace {

// One path as chosen in a save dialog, and the path the save is expected to write.
struct ExtensionCase {
  const char* chosen;
  const char* saved;
};

class JsonExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(JsonExtensionTest, ForcesTheJsonExtension) {
  // Both sides go through FromUTF8, so the case with Polish letters compares as Unicode text and
  // not as bytes in the local encoding.
  EXPECT_EQ(WithJsonExtension(wxString::FromUTF8(GetParam().chosen)), wxString::FromUTF8(GetParam().saved));
}

// These cases set the rule. An extension of json in any letter case is kept as typed. Any other
// last extension is replaced. A dot inside a folder name does not count as an extension, so only
// a.json is added there.
INSTANTIATE_TEST_SUITE_P(Paths, JsonExtensionTest,
                         ::testing::Values(ExtensionCase{"/tmp/a.txt", "/tmp/a.json"},
                                           ExtensionCase{"/tmp/a.JSON", "/tmp/a.JSON"},
                                           ExtensionCase{"/tmp/a.Json", "/tmp/a.Json"},
                                           ExtensionCase{"/tmp/a", "/tmp/a.json"},
                                           ExtensionCase{"/tmp/v1.2/a", "/tmp/v1.2/a.json"},
                                           ExtensionCase{"/tmp/a.b.txt", "/tmp/a.b.json"},
                                           ExtensionCase{"New report.json", "New report.json"},
                                           ExtensionCase{"/tmp/Zażółć.txt", "/tmp/Zażółć.json"}));

// Order of preference: the file name of the report's path with its extension made .json, then the
// report's name plus .json, then report.json when the name is empty or there is no report at all.
TEST(ProposedSaveNameTest, UsesTheFileNameElseTheReportName) {
  Quorvel named("New report");
  EXPECT_EQ(ProposedSaveName(&named), "New report.json");
  Quorvel fromFile("ignored");
  fromFile.path = "/reports/sales.txt";
  EXPECT_EQ(ProposedSaveName(&fromFile), "sales.json");
  Quorvel unnamed("");
  EXPECT_EQ(ProposedSaveName(&unnamed), "report.json");
  EXPECT_EQ(ProposedSaveName(nullptr), "report.json");
}

// Slashes and line breaks become underscores, while spaces, quotes and non-ASCII letters stay. A
// name of only spaces, or "..", falls back to report.json.
TEST(ProposedSaveNameTest, NameThatIsNoFileNameIsMadeOne) {
  const struct {
    const char* reportName;
    const char* proposed;
  } cases[] = {{"Sales/2024", "Sales_2024.json"}, {"Two\nlines", "Two_lines.json"},
               {"R/ł \"q\"\n", "R_ł \"q\"_.json"}, {"  ", "report.json"}, {"..", "report.json"},
               {"Umsätze 2024", "Umsätze 2024.json"}};
  for (const auto& c : cases) {
    Quorvel report(wxString::FromUTF8(c.reportName));
    // Streaming the report name identifies which case failed.
    EXPECT_EQ(ProposedSaveName(&report), wxString::FromUTF8(c.proposed)) << c.reportName;
  }
}

// Two open reports; the first has a subreport with a subreport of its own.
class ReportTabsTest : public ::testing::Test {
 protected:
  // Each subreport is both flagged isSubreport and pushed into its parent's subReports, so a
  // lookup can walk down the tree from a root to find it.
  ReportTabsTest() : first("First"), second("Second") {
    sub = new Quorvel("Sub");
    sub->isSubreport = true;
    first.subReports.push_back(sub);
    nested = new Quorvel("Nested");
    nested->isSubreport = true;
    sub->subReports.push_back(nested);
    stray.isSubreport = true;
  }
  Quorvel first;
  Quorvel second;
  Quorvel* sub = nullptr;
  Quorvel* nested = nullptr;
  // Flagged as a subreport but placed in no report's list, so no root can ever be found for it.
  Quorvel stray{"Stray"};
};

// Tab order does not matter here. The lookup finds first in the third tab for sub and for nested
// two levels down. A subreport with no parent in a design tab is its own root, and null gives
// null.
TEST_F(ReportTabsTest, RootIsTheOpenTopLevelReportThatHoldsTheSubreport) {
  const std::vector<ReportTabInfo> tabs = {{ReportTabKind::Design, &second},
                                           {ReportTabKind::Design, sub},
                                           {ReportTabKind::Design, &first}};
  EXPECT_EQ(FindRootReport(&first, tabs), &first);
  EXPECT_EQ(FindRootReport(sub, tabs), &first);
  EXPECT_EQ(FindRootReport(nested, tabs), &first);
  EXPECT_EQ(FindRootReport(&stray, tabs), &stray);
  EXPECT_EQ(FindRootReport(nullptr, tabs), nullptr);
  // Only design tabs count: a preview of the parent does not make it a root.
  const std::vector<ReportTabInfo> previewOnly = {{ReportTabKind::Preview, &first}};
  // With only a preview of first open, sub finds no root and is returned as it is.
  EXPECT_EQ(FindRootReport(sub, previewOnly), sub);
}

TEST_F(ReportTabsTest, DetachedSubreportsStillBelongToTheirParent) {
  Quorvel* detached = sub;
  // Detaching must succeed first, so that the lookup below really runs on a subreport that first
  // no longer lists.
  ASSERT_TRUE(first.DetachSubreport(detached));
  const std::vector<ReportTabInfo> tabs = {{ReportTabKind::Design, &first}};
  EXPECT_EQ(FindRootReport(nested, tabs), &first);
}

// Closing tab 0 takes first's preview (1), sub's design (2), and nested's SQL editor (4) and
// design (7). It skips the Other tab (6) and second's tabs. The list runs from the highest index
// down, so removing tabs in that order never shifts an index still to be removed. The tab being
// closed is never in the list.
TEST_F(ReportTabsTest, DependentTabsAreCollectedFromTheLastToTheFirst) {
  const std::vector<ReportTabInfo> tabs = {
      {ReportTabKind::Design, &first},    // 0: closing
      {ReportTabKind::Preview, &first},   // 1
      {ReportTabKind::Design, sub},       // 2
      {ReportTabKind::Design, &second},   // 3
      {ReportTabKind::SqlEditor, nested}, // 4
      {ReportTabKind::Preview, &second},  // 5
      {ReportTabKind::Other, &first},     // 6
      {ReportTabKind::Design, nested},    // 7
  };
  EXPECT_EQ(CollectDependentTabs(tabs, 0), (std::vector<std::size_t>{7, 4, 2, 1}));
  // second has no subreports, so only its preview at 5 goes with it.
  EXPECT_EQ(CollectDependentTabs(tabs, 3), (std::vector<std::size_t>{5}));
  // A subreport tab takes the tabs of the subreports inside it along.
  EXPECT_EQ(CollectDependentTabs(tabs, 2), (std::vector<std::size_t>{7, 4}));
  // nested holds no subreports, so only its own SQL editor tab goes along.
  EXPECT_EQ(CollectDependentTabs(tabs, 7), (std::vector<std::size_t>{4}));
  // An index past the end gives an empty list rather than failing.
  EXPECT_TRUE(CollectDependentTabs(tabs, 99).empty());
}

TEST_F(ReportTabsTest, CloseAsksAboutModifiedRootsInTabOrderEachOnce) {
  const std::vector<ReportTabInfo> tabs = {{ReportTabKind::Design, &second},
                                           {ReportTabKind::Design, sub},
                                           {ReportTabKind::Design, &first},
                                           {ReportTabKind::Preview, &second}};
  Quorvel tabless("Tabless");
  const std::set<Quorvel*> modified = {&first, &second, &tabless};
  // second comes first because its tab is first. sub's tab adds nothing, since its root first is
  // already listed, and second's preview does not repeat it. tabless has no tab and comes after
  // every report found through the tabs.
  EXPECT_EQ(ReportsToConfirmOnClose(tabs, modified), (std::vector<Quorvel*>{&second, &first, &tabless}));
  EXPECT_EQ(ReportsToConfirmOnClose(tabs, {&first}), (std::vector<Quorvel*>{&first}));
  EXPECT_TRUE(ReportsToConfirmOnClose(tabs, {}).empty());
}

}  // namespace
