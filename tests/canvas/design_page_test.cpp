// Who deletes the report: a page owns a top-level report and never a
// subreport. Also the window classes the toolkit can create by name, and a
// page left alone in its tab, or under a moving pointer, paints nothing.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/uiaction.h>

#include "design_page_fixture.h"
#include "support/event_wait.h"
#include "support/idle_paints.h"
#include "support/scroll_bars_look.h"

namespace canvastest {
namespace {

class CountedReport : public Quorvel {
 public:
  CountedReport(const wxString& name, int& deleted) : Quorvel(name), deleted_(deleted) {}
  ~CountedReport() override { ++deleted_; }

 private:
  int& deleted_;
};

class DesignPageOwnership : public DesignPageTest {
 protected:
  // Closes the page as the notebook does, by destroying the window.
  void ClosePage() {
    page_->Destroy();
    page_ = nullptr;
    Yield();
  }
  int deleted_ = 0;
};

TEST_F(DesignPageOwnership, ATopLevelReportIsDeletedWithItsPage) {
  auto* report = new CountedReport("top", deleted_);
  AddSection(*report, "Details", SectionKind::Details, 100);
  MakePage(report);
  EXPECT_TRUE(page_->ownsReport);
  ClosePage();
  EXPECT_EQ(deleted_, 1);
}

TEST_F(DesignPageOwnership, ASubreportStaysWithItsParent) {
  int parentDeleted = 0;
  auto parent = std::make_unique<CountedReport>("parent", parentDeleted);
  auto* sub = new CountedReport("sub", deleted_);
  sub->isSubreport = true;
  parent->subReports.push_back(sub);
  MakePage(sub);
  EXPECT_FALSE(page_->ownsReport);
  ClosePage();
  EXPECT_EQ(deleted_, 0);
  EXPECT_EQ(parent->subReports.size(), 1u);
  parent.reset();  // the parent deletes its subreport, once
  EXPECT_EQ(deleted_, 1);
  EXPECT_EQ(parentDeleted, 1);
}

TEST_F(DesignPageOwnership, APageWithoutAReportOwnsNothing) {
  MakePage(nullptr);
  EXPECT_FALSE(page_->ownsReport);
  EXPECT_EQ(Canvas()->report, nullptr);
  // Painting and section operations have nothing to act on.
  Canvas()->Refresh();
  Canvas()->Update();
  EXPECT_FALSE(Canvas()->InsertSectionBelow(nullptr));
  Canvas()->SortSections();
  ClosePage();
}

TEST_F(DesignPageOwnership, HistoryAndClipboardFreeWhatTheyHoldWithThePage) {
  auto* report = new CountedReport("top", deleted_);
  QuorvelSection* details = AddSection(*report, "Details", SectionKind::Details, 100);
  MakePage(report);
  // Under the address sanitizer a leak or a double delete here fails the run.
  Canvas()->clipboardShape = new DragShape(ShapeKind::Label, "copied", "", details);
  CanvasUndoEntry removed;
  removed.action = CanvasUndoAction::Removed;
  removed.placements.push_back({new DragShape(ShapeKind::Label, "removed", "", nullptr), details, 0});
  removed.ownsShapes = true;
  Canvas()->undoStack.push_back(removed);
  CanvasUndoEntry added;  // an Added entry on the undo list does not own its element
  added.action = CanvasUndoAction::Added;
  added.placements.push_back({AddShape(details, ShapeKind::Label, "live", 0, 0, 10, 10), details, 0});
  Canvas()->undoStack.push_back(added);
  ClosePage();
  EXPECT_EQ(deleted_, 1);
}

TEST(DesignPageClasses, TheToolkitCreatesTheWindowClassesByName) {
  for (const char* name : {"MyScrolledWindow", "MyCanvas", "MyTopLabels", "MyRightLabels"}) {
    wxObject* object = wxCreateDynamicObject(name);
    ASSERT_NE(object, nullptr) << name;
    auto* window = wxDynamicCast(object, wxWindow);
    EXPECT_NE(window, nullptr) << name;
    delete object;
  }
  MyCanvas empty;
  EXPECT_EQ(empty.zoom, 1.0);
  EXPECT_EQ(empty.report, nullptr);
  wxRect rect;
  EXPECT_FALSE(empty.GetHighlightRect(rect));
  EXPECT_EQ(empty.DeviceToLogical(wxPoint(7, 9)), wxPoint(7, 9));
}

// A design tab in front in a shown frame, as the main window holds it, with
// its windows' paints counted.
class DesignTabTest : public DesignPageTest {
 protected:
  void ShowTab() {
    frame_ = new wxFrame(nullptr, wxID_ANY, "design tab", wxPoint(0, 0), wxSize(900, 700));
    auto* notebook = new wxAuiNotebook(frame_, wxID_ANY);
    frame_->Show();
    auto* report = new Quorvel("idle");
    QuorvelSection* header = AddSection(*report, "Header", SectionKind::ReportHeader, 120);
    AddShape(header, ShapeKind::Label, "title", 10, 10, 200, 40);
    QuorvelSection* details = AddSection(*report, "Details", SectionKind::Details, 200);
    AddShape(details, ShapeKind::Label, "value", 20, 20, 160, 30);
    AddShape(details, ShapeKind::Line, "rule", 0, 80, 400, 0);
    page_ = new MyScrolledWindow(notebook, wxID_ANY, wxPoint(0, 0), 210, 297, report, &host_);

    paints_.Watch("canvas", page_->canvas);
    paints_.Watch("top ruler", page_->canvas->topRuler);
    paints_.Watch("left ruler", page_->canvas->leftRuler);
    paints_.Watch("page", page_);
    notebook->AddPage(page_, "idle.json", true);
    frame_->SetClientSize(900, 700);
    ASSERT_TRUE(
        testsupport::WaitForEvents([&] { return page_->canvas->IsShownOnScreen() && paints_.Total() > 0; }));
  }

  testsupport::IdlePaints paints_;
};

// Once its first showing has painted, nothing happening, neither the canvas
// nor the rulers nor the page paint again.
TEST_F(DesignTabTest, AnIdleTabPaintsNothing) {
  // Off the window.
  wxUIActionSimulator().MouseMove(1590, 1190);
  wxTheApp->Yield(true);
  ShowTab();

  EXPECT_TRUE(paints_.WaitUntilQuiet()) << "the tab kept painting";
  EXPECT_EQ(paints_.PaintedMoreThan(1), "");

  // A repaint asked of the page (after new page settings) still reaches
  // what it holds.
  paints_.Reset();
  page_->Refresh(true);
  EXPECT_TRUE(testsupport::WaitForEvents([&] { return paints_.AllPainted(); }));
}

// The pointer coming over the page and moving on it, over nothing that
// shows a hover: nothing paints. GTK's overlay scroll bars would fade in
// and out over the page, painting it and every window under it at each
// frame; the page's bars stay shown instead. The test has a display of its
// own, where nothing else exposes the page: one try tells.
TEST_F(DesignTabTest, APointerMovingOverThePagePaintsNothing) {
  wxUIActionSimulator pointer;
  pointer.MouseMove(1590, 1190);
  wxTheApp->Yield(true);
  ShowTab();
  ASSERT_TRUE(testsupport::ScrollsDown(page_));
  EXPECT_EQ(testsupport::OverlaidScrollBars(page_), "");
  ASSERT_TRUE(paints_.WaitUntilQuiet()) << "the tab kept painting";

  MyCanvas* canvas = page_->canvas;
  wxPoint seen(-1, -1);
  canvas->Bind(wxEVT_MOTION, [&](wxMouseEvent& event) {
    seen = event.GetPosition();
    event.Skip();
  });
  // The details band's empty right part, at zoom 1 and not scrolled.
  const wxPoint start(500, 274);
  paints_.Reset();
  for (int step = 0; step < 5; ++step) {
    const wxPoint at = start + wxPoint(5 * step, 0);
    pointer.MouseMove(canvas->ClientToScreen(at));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return seen == at; })) << "the canvas saw no move to " << at.x;
  }
  ASSERT_EQ(canvas->hoverShape, nullptr);
  EXPECT_EQ(paints_.Total(), 0);
  // Overlay bars fade out from two to three seconds after the last move,
  // painting at every frame.
  EXPECT_EQ(paints_.PaintedMoreThan(0, testsupport::kPaintWatch), "");
  pointer.MouseMove(1590, 1190);
  wxTheApp->Yield(true);
}

}  // namespace
}  // namespace canvastest
