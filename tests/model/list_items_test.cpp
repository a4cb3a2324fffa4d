// New and removed list items of a report: generated names, defaults, a new
// group's sections, and what removing a group takes with it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/drag_shape.h"
#include "model/list_items.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

// Appends a visible section of height 100 with a white background, tagged with groupId, to the end
// of report.sections.
QuorvelSection* AddSection(Quorvel& report, const char* name, std::int32_t kind, const wxString& groupId = {}) {
  auto* section = new QuorvelSection(name, 100, 0, kind, true, 0, *wxWHITE, "", "");
  section->groupId = groupId;
  report.sections.push_back(section);
  return section;
}

// The element is tied to a subreport only by having the same name.
void AddSubreportElement(QuorvelSection* section, const char* name) {
  section->shapes.push_back(new DragShape(ShapeKind::SubReport, name, "", section));
}

// Appends a subreport flagged isSubreport to report.subReports.
Quorvel* AddSubreport(Quorvel& report, const char* name) {
  auto* sub = new Quorvel(name);
  sub->isSubreport = true;
  report.subReports.push_back(sub);
  return sub;
}

// Collects section names in report order, so whole layouts can be compared at once.
std::vector<wxString> SectionNames(const Quorvel& report) {
  std::vector<wxString> names;
  for (const QuorvelSection* section : report.sections) names.push_back(section->name);
  return names;
}

// Each new item takes the first free name: the bare name, then " 2", " 3" and so on.
TEST(ListItemNames, AddedItemsGetTheFirstFreeNumber) {
  Quorvel report("r");
  EXPECT_EQ(AddNewSummary(report), "New summary");
  EXPECT_EQ(AddNewSummary(report), "New summary 2");
  EXPECT_EQ(AddNewSummary(report), "New summary 3");

  // "New variable 2" is already taken, so the bare name comes first and the next one skips to 3.
  Quorvel gap("gap");
  gap.variables->Add("New variable 2", "1");
  EXPECT_EQ(AddNewVariable(gap), "New variable");
  EXPECT_EQ(AddNewVariable(gap), "New variable 3");

  // Names of these tables are compared with their letter case.
  Quorvel lower("lower");
  lower.parameters->Add("new parameter", "", "");
  // "new parameter" differs only in letter case, so it does not block "New parameter".
  EXPECT_EQ(AddNewParameter(lower), "New parameter");
}

TEST(ListItemNames, GroupNamesIgnoreLetterCase) {
  struct Case {
    std::vector<const char*> existing;
    const char* expected;
  };
  // "NEW GROUP" blocks the bare name, so the result is " 2". "New Group 3" blocks 3, but 2 is
  // still free.
  const Case cases[] = {
      {{}, "New group"},
      {{"Region"}, "New group"},
      {{"New group", "New group 2"}, "New group 3"},
      {{"NEW GROUP"}, "New group 2"},
      {{"new group", "New Group 3"}, "New group 2"},
  };
  for (const Case& c : cases) {
    QuorvelGroups groups;
    for (const char* name : c.existing) {
      ReportGroup group;
      group.name = name;
      groups.AddGroup(group);
    }
    // The count of existing names tells the cases apart in the failure output.
    EXPECT_EQ(NextGroupName(groups), c.expected) << c.existing.size();
  }
}

// Each Add function appends an empty entry and sets dataValid to 0. A new summary is a sum over
// the whole report with no group.
TEST(ListItemDefaults, NewEntriesStartEmptyAndDropThePreparedData) {
  Quorvel report("r");
  report.dataValid = 1;
  AddNewSummary(report);
  EXPECT_EQ(report.dataValid, 0);
  const QuorvelSummaries& summaries = *report.summaries;
  ASSERT_EQ(summaries.GetCount(), 1u);
  EXPECT_EQ(summaries.GetValue(0), "");
  EXPECT_EQ(summaries.GetType(0), kSummarySum);
  EXPECT_EQ(summaries.GetScope(0), kSummaryScopeReport);
  EXPECT_EQ(summaries.GetGroupId(0), "");

  report.dataValid = 1;
  AddNewVariable(report);
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_EQ(report.variables->GetValue(0), "");
  EXPECT_EQ(report.variables->GetCurrentValue(0), "");

  report.dataValid = 1;
  AddNewParameter(report);
  EXPECT_EQ(report.dataValid, 0);
  EXPECT_EQ(report.parameters->GetValue(0), "");
  EXPECT_EQ(report.parameters->GetFilter(0), "");
  EXPECT_EQ(report.parameters->GetCurrentValue(0), "");
  // The parameter's current-value list grows along with it.
  EXPECT_EQ(report.parameters->currentValues.GetCount(), 1u);
}

// After ReleaseContent the four tables are null, and each Add function creates its table before
// adding to it.
TEST(ListItemDefaults, AMissingTableIsCreated) {
  Quorvel report("r");
  report.ReleaseContent();  // leaves the four tables null
  EXPECT_EQ(AddNewSummary(report), "New summary");
  EXPECT_EQ(AddNewVariable(report), "New variable");
  EXPECT_EQ(AddNewParameter(report), "New parameter");
  EXPECT_FALSE(AddNewGroup(report).empty());
  EXPECT_EQ(report.groups->GetCount(), 1u);
}

// AddNewGroup appends a group with a fresh id and the next free name. It then appends a header and
// a footer section for it at the end of the section list.
TEST(NewGroup, GetsDefaultsAndAnEmptyHeaderAndFooterAtTheEnd) {
  Quorvel report("r");
  AddSection(report, "Details", SectionKind::Details);
  ReportGroup existing;
  existing.name = "New group";
  report.groups->AddGroup(existing);
  report.dataValid = 1;

  const wxString id = AddNewGroup(report);
  EXPECT_EQ(report.dataValid, 0);
  ASSERT_EQ(report.groups->GetCount(), 2u);
  const ReportGroup& group = *report.groups->GetGroup(1);
  EXPECT_EQ(group.id, id);
  // The new id differs from the id of the group already present.
  EXPECT_NE(id, report.groups->GetGroup(0)->id);
  EXPECT_EQ(group.name, "New group 2");
  EXPECT_EQ(group.expression, "");
  EXPECT_TRUE(group.enabled);
  EXPECT_FALSE(group.repeatHeader);
  EXPECT_FALSE(group.pageBreakBefore);
  EXPECT_FALSE(group.pageBreakAfter);
  EXPECT_FALSE(group.keepTogether);
  EXPECT_EQ(group.orphanRows, 1);

  ASSERT_EQ(SectionNames(report), (std::vector<wxString>{"Details", "GroupHeader", "GroupFooter"}));
  const std::int32_t kinds[] = {SectionKind::GroupHeader, SectionKind::GroupFooter};
  // Both new sections have height 50, top 0, order 0, visibility on, an opaque white background,
  // no conditions, the new group's id, no details flag and no shapes.
  for (int i = 0; i < 2; ++i) {
    const QuorvelSection* section = report.sections[1 + i];
    EXPECT_EQ(section->kind, kinds[i]);
    EXPECT_EQ(section->height, 50);
    EXPECT_EQ(section->top, 0);
    EXPECT_TRUE(section->visible);
    EXPECT_EQ(section->order, 0);
    EXPECT_EQ(section->backgroundColor, wxColour(255, 255, 255, 255));
    EXPECT_EQ(section->visibleWhen, "");
    EXPECT_EQ(section->hideWhen, "");
    EXPECT_EQ(section->groupId, id);
    EXPECT_FALSE(section->isDetails);
    EXPECT_TRUE(section->shapes.empty());
  }
}

// Fixture with groups g1 and g2 and six sections. header_ and footer_ point at g1's sections, and
// removed_ receives the sections that a removal takes out.
class RemoveGroupTest : public ::testing::Test {
 protected:
  // Groups g1 and g2; g1 has a header and a footer, and a Details section
  // carries g1's id without belonging to it.
  void SetUp() override {
    // g1 is added first, so group index 0 means g1.
    for (const char* id : {"g1", "g2"}) {
      ReportGroup group;
      group.id = id;
      group.name = id;
      report_.groups->AddGroup(group);
    }
    AddSection(report_, "PageHeader", SectionKind::PageHeader);
    header_ = AddSection(report_, "GH1", SectionKind::GroupHeader, "g1");
    AddSection(report_, "GH2", SectionKind::GroupHeader, "g2");
    // This section carries g1's id but is neither a header nor a footer, so removing g1 must keep
    // it.
    AddSection(report_, "Details", SectionKind::Details, "g1");
    AddSection(report_, "GF2", SectionKind::GroupFooter, "g2");
    footer_ = AddSection(report_, "GF1", SectionKind::GroupFooter, "g1");
  }

  Quorvel report_{"r"};
  QuorvelSection* header_ = nullptr;
  QuorvelSection* footer_ = nullptr;
  std::vector<std::unique_ptr<QuorvelSection>> removed_;
};

// Removing index 0 takes g1 out of the group list and moves its header and footer into removed_ in
// report order. The Details section with g1's id stays, and dataValid is cleared.
TEST_F(RemoveGroupTest, TakesExactlyTheGroupsHeaderAndFooter) {
  report_.dataValid = 1;
  ASSERT_TRUE(RemoveReportGroup(report_, 0, &removed_));
  EXPECT_EQ(SectionNames(report_), (std::vector<wxString>{"PageHeader", "GH2", "Details", "GF2"}));
  ASSERT_EQ(removed_.size(), 2u);
  EXPECT_EQ(removed_[0].get(), header_);
  EXPECT_EQ(removed_[1].get(), footer_);
  ASSERT_EQ(report_.groups->GetCount(), 1u);
  EXPECT_EQ(report_.groups->GetGroup(0)->id, "g2");
  EXPECT_EQ(report_.dataValid, 0);
}

TEST_F(RemoveGroupTest, NoSuchGroupChangesNothing) {
  // Both -1 and indices past the two groups are refused, with nothing changed.
  for (int index : {-1, 2, 7}) {
    EXPECT_FALSE(RemoveReportGroup(report_, index, &removed_)) << index;
  }
  EXPECT_TRUE(removed_.empty());
  EXPECT_EQ(report_.sections.size(), 6u);
  EXPECT_EQ(report_.groups->GetCount(), 2u);

  // A report whose tables were released has no group table, and the call refuses too.
  Quorvel bare("bare");
  bare.ReleaseContent();
  EXPECT_FALSE(RemoveReportGroup(bare, 0, &removed_));
}

// Summaries scoped to the removed group become report summaries with an empty group id, and the
// others keep their scope and group. Scope and group-id lists shorter than the summaries are
// filled out to the full count.
TEST_F(RemoveGroupTest, SummariesOfTheGroupBecomeReportSummaries) {
  QuorvelSummaries& summaries = *report_.summaries;
  summaries.Add("in g1", "amount", kSummaryCount, kSummaryScopeGroup, "g1");
  summaries.Add("in g2", "amount", kSummarySum, kSummaryScopeGroup, "g2");
  summaries.Add("report", "amount", kSummarySum, kSummaryScopeReport, "");
  summaries.Add("short", "amount", kSummarySum, kSummaryScopeGroup, "g1");
  // An entry whose scope and group id were never stored.
  summaries.scopes.pop_back();
  summaries.groupIds.RemoveAt(3);

  ASSERT_TRUE(RemoveReportGroup(report_, 0, &removed_));
  ASSERT_EQ(summaries.scopes.size(), 4u);
  ASSERT_EQ(summaries.groupIds.GetCount(), 4u);
  // Entry 0 was in g1 and becomes a report summary; entry 1 keeps g2; entry 2 was already a report
  // summary; entry 3 had no stored scope and ends as a report summary.
  const std::int32_t scopes[] = {kSummaryScopeReport, kSummaryScopeGroup, kSummaryScopeReport, kSummaryScopeReport};
  const char* groupIds[] = {"", "g2", "", ""};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(summaries.GetScope(i), scopes[i]) << i;
    EXPECT_EQ(summaries.GetGroupId(i), groupIds[i]) << i;
  }
  // Only scope and group id change; the type and the expression stay.
  EXPECT_EQ(summaries.GetType(0), kSummaryCount);
  EXPECT_EQ(summaries.GetValue(0), "amount");
}

// A subreport moves from subReports to detachedSubreports only when every element naming it was in
// a removed section. "Shared" still has an element in Details, and "Elsewhere" one in PageHeader.
TEST_F(RemoveGroupTest, SubreportsNamedOnlyByRemovedSectionsAreDetached) {
  Quorvel* only = AddSubreport(report_, "Only here");
  Quorvel* shared = AddSubreport(report_, "Shared");
  Quorvel* elsewhere = AddSubreport(report_, "Elsewhere");
  AddSubreportElement(header_, "Only here");
  AddSubreportElement(footer_, "Shared");
  AddSubreportElement(report_.sections[3], "Shared");
  AddSubreportElement(report_.sections[0], "Elsewhere");
  // A label with a subreport's name is no subreport element.
  footer_->shapes.push_back(new DragShape(ShapeKind::Label, "Elsewhere", "", footer_));

  ASSERT_TRUE(RemoveReportGroup(report_, 0, &removed_));
  EXPECT_EQ(report_.subReports, (std::vector<Quorvel*>{shared, elsewhere}));
  EXPECT_EQ(report_.detachedSubreports, (std::vector<Quorvel*>{only}));
  // The removed sections still hold their elements for the caller.
  EXPECT_EQ(removed_[0]->shapes.size(), 1u);
  // The footer keeps both its "Shared" element and the label.
  EXPECT_EQ(removed_[1]->shapes.size(), 2u);
}

// With two subreports named "Twin", only the first one in subReports is detached, and the second
// stays.
TEST_F(RemoveGroupTest, OnlyTheFirstLiveSubreportOfANameIsDetached) {
  Quorvel* first = AddSubreport(report_, "Twin");
  Quorvel* second = AddSubreport(report_, "Twin");
  AddSubreportElement(header_, "Twin");
  AddSubreportElement(footer_, "Twin");
  ASSERT_TRUE(RemoveReportGroup(report_, 0, &removed_));
  EXPECT_EQ(report_.subReports, (std::vector<Quorvel*>{second}));
  EXPECT_EQ(report_.detachedSubreports, (std::vector<Quorvel*>{first}));
}

}  // namespace
