// The main window's docking manager draws its captions, borders and sashes
// for a paint whose damage reaches them, and nothing for one that lies
// inside the notebook, as the design page's fading scroll bars damage it.
// Nor in the seconds after: a window that repaints by itself now and
// then, as a fade or a timer does, would draw them there. The tests have a
// display of their own, where no other window exposes theirs: one try tells.
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>

#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/rulers.h"
#include "shown_frame_fixture.h"
#include "support/event_wait.h"
#include "support/idle_paints.h"

namespace {

// The default look, noting each part it is asked to draw.
class NotingArt : public wxAuiDefaultDockArt {
 public:
  explicit NotingArt(std::vector<std::string>* drawn) : drawn_(drawn) {}

  void DrawSash(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override {
    drawn_->push_back("sash");
    wxAuiDefaultDockArt::DrawSash(dc, window, orientation, rect);
  }
  void DrawBackground(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override {
    drawn_->push_back("background");
    wxAuiDefaultDockArt::DrawBackground(dc, window, orientation, rect);
  }
  void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
                   wxAuiPaneInfo& pane) override {
    drawn_->push_back("caption");
    wxAuiDefaultDockArt::DrawCaption(dc, window, text, rect, pane);
  }
  void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) override {
    drawn_->push_back("border");
    wxAuiDefaultDockArt::DrawBorder(dc, window, rect, pane);
  }

 private:
  std::vector<std::string>* drawn_;
};

class PaneDecorations : public ShownFrameTest {
 protected:
  void SetUp() override {
    ShownFrameTest::SetUp();
    frame_->NewReport();
    canvas_ = frame_->GetCurrentDesignPage()->canvas;
    frame_->GetDockingManager()->SetArtProvider(new NotingArt(&drawn_));  // the manager owns it
    frame_->Refresh();
    ASSERT_TRUE(testsupport::WaitForEvents([this] { return canvas_->IsShownOnScreen() && !drawn_.empty(); }));
    ASSERT_TRUE(WaitUntilQuiet()) << "the window kept painting";
  }

  // Once 30 rounds of the loop in a row drew nothing: the new tab settles in
  // a few paints. False after a generous bound.
  bool WaitUntilQuiet() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int quiet = 0; quiet < 30; quiet = drawn_.empty() ? quiet + 1 : 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      drawn_.clear();
      testsupport::IdleRound();
    }
    return true;
  }

  MyCanvas* canvas_ = nullptr;
  std::vector<std::string> drawn_;
  std::vector<std::string> notebookDrawn_;  // by the notebook's own manager, once asked
};

TEST_F(PaneDecorations, DamageInsideTheNotebookDrawsNoneOfThem) {
  testsupport::PaintCount canvasPaints(canvas_);
  // A strip at the design page's right edge, damaged as its scroll bar
  // fading damages it: by the toolkit, past the page's own Refresh.
  MyScrolledWindow* page = frame_->GetCurrentDesignPage();
  const wxSize size = page->GetClientSize();
  const wxRect strip(size.x - 8, 0, 6, size.y);
  drawn_.clear();
  page->wxScrolledWindow::Refresh(false, &strip);
  page->Update();
  // The canvas lies under the strip: once it has painted, so has the window.
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return canvasPaints.paints > 0; }));
  EXPECT_THAT(drawn_, ::testing::IsEmpty());
  testsupport::IdleFor(testsupport::kPaintWatch);
  EXPECT_THAT(drawn_, ::testing::IsEmpty()) << "in the seconds after";
}

// The notebook's own docking manager paints the background under its pages:
// a damage of the design page's canvas or rulers alone, as a hover or a
// selection makes, draws none of it, nor anything of the main window's.
TEST_F(PaneDecorations, DamageOfTheDesignWindowsDrawsNoneOfTheNotebooks) {
  auto& notebookManager = const_cast<wxAuiManager&>(frame_->GetNotebook()->GetAuiManager());
  notebookManager.SetArtProvider(new NotingArt(&notebookDrawn_));  // the manager owns it
  frame_->GetNotebook()->Refresh();
  // Its paints draw their background: a damage of the tab's own strip shows it.
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return !notebookDrawn_.empty(); }));
  ASSERT_TRUE(WaitUntilQuiet()) << "the window kept painting";

  MyScrolledWindow* page = frame_->GetCurrentDesignPage();
  struct Damage {
    const char* what;
    std::vector<wxWindow*> windows;
  } const damages[] = {
      {"the canvas", {canvas_}},
      {"the top ruler", {canvas_->topRuler}},
      {"the left ruler", {canvas_->leftRuler}},
      {"the canvas and the left ruler", {canvas_, canvas_->leftRuler}},
  };
  notebookDrawn_.clear();
  drawn_.clear();
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    testsupport::PaintCount paints(damage.windows.front());
    for (wxWindow* window : damage.windows) window->wxWindow::Refresh(false);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return paints.paints > 0; }));
    for (int round = 0; round < 10; ++round) testsupport::IdleRound();
    EXPECT_THAT(notebookDrawn_, ::testing::IsEmpty());
    EXPECT_THAT(drawn_, ::testing::IsEmpty());
  }
  testsupport::IdleFor(testsupport::kPaintWatch);
  EXPECT_THAT(notebookDrawn_, ::testing::IsEmpty()) << "in the seconds after";
  EXPECT_THAT(drawn_, ::testing::IsEmpty()) << "in the seconds after";

  // A damage reaching past them, over the corner left of the top ruler,
  // draws the notebook's background there.
  notebookDrawn_.clear();
  const wxRect corner(0, 0, 100, 20);
  page->wxScrolledWindow::Refresh(false, &corner);
  page->Update();
  EXPECT_TRUE(testsupport::WaitForEvents([&] { return !notebookDrawn_.empty(); }));
}

TEST_F(PaneDecorations, DamageOverACaptionDrawsIt) {
  const wxRect tree = frame_->GetExplorerTree()->GetRect();
  // The explorer's caption lies just above its tree (GTK may damage more of
  // the window than asked).
  drawn_.clear();
  frame_->RefreshRect(wxRect(tree.x, tree.y - 10, tree.width, 8), false);
  frame_->Update();
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return !drawn_.empty(); }));
  EXPECT_THAT(drawn_, ::testing::Contains("caption"));
}

}  // namespace
