// The property inspector inside the real main window: which page the
// window's own paths show (a new report, a click on an element, the
// explorer), edits through the grid's change path reaching the model and
// the Save state, and closing tabs leaving no page of a report that is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/dcgraph.h>
#include <wx/filename.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include "app/command_ids.h"
#include "app/quorvels_frame.h"
#include "frame_inspector_fixture.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "inspector/size_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "model/report_writer.h"
#include "support/drawing_canvas.h"
#include "support/report_fixture.h"
#include "support/test_locale.h"

namespace {

using apptest::FrameInspectorTest;

// Before any report is open, the inspector sits in the frame's properties panel and shares the
// frame's grid manager. It inspects no report, so RowCount gives 0, whether there is no page or an
// empty root.
TEST_F(FrameInspectorTest, InspectorFillsThePropertiesPanel) {
  EXPECT_EQ(Inspector()->GetParent(), frame_->GetPropertiesPanel());
  EXPECT_EQ(frame_->GetPropertyGridManager(), Inspector()->GetManager());
  EXPECT_EQ(frame_->GetInspectedReport(), nullptr);
  EXPECT_EQ(RowCount(), 0u);
}

// The New command goes in as a menu event through the frame's own handler, as a menu pick would.
// The report it creates becomes the inspected one, and its report page is named "Quorvels".
TEST_F(FrameInspectorTest, NewReportShowsItsReportPage) {
  SendCommand(qvid::MenuNew);
  ASSERT_NE(CurrentReport(), nullptr);
  EXPECT_EQ(frame_->GetInspectedReport(), CurrentReport());
  EXPECT_EQ(PageName(), "Quorvels");
  ASSERT_NE(Row("Report name"), nullptr);
  EXPECT_EQ(Row("Report name")->GetValueAsString(), "New report");
}

// The file holds two elements: "Title" at x 20 and "Sub" at x 300. Click scans a column at each
// element's horizontal centre to find a point that hits it, so both can be reached by the pointer.
TEST_F(FrameInspectorTest, ClickingAnElementOfAnOpenedReportShowsItsPage) {
  ASSERT_NE(Open("click.json", true), nullptr);
  EXPECT_EQ(PageName(), "Quorvels");
  Click(Shape("Title"));
  EXPECT_EQ(PageName(), "DragShape");
  ASSERT_NE(Row("Name"), nullptr);
  EXPECT_EQ(Row("Name")->GetValueAsString(), "Title");
  EXPECT_EQ(Inspector()->GetCurrentElement(), Shape("Title"));
  Click(Shape("Sub"));
  // Each element kind names its own page: a label shows "DragShape", and a subreport element shows
  // "wxSubReport".
  EXPECT_EQ(PageName(), "wxSubReport");
  // The canvas's section call makes the section the one the page edits.
  QuorvelSection* details = CurrentReport()->sections.front();
  frame_->ShowSectionProperties(details);
  EXPECT_EQ(PageName(), "wxSection");
  EXPECT_EQ(frame_->GetSelectedSection(), details);
  // None of these page switches may put up a message.
  EXPECT_TRUE(messages_.empty());
}

// The element's Position row must follow moves made on the canvas without the element being
// selected again.
TEST_F(FrameInspectorTest, MovingTheShownElementOnTheCanvasShowsItsNewPosition) {
  ASSERT_NE(Open("nudge.json"), nullptr);
  DragShape* title = Shape("Title");
  Click(title);
  ASSERT_EQ(PageName(), "DragShape");
  const wxSize before(title->x, title->y);
  ASSERT_EQ(SizeFromVariant(Row("Position")->GetValue()), before);
  MyCanvas* canvas = Canvas();
  for (int key : {WXK_RIGHT, WXK_RIGHT, WXK_DOWN}) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
  }
  ASSERT_EQ(wxSize(title->x, title->y), wxSize(before.x + 2, before.y + 1)) << "the arrows moved it";
  EXPECT_EQ(SizeFromVariant(Row("Position")->GetValue()), wxSize(title->x, title->y));
  // Typing a new x keeps the y the element has now, not the one shown before.
  wxPGProperty* x = Row("Position")->Item(0);
  ASSERT_TRUE(Inspector()->GetManager()->GetGrid()->ChangePropertyValue(x, wxVariant(50L)));
  wxTheApp->ProcessIdle();
  EXPECT_EQ(title->x, 50);
  EXPECT_EQ(title->y, before.y + 1);
  EXPECT_EQ(SizeFromVariant(Row("Size")->GetValue()), wxSize(title->width, title->height));

  // A section page follows a height changed by the canvas the same way.
  QuorvelSection* details = CurrentReport()->sections.front();
  frame_->ShowSectionProperties(details);
  ASSERT_EQ(Row("Height")->GetValueAsString(), wxString::Format("%d", details->height));
  // The section's height is changed straight in the model, from 120 to 150. The row only shows the
  // new value because MarkReportModified is called afterwards.
  details->height += 30;
  canvas->MarkReportModified();
  EXPECT_EQ(Row("Height")->GetValueAsString(), wxString::Format("%d", details->height));
}

// A value typed into a row but not entered is still pending. It must go to the object it was typed
// for, even when the selection moves first.
TEST_F(FrameInspectorTest, AValueStillBeingTypedGoesToTheObjectItWasTypedFor) {
  Quorvel* report = Open("typing.json", true);
  ASSERT_NE(report, nullptr);
  DragShape* title = Shape("Title");
  DragShape* sub = Shape("Sub");
  wxPropertyGrid* grid = Inspector()->GetManager()->GetGrid();
  // Types into a row's editor without pressing Enter.
  const auto type = [&](const wxString& row, const wxString& text) {
    ASSERT_NE(Row(row), nullptr);
    ASSERT_TRUE(grid->SelectProperty(Row(row), true));
    auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
    ASSERT_NE(editor, nullptr);
    editor->SetValue(text);
    ASSERT_TRUE(grid->IsEditorsValueModified());
  };
  Click(title);
  ASSERT_EQ(Inspector()->GetCurrentElement(), title);
  type("Name", "Typed");
  // This click commits "Typed" to the title. The subreport element, which the click selects, keeps
  // its own name.
  Click(sub);
  EXPECT_EQ(PageName(), "wxSubReport");
  EXPECT_EQ(title->name, "Typed");
  EXPECT_EQ(sub->name, "Sub") << "the click's element keeps its name";

  // A section band clicked on the ruler becomes the canvas's section first.
  auto* second = new QuorvelSection("Second", 80, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report->sections.push_back(second);
  QuorvelSection* first = report->sections.front();
  frame_->ShowSectionProperties(first);
  type("Height", "150");
  // The canvas's selected section is set before the page switch, in the order a ruler click uses.
  // The pending 150 must still go to the first section.
  Canvas()->selectedSection = second;
  frame_->ShowSectionProperties(second);
  EXPECT_EQ(first->height, 150);
  EXPECT_EQ(second->height, 80);
  EXPECT_EQ(frame_->GetSelectedSection(), second);

  // Deleting the element whose row is being typed into drops the value.
  Click(title);
  type("Name", "Gone");
  // Deleting the element being typed for drops the pending "Gone". The report name stays
  // "typing.json", the name Open gave it from the file name.
  SendCommand(qvid::MenuDelete);
  EXPECT_EQ(Shape("Title"), nullptr);
  EXPECT_EQ(PageName(), "Quorvels");
  EXPECT_EQ(sub->name, "Sub");
  EXPECT_EQ(report->name, wxString("typing.json")) << "no other object took the value";
}

TEST_F(FrameInspectorTest, ExplorerSelectionShowsTheListItemAndTheReportPages) {
  Quorvel* report = Open("explorer.json");
  ASSERT_NE(report, nullptr);
  ASSERT_NE(report->variables, nullptr);
  // The variable is added after the file opened, so FillTree is called to rebuild the explorer
  // with it.
  report->variables->Add("Total", "return 1");
  frame_->FillTree(report);
  wxTreeCtrl* tree = frame_->GetExplorerTree();
  wxTreeItemId variable;
  // A depth-first search of the explorer tree. The loop condition stops visiting further children
  // once the item has been found.
  std::function<void(const wxTreeItemId&)> find = [&](const wxTreeItemId& item) {
    if (tree->GetItemText(item) == "Total") variable = item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk() && !variable.IsOk();
         child = tree->GetNextChild(item, cookie)) {
      find(child);
    }
  };
  find(tree->GetRootItem());
  ASSERT_TRUE(variable.IsOk());
  tree->SelectItem(variable);
  EXPECT_EQ(PageName(), "Variables");
  ASSERT_NE(Row("Name"), nullptr);
  EXPECT_EQ(Row("Name")->GetValueAsString(), "Total");
  tree->SelectItem(tree->GetRootItem());
  EXPECT_EQ(PageName(), "Quorvels");
}

// A report freshly opened from its file has no changes, so Save starts disabled. An edit through
// the grid must both change the model and enable Save.
TEST_F(FrameInspectorTest, GridEditsChangeTheModelAndEnableSave) {
  Quorvel* report = Open("edit.json");
  ASSERT_NE(report, nullptr);
  EXPECT_FALSE(SaveEnabled());
  ASSERT_TRUE(Change("Report name", wxString("Renamed")));
  EXPECT_EQ(report->name, "Renamed");
  EXPECT_TRUE(SaveEnabled());
  EXPECT_TRUE(frame_->IsReportModified(report));

  DragShape* title = Shape("Title");
  frame_->ShowElementProperties(title);
  // The Size row takes one variant built from a wxSize, here 150 by 30, and the edit sets both the
  // width and the height.
  ASSERT_TRUE(Change("Size", SizeToVariant(wxSize(150, 30))));
  EXPECT_EQ(title->width, 150);
  EXPECT_EQ(title->height, 30);
}

TEST_F(FrameInspectorTest, ChartEditsReachTheModelAndTheCanvasDrawing) {
  Quorvel* report = Open("chart.json");
  ASSERT_NE(report, nullptr);
  QuorvelSection* details = report->sections.front();
  auto* chart = new DragShape(ShapeKind::Chart, "Sales", "", details);
  chart->x = 20;
  chart->y = 60;
  chart->width = 300;
  chart->height = 200;
  // The chart runs from y 60 to 260, so the section is raised to a height of 300 to hold it.
  details->height = 300;
  details->shapes.push_back(chart);
  // Pixels of one exact colour on the painted design page.
  const auto count = [&](const wxColour& colour) {
    rendertest::Canvas bitmap(900, 700);
    {
      wxGCDC smooth(bitmap.dc());
      Canvas()->PaintBody(bitmap.dc(), smooth);
    }
    const wxImage& image = bitmap.Image();
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        n += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
             image.GetBlue(x, y) == colour.Blue();
    return n;
  };
  const wxColour red(255, 0, 0);
  ASSERT_EQ(count(red), 0);

  Click(chart);
  EXPECT_EQ(PageName(), "DragShape");
  ASSERT_NE(Row("Chart type"), nullptr);
  EXPECT_FALSE(SaveEnabled());
  wxVariant colour;
  colour << red;
  ASSERT_TRUE(Change("Chart background", colour));
  EXPECT_EQ(chart->chart.backgroundColor, red);
  EXPECT_TRUE(SaveEnabled());
  EXPECT_TRUE(frame_->IsReportModified(report));
  // Well over 2000 red pixels show that the canvas drawing changed, while the threshold stays far
  // below the chart's 300 by 200 area.
  EXPECT_GT(count(red), 2000);

  ASSERT_TRUE(Change("Series count", 3L));
  EXPECT_EQ(chart->chart.series.size(), 3u);
  // Switching to chart type 4 cuts the series from three to one, and the Series count row is
  // refreshed to match.
  ASSERT_TRUE(Change("Chart type", 4L));  // Pie keeps one series
  EXPECT_EQ(chart->chart.series.size(), 1u);
  ASSERT_NE(Row("Series count"), nullptr);
  EXPECT_EQ(Row("Series count")->GetValue().GetLong(), 1);
  EXPECT_TRUE(messages_.empty());
}

// Closing the only tab empties the page and leaves no report inspected. Asking for the report page
// afterwards still shows nothing, because no design tab is left.
TEST_F(FrameInspectorTest, ClosingTheTabClearsThePage) {
  ASSERT_NE(Open("close.json"), nullptr);
  frame_->ShowElementProperties(Shape("Title"));
  ASSERT_GT(RowCount(), 0u);
  PressTabClose(0);
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return frame_->GetNotebook()->GetPageCount() == 0; }));
  EXPECT_EQ(RowCount(), 0u);
  EXPECT_EQ(frame_->GetInspectedReport(), nullptr);
  // With no design tab, nothing shows a page.
  frame_->ShowReportProperties();
  EXPECT_EQ(RowCount(), 0u);
}

// The second tab is closed while one of its elements is shown. The inspector then falls back to
// the first report's report page, and edits there reach the first report.
TEST_F(FrameInspectorTest, ClosingOneOfTwoTabsShowsTheRemainingReport) {
  Quorvel* first = Open("first.json");
  ASSERT_NE(Open("second.json"), nullptr);
  frame_->ShowElementProperties(Shape("Title"));
  PressTabClose(1);
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return frame_->GetNotebook()->GetPageCount() == 1; }));
  EXPECT_EQ(frame_->GetInspectedReport(), first);
  EXPECT_EQ(PageName(), "Quorvels");
  ASSERT_NE(Row("Report name"), nullptr);
  EXPECT_EQ(Row("Report name")->GetValueAsString(), first->name);
  ASSERT_TRUE(Change("Report name", wxString("Kept")));
  EXPECT_EQ(first->name, "Kept");
  EXPECT_TRUE(frame_->IsReportModified(first));
}

// A report opened from a file has no parent. Its subreport, opened on a tab of its own, has that
// report as its parent.
TEST_F(FrameInspectorTest, RenamingASubreportOnItsOwnTabKeepsItsElementLinked) {
  Quorvel* report = Open("renamed.json", true);
  ASSERT_NE(report, nullptr);
  Quorvel* sub = report->subReports.front();
  EXPECT_EQ(frame_->GetParentReport(report), nullptr);
  frame_->OpenReportTab(sub);
  ASSERT_EQ(frame_->GetInspectedReport(), sub);
  EXPECT_EQ(frame_->GetParentReport(sub), report);
  ASSERT_EQ(PageName(), "Quorvels");
  // Renaming the subreport renames the SubReport element that points to it in the parent. The
  // parent is marked as modified, not only the subreport.
  ASSERT_TRUE(Change("Report name", wxString("Lines")));
  EXPECT_EQ(sub->name, "Lines");
  DragShape* element = nullptr;
  for (QuorvelSection* section : report->sections) {
    for (DragShape* shape : section->shapes) {
      if (shape->kind == ShapeKind::SubReport) element = shape;
    }
  }
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->name, "Lines");
  EXPECT_TRUE(frame_->IsReportModified(report));
}

TEST_F(FrameInspectorTest, ClosingAReportTabClearsThePageOfItsSubreportTab) {
  Quorvel* report = Open("parent.json", true);
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->subReports.size(), 1u);
  frame_->OpenReportTab(report->subReports.front());
  ASSERT_EQ(frame_->GetNotebook()->GetPageCount(), 2u);
  EXPECT_EQ(frame_->GetInspectedReport(), report->subReports.front());
  EXPECT_EQ(PageName(), "Quorvels");
  // One close on the parent's tab takes the subreport's tab with it, so the tab count goes from 2
  // straight to 0.
  PressTabClose(0);
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return frame_->GetNotebook()->GetPageCount() == 0; }));
  EXPECT_EQ(RowCount(), 0u);
  EXPECT_EQ(frame_->GetInspectedReport(), nullptr);
}

}  // namespace
