// Binding a subreport's parameters to its parent, and which reports count
// as busy while one is being prepared; no toolkit needed.
#include <gtest/gtest.h>

#include "app/preparation_guard.h"
#include "app/subreport_binding.h"
#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {

// One binding case: the text set as the subreport parameter's value, which may be a link, and the
// current value that parameter should hold after binding.
struct BindingCase {
  const char* link;
  const char* expected;
};

class Binding : public ::testing::TestWithParam<BindingCase> {};

// The parent's Year has default 2000 and current value 2024, so a Year link yields 2024, not the
// default. Region's current value is never set, and its case expects North. Every subreport
// parameter starts with current value "own", which is what an unmatched link leaves in place.
TEST_P(Binding, LinkTakesTheParentValueOrKeepsItsOwn) {
  Quorvel parent("parent");
  parent.parameters->Add("Year", "2000", "");
  parent.parameters->SetCurrentValue(0, "2024");
  parent.parameters->Add("Region", "North", "");
  parent.variables->Add("Total", "return {$data.amount} * 2");
  Quorvel sub("sub");
  sub.parameters->Add("p", GetParam().link, "");
  sub.parameters->SetCurrentValue(0, "own");
  BindSubreportParameters(parent, sub);
  EXPECT_EQ(sub.parameters->GetCurrentValue(0), GetParam().expected);
  EXPECT_EQ(sub.parameters->GetValue(0), GetParam().link);  // the link itself stays
}

INSTANTIATE_TEST_SUITE_P(Links, Binding,
                         ::testing::Values(BindingCase{"{??Year}", "2024"}, BindingCase{"{??Region}", "North"},
                                           BindingCase{"{@@Total}", "return {$data.amount} * 2"},
                                           BindingCase{"{?Year}", "own"}, BindingCase{"{??year}", "own"},
                                           BindingCase{" {??Year}", "own"}, BindingCase{"{??Missing}", "own"},
                                           BindingCase{"{@@Year}", "own"}, BindingCase{"", "own"}));

// Two parent parameters share the name X. The expected "second" shows that binding does not stop
// at the first match, so the last match wins.
TEST(BindingTest, ALaterMatchOverwritesAnEarlierOne) {
  Quorvel parent("parent");
  parent.parameters->Add("X", "", "");
  parent.parameters->SetCurrentValue(0, "first");
  parent.parameters->Add("X", "", "");
  parent.parameters->SetCurrentValue(1, "second");
  Quorvel sub("sub");
  sub.parameters->Add("p", "{??X}", "");
  BindSubreportParameters(parent, sub);
  EXPECT_EQ(sub.parameters->GetCurrentValue(0), "second");
}

TEST(BindingTest, AShortDefinedArrayReadsTheLinkFromTheCurrentValue) {
  Quorvel parent("parent");
  parent.parameters->Add("Year", "", "");
  parent.parameters->SetCurrentValue(0, "2031");
  Quorvel sub("sub");
  sub.parameters->Add("p", "", "");
  sub.parameters->values.Clear();
  sub.parameters->SetCurrentValue(0, "{??Year}");
  BindSubreportParameters(parent, sub);
  EXPECT_EQ(sub.parameters->GetCurrentValue(0), "2031");
}

// Busy state spreads upward only. Preparing the grandchild makes its ancestors busy, but not an
// unrelated report. Preparing the top report leaves the child idle. Once a scope ends, nothing
// stays busy, and a null report is never busy.
TEST(BusyTest, AReportIsBusyWhileItOrOneOfItsSubreportsIsPrepared) {
  Quorvel top("top");
  auto* child = new Quorvel("child");
  auto* grandchild = new Quorvel("grandchild");
  child->subReports.push_back(grandchild);
  top.subReports.push_back(child);
  Quorvel other("other");
  EXPECT_FALSE(IsReportDataBusy(&top));
  {
    PreparationBusyScope busy(grandchild);
    EXPECT_TRUE(IsReportDataBusy(grandchild));
    EXPECT_TRUE(IsReportDataBusy(child));
    EXPECT_TRUE(IsReportDataBusy(&top));
    EXPECT_FALSE(IsReportDataBusy(&other));
  }
  {
    PreparationBusyScope busy(&top);
    EXPECT_TRUE(IsReportDataBusy(&top));
    EXPECT_FALSE(IsReportDataBusy(child));  // the parent's run does not touch the child's data
  }
  EXPECT_FALSE(IsReportDataBusy(&top));
  EXPECT_FALSE(IsReportDataBusy(nullptr));
}

// TakeFrom moves the rows and layout out of the report, leaving it empty with invalid data.
// RestoreInto then replaces whatever a failed run left with the saved state: one row, capacity 2,
// key "key", revision 7 and three pages. It keeps that run's lastError and the column layout.
TEST(SnapshotTest, RestoreBringsBackRowsLayoutAndKeysAndKeepsTheNewError) {
  Quorvel report("r");
  report.columnNames = {"id"};
  report.columnTables = {"data"};
  report.columnTypes = {"INTEGER"};
  report.columnKinds = {4};
  report.columnExpressions = {""};
  report.dataColumnCount = 1;
  report.rows = NewPreparedRowArray(2);
  report.rows[0] = NewPreparedRow(1);
  report.rowCount = 1;
  report.rowCapacity = 2;
  report.dataValid = 1;
  report.dataCacheKey = "key";
  report.dataRevision = 7;
  report.layoutPages.resize(3);
  report.pageFirstRows = {0, 1, 2};
  report.pageEndRows = {1, 2, 3};
  report.layoutValid = true;
  report.layoutCacheValid = true;
  report.cachedPageCount = 3;

  PreparedStateSnapshot snapshot;
  snapshot.TakeFrom(report);
  EXPECT_TRUE(snapshot.HasData());
  EXPECT_EQ(report.rows, nullptr);
  EXPECT_EQ(report.rowCount, 0);
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_TRUE(report.layoutPages.empty());
  // The layout revision seen after the take is recorded here. The restore must never move it below
  // this value.
  const std::uint64_t advanced = report.layoutRevision;

  // What a failed run leaves behind.
  report.rows = NewPreparedRowArray(1);
  report.rows[0] = NewPreparedRow(1);
  report.rowCount = 1;
  report.lastError = "no such table: t";
  snapshot.RestoreInto(report);
  EXPECT_FALSE(snapshot.HasData());
  EXPECT_EQ(report.rowCount, 1);
  EXPECT_EQ(report.rowCapacity, 2);
  EXPECT_EQ(report.dataValid, 1);
  EXPECT_EQ(report.dataCacheKey, "key");
  EXPECT_EQ(report.dataRevision, 7u);
  EXPECT_EQ(report.layoutPages.size(), 3u);
  EXPECT_EQ(report.pageEndRows[2], 3);
  EXPECT_TRUE(report.layoutCacheValid);
  EXPECT_EQ(report.cachedPageCount, 3);
  EXPECT_GE(report.layoutRevision, advanced);
  EXPECT_EQ(report.lastError, "no such table: t");
  EXPECT_EQ(report.columnNames.size(), 1u);
}

// Only TakeFrom runs. After the snapshot goes out of scope, the report still has null rows, so the
// destroyed snapshot hands nothing back.
TEST(SnapshotTest, ASnapshotNeverRestoredFreesItsRows) {
  Quorvel report("r");
  report.rows = NewPreparedRowArray(1);
  report.rows[0] = NewPreparedRow(2);
  report.rowCount = 1;
  report.rowCapacity = 1;
  report.dataValid = 1;
  {
    PreparedStateSnapshot snapshot;
    snapshot.TakeFrom(report);
  }
  EXPECT_EQ(report.rows, nullptr);
}

}  // namespace
