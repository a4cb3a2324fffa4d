#include "bench_toolkit.h"

#include <cstdio>
#include <ctime>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "platform/scroll_bars_shown.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

bool StartBenchToolkit(int argc, char** argv) {
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "The toolkit did not start: is DISPLAY set (run under Xvfb)?\n");
    return false;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  platform::KeepScrollBarsShown();  // as the program's start does
  return true;
}

int RunInBenchMainLoop(const std::function<int()>& body) {
  int result = 1;
  // From a timer, not from idle time: the body then runs as a command does.
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    result = body();
    wxTheApp->ExitMainLoop();
  });
  timer.StartOnce(1);
  wxTheApp->MainLoop();
  return result;
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
