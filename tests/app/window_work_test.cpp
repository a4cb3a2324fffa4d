// Requests asked for while work runs on the window's thread: carried out
// from the main loop once no work runs, never inside the work's own loops,
// and once however often they were asked for while they waited.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "app/window_work.h"
#include "support/event_wait.h"

namespace {

using testsupport::RunDeferredCallsUntil;

class WindowWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new wxFrame(nullptr, wxID_ANY, "work");
    other = new wxFrame(nullptr, wxID_ANY, "other");
  }
  void TearDown() override {
    EXPECT_TRUE(RunDeferredCallsUntil([] { return QueuedRequestCount() == 0; }));
    window->Destroy();
    other->Destroy();
    wxTheApp->ProcessIdle();
  }
  bool AllCarriedOut() const { return RunDeferredCallsUntil([] { return QueuedRequestCount() == 0; }); }

  wxFrame* window = nullptr;
  wxFrame* other = nullptr;
  std::vector<std::string> done;
};

// A modal dialog is work from the program's start, though nothing of this
// file was used before it showed: a request asked for in its loop waits
// until it has closed. (First of the binary's tests, so that nothing was.)
TEST_F(WindowWorkTest, AModalDialogShownBeforeAnyOtherWorkIsWork) {
  wxDialog dialog(window, wxID_ANY, "first");
  bool runningInDialog = false;
  bool doneInDialog = true;
  dialog.CallAfter([&] {
    runningInDialog = WindowWorkRunning();
    RequestAfterWork(window, [this] { done.push_back("asked"); });
    // Comes after the request's own call in the dialog's loop.
    dialog.CallAfter([&] {
      doneInDialog = !done.empty();
      dialog.EndModal(wxID_OK);
    });
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(runningInDialog);
  EXPECT_FALSE(doneInDialog) << "carried out while the dialog showed";
  ASSERT_TRUE(AllCarriedOut());
  EXPECT_EQ(done, (std::vector<std::string>{"asked"}));
}

// Asked again while it waits, a request is carried out once, as last asked,
// in the place of its first asking; requests of other keys, of other
// windows or without a key are each carried out in their order.
TEST_F(WindowWorkTest, ARequestAskedAgainWhileItWaitsIsCarriedOutOnceAsLastAsked) {
  {
    WindowWorkScope work;
    RequestAfterWork(window, "page", [this] { done.push_back("page 2"); });
    RequestAfterWork(window, "print", [this] { done.push_back("print"); });
    RequestAfterWork(other, "page", [this] { done.push_back("other page 5"); });
    RequestAfterWork(window, [this] { done.push_back("menu"); });
    RequestAfterWork(window, [this] { done.push_back("menu"); });
    RequestAfterWork(window, "close", [this] { done.push_back("close"); });
    RequestAfterWork(window, "page", [this] { done.push_back("page 3"); });
    RequestAfterWork(window, "print", [this] { done.push_back("print again"); });
    EXPECT_EQ(QueuedRequestCount(), 6u);
  }
  ASSERT_TRUE(AllCarriedOut());
  EXPECT_EQ(done, (std::vector<std::string>{"page 3", "print again", "other page 5", "menu", "menu", "close"}));

  // Carried out, it is asked for anew.
  RequestAfterWork(window, "page", [this] { done.push_back("page 1"); });
  ASSERT_TRUE(AllCarriedOut());
  EXPECT_EQ(done.back(), "page 1");
}

// A request of a window gone while it waited is dropped; one of the same
// key asked for a new window then, made where the gone one was, is not
// taken for it: it is carried out, in its own place.
TEST_F(WindowWorkTest, ARequestOfAWindowGoneIsDropped) {
  alignas(wxFrame) unsigned char place[sizeof(wxFrame)];
  wxFrame* again = nullptr;
  {
    WindowWorkScope work;
    auto* gone = new (place) wxFrame(nullptr, wxID_ANY, "gone");
    RequestAfterWork(gone, "page", [this] { done.push_back("gone"); });
    RequestAfterWork(window, "page", [this] { done.push_back("window"); });
    gone->~wxFrame();
    again = new (place) wxFrame(nullptr, wxID_ANY, "again");
    RequestAfterWork(again, "page", [this] { done.push_back("again"); });
  }
  ASSERT_TRUE(AllCarriedOut());
  EXPECT_EQ(done, (std::vector<std::string>{"window", "again"}));
  again->~wxFrame();
}

// Work that runs the deferred calls itself (a yield, a dialog's loop)
// carries out no request: the request waits until the work has returned.
TEST_F(WindowWorkTest, ARequestWaitsForTheWorksOwnLoop) {
  {
    WindowWorkScope work;
    RequestAfterWork(window, [this] { done.push_back("asked"); });
    for (int i = 0; i < 20; ++i) wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(done.empty());
  }
  ASSERT_TRUE(AllCarriedOut());
  EXPECT_EQ(done, (std::vector<std::string>{"asked"}));
}

// A modal dialog is work too: a request asked for before it showed is not
// carried out from the dialog's loop, but once the dialog has closed.
TEST_F(WindowWorkTest, ARequestWaitsForAModalDialog) {
  RequestAfterWork(window, [this] { done.push_back("asked"); });
  wxDialog dialog(window, wxID_ANY, "modal");
  bool doneInDialog = true;
  // Comes after the request's own call in the dialog's loop.
  dialog.CallAfter([&] {
    doneInDialog = !done.empty();
    dialog.EndModal(wxID_OK);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_FALSE(doneInDialog);
  ASSERT_TRUE(AllCarriedOut());
  EXPECT_EQ(done, (std::vector<std::string>{"asked"}));
}

}  // namespace
