// The explorer tree through the real main window: its shape for a report,
// the lazily loaded database nodes on a SQLite file and on the PostgreSQL
// test server, selection routing and the drag text that reaches the canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/propgrid/propgrid.h>

#include "app/explorer_tree.h"
#include "app/quorvels_frame.h"
#include "inspector/property_inspector.h"
#include "shown_frame_fixture.h"
#include "tree_items.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/report_drop_target.h"
#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "support/db_test_server.h"
#include "support/report_fixture.h"
#include "support/test_locale.h"

namespace {


// An item's text and image with its children, written as "text:image(child,...)".
std::string Shape(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  // Builds the text recursively, so one comparison checks a whole subtree: a leaf such as
  // parameter year with image 14 gives "year:14", and a node gives its own pair followed by its
  // children's texts in tree order, comma-separated inside parentheses.
  std::string out = tree.GetItemText(item).utf8_string() + ":" + std::to_string(tree.GetItemImage(item));
  wxTreeItemIdValue cookie;
  wxTreeItemId child = tree.GetFirstChild(item, cookie);
  // A node without children ends here with no parentheses, so an empty category reads "Groups:0"
  // rather than "Groups:0()".
  if (!child.IsOk()) return out;
  out += "(";
  // first is cleared by the loop step after the first child, so a comma goes only between
  // children, never before the first.
  for (bool first = true; child.IsOk(); child = tree.GetNextChild(item, cookie), first = false) {
    if (!first) out += ",";
    out += Shape(tree, child);
  }
  return out + ")";
}

using apptest::ChildNamed;

// Each tree accessor asks the frame again on every call instead of keeping an item id, so after
// FillTree or a tab switch rebuilds the tree, the ids it returns point at the items now shown.
class ExplorerTest : public ShownFrameTest {
 protected:

  // A report with two of each list item, one group without a name, and a
  // Details section to drop on. The lists are the report's own: it made
  // them and deletes them.
  Quorvel* OpenFixture(const wxString& connectionString = wxString()) {
    auto* report = new Quorvel("Fixture");
    report->sections.push_back(
        new QuorvelSection("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", ""));
    report->parameters->Add("year", "2024", "");
    // An empty default still gives a parameter node, so the tree lists both year and region.
    report->parameters->Add("region", "", "");
    report->variables->Add("total", "1");
    ReportGroup byRegion;
    byRegion.id = "g_region";
    byRegion.name = "By region";
    report->groups->AddGroup(byRegion);
    // This group has only an id; the tree labels it by that id, which is why the expected shape
    // and the selection test find it as g2.
    ReportGroup unnamed;
    unnamed.id = "g2";
    report->groups->AddGroup(unnamed);
    report->summaries->Add("Sum of amount", "amount", 0, 0, "");
    // With no connection string, the Database node keeps only its "(load schema)" placeholder, and
    // nothing is listed until a test passes one.
    if (!connectionString.empty()) report->SetConnectionString(connectionString);
    frame_->OpenReportTab(report, "Fixture.json");
    // The tests read the tree right after this, so it is filled for this report here.
    frame_->FillTree(report);
    return report;
  }

  wxTreeCtrl& Tree() { return *frame_->GetExplorerTree(); }
  wxTreeItemId Root() { return Tree().GetRootItem(); }
  wxTreeItemId Database() { return ChildNamed(Tree(), Root(), "Database"); }
};

TEST_F(ExplorerTest, TreeShapeFollowsTheReport) {
  OpenFixture();
  // Images as the expected text pairs them: 0 for a category, 3 to 10 for the standard kinds, 11
  // for Database, 14 to 17 for parameters, variables, groups and summaries, 18 for a placeholder.
  EXPECT_EQ(Shape(Tree(), Root()),
            "Quorvels:2("
            "Standards:0(Label:3,Frame:4,Line:5,Image:6,Chart:7,Barcode 1D:8,Barcode 2D:9,Sub report:10),"
            "Database:11((load schema):18),"
            "Parameters:0(year:14,region:14),"
            "Variables:0(total:15),"
            "Groups:0(By region:16,g2:16),"
            "Summaries:0(Sum of amount:17))");
  // After a fill, only the root, Groups and Summaries are open.
  EXPECT_TRUE(Tree().IsExpanded(Root()));
  EXPECT_TRUE(Tree().IsExpanded(ChildNamed(Tree(), Root(), "Groups")));
  EXPECT_TRUE(Tree().IsExpanded(ChildNamed(Tree(), Root(), "Summaries")));
  for (const char* closed : {"Standards", "Database", "Parameters", "Variables"}) {
    EXPECT_FALSE(Tree().IsExpanded(ChildNamed(Tree(), Root(), closed))) << closed;
  }

  // Without a report every category is still there, empty.
  frame_->FillTree(nullptr);
  // FillTree(nullptr) keeps each category node but gives it no children.
  EXPECT_EQ(Shape(Tree(), ChildNamed(Tree(), Root(), "Groups")), "Groups:0");
  EXPECT_EQ(Shape(Tree(), ChildNamed(Tree(), Root(), "Parameters")), "Parameters:0");
}

TEST_F(ExplorerTest, SelectionRemembersListItemsAndGroupIds) {
  OpenFixture();
  const wxTreeItemId groups = ChildNamed(Tree(), Root(), "Groups");
  Tree().SelectItem(ChildNamed(Tree(), groups, "g2"));
  // For a group, the selection keeps both the label and the id; the unnamed group shows its id as
  // its label, so both read g2.
  EXPECT_EQ(frame_->GetSelectedListItemName(), "g2");
  EXPECT_EQ(frame_->GetSelectedListItemId(), "g2");
  Tree().SelectItem(ChildNamed(Tree(), groups, "By region"));
  EXPECT_EQ(frame_->GetSelectedListItemId(), "g_region");
  Tree().SelectItem(ChildNamed(Tree(), ChildNamed(Tree(), Root(), "Variables"), "total"));
  EXPECT_EQ(frame_->GetSelectedListItemName(), "total");
  // Variables carry no id, so the remembered id is empty while the name is kept.
  EXPECT_EQ(frame_->GetSelectedListItemId(), "");
}

TEST_F(ExplorerTest, DragTextsOfTheItems) {
  OpenFixture();
  const wxTreeItemId standards = ChildNamed(Tree(), Root(), "Standards");
  // A standard item drags its label alone; list items drag their category, a TAB, then the name;
  // groups, placeholders, the Database node and the root give empty text.
  EXPECT_EQ(ExplorerDragText(Tree(), ChildNamed(Tree(), standards, "Barcode 1D")), "Barcode 1D");
  EXPECT_EQ(ExplorerDragText(Tree(), ChildNamed(Tree(), ChildNamed(Tree(), Root(), "Variables"), "total")),
            "Variables\ttotal");
  EXPECT_EQ(ExplorerDragText(Tree(), ChildNamed(Tree(), ChildNamed(Tree(), Root(), "Summaries"), "Sum of amount")),
            "Summaries\tSum of amount");
  EXPECT_EQ(ExplorerDragText(Tree(), ChildNamed(Tree(), ChildNamed(Tree(), Root(), "Groups"), "g2")), "");
  EXPECT_EQ(ExplorerDragText(Tree(), ChildNamed(Tree(), Database(), "(load schema)")), "");
  EXPECT_EQ(ExplorerDragText(Tree(), Database()), "");
  EXPECT_EQ(ExplorerDragText(Tree(), Root()), "");
}

TEST_F(ExplorerTest, SqliteDatabaseLoadsOnExpansionAndItsColumnsDropIntact) {
  const std::string file = folder_.File("shop.sqlite");
  std::string error;
  // The second table's column name holds a TAB and ends in a backslash, written with SQL
  // double-quote identifiers.
  ASSERT_TRUE(CreateSqliteDatabase(file,
                                   "CREATE TABLE orders (id INTEGER, amount REAL);"
                                   "CREATE TABLE \"odd\" (\"tab\there\\\" TEXT, plain TEXT);",
                                   &error))
      << error;
  Quorvel* report = OpenFixture(SqliteConnectionString(file));

  // Expanding replaces "(load schema)" with one node per table, each holding a "(load columns)"
  // placeholder until it is opened.
  Tree().Expand(Database());
  const std::string tables = Shape(Tree(), Database());
  EXPECT_NE(tables.find("orders:12((load columns):18)"), std::string::npos) << tables;
  EXPECT_NE(tables.find("odd:12((load columns):18)"), std::string::npos) << tables;
  EXPECT_EQ(tables.find("(load schema)"), std::string::npos);

  const wxTreeItemId orders = ChildNamed(Tree(), Database(), "orders");
  Tree().Expand(orders);
  EXPECT_EQ(Shape(Tree(), orders), "orders:12(id:13,amount:13)");
  // A column's drag text has three TAB-separated parts: Database, the table and the column; the
  // table node itself drags nothing.
  EXPECT_EQ(ExplorerDragText(Tree(), ChildNamed(Tree(), orders, "amount")), "Database\torders\tamount");
  EXPECT_EQ(ExplorerDragText(Tree(), orders), "");

  // A column whose name holds a TAB and ends in a backslash goes through the
  // drag text onto the canvas unchanged.
  const wxTreeItemId odd = ChildNamed(Tree(), Database(), "odd");
  Tree().Expand(odd);
  const wxTreeItemId column = ChildNamed(Tree(), odd, "tab\there\\");
  ASSERT_TRUE(column.IsOk()) << Shape(Tree(), odd);
  MyCanvas* canvas = frame_->GetCurrentDesignPage()->canvas;
  // The drop point 10, 10 lies in the only section, Details, so the new field must land there.
  ReportDropTarget target(canvas);
  ASSERT_TRUE(target.OnDropText(10, 10, ExplorerDragText(Tree(), column)));
  ASSERT_EQ(report->sections[0]->shapes.size(), 1u);
  const DragShape* field = report->sections[0]->shapes[0];
  EXPECT_EQ(field->kind, ShapeKind::DataField);
  EXPECT_EQ(field->table, "odd");
  EXPECT_EQ(field->tableField, "tab\there\\");
  // A drop through the target marks the report as modified.
  EXPECT_TRUE(frame_->IsReportModified(report));

  // Loaded once: removing the file does not change what was loaded.
  wxRemoveFile(file);
  // With the file gone, a fresh listing would fail; orders still showing proves the tables listed
  // first were kept.
  Tree().Collapse(Database());
  Tree().Expand(Database());
  EXPECT_TRUE(ChildNamed(Tree(), Database(), "orders").IsOk());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ExplorerTest, RebuildsForTheSameReportKeepWhatWasExpandedAndListed) {
  const std::string file = folder_.File("kept.sqlite");
  std::string error;
  ASSERT_TRUE(CreateSqliteDatabase(file, "CREATE TABLE orders (id INTEGER, amount REAL);", &error)) << error;
  Quorvel* report = OpenFixture(SqliteConnectionString(file));
  const wxTreeItemId first = Root();
  for (const char* category : {"Parameters", "Variables", "Database"}) Tree().Expand(ChildNamed(Tree(), first, category));
  Tree().Expand(ChildNamed(Tree(), Database(), "orders"));
  const std::string listed = Shape(Tree(), Database());
  ASSERT_EQ(listed, "Database:11(orders:12(id:13,amount:13))");
  // Listing again now would fail: what the tree shows must come from before.
  ASSERT_TRUE(wxRemoveFile(file));

  const auto expectKept = [&](const char* after) {
    // SCOPED_TRACE tags each failure with the step that caused the rebuild.
    SCOPED_TRACE(after);
    for (const char* category : {"Parameters", "Variables", "Database", "Groups", "Summaries"}) {
      EXPECT_TRUE(Tree().IsExpanded(ChildNamed(Tree(), Root(), category))) << category;
    }
    EXPECT_FALSE(Tree().IsExpanded(ChildNamed(Tree(), Root(), "Standards")));
    EXPECT_TRUE(Tree().IsExpanded(ChildNamed(Tree(), Database(), "orders")));
    EXPECT_EQ(Shape(Tree(), Database()), listed);
  };

  // A variable renamed on its page rebuilds the tree.
  Tree().SelectItem(ChildNamed(Tree(), ChildNamed(Tree(), Root(), "Variables"), "total"));
  wxPropertyGrid* grid = frame_->GetPropertyInspector()->GetManager()->GetGrid();
  // ChangePropertyValue goes through the grid as a user edit would; the idle pass lets the
  // rename's tree rebuild happen before the check.
  ASSERT_TRUE(grid->ChangePropertyValue(grid->GetProperty("Name"), wxVariant("grand")));
  wxTheApp->ProcessIdle();
  ASSERT_TRUE(ChildNamed(Tree(), ChildNamed(Tree(), Root(), "Variables"), "grand").IsOk());
  expectKept("a rename");

  // Another report's tab, then this one's again.
  auto* other = new Quorvel("Other");
  other->sections.push_back(new QuorvelSection("Details", 100, 0, SectionKind::Details, true, 0, *wxWHITE, "", ""));
  frame_->OpenReportTab(other, "Other.json");
  // A freshly opened report starts from the default fill, so its Variables node is closed.
  EXPECT_FALSE(Tree().IsExpanded(ChildNamed(Tree(), Root(), "Variables"))) << "the other report has its own tree";
  frame_->GetNotebook()->SetSelection(0);
  wxTheApp->ProcessIdle();
  // Index 0 is only assumed to be this report's tab; this assertion makes sure before the expanded
  // state is checked.
  ASSERT_EQ(frame_->GetCurrentDesignPage()->canvas->report, report);
  expectKept("a tab switch");

  // Another connection lists its own tables when asked, not the old ones.
  report->SetConnectionString(SqliteConnectionString(folder_.File("other.sqlite")));
  frame_->FillTree(report);
  // The old tables are dropped and the placeholder returns, closed, while the categories keep
  // their open state.
  EXPECT_EQ(Shape(Tree(), Database()), "Database:11((load schema):18)");
  EXPECT_FALSE(Tree().IsExpanded(Database()));
  EXPECT_TRUE(Tree().IsExpanded(ChildNamed(Tree(), Root(), "Variables")));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ExplorerTest, UnlistableDatabaseShowsAnErrorOnce) {
  OpenFixture(SqliteConnectionString(folder_.File("missing/none.sqlite")));
  Tree().Expand(Database());
  // A failed listing leaves a "(schema error)" placeholder and reports the failure once through
  // the captured messages.
  EXPECT_EQ(Shape(Tree(), Database()), "Database:11((schema error):18)");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].StartsWith("Message: "));
  Tree().Collapse(Database());
  // Expanding again shows the same error without a second message, so the failed listing is not
  // retried.
  Tree().Expand(Database());
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(ExplorerTest, PostgresqlDatabaseLoadsOnExpansion) {
  const auto info = testsupport::ServerFromEnvironment("QUORVELS_PG", "PostgreSQL (libpq)");
  // Runs only against a server given through the QUORVELS_PG_ variables.
  if (!info) GTEST_SKIP() << "QUORVELS_PG_* not set: run through scripts/test.sh";
  const wxString connectionString = BuildConnectionString(*info);
  std::shared_ptr<IDbConnection> connection;
  wxString error;
  ASSERT_TRUE(OpenConnection(connectionString, &connection, nullptr, &error)) << error;
  // Dropping first lets the test run again on the same server; explorer_empty has no columns at
  // all.
  for (const char* statement : {"DROP TABLE IF EXISTS explorer_orders", "DROP TABLE IF EXISTS explorer_empty",
                                "CREATE TABLE explorer_orders (id INTEGER, amount NUMERIC(10,2))",
                                "CREATE TABLE explorer_empty ()"}) {
    QueryResult ignored;
    ASSERT_TRUE(connection->Execute(statement, &ignored, &error)) << statement << ": " << error;
  }
  // The setup connection is closed before the tree opens its own.
  connection->Disconnect();

  OpenFixture(connectionString);
  Tree().Expand(Database());
  // Tables on this server are listed with their schema prefix.
  const wxTreeItemId orders = ChildNamed(Tree(), Database(), "public.explorer_orders");
  ASSERT_TRUE(orders.IsOk()) << Shape(Tree(), Database());
  Tree().Expand(orders);
  EXPECT_EQ(Shape(Tree(), orders), "public.explorer_orders:12(id:13,amount:13)");
  const wxTreeItemId empty = ChildNamed(Tree(), Database(), "public.explorer_empty");
  ASSERT_TRUE(empty.IsOk());
  Tree().Expand(empty);
  // A table with no columns shows an "(empty)" placeholder instead of column nodes.
  EXPECT_EQ(Shape(Tree(), empty), "public.explorer_empty:12((empty):18)");
  EXPECT_EQ(ExplorerDragText(Tree(), ChildNamed(Tree(), orders, "amount")), "Database\tpublic.explorer_orders\tamount");
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
