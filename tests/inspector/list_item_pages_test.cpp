// The group, summary, variable and parameter pages and their changes.
#include <functional>

#include "inspector_fixture.h"

namespace inspectortest {
namespace {

class ListItemPagesTest : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    // Three groups in order, which makes Country level 1, the unnamed one level 2 and City level
    // 3.
    for (const char* name : {"Country", "", "City"}) {
      ReportGroup group;
      // An empty name gives "g_unnamed"; "City" gives "g_City".
      group.id = wxString(name).empty() ? wxString("g_unnamed") : wxString("g_") + name;
      group.name = name;
      group.expression = "{$t.x}";
      report->groups->AddGroup(group);
    }
    // Total is report-wide; PerCity is scoped to a group given by its name, "City", rather than
    // its id.
    report->summaries->Add("Total", "{$t.amount}", kSummarySum, kSummaryScopeReport, "");
    report->summaries->Add("PerCity", "{$t.amount}", kSummaryCount, kSummaryScopeGroup, "City");
    report->variables->Add("Tax", "return 0.23");
    report->parameters->Add("from", "2024-01-01", "t.date");
  }

  // Groups are selected by id and the other kinds by list key, and the page is shown after the
  // selection is set.
  void ShowItem(const wxString& category, const wxString& key) {
    if (category == "Groups")
      inspector->SetSelectedGroupId(key);
    else
      inspector->SetSelectedListItem(key);
    inspector->ShowListItemProperties(category, key);
  }
};

// The unnamed group is second of three, so Level reads 2 and its range runs from 1 to the group
// count.
TEST_F(ListItemPagesTest, GroupPageShowsItsRowsAndLevelRange) {
  ShowItem("Groups", "g_unnamed");
  EXPECT_EQ(inspector->GetPageName(), "Groups");
  const std::vector<Row> expected = {
      {"Group: g_unnamed", "wxPropertyCategory", "null", false},
      {"Id", "wxStringProperty", "string", true},
      {"Name", "wxStringProperty", "string", false},
      {"Level", "wxIntProperty", "long", false},
      {"Expression", "PropertyGridFormulaEditor", "string", false},
      {"Enabled", "wxBoolProperty", "bool", false},
      {"Repeat header", "wxBoolProperty", "bool", false},
      {"Page break before", "wxBoolProperty", "bool", false},
      {"Page break after", "wxBoolProperty", "bool", false},
      {"Keep together", "wxBoolProperty", "bool", false},
      {"Rows with header", "wxIntProperty", "long", false},
  };
  EXPECT_EQ(Rows(), expected);
  wxPGProperty* level = Find("Level");
  EXPECT_EQ(level->GetValue().GetLong(), 2);
  EXPECT_EQ(level->GetAttribute(wxPG_ATTR_MIN).GetLong(), 1);
  EXPECT_EQ(level->GetAttribute(wxPG_ATTR_MAX).GetLong(), 3);
  EXPECT_EQ(level->GetHelpString(), "Group nesting order. Level 1 is the outermost group.");
  EXPECT_EQ(Find("Expression")->GetHelpString(), "Set a field/expression, then enable the group.");
  EXPECT_EQ(Find("Enabled")->GetHelpString(), "A group with an empty expression remains inactive.");
  ShowItem("Groups", "g_Country");
  EXPECT_EQ(Rows()[0].name, "Group: Country");
  // A fresh group shows 1 here.
  EXPECT_EQ(Text("Rows with header"), "1");
}

// Any key that matches no item leaves the page on the report itself.
TEST_F(ListItemPagesTest, UnknownKeysShowTheReportPage) {
  for (const char* category : {"Groups", "Summaries", "Variables", "Parameters"}) {
    ShowItem(category, "nothing");
    EXPECT_EQ(inspector->GetPageName(), "Quorvels") << category;
  }
}

// The Type, Scope and Group rows come before the category row, not under it.
TEST_F(ListItemPagesTest, SummaryPageListsTypeScopeAndGroupFirst) {
  ShowItem("Summaries", "PerCity");
  const std::vector<Row> expected = {
      {"Type", "wxEnumProperty", "long", false},
      {"Scope", "wxEnumProperty", "long", false},
      {"Group", "wxEnumProperty", "long", false},
      {"Summaries: PerCity", "wxPropertyCategory", "null", false},
      {"Name", "wxStringProperty", "string", false},
      {"Value", "wxLongStringProperty", "string", false},
  };
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(Text("Type"), "COUNT");
  EXPECT_EQ(Text("Scope"), "Group");
  // Stored as the group's name, still found.
  EXPECT_EQ(Text("Group"), "City");
  const wxPGChoices& groups = Find("Group")->GetChoices();
  // "(none)" with -1 comes first, then each group by index under its name, or its id when the name
  // is empty, as for "g_unnamed".
  const std::pair<const char*, int> choices[] = {{"(none)", -1}, {"Country", 0}, {"g_unnamed", 1}, {"City", 2}};
  ASSERT_EQ(groups.GetCount(), std::size(choices));
  for (unsigned i = 0; i < groups.GetCount(); ++i) {
    EXPECT_EQ(groups.GetLabel(i), choices[i].first);
    EXPECT_EQ(groups.GetValue(i), choices[i].second);
  }
  ShowItem("Summaries", "Total");
  EXPECT_EQ(Text("Group"), "(none)");
  // A report-wide summary has no group and shows -1.
  EXPECT_EQ(Value("Group").GetLong(), -1);
  EXPECT_EQ(Text("Type"), "SUM");
  EXPECT_EQ(Text("Scope"), "Report");
}

TEST_F(ListItemPagesTest, SummaryChangesDropTheDataAndFollowTheRename) {
  ShowItem("Summaries", "Total");
  QuorvelSummaries& summaries = *report->summaries;
  MarkPrepared(report.get());
  // The rename also moves the selection to the new name and refills the tree once.
  ASSERT_TRUE(Change("Name", wxVariant("GrandTotal")));
  EXPECT_EQ(summaries.names[0], "GrandTotal");
  EXPECT_EQ(inspector->GetSelectedListItem(), "GrandTotal");
  EXPECT_EQ(host.treeFills, 1);
  EXPECT_TRUE(DataDropped(report.get()));
  ASSERT_TRUE(Change("Value", wxVariant("{$t.net}")));
  EXPECT_EQ(summaries.sources[0], "{$t.net}");
  // Enum values follow the summary types' order, so 1 here means COUNT.
  ASSERT_TRUE(Change("Type", wxVariant(1L)));
  EXPECT_EQ(summaries.GetType(0), kSummaryCount);

  MarkPrepared(report.get());
  // Moving to group scope with no group chosen takes the first group, g_Country, and rebuilds the
  // page to show it.
  ASSERT_TRUE(Change("Scope", wxVariant(1L)));
  EXPECT_EQ(summaries.GetScope(0), kSummaryScopeGroup);
  EXPECT_EQ(summaries.GetGroupId(0), "g_Country");
  EXPECT_EQ(Text("Group"), "Country") << "page rebuilt";
  EXPECT_TRUE(DataDropped(report.get()));
  // The choice value is the group's index, so 2 picks g_City.
  ASSERT_TRUE(Change("Group", wxVariant(2L)));
  EXPECT_EQ(summaries.GetGroupId(0), "g_City");
  // Clearing the group also returns the scope to report.
  ASSERT_TRUE(Change("Group", wxVariant(-1L)));
  EXPECT_EQ(summaries.GetGroupId(0), "");
  EXPECT_EQ(summaries.GetScope(0), kSummaryScopeReport);
  ASSERT_TRUE(Change("Scope", wxVariant(0L)));
  EXPECT_EQ(Text("Scope"), "Report");
  // Seven changes, one modified call each: Name, Value, Type, Scope, Group twice and Scope.
  EXPECT_EQ(host.modifiedCalls, 7);
}

// With no groups, a group scope is refused and the row shows Report again.
TEST_F(ListItemPagesTest, GroupScopeWithoutGroupsStaysReport) {
  report->groups->groups.clear();
  ShowItem("Summaries", "Total");
  ASSERT_TRUE(Change("Scope", wxVariant(1L)));
  EXPECT_EQ(report->summaries->GetScope(0), kSummaryScopeReport);
  EXPECT_EQ(Text("Scope"), "Report");
}

// Extra becomes the third summary while the scope and type arrays keep one entry and the group ids
// none, so writing index 2 must first grow them to three.
TEST_F(ListItemPagesTest, ShortSummaryArraysAreLengthenedBeforeWriting) {
  report->summaries->Add("Extra", "{$t.x}", kSummarySum, kSummaryScopeReport, "");
  report->summaries->scopes.resize(1);
  report->summaries->types.resize(1);
  report->summaries->groupIds.Clear();
  ShowItem("Summaries", "Extra");
  EXPECT_EQ(Text("Group"), "(none)");
  ASSERT_TRUE(Change("Group", wxVariant(0L)));
  EXPECT_EQ(report->summaries->scopes.size(), 3u);
  EXPECT_EQ(report->summaries->GetGroupId(2), "g_Country");
  EXPECT_EQ(report->summaries->GetScope(2), kSummaryScopeGroup);
  // The entries added while growing get an empty group id.
  EXPECT_EQ(report->summaries->GetGroupId(0), "");
}

TEST_F(ListItemPagesTest, GroupChangesMoveClampAndDropWhatTheyShould) {
  ShowItem("Groups", "g_City");
  QuorvelGroups& groups = *report->groups;
  struct Case {
    const char* row;
    wxVariant value;
    bool dropsData;
    bool rebuildsTree;
  };
  // Level 1 moves City from last to first; the same level again is no move, so nothing is dropped
  // or refilled; Level 3 moves it back to last.
  const Case cases[] = {
      {"Level", wxVariant(1L), true, true},    // to the first position
      {"Level", wxVariant(1L), false, false},  // already there
      {"Level", wxVariant(3L), true, true},    // to the last position
      {"Expression", wxVariant("{$t.city}"), true, false},
      {"Enabled", wxVariant(false), true, false},
      {"Repeat header", wxVariant(true), false, false},
      {"Page break before", wxVariant(true), false, false},
      {"Page break after", wxVariant(true), false, false},
      {"Keep together", wxVariant(true), false, false},
      {"Rows with header", wxVariant(0L), false, false},
      {"Name", wxVariant("Town"), false, true},
  };
  for (const Case& c : cases) {
    MarkPrepared(report.get());
    const std::uint64_t layout = report->layoutRevision;
    const int fills = host.treeFills;
    const int sorts = host.sorts;
    ASSERT_TRUE(Change(c.row, c.value)) << c.row;
    EXPECT_EQ(DataDropped(report.get()), c.dropsData) << c.row;
    // Every case, even the repeated Level, bumps the layout revision and sorts once.
    EXPECT_NE(report->layoutRevision, layout) << c.row;
    EXPECT_EQ(host.treeFills - fills, c.rebuildsTree ? 1 : 0) << c.row;
    EXPECT_EQ(host.sorts, sorts + 1) << c.row;
  }
  const int index = groups.IndexOfId("g_City");
  ASSERT_EQ(index, 2);
  const ReportGroup& city = groups.groups[2];
  EXPECT_EQ(groups.groups[0].id, "g_Country");
  EXPECT_EQ(city.expression, "{$t.city}");
  EXPECT_FALSE(city.enabled);
  EXPECT_TRUE(city.repeatHeader && city.pageBreakBefore && city.pageBreakAfter && city.keepTogether);
  // The 0 given for Rows with header was stored as 1.
  EXPECT_EQ(city.orphanRows, 1);
  EXPECT_EQ(city.name, "Town");
  EXPECT_EQ(Rows()[0].name, "Group: Town");
  EXPECT_EQ(Text("Level"), "3");
  ASSERT_TRUE(Change("Rows with header", wxVariant(99L)));
  // 99 is stored as 50.
  EXPECT_EQ(groups.groups[2].orphanRows, 50);
}

TEST_F(ListItemPagesTest, LevelsOutsideTheRangeAreClamped) {
  // The grid refuses such numbers itself; a change that gets through is clamped.
  ShowItem("Groups", "g_Country");
  // 99 puts Country last, at index 2, and -4 puts it first, one modified call each.
  SendChanged("Level", wxVariant(99L));
  EXPECT_EQ(report->groups->IndexOfId("g_Country"), 2);
  SendChanged("Level", wxVariant(-4L));
  EXPECT_EQ(report->groups->IndexOfId("g_Country"), 0);
  EXPECT_EQ(host.modifiedCalls, 2);
}

TEST_F(ListItemPagesTest, VariableAndParameterPages) {
  ShowItem("Variables", "Tax");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"Variables: Tax", "wxPropertyCategory", "null", false},
                                      {"Name", "wxStringProperty", "string", false},
                                      {"Value", "PropertyGridFormulaEditor", "string", false}}));
  ASSERT_TRUE(Change("Value", wxVariant("return 0.08")));
  EXPECT_EQ(report->variables->GetValue(0), "return 0.08");
  // A change of the value also sets the current value.
  EXPECT_EQ(report->variables->GetCurrentValue(0), "return 0.08") << "the copy generation runs";
  ASSERT_TRUE(Change("Name", wxVariant("Vat")));
  EXPECT_EQ(report->variables->names[0], "Vat");
  ASSERT_TRUE(Change("Value", wxVariant("return 0.2")));
  EXPECT_EQ(report->variables->GetValue(0), "return 0.2") << "the renamed item is still found";

  // The current value now differs from the stored one, and the page shows the current one.
  report->parameters->SetCurrentValue(0, "2025-06-01");
  ShowItem("Parameters", "from");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"Parameters: from", "wxPropertyCategory", "null", false},
                                      {"Name", "wxStringProperty", "string", false},
                                      {"Value", "wxLongStringProperty", "string", false},
                                      {"Filter", "wxStringProperty", "string", false}}));
  EXPECT_EQ(Text("Value"), "2025-06-01");
  EXPECT_EQ(Text("Filter"), "t.date");
  ASSERT_TRUE(Change("Value", wxVariant("2024-02-02")));
  EXPECT_EQ(report->parameters->GetValue(0), "2024-02-02");
  EXPECT_EQ(report->parameters->GetCurrentValue(0), "2024-02-02");
  ASSERT_TRUE(Change("Filter", wxVariant("t.day")));
  EXPECT_EQ(report->parameters->GetFilter(0), "t.day");
  ASSERT_TRUE(Change("Name", wxVariant("since")));
  EXPECT_EQ(report->parameters->names[0], "since");
  EXPECT_EQ(inspector->GetSelectedListItem(), "since");
  // Two refills: one for the variable rename and one for the parameter rename.
  EXPECT_EQ(host.treeFills, 2);
}

TEST_F(ListItemPagesTest, ARenameGivesThePageHeadingTheNewName) {
  struct Case {
    const char* page;
    const char* item;
    const char* renamed;
  } cases[] = {{"Summaries", "Total", "Sum"}, {"Variables", "Tax", "Vat"}, {"Parameters", "from", "since"}};
  // The label of the page's first category row, or empty if it has none.
  const auto heading = [this] {
    wxPropertyGridIterator it = inspector->GetPropertyPage()->GetIterator(wxPG_ITERATE_CATEGORIES);
    return it.AtEnd() ? wxString() : (*it)->GetLabel();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ShowItem(c.page, c.item);
    ASSERT_EQ(heading(), wxString(c.page) + ": " + c.item);
    ASSERT_TRUE(Change("Name", wxVariant(c.renamed)));
    EXPECT_EQ(heading(), wxString(c.page) + ": " + c.renamed);
    EXPECT_EQ(inspector->GetPageName(), c.page);
  }
}

TEST_F(ListItemPagesTest, RenamingToANameAnotherItemHasIsRefused) {
  report->summaries->Add("Count", "{$t.id}", kSummaryCount, kSummaryScopeReport, "");
  report->variables->Add("Net", "return 1");
  report->parameters->Add("to", "2024-12-31", "t.date");
  struct Case {
    const char* category;
    const char* item;
    const char* taken;
    std::function<const wxArrayString&()> names;
  } cases[] = {
      {"Summaries", "Count", "Total", [&]() -> const wxArrayString& { return report->summaries->names; }},
      {"Variables", "Net", "Tax", [&]() -> const wxArrayString& { return report->variables->names; }},
      {"Parameters", "to", "from", [&]() -> const wxArrayString& { return report->parameters->names; }},
  };
  for (const Case& c : cases) {
    ShowItem(c.category, c.item);
    const wxArrayString before = c.names();
    const int modifiedBefore = host.modifiedCalls;
    SeenMessage seen;
    // wxTEST_DIALOG answers the refusal message with OK and keeps its text; the names, selection
    // and modified count must stay as they were.
    wxTEST_DIALOG(Change("Name", wxVariant(c.taken)), ExpectMessage(&seen));
    EXPECT_EQ(seen.message, wxString::Format("Another item is already named \"%s\".", c.taken)) << c.category;
    EXPECT_EQ(seen.caption, "Rename");
    EXPECT_EQ(c.names(), before) << c.category;
    EXPECT_EQ(inspector->GetSelectedListItem(), c.item);
    EXPECT_EQ(Text("Name"), c.item) << "the page shows the old name again";
    EXPECT_EQ(host.modifiedCalls, modifiedBefore);
    // Later edits of the page still reach its own item.
    ASSERT_TRUE(Change("Name", wxVariant(wxString(c.item) + "2")));
    EXPECT_EQ(c.names().Last(), wxString(c.item) + "2");
    // The taken name stays with the first item.
    EXPECT_EQ(c.names().Index(c.taken), 0);
  }
  ShowItem("Summaries", "Count2");
  // Renaming to the name it already has is no clash.
  ASSERT_TRUE(Change("Name", wxVariant("Count2"))) << "its own name is no clash";
  ASSERT_TRUE(Change("Value", wxVariant("{$t.code}")));
  // The value goes to Count2, the last summary, not to the first.
  EXPECT_EQ(report->summaries->sources[0], "{$t.amount}");
  EXPECT_EQ(report->summaries->sources.Last(), "{$t.code}");
}

TEST_F(ListItemPagesTest, ChangesOfAVanishedItemDoNothing) {
  ShowItem("Variables", "Tax");
  report->variables->Remove(0);
  // The grid still takes the value, but with the item gone nothing is marked modified.
  ASSERT_TRUE(Change("Value", wxVariant("return 1")));
  EXPECT_EQ(host.modifiedCalls, 0);
}

}  // namespace
}  // namespace inspectortest
