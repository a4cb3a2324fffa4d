// Who deletes the report: a page owns a top-level report and never a
// subreport. Also the window classes the toolkit can create by name, and a
// page left alone in its tab paints nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <wx/aui/auibook.h>

#include "design_page_fixture.h"
#include "support/event_wait.h"
#include "support/processor_time.h"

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

// One round of the loop as an idle program runs it: what is queued, then
// the idle handlers.
void IdleRound() {
  wxTheApp->Yield(true);
  wxTheApp->ProcessIdle();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A design tab in front in a shown frame, as the main window holds it. Once
// its first showing has painted, nothing happening, neither the canvas nor
// the rulers nor the page paint again.
TEST_F(DesignPageTest, AnIdleTabPaintsNothing) {
  frame_ = new wxFrame(nullptr, wxID_ANY, "idle design tab", wxPoint(0, 0), wxSize(900, 700));
  auto* notebook = new wxAuiNotebook(frame_, wxID_ANY);
  frame_->Show();
  auto* report = new Quorvel("idle");
  QuorvelSection* header = AddSection(*report, "Header", SectionKind::ReportHeader, 120);
  AddShape(header, ShapeKind::Label, "title", 10, 10, 200, 40);
  QuorvelSection* details = AddSection(*report, "Details", SectionKind::Details, 200);
  AddShape(details, ShapeKind::Label, "value", 20, 20, 160, 30);
  AddShape(details, ShapeKind::Line, "rule", 0, 80, 400, 0);
  page_ = new MyScrolledWindow(notebook, wxID_ANY, wxPoint(0, 0), 210, 297, report, &host_);

  struct Watched {
    const char* name;
    wxWindow* window;
    std::unique_ptr<testsupport::PaintCount> count;
  };
  Watched watched[] = {{"canvas", page_->canvas, nullptr},
                       {"top ruler", page_->canvas->topRuler, nullptr},
                       {"left ruler", page_->canvas->leftRuler, nullptr},
                       {"page", page_, nullptr}};
  for (Watched& w : watched) w.count = std::make_unique<testsupport::PaintCount>(w.window);
  auto paints = [&] {
    int total = 0;
    for (const Watched& w : watched) total += w.count->paints;
    return total;
  };
  notebook->AddPage(page_, "idle.json", true);
  frame_->SetClientSize(900, 700);
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return page_->canvas->IsShownOnScreen() && paints() > 0; }));

  // The first showing paints a few times as the frame and the notebook
  // settle: ready once 30 rounds of the loop in a row painted nothing. A
  // window that keeps painting never gets there.
  int quietRounds = 0;
  int seen = paints();
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (quietRounds < 30 && std::chrono::steady_clock::now() < bound) {
    IdleRound();
    quietRounds = paints() == seen ? quietRounds + 1 : 0;
    seen = paints();
  }
  EXPECT_GE(quietRounds, 30) << "the tab kept painting";

  // An idle second of the clock and no fewer than 60 rounds of the loop, so
  // that a busy machine giving the test few turns still gives a repaint the
  // chance to show.
  for (Watched& w : watched) w.count->paints = 0;
  const double start = testsupport::ProcessorSeconds();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (int rounds = 0; rounds < 60 || std::chrono::steady_clock::now() < end; ++rounds) IdleRound();
  const double used = testsupport::ProcessorSeconds() - start;
  for (const Watched& w : watched)
    EXPECT_LE(w.count->paints, 1) << w.name << " painted while idle, " << used << " processor seconds used";

  // A repaint asked of the page (after new page settings) still reaches
  // what it holds.
  for (Watched& w : watched) w.count->paints = 0;
  page_->Refresh(true);
  EXPECT_TRUE(testsupport::WaitForEvents([&] {
    for (const Watched& w : watched) {
      if (w.count->paints == 0) return false;
    }
    return true;
  }));
}

}  // namespace
}  // namespace canvastest
