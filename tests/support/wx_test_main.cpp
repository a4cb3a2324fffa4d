// Entry point of the test binaries that start the toolkit. The toolkit is
// started in a global environment, not here, so that listing the tests at
// build time works without a display.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "images/image_handlers.h"
#include "platform/scroll_bars_shown.h"
#include "support/test_locale.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

class WxEnvironment : public ::testing::Environment {
 public:
  WxEnvironment(int argc, char** argv) : argc_(argc), argv_(argv) {}

  void SetUp() override {
    // The display can refuse a connection for a moment while many test
    // processes start at once; a few tries ride that out.
    for (int attempt = 0; attempt < 10 && !started_; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      started_ = wxEntryStart(argc_, argv_);
      if (!started_) std::fprintf(stderr, "The toolkit did not start (try %d).\n", attempt + 1);
    }
    if (!started_) {
      // A failed global set-up would only mark every test skipped: fail the run instead.
      std::fprintf(stderr, "The toolkit could not start: is DISPLAY set (run under Xvfb)?\n");
      std::_Exit(1);
    }
    wxTheApp->CallOnInit();
    // A wxLogError would otherwise open a modal box at the next idle time.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    RegisterReportImageHandlers();  // the program's handlers, no others
    platform::KeepScrollBarsShown();  // as the program's start does
    testsupport::UseTestLocale();  // GTK's start-up called setlocale(LC_ALL, "").
  }

  void TearDown() override {
    if (!started_) return;
    wxTheApp->OnExit();
    wxEntryCleanup();
  }

 private:
  int argc_;
  char** argv_;
  bool started_ = false;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new WxEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
