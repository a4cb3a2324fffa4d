// A close asked for while work runs on the window's thread, event by event,
// sent as the toolkit sends them: what goes on at once, what ends the work,
// and what is asked again once the work has returned.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "app/close_during_work.h"
#include "app/window_work.h"
#include "support/event_wait.h"

namespace {

struct Windows {
  wxFrame* frame = nullptr;  // the work's window
  wxPanel* panel = nullptr;  // the work is given this child of it
  wxFrame* other = nullptr;
  wxDialog* dialog = nullptr;  // the work's own dialog
};

// The closes that reach a window's own handler, which vetoes nothing and
// destroys nothing: what the rule did shows.
class Closes : public wxEvtHandler {
 public:
  explicit Closes(wxWindow* window) : window(window) { window->Bind(wxEVT_CLOSE_WINDOW, &Closes::On, this); }
  ~Closes() override { window->Unbind(wxEVT_CLOSE_WINDOW, &Closes::On, this); }
  void On(wxCloseEvent& event) {
    ++reached;
    lastCouldBeRefused = event.CanVeto();
  }
  wxWindow* window;
  int reached = 0;
  bool lastCouldBeRefused = false;
};

bool Close(wxWindow* window, bool canVeto) {
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, window->GetId());
  close.SetCanVeto(canVeto);
  close.SetEventObject(window);
  return window->ProcessWindowEvent(close) && !close.GetVeto();
}

struct CloseCase {
  const char* name;
  std::function<wxWindow*(const Windows&)> target;
  bool canVeto;
  int times;          // asked so often during the work
  bool goesOnAtOnce;  // the window's handler has it during the work
  bool endsWork;
  bool askedAgain;  // once, after the work, as a close that can be refused
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseDuringWorkTest : public ::testing::TestWithParam<CloseCase> {
 protected:
  void SetUp() override {
    windows.frame = new wxFrame(nullptr, wxID_ANY, "work");
    windows.panel = new wxPanel(windows.frame);
    windows.other = new wxFrame(nullptr, wxID_ANY, "other");
    windows.dialog = new wxDialog(windows.frame, wxID_ANY, "progress");
  }
  void TearDown() override {
    windows.dialog->Destroy();
    windows.other->Destroy();
    windows.frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  Windows windows;
};

TEST_P(CloseDuringWorkTest, IsAnsweredByTheRule) {
  const CloseCase& c = GetParam();
  wxWindow* target = c.target(windows);
  Closes closes(target);
  bool endsWork = false;
  int reachedDuringWork = 0;
  {
    WindowWorkScope work;
    CloseDuringWork rule(windows.panel);
    rule.Allow(windows.dialog);
    for (int i = 0; i < c.times; ++i) EXPECT_EQ(Close(target, c.canVeto), c.goesOnAtOnce);
    endsWork = rule.EndsWork();
    reachedDuringWork = closes.reached;
  }
  EXPECT_EQ(reachedDuringWork, c.goesOnAtOnce ? c.times : 0);
  EXPECT_EQ(endsWork, c.endsWork);
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([] { return QueuedRequestCount() == 0 && !WindowWorkRunning(); }));
  EXPECT_EQ(closes.reached - reachedDuringWork, c.askedAgain ? 1 : 0);
  if (c.askedAgain) {
    EXPECT_TRUE(closes.lastCouldBeRefused);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CloseDuringWorkTest,
    ::testing::Values(
        CloseCase{"TheWorksWindowWaitsAndEndsTheWork", [](const Windows& w) { return w.frame; }, true, 1, false,
                  true, true},
        CloseCase{"TheWorksWindowAskedTwiceIsAskedAgainOnce", [](const Windows& w) { return w.frame; }, true, 2,
                  false, true, true},
        CloseCase{"TheWorksWindowThatCannotBeRefusedGoesOnAndEndsTheWork",
                  [](const Windows& w) { return w.frame; }, false, 1, true, true, false},
        CloseCase{"AnotherWindowWaitsAndLeavesTheWork", [](const Windows& w) { return w.other; }, true, 1, false,
                  false, true},
        CloseCase{"TheWorksOwnDialogGoesOn", [](const Windows& w) { return w.dialog; }, true, 1, true, false,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// A close that cannot be refused is handled at once, but the window is
// deleted only once no work runs: a work that runs a modal loop has idle
// times of its own, and so may the command that ran the work (here a scope
// of work around it) after it, a message's loop. Then it goes first of what
// waits, and what was asked of its windows meanwhile is dropped with it.
TEST(CloseDuringWork, AWindowClosedWithoutASayIsDeletedOnceNoWorkRuns) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "work");
  auto* panel = new wxPanel(frame);
  frame->Show();
  const wxWeakRef<wxFrame> alive(frame);
  bool askedOfItCarriedOut = false;
  bool goingAtTheNext = false;
  {
    WindowWorkScope command;
    RequestAfterWork(panel, [&] { askedOfItCarriedOut = true; });
    RequestAfterWork(nullptr, [&] { goingAtTheNext = !alive || wxPendingDelete.Member(alive.get()); });
    {
      CloseDuringWork rule(frame);
      EXPECT_TRUE(frame->Close(true));
      EXPECT_TRUE(rule.EndsWork());
      EXPECT_TRUE(rule.WindowGoing());
      EXPECT_FALSE(wxPendingDelete.Member(frame));
    }
    for (int i = 0; i < 5; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
    ASSERT_TRUE(alive) << "deleted inside the command";
    EXPECT_FALSE(wxPendingDelete.Member(frame));
    // Work of the window after that knows it is going.
    CloseDuringWork next(panel);
    EXPECT_TRUE(next.WindowGoing());
  }
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return !alive || QueuedRequestCount() == 0; }));
  wxTheApp->ProcessIdle();
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([] { return QueuedRequestCount() == 0; }));
  EXPECT_FALSE(alive);
  EXPECT_FALSE(askedOfItCarriedOut);
  EXPECT_TRUE(goingAtTheNext) << "the window was to go first";
}

// A window that goes without a close (destroyed by its owner) ends its work.
TEST(CloseDuringWork, AWindowBeingDestroyedEndsItsWork) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "work");
  {
    CloseDuringWork rule(frame);
    EXPECT_FALSE(rule.EndsWork());
    frame->Destroy();
    EXPECT_TRUE(rule.EndsWork());
  }
  wxTheApp->ProcessIdle();
  CloseDuringWork none(nullptr);
  EXPECT_FALSE(none.EndsWork());
}

}  // namespace
