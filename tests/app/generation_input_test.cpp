// Input that comes while a generation has not shown its dialog yet: the
// real pointer clicks a button of the window, or a key asks for a menu
// command. Neither is taken inside the command; both are once it is over.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/preparation_guard.h"
#include "app/report_generation.h"
#include "app_report_builder.h"
#include "modal_script.h"
#include "support/case_names.h"
#include "support/event_wait.h"

extern char** environ;

namespace {

using testsupport::WaitForEvents;

// Real input through the display, as a person gives it. Not the toolkit's
// simulator: it lets every event through while it waits for its own.
bool SendWithXdotool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr int kGoId = wxID_HIGHEST + 41;

struct InputCase {
  const char* what;
  std::vector<std::string> xdotool;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.what; }

class InputWhileGenerating : public ::testing::TestWithParam<InputCase> {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "input", wxPoint(40, 40), wxSize(420, 300));
    auto* menu = new wxMenu;
    menu->Append(kGoId, "&Go\tCtrl+G");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "&File");
    frame->SetMenuBar(bar);
    auto* panel = new wxPanel(frame);
    button = new wxButton(panel, wxID_ANY, "Press", wxPoint(40, 40), wxSize(160, 60));
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Took(); });
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { Took(); }, kGoId);
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(WaitForEvents([&] { return button->IsShownOnScreen() && button->GetScreenRect().GetWidth() > 0; }));
    // The pointer over the button; the simulator also gives the window the
    // keyboard.
    const wxRect rect = button->GetScreenRect();
    const wxPoint centre = rect.GetPosition() + rect.GetSize() / 2;
    wxUIActionSimulator().MouseMove(centre);
    ASSERT_TRUE(WaitForEvents([&] { return wxGetMousePosition() == centre; }));
    report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder, "rows.db", 30));
    report->sql = apptest::SlowSql();
    report->generation.timeoutSeconds = 1;
  }
  void TearDown() override {
    SetGenerationDialogDelayForTesting(std::chrono::milliseconds(500));
    wxUIActionSimulator().MouseMove(1590, 1190);
    frame->Destroy();
    wxTheApp->ProcessIdle();
    report.reset();
  }

  void Took() {
    ++taken;
    if (IsReportDataBusy(report.get())) takenInsideTheRun = true;
  }

  TempFolder folder;
  std::unique_ptr<Quorvel> report;
  wxFrame* frame = nullptr;
  wxButton* button = nullptr;
  int taken = 0;
  bool takenInsideTheRun = false;
};

// The run ends at its one-second time-out, with its message; the input goes
// out early in it, while the window's thread waits for the worker. A long
// delay keeps the dialog from showing however busy the machine.
TEST_P(InputWhileGenerating, WaitsUntilTheCommandIsOver) {
  SetGenerationDialogDelayForTesting(std::chrono::hours(1));
  bool sent = false;
  bool sentInsideTheRun = false;
  testsupport::Ticker sender(
      [&] {
        if (sent || !IsReportDataBusy(report.get())) return;
        sent = true;
        sentInsideTheRun = SendWithXdotool(GetParam().xdotool) && IsReportDataBusy(report.get());
      },
      20);
  ModalScript script;
  script.Message();
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  sender.Stop();
  ASSERT_TRUE(sentInsideTheRun);
  EXPECT_EQ(script.generationDialogs, 0);
  EXPECT_EQ(taken, 0) << "taken inside the command";
  EXPECT_TRUE(WaitForEvents([&] { return taken > 0; })) << "lost";
  EXPECT_EQ(taken, 1);
  EXPECT_FALSE(takenInsideTheRun);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InputWhileGenerating,
                         ::testing::Values(InputCase{"a click on a button", {"click", "1"}},
                                           InputCase{"a menu shortcut", {"key", "ctrl+g"}}),
                         testsupport::NameFromWhat());

}  // namespace
