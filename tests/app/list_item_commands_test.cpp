// The explorer's Add and Delete commands through the real main window: the
// popup's command sent to the tree on the selected item, the report's
// tables, sections and subreports, the tree, the properties pane and the
// canvas's history afterwards (run under AddressSanitizer: an Undo that
// reaches a freed element fails here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>

#include "app/command_ids.h"
#include "app/explorer_tree.h"
#include "app/quorvels_frame.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "shown_frame_fixture.h"
#include "support/real_popup.h"
#include "support/report_fixture.h"

namespace {

// Searches only the direct children of parent and returns the first whose text matches exactly, or
// an invalid id when none does. Callers therefore reach a category from the root, and a database
// table from the Database item, without the two being confused.
wxTreeItemId Child(const wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (tree.GetItemText(child) == text) return child;
  }
  return wxTreeItemId();
}

// "text:image" of each child.
std::vector<std::string> Children(const wxTreeCtrl& tree, const wxTreeItemId& parent) {
  std::vector<std::string> out;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    // The image index is appended so that each expectation also checks the icon. For example, a
    // variable item reads "share:15" and a group reads "Order:16".
    out.push_back(tree.GetItemText(child).utf8_string() + ":" + std::to_string(tree.GetItemImage(child)));
  }
  return out;
}

// Names come out in the order of report.sections, which is the band order that the tests compare
// after an Add or Delete lays the report out again.
std::vector<std::string> SectionNames(const Quorvel& report) {
  std::vector<std::string> out;
  for (const QuorvelSection* section : report.sections) out.push_back(section->name.utf8_string());
  return out;
}

// The section is pushed onto report.sections as a raw pointer, and the test never deletes it. The
// later top values (100 + 50 = 150 and 100 + 100 = 200) show that the second constructor argument
// becomes the band's height.
QuorvelSection* AddSection(Quorvel& report, const char* name, std::int32_t kind, const wxString& groupId = {}) {
  auto* section = new QuorvelSection(name, 100, 0, kind, true, 0, *wxWHITE, "", "");
  section->groupId = groupId;
  report.sections.push_back(section);
  return section;
}

// Every shape gets the same y, width and height, so only x tells shapes in one section apart. The
// shape is given its section and is also appended to that section's shapes list.
DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const char* name, int x) {
  auto* shape = new DragShape(kind, name, "", section);
  shape->x = x;
  shape->y = 10;
  shape->width = 60;
  shape->height = 30;
  section->shapes.push_back(shape);
  return shape;
}

// Only id and name are set; the enabled flag and the expression keep the defaults of ReportGroup.
void AddGroup(Quorvel& report, const char* id, const char* name) {
  ReportGroup group;
  group.id = id;
  group.name = name;
  report.groups->AddGroup(group);
}

class ListItemCommandsTest : public ShownFrameTest {
 protected:
  // Two of each list item and a details band; groups as the test adds them.
  Quorvel* NewReport() {
    // Each table starts with two entries, so every new entry lands at index 2. The summary types
    // are 0 and 1, which the AddedTableEntriesStayInStep test extends to {0, 1, 0}.
    auto* report = new Quorvel("Fixture");
    report->parameters->Add("year", "2024", "y");
    report->parameters->Add("region", "north", "");
    report->variables->Add("total", "1");
    report->variables->Add("share", "2");
    report->summaries->Add("Sum of amount", "amount", 0, 0, "");
    report->summaries->Add("Count", "id", 1, 0, "");
    return report;
  }
  // The modified flag is cleared after filling the tree, so a later IsReportModified check sees
  // only what the command under test did.
  Quorvel* Open(Quorvel* report) {
    frame_->OpenReportTab(report, "Fixture.json");
    frame_->FillTree(report);
    frame_->SetReportModified(report, false);
    return report;
  }

  wxTreeCtrl& Tree() { return *frame_->GetExplorerTree(); }
  wxTreeItemId Category(const char* text) { return Child(Tree(), Tree().GetRootItem(), text); }
  // Dereferences the current design page, so it may only be called while a design tab is open.
  MyCanvas* Canvas() { return frame_->GetCurrentDesignPage()->canvas; }
  wxString PageName() { return frame_->GetPropertyInspector()->GetPageName(); }
  // Closes the first tab through its close button, as a user does.
  void CloseFirstTab() {
    wxAuiNotebook* notebook = frame_->GetNotebook();
    wxAuiTabCtrl* strip = nullptr;
    int position = -1;
    // FindTab gives the tab strip that holds page 0 and the page's position on that strip; the
    // close event below needs both.
    ASSERT_TRUE(notebook->FindTab(notebook->GetPage(0), &strip, &position));
    // Builds the button event that a tab strip sends when its close button is clicked, so the
    // notebook's own close handling runs.
    wxAuiNotebookEvent event(wxEVT_AUINOTEBOOK_BUTTON, strip->GetId());
    event.SetInt(wxAUI_BUTTON_CLOSE);
    event.SetSelection(position);
    event.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(event);
    // Yield lets any deferred closing and destruction finish before the check that no design page
    // remains. This helper only fits tests that have a single tab open.
    wxTheApp->Yield(true);
    ASSERT_EQ(frame_->GetCurrentDesignPage(), nullptr);
  }

  // What the popup does: its command reaches the window through the tree.
  void Send(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    // The tree is set as the event object and receives the event first. From there the command
    // propagates up to the frame, just as a command from the popup would.
    event.SetEventObject(&Tree());
    Tree().ProcessWindowEvent(event);
    // Yield drains whatever the handler queued, such as refreshing the tree or the properties
    // pane, before the test reads the state.
    wxTheApp->Yield(true);
  }
  void AddOn(const wxTreeItemId& item) {
    // A failing ASSERT in a void helper returns only from the helper, and the calling test goes on
    // running.
    ASSERT_TRUE(item.IsOk());
    Tree().SelectItem(item);
    Send(qvid::PopupAdd);
  }
  void DeleteOf(const char* category, const char* item) {
    // Looks only among the category's direct children, and the failure message names the category
    // and the item.
    const wxTreeItemId found = Child(Tree(), Category(category), item);
    ASSERT_TRUE(found.IsOk()) << category << "/" << item;
    Tree().SelectItem(found);
    Send(qvid::PopupDelete);
  }
};

TEST_F(ListItemCommandsTest, AddAppendsNamedItemsUnderTheirCategory) {
  struct Case {
    const char* category;
    const char* base;
    int image;
    // Reads the names array of the table under test, so one loop body covers all three categories.
    std::function<wxArrayString(const Quorvel&)> names;
  };
  const Case cases[] = {
      {"Summaries", "New summary", ExplorerImage::Summary, [](const Quorvel& r) { return r.summaries->names; }},
      {"Variables", "New variable", ExplorerImage::Variable, [](const Quorvel& r) { return r.variables->names; }},
      {"Parameters", "New parameter", ExplorerImage::Parameter,
       [](const Quorvel& r) { return r.parameters->names; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    // Each case gets a fresh report and closes its tab at the end, so CloseFirstTab always finds
    // exactly one tab.
    Quorvel* report = NewReport();
    Open(report);
    // dataValid is set to 1 so that the later check proves an Add resets it to 0.
    report->dataValid = 1;
    const wxTreeItemId category = Category(c.category);
    // The category is collapsed first, to show that an Add expands it.
    Tree().Collapse(category);
    Tree().SelectItem(category);
    const wxString pageBefore = PageName();

    // Three Adds with the category still selected. The first name carries no number and the next
    // ones are numbered from 2, which gives "New summary", "New summary 2" and "New summary 3".
    for (int i = 0; i < 3; ++i) Send(qvid::PopupAdd);

    const std::string base = c.base;
    const std::string image = ":" + std::to_string(c.image);
    const std::vector<std::string> children = Children(Tree(), Category(c.category));
    // Five children: the fixture's two plus the three new ones.
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(children.begin() + 2, children.end()),
              (std::vector<std::string>{base + image, base + " 2" + image, base + " 3" + image}));
    const wxArrayString names = c.names(*report);
    ASSERT_EQ(names.GetCount(), 5u);
    EXPECT_EQ(names[4], base + " 3");
    EXPECT_TRUE(Tree().IsExpanded(Category(c.category)));
    EXPECT_EQ(Tree().GetSelection(), Category(c.category));  // the new item is not selected
    EXPECT_EQ(PageName(), pageBefore);
    EXPECT_EQ(report->dataValid, 0);
    EXPECT_TRUE(frame_->IsReportModified(report));
    // The flag is cleared before closing, so the tab closes on a report that is not marked
    // modified.
    frame_->SetReportModified(report, false);
    CloseFirstTab();
  }
  // An empty messages_ means the fixture recorded no message box during any of the three cases.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ListItemCommandsTest, AddedTableEntriesStayInStep) {
  Quorvel* report = Open(NewReport());
  AddOn(Category("Summaries"));
  AddOn(Category("Variables"));
  AddOn(Category("Parameters"));
  const QuorvelSummaries& s = *report->summaries;
  // The parallel arrays must all grow together; a count of 3 is the fixture's two entries plus the
  // new one.
  EXPECT_EQ(s.sources.GetCount(), 3u);
  // The new summary gets type 0 and scope 0, behind the fixture's types 0 and 1.
  EXPECT_EQ(s.types, (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_EQ(s.scopes, (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(s.groupIds.GetCount(), 3u);
  // New entries start with an empty source for summaries and an empty value for parameters.
  EXPECT_EQ(s.sources[2], "");
  const QuorvelVariables& v = *report->variables;
  EXPECT_EQ(v.formulas.GetCount(), 3u);
  EXPECT_EQ(v.currentFormulas.GetCount(), 3u);
  const QuorvelParameters& p = *report->parameters;
  EXPECT_EQ(p.values.GetCount(), 3u);
  EXPECT_EQ(p.filters.GetCount(), 3u);
  EXPECT_EQ(p.currentValues.GetCount(), 3u);
  EXPECT_EQ(p.values[2], "");
}

TEST_F(ListItemCommandsTest, AddGroupCreatesItsSectionsInBandOrderAndOpensItsPage) {
  Quorvel* report = NewReport();
  AddSection(*report, "PageHeader", SectionKind::PageHeader);
  AddSection(*report, "Details", SectionKind::Details);
  AddSection(*report, "PageFooter", SectionKind::PageFooter);
  AddGroup(*report, "g1", "New group");
  AddGroup(*report, "g2", "New group 2");
  Open(report);
  report->dataValid = 1;

  // Groups are added on the Groups category, just like the list items.
  AddOn(Category("Groups"));

  ASSERT_EQ(report->groups->GetCount(), 3u);
  const ReportGroup& group = *report->groups->GetGroup(2);
  // "New group" and "New group 2" already exist, so the first free number is 3.
  EXPECT_EQ(group.name, "New group 3");
  EXPECT_EQ(group.expression, "");
  EXPECT_TRUE(group.enabled);
  const wxString id = group.id;
  // The id is generated by the command; the test only requires that it is not empty.
  EXPECT_FALSE(id.empty());

  // Band order puts the new (innermost) group's header and footer around the details.
  EXPECT_EQ(SectionNames(*report),
            (std::vector<std::string>{"PageHeader", "GroupHeader", "Details", "GroupFooter", "PageFooter"}));
  // Indices 1 and 3 are the new header and footer. Each is 50 high, carries the new id and has no
  // elements.
  for (int index : {1, 3}) {
    const QuorvelSection* section = report->sections[index];
    EXPECT_EQ(section->height, 50);
    EXPECT_EQ(section->groupId, id);
    EXPECT_TRUE(section->shapes.empty());
  }
  EXPECT_EQ(report->sections[1]->kind, SectionKind::GroupHeader);
  EXPECT_EQ(report->sections[3]->kind, SectionKind::GroupFooter);
  // Laid out: each band starts below the ones above it.
  EXPECT_EQ(report->sections[2]->top, 150);
  EXPECT_EQ(report->sections[2]->canvasOffset, 8);

  EXPECT_EQ(Children(Tree(), Category("Groups")),
            (std::vector<std::string>{"New group:16", "New group 2:16", "New group 3:16"}));
  // Unlike an added list item, a new group becomes the selected list item, and its page opens on
  // that group.
  EXPECT_EQ(frame_->GetSelectedListItemId(), id);
  EXPECT_EQ(PageName(), kGroupsPageName);
  EXPECT_EQ(frame_->GetPropertyInspector()->GetSelectedGroupId(), id);
  EXPECT_EQ(report->dataValid, 0);
  EXPECT_TRUE(frame_->IsReportModified(report));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ListItemCommandsTest, DeleteRemovesTheEntryFromEveryArray) {
  Quorvel* report = NewReport();
  QuorvelSection* details = AddSection(*report, "Details", SectionKind::Details);
  // The element refers to the variable about to be deleted, so the test can show that the delete
  // leaves it unchanged.
  DragShape* shown = AddShape(details, ShapeKind::VarField, "total", 10);
  shown->value = "{@total}";
  Open(report);
  report->dataValid = 1;

  DeleteOf("Variables", "total");
  ASSERT_EQ(report->variables->GetCount(), 1u);
  EXPECT_EQ(report->variables->names[0], "share");
  // The formula moves along with its name, so index 0 now holds share's "2".
  EXPECT_EQ(report->variables->formulas[0], "2");
  EXPECT_EQ(report->variables->currentFormulas.GetCount(), 1u);
  // Variables show image 15, parameters 14 and summaries 17.
  EXPECT_EQ(Children(Tree(), Category("Variables")), (std::vector<std::string>{"share:15"}));
  EXPECT_EQ(PageName(), kReportPageName);
  EXPECT_TRUE(frame_->IsReportModified(report));
  // The element that showed it is left as it was.
  EXPECT_EQ(shown->value, "{@total}");
  EXPECT_EQ(details->shapes.size(), 1u);

  DeleteOf("Parameters", "year");
  ASSERT_EQ(report->parameters->GetCount(), 1u);
  EXPECT_EQ(report->parameters->names[0], "region");
  EXPECT_EQ(report->parameters->values[0], "north");
  EXPECT_EQ(report->parameters->filters[0], "");
  // The current value moves with the entry as well: region keeps "north" at index 0.
  EXPECT_EQ(report->parameters->currentValues[0], "north");
  EXPECT_EQ(Children(Tree(), Category("Parameters")), (std::vector<std::string>{"region:14"}));

  DeleteOf("Summaries", "Count");
  ASSERT_EQ(report->summaries->GetCount(), 1u);
  EXPECT_EQ(report->summaries->names[0], "Sum of amount");
  EXPECT_EQ(report->summaries->types, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(report->summaries->scopes.size(), 1u);
  EXPECT_EQ(report->summaries->groupIds.GetCount(), 1u);
  EXPECT_EQ(Children(Tree(), Category("Summaries")), (std::vector<std::string>{"Sum of amount:17"}));
  // The prepared data stay: their cache key covers these tables.
  EXPECT_EQ(report->dataValid, 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ListItemCommandsTest, DeletingTheLastItemsLeavesAnEmptyCategory) {
  Quorvel* report = Open(NewReport());
  DeleteOf("Summaries", "Count");
  DeleteOf("Summaries", "Sum of amount");
  EXPECT_EQ(report->summaries->GetCount(), 0u);
  EXPECT_TRUE(Children(Tree(), Category("Summaries")).empty());

  // Delete on the category itself, on the root and on a toolbox item changes nothing.
  frame_->SetReportModified(report, false);
  // None of these three items is a list entry: a category, the root, and a toolbox item under
  // Standards.
  for (const wxTreeItemId& item :
       {Category("Variables"), Tree().GetRootItem(), Child(Tree(), Category("Standards"), "Label")}) {
    Tree().SelectItem(item);
    Send(qvid::PopupDelete);
  }
  EXPECT_EQ(report->variables->GetCount(), 2u);
  EXPECT_EQ(Children(Tree(), Category("Variables")).size(), 2u);
  // Because the flag was cleared just before, false here proves that none of the three Deletes
  // changed the report.
  EXPECT_FALSE(frame_->IsReportModified(report));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ListItemCommandsTest, WithoutAReportOrASelectionNothingHappens) {
  // No design tab: the tree is empty.
  Send(qvid::PopupAdd);
  Send(qvid::PopupDelete);
  // A tree still filled for a report whose tab is gone.
  Quorvel* report = Open(NewReport());
  CloseFirstTab();
  // FillTree(nullptr) still leaves the category items, since the AddOn below asserts that
  // Summaries exists.
  frame_->FillTree(nullptr);
  AddOn(Category("Summaries"));
  Tree().SelectItem(Category("Groups"));
  Send(qvid::PopupAdd);
  // The Adds on Summaries and Groups created no child, because no report is open.
  EXPECT_TRUE(Children(Tree(), Category("Summaries")).empty());
  EXPECT_TRUE(Children(Tree(), Category("Groups")).empty());

  // A report, but nothing selected.
  report = Open(NewReport());
  // With nothing selected, neither command has an item to act on.
  Tree().UnselectAll();
  Send(qvid::PopupAdd);
  Send(qvid::PopupDelete);
  EXPECT_EQ(report->summaries->GetCount(), 2u);
  EXPECT_EQ(report->variables->GetCount(), 2u);
  EXPECT_FALSE(frame_->IsReportModified(report));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ListItemCommandsTest, ADatabaseTableNamedLikeACategoryIsNoCategory) {
  const std::string file = folder_.File("names.sqlite");
  std::string error;
  // The database holds a table called Variables with a column called total, which match a category
  // and one of its entries by name.
  ASSERT_TRUE(CreateSqliteDatabase(file, "CREATE TABLE Variables (total INTEGER, share INTEGER);", &error))
      << error;
  Quorvel* report = NewReport();
  report->SetConnectionString(SqliteConnectionString(file));
  Open(report);
  const wxTreeItemId database = Category("Database");
  Tree().Expand(database);
  // Child is searched under the Database item, so this finds the table and not the Variables
  // category.
  const wxTreeItemId table = Child(Tree(), database, "Variables");
  ASSERT_TRUE(table.IsOk());
  Tree().Expand(table);
  const wxTreeItemId column = Child(Tree(), table, "total");
  ASSERT_TRUE(column.IsOk());

  Tree().SelectItem(column);
  // Yield lets the selection change reach the properties pane before the page name is read.
  wxTheApp->Yield(true);
  EXPECT_EQ(PageName(), kReportPageName);  // not the page of variable "total"
  // A Delete on the column and an Add on the table must both be ignored.
  Send(qvid::PopupDelete);
  Tree().SelectItem(table);
  Send(qvid::PopupAdd);
  EXPECT_EQ(report->variables->GetCount(), 2u);
  // The column is still in the tree, and the report's variables are unchanged.
  EXPECT_TRUE(Child(Tree(), table, "total").IsOk());
  EXPECT_EQ(Children(Tree(), Category("Variables")).size(), 2u);
  EXPECT_FALSE(frame_->IsReportModified(report));
  EXPECT_TRUE(messages_.empty());
}

// The explorer's real popups, opened by a right click on a tree item and
// driven by keys.
class ExplorerPopupTest : public ListItemCommandsTest {
 protected:
  // Whether a menu opened for the item and took the key.
  bool RightClickPressing(const wxTreeItemId& item, int key) {
    // PopUpPressing runs the lambda to raise the popup and presses key in it. The lambda sends the
    // tree's item-menu event, as a right click does.
    return testsupport::PopUpPressing(Tree(), key, [&] {
      wxTreeEvent event(wxEVT_TREE_ITEM_MENU, &Tree(), item);
      wxRect place;
      // The event point is the top-left of the item's text rectangle, so the menu opens at the
      // item.
      Tree().GetBoundingRect(item, place, true);
      event.SetPoint(place.GetPosition());
      Tree().ProcessWindowEvent(event);
    });
  }
};

TEST_F(ExplorerPopupTest, CategoryOffersAddAndItemOffersDelete) {
  Quorvel* report = Open(NewReport());
  Tree().Expand(Category("Variables"));
  // 'a' chooses Add in the category's popup; the new variable is appended as "New variable".
  EXPECT_TRUE(RightClickPressing(Category("Variables"), 'a'));
  ASSERT_EQ(report->variables->GetCount(), 3u);
  EXPECT_EQ(report->variables->names[2], "New variable");

  // 'd' chooses Delete in the popup of entry "total", which leaves "share" at index 0.
  EXPECT_TRUE(RightClickPressing(Child(Tree(), Category("Variables"), "total"), 'd'));
  ASSERT_EQ(report->variables->GetCount(), 2u);
  EXPECT_EQ(report->variables->names[0], "share");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ExplorerPopupTest, NoPopupForTheRootOrAColumnNamedLikeACategory) {
  const std::string file = folder_.File("popup.sqlite");
  std::string error;
  ASSERT_TRUE(CreateSqliteDatabase(file, "CREATE TABLE Variables (total INTEGER);", &error)) << error;
  Quorvel* report = NewReport();
  report->SetConnectionString(SqliteConnectionString(file));
  Open(report);
  const wxTreeItemId database = Category("Database");
  Tree().Expand(database);
  const wxTreeItemId table = Child(Tree(), database, "Variables");
  ASSERT_TRUE(table.IsOk());
  Tree().Expand(table);
  const wxTreeItemId column = Child(Tree(), table, "total");
  ASSERT_TRUE(column.IsOk());

  // The root, a table and a column each open no menu, so the key is not taken and nothing changes.
  EXPECT_FALSE(RightClickPressing(Tree().GetRootItem(), 'a'));
  EXPECT_FALSE(RightClickPressing(table, 'a'));
  EXPECT_FALSE(RightClickPressing(column, 'd'));
  EXPECT_EQ(report->variables->GetCount(), 2u);
  EXPECT_FALSE(frame_->IsReportModified(report));
}

class GroupDeletionTest : public ListItemCommandsTest {
 protected:
  // Groups g1 and g2 with their bands; a details band carries g1's id too.
  // Subreport "Alone" is shown only in g1's header, "Shared" also in the
  // details band.
  void SetUp() override {
    // The base SetUp runs first, because the frame must exist before the report can be opened at
    // the end.
    ListItemCommandsTest::SetUp();
    report_ = NewReport();
    AddGroup(*report_, "g1", "Customer");
    AddGroup(*report_, "g2", "Order");
    AddSection(*report_, "PageHeader", SectionKind::PageHeader);
    header_ = AddSection(*report_, "GH1", SectionKind::GroupHeader, "g1");
    AddSection(*report_, "GH2", SectionKind::GroupHeader, "g2");
    // Details carries g1's id without being a group band; the deletion test checks that it stays.
    details_ = AddSection(*report_, "Details", SectionKind::Details, "g1");
    AddSection(*report_, "GF2", SectionKind::GroupFooter, "g2");
    footer_ = AddSection(*report_, "GF1", SectionKind::GroupFooter, "g1");
    for (const char* name : {"Alone", "Shared"}) {
      auto* sub = new Quorvel(name);
      sub->isSubreport = true;
      report_->subReports.push_back(sub);
    }
    AddShape(header_, ShapeKind::SubReport, "Alone", 200);
    AddShape(footer_, ShapeKind::SubReport, "Shared", 200);
    AddShape(details_, ShapeKind::SubReport, "Shared", 300);
    // These become summaries 2 and 3, scoped to g1 and g2 after the fixture's two report-wide
    // summaries.
    report_->summaries->Add("Per customer", "amount", 0, 1, "g1");
    report_->summaries->Add("Per order", "amount", 0, 1, "g2");
    Open(report_);
  }

  Quorvel* report_ = nullptr;
  QuorvelSection* header_ = nullptr;
  QuorvelSection* details_ = nullptr;
  QuorvelSection* footer_ = nullptr;
};

TEST_F(GroupDeletionTest, RemovesItsBandsRescopesSummariesAndDetachesSubreports) {
  Quorvel* alone = report_->subReports[0];
  Quorvel* shared = report_->subReports[1];
  // The selection, the focus and the pane all point at an element in a band that the deletion
  // removes.
  Canvas()->selectedSection = header_;
  Canvas()->SelectOnly(header_->shapes[0]);
  // The pane shows an element that goes with the group.
  frame_->ShowElementProperties(header_->shapes[0]);
  ASSERT_EQ(PageName(), kShapePageName);
  report_->dataValid = 1;

  DeleteOf("Groups", "Customer");

  // Only GH1 and GF1 go, and Details stays even though its groupId is still "g1".
  EXPECT_EQ(SectionNames(*report_), (std::vector<std::string>{"PageHeader", "GH2", "Details", "GF2"}));
  EXPECT_EQ(details_->groupId, "g1");
  ASSERT_EQ(report_->groups->GetCount(), 1u);
  EXPECT_EQ(report_->groups->GetGroup(0)->id, "g2");
  // "Alone" was shown only in a removed band, so it moves to detachedSubreports. "Shared" is still
  // shown in Details and stays.
  EXPECT_EQ(report_->subReports, (std::vector<Quorvel*>{shared}));
  EXPECT_EQ(report_->detachedSubreports, (std::vector<Quorvel*>{alone}));
  const QuorvelSummaries& s = *report_->summaries;
  // Summary 2 belonged to g1 and becomes report-wide with an empty group id; summary 3 of g2 is
  // left as it was.
  EXPECT_EQ(s.GetScope(2), kSummaryScopeReport);
  EXPECT_EQ(s.GetGroupId(2), "");
  EXPECT_EQ(s.GetScope(3), kSummaryScopeGroup);
  EXPECT_EQ(s.GetGroupId(3), "g2");

  EXPECT_EQ(Children(Tree(), Category("Groups")), (std::vector<std::string>{"Order:16"}));
  EXPECT_EQ(PageName(), kReportPageName);
  // The selected band falls back to the first section that is left.
  EXPECT_EQ(Canvas()->selectedSection, report_->sections[0]);
  EXPECT_TRUE(Canvas()->selection.empty());
  EXPECT_EQ(Canvas()->focusedShape, nullptr);
  EXPECT_EQ(report_->dataValid, 0);
  EXPECT_TRUE(frame_->IsReportModified(report_));
  // Laid out again without the bands.
  EXPECT_EQ(details_->top, 200);
  EXPECT_EQ(details_->canvasOffset, 8);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(GroupDeletionTest, ThenUndoAndRedoReachOnlyElementsThatAreLeft) {
  DragShape* inDetails = AddShape(details_, ShapeKind::Label, "kept", 10);
  DragShape* moved = AddShape(header_, ShapeKind::Label, "moved", 10);
  AddShape(footer_, ShapeKind::Label, "deleted", 10);
  MyCanvas* canvas = Canvas();

  // History naming the group's elements in every way it can: a move, a
  // deletion whose entry owns the element, and an undone insertion held
  // by the redo list; and one move of an element that stays.
  canvas->SelectOnly(inDetails);
  // Begin and End around the change record the move as a single undo entry.
  canvas->BeginGeometryChange();
  inDetails->x += 40;
  canvas->EndGeometryChange();
  canvas->SelectOnly(moved);
  canvas->BeginGeometryChange();
  moved->x += 25;
  canvas->EndGeometryChange();
  canvas->SelectOnly(footer_->shapes.back());
  ASSERT_TRUE(canvas->DeleteSelected());
  // Taking a snapshot before adding, then recording, stores the new label as one insertion entry.
  // That makes four entries in all.
  canvas->SnapshotShapeList();
  AddShape(header_, ShapeKind::Label, "inserted", 100);
  canvas->RecordAddedShapes();
  ASSERT_EQ(canvas->undoStack.size(), 4u);
  ASSERT_TRUE(canvas->Undo());  // the insertion, now owned by the redo list
  ASSERT_EQ(canvas->redoStack.size(), 1u);

  DeleteOf("Groups", "Customer");

  // Only the move of the element that stays is left.
  ASSERT_EQ(canvas->undoStack.size(), 1u);
  EXPECT_TRUE(canvas->redoStack.empty());
  EXPECT_TRUE(canvas->Undo());
  // Undoing the remaining move brings x back from 50 to 10.
  EXPECT_EQ(inDetails->x, 10);
  EXPECT_FALSE(canvas->Undo());
  EXPECT_TRUE(canvas->Redo());
  EXPECT_EQ(inDetails->x, 50);
  EXPECT_FALSE(canvas->Redo());
  // The "kept" label and the "Shared" subreport element are the only elements left in Details.
  EXPECT_EQ(details_->shapes.size(), 2u);  // the kept label and the "Shared" element
  EXPECT_TRUE(messages_.empty());
}

// A subreport open in two tabs: deleting a group in one frees its bands and
// elements, and the other tab's Edit > Undo and Redo never reach them.
TEST_F(ListItemCommandsTest, ASubreportInTwoTabsForgetsWhatTheOtherTabFreesWithAGroup) {
  Quorvel* report = NewReport();
  AddSection(*report, "Details", SectionKind::Details);
  auto* sub = new Quorvel("Lines");
  sub->isSubreport = true;
  report->subReports.push_back(sub);
  AddGroup(*sub, "g1", "Customer");
  QuorvelSection* header = AddSection(*sub, "GH1", SectionKind::GroupHeader, "g1");
  QuorvelSection* details = AddSection(*sub, "Details", SectionKind::Details);
  QuorvelSection* footer = AddSection(*sub, "GF1", SectionKind::GroupFooter, "g1");
  DragShape* kept = AddShape(details, ShapeKind::Label, "kept", 10);
  DragShape* moved = AddShape(header, ShapeKind::Label, "moved", 10);
  AddShape(footer, ShapeKind::Label, "deleted", 10);
  Open(report);
  MyScrolledWindow* first = frame_->OpenReportTab(sub, "Subreport: Lines");
  // Opening the same subreport twice gives two distinct tabs, and each has its own canvas and
  // history.
  MyScrolledWindow* second = frame_->OpenReportTab(sub, "Subreport: Lines");
  ASSERT_NE(first, second);
  MyCanvas* other = first->canvas;

  // The first tab's history names the group's elements in every way it can:
  // a move, a deletion whose entry owns the element, an undone insertion
  // held by the redo list; and it moved an element that stays.
  other->SelectOnly(kept);
  other->BeginGeometryChange();
  kept->x += 40;
  other->EndGeometryChange();
  other->SelectOnly(moved);
  other->BeginGeometryChange();
  moved->x += 25;
  other->EndGeometryChange();
  other->SelectOnly(footer->shapes.back());
  ASSERT_TRUE(other->DeleteSelected());
  other->SnapshotShapeList();
  AddShape(header, ShapeKind::Label, "inserted", 100);
  other->RecordAddedShapes();
  ASSERT_TRUE(other->Undo());
  // The first tab's selection, hover and selected band all point into bands that the other tab is
  // about to delete.
  other->SelectOnly(moved);
  other->hoverShape = moved;
  other->selectedSection = header;

  // The group goes from the second tab, the current one.
  ASSERT_EQ(frame_->GetCurrentDesignPage(), second);
  DeleteOf("Groups", "Customer");
  ASSERT_EQ(SectionNames(*sub), (std::vector<std::string>{"Details"}));

  // Only the move of "kept" is left; every pointer into the freed bands has been cleared.
  EXPECT_EQ(other->undoStack.size(), 1u);
  EXPECT_TRUE(other->redoStack.empty());
  EXPECT_TRUE(other->selection.empty());
  EXPECT_EQ(other->focusedShape, nullptr);
  EXPECT_EQ(other->hoverShape, nullptr);
  EXPECT_NE(other->selectedSection, header);

  // Edit > Undo and Redo in the first tab, as the user gives them.
  wxAuiNotebook* notebook = frame_->GetNotebook();
  // Switches to the first tab, so the menu commands below act on its canvas.
  notebook->SetSelection(static_cast<size_t>(notebook->GetPageIndex(first)));
  wxTheApp->Yield(true);
  ASSERT_EQ(frame_->GetCurrentDesignPage(), first);
  // The Edit menu commands go to the frame itself, not to the tree.
  auto edit = [this](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
    wxTheApp->Yield(true);
  };
  // Three Undos although only one entry is left: the extra ones must do nothing and must not reach
  // freed memory.
  for (int i = 0; i < 3; ++i) edit(qvid::MenuUndo);
  EXPECT_EQ(kept->x, 10);
  for (int i = 0; i < 3; ++i) edit(qvid::MenuRedo);
  EXPECT_EQ(kept->x, 50);
  // Details holds only the "kept" label; the inserted, moved and deleted labels were all in the
  // removed bands.
  EXPECT_EQ(details->shapes, (std::vector<DragShape*>{kept}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(GroupDeletionTest, DeletingTheLastBandsLeavesNoSelectedSection) {
  Quorvel* report = new Quorvel("Groups only");
  AddGroup(*report, "only", "Only");
  AddSection(*report, "GH", SectionKind::GroupHeader, "only");
  AddSection(*report, "GF", SectionKind::GroupFooter, "only");
  Open(report);
  // The selected band is one that the deletion frees.
  Canvas()->selectedSection = report->sections[0];

  DeleteOf("Groups", "Only");
  EXPECT_TRUE(report->sections.empty());
  EXPECT_EQ(report->groups->GetCount(), 0u);
  EXPECT_EQ(Canvas()->selectedSection, nullptr);
  EXPECT_TRUE(Children(Tree(), Category("Groups")).empty());
  // Painting runs with no sections, and the cleared selection must not point at a freed band.
  Canvas()->Update();  // paints an empty page
  wxTheApp->Yield(true);

  // Adding a group afterwards gives it its bands again.
  AddOn(Category("Groups"));
  // With no group left, the new group takes the unnumbered name and gets fresh header and footer
  // bands.
  EXPECT_EQ(SectionNames(*report), (std::vector<std::string>{"GroupHeader", "GroupFooter"}));
  EXPECT_EQ(report->groups->GetGroup(0)->name, "New group");
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
