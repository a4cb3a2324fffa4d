// Every scrolled window of the main window keeps its scroll bars shown. GTK's
// overlay bars fade in over a window at every move of the pointer and out
// again from two to three seconds later, and each frame of a fade paints the window: a
// pointer moving over the explorer, the properties, an SQL editor page or a
// preview would cost the program an eighth of a processor.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/grid.h>
#include <wx/propgrid/manager.h>
#include <wx/stc/stc.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/preview/report_preview_page.h"
#include "app/sql_editor_page.h"
#include "app_report_builder.h"
#include "frame_inspector_fixture.h"
#include "preview/preview_pixels.h"
#include "support/event_wait.h"
#include "support/idle_paints.h"
#include "support/scroll_bars_look.h"

namespace {

using testsupport::WaitForEvents;

// Off the main window, which the display's centre holds.
const wxPoint kAway(1590, 1190);

// The main window with a report open whose explorer tree is long, an
// element's properties, a design tab, an SQL editor tab with many lines and
// a grid of results, and a preview tab.
class ScrollBarsShown : public apptest::FrameInspectorTest {
 protected:
  void SetUp() override {
    FrameInspectorTest::SetUp();
    pointer_.MouseMove(kAway);
    auto report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder_, "rows.db", 200));
    for (int i = 1; i <= 60; ++i) report->parameters->Add(wxString::Format("Parameter%d", i), "1", "");
    const wxString path = wxString::FromUTF8(folder_.File("rows.json"));
    wxString error;
    ASSERT_TRUE(SaveReportJson(path, report.get(), &error)) << error;
    frame_->OpenReport(path);
    ASSERT_NE(CurrentReport(), nullptr);
    design_ = frame_->GetCurrentDesignPage();

    // The explorer opened and scrolled half way down its parameters.
    tree_ = frame_->GetExplorerTree();
    wxTreeItemId parameters = FindChild(tree_->GetRootItem(), "Parameters");
    ASSERT_TRUE(parameters.IsOk());
    tree_->Expand(parameters);
    tree_->ScrollTo(FindChild(parameters, "Parameter30"));
    ASSERT_TRUE(WaitForEvents([&] { return tree_->GetScrollPos(wxVERTICAL) > 0; }));

    SendCommand(qvid::SqlEditor);
    sql_ = dynamic_cast<ReportSqlEditorPage*>(CurrentTab());
    ASSERT_NE(sql_, nullptr);
    wxString text = "SELECT id, name FROM t ORDER BY id\n";
    for (int i = 0; i < 100; ++i) text += "-- a line below the query\n";
    sql_->GetEditor()->SetText(text);
    sql_->RunQuery();
    ASSERT_EQ(sql_->GetResultsGrid()->GetNumberRows(), 200);

    frame_->ShowPreview();
    preview_ = dynamic_cast<ReportPreviewPage*>(CurrentTab());
    ASSERT_NE(preview_, nullptr);
    ASSERT_TRUE(WaitForEvents([&] { return preview_->GetCanvas()->IsShownOnScreen(); }));
    ASSERT_TRUE(apptest::RunUntilPageDrawn(preview_));
  }
  void TearDown() override {
    pointer_.MouseMove(kAway);
    wxTheApp->Yield(true);
    FrameInspectorTest::TearDown();
  }

  wxWindow* CurrentTab() {
    wxAuiNotebook* notebook = frame_->GetNotebook();
    return notebook->GetPage(notebook->GetSelection());
  }
  wxTreeItemId FindChild(const wxTreeItemId& parent, const wxString& text) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree_->GetFirstChild(parent, cookie); item.IsOk();
         item = tree_->GetNextChild(parent, cookie)) {
      if (tree_->GetItemText(item) == text) return item;
    }
    return wxTreeItemId();
  }

  wxUIActionSimulator pointer_;
  MyScrolledWindow* design_ = nullptr;
  wxTreeCtrl* tree_ = nullptr;
  ReportSqlEditorPage* sql_ = nullptr;
  ReportPreviewPage* preview_ = nullptr;
};

TEST_F(ScrollBarsShown, NoScrolledWindowOfTheMainWindowOverlaysItsBars) {
  EXPECT_EQ(testsupport::OverlaidScrollBars(frame_), "");
}

// Where the pointer moves: the window that sees the moves, over the middle
// of its content, with the tab it lies on and the window that scrolls it.
struct Place {
  const char* what;
  wxWindow* tab;
  wxWindow* window;
  wxWindow* scrolled;
};

// Five moves of 5 pixels over each window, the tree opened and scrolled:
// nothing paints, neither while the pointer moves nor in the seconds after,
// when a fade of overlay bars would end.
TEST_F(ScrollBarsShown, APointerMovingOverAScrolledWindowPaintsNothing) {
  wxPropertyGrid* properties = frame_->GetPropertyGridManager()->GetGrid();
  const Place places[] = {
      {"the explorer tree", design_, tree_, tree_},
      {"the properties", design_, properties, properties},
      {"the SQL editor", sql_, sql_->GetEditor(), sql_->GetEditor()},
      {"the results grid", sql_, sql_->GetResultsGrid()->GetGridWindow(), sql_->GetResultsGrid()},
      {"the preview", preview_, preview_->GetCanvas(), preview_->GetCanvas()},
  };
  testsupport::IdlePaints paints;
  paints.Watch("the explorer tree", tree_);
  paints.Watch("the properties", properties);
  paints.Watch("the SQL editor", sql_->GetEditor());
  paints.Watch("the results grid", sql_->GetResultsGrid()->GetGridWindow());
  paints.Watch("the preview", preview_->GetCanvas());
  paints.Watch("the design page", design_->canvas);

  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    wxAuiNotebook* notebook = frame_->GetNotebook();
    notebook->SetSelection(notebook->GetPageIndex(place.tab));
    // An element's page: more rows than the properties pane shows.
    if (place.tab == design_) frame_->ShowElementProperties(Shape("name"));
    pointer_.MouseMove(kAway);
    ASSERT_TRUE(WaitForEvents([&] { return place.window->IsShownOnScreen(); }));
    ASSERT_TRUE(paints.WaitUntilQuiet()) << "the window kept painting";
    ASSERT_TRUE(testsupport::ScrollsDown(place.scrolled)) << "the window shows all it holds";

    testsupport::MoveSeen seen(place.window);
    const wxSize size = place.window->GetClientSize();
    const wxPoint start(size.x / 2 - 10, size.y / 2);
    paints.Reset();
    for (int step = 0; step < 5; ++step) {
      const wxPoint at = start + wxPoint(5 * step, 0);
      pointer_.MouseMove(place.window->ClientToScreen(at));
      ASSERT_TRUE(WaitForEvents([&] { return seen.at == at; })) << "the window saw no move to " << at.x;
    }
    EXPECT_EQ(paints.Total(), 0) << "painted while the pointer moved";
    EXPECT_EQ(paints.PaintedMoreThan(0, testsupport::kPaintWatch), "");
  }
}

}  // namespace
