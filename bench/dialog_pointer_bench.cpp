// What a pointer moving over a dialog's scrolled window costs the program:
// the dialogs made as their commands make them (Data preview over 5,000
// prepared rows of four columns, the formula editor's catalogue opened and
// its text of 200 lines, the label editor with a text longer than it shows),
// each shown modally from the main loop, as the commands show them, with the
// pointer inside it for two seconds and then moving 5 px five times, 0.7 s
// apart, over the middle of the scrolled window. The figure is the process's
// processor time (utime + stime from /proc/self/stat, in clock ticks of
// 10 ms) in the 4 s from the first move. Needs a display (run under Xvfb).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "bench_toolkit.h"
#include "sales_report.h"

#include "app/data_preview_dialog.h"
#include "app/report_generation.h"
#include "db/driver_registry.h"
#include "inspector/formula_editor_dialog.h"
#include "inspector/label_editor_dialog.h"
#include "model/quorvel.h"

namespace {

// utime + stime of this process, in clock ticks.
long ProcessTicks() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  // The fields after the command's name, which may hold spaces, start at the state (field 3).
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::atol(field.c_str());
  }
  return ticks;
}

wxString Lines(const char* line, int count) {
  wxString text;
  for (int i = 1; i <= count; ++i) text += wxString::Format("%s %d\n", line, i);
  return text;
}

struct DialogCase {
  const char* what;
  std::function<wxDialog*(wxWindow* parent, Quorvel& report)> make;
  std::function<wxWindow*(wxDialog* dialog)> scrolled;
};

const DialogCase kDialogs[] = {
    {"Data preview, over its rows",
     [](wxWindow* parent, Quorvel& report) { return MakeDataPreviewDialog(parent, report).release(); },
     [](wxDialog* dialog) { return dialog->FindWindow("listCtrl"); }},
    {"formula editor's catalogue",
     [](wxWindow* parent, Quorvel& report) {
       auto* dialog = new FormulaEditorDialog(parent, &report, "return 1", wxDefaultPosition, wxSize(920, 620));
       dialog->GetSymbolTree()->ExpandAll();
       return dialog;
     },
     [](wxDialog* dialog) { return static_cast<FormulaEditorDialog*>(dialog)->GetSymbolTree(); }},
    {"formula editor's text",
     [](wxWindow* parent, Quorvel& report) {
       return new FormulaEditorDialog(parent, &report, Lines("x = x + 1 --", 200) + "return x", wxDefaultPosition,
                                      wxSize(920, 620));
     },
     [](wxDialog* dialog) { return static_cast<FormulaEditorDialog*>(dialog)->GetEditor(); }},
    {"label editor, its text scrolling",
     [](wxWindow* parent, Quorvel&) { return new LabelEditorDialog(parent, Lines("a line of the label", 40)); },
     [](wxDialog* dialog) { return static_cast<LabelEditorDialog*>(dialog)->GetTextCtrl(); }},
};

// Shows the dialog modally and moves the pointer over it; the ticks of the
// 4 s from the first move.
long PointerTicks(wxDialog* dialog, const std::function<wxWindow*(wxDialog*)>& scrolledOf) {
  wxUIActionSimulator pointer;
  long ticks = -1;
  long first = 0;
  int step = 0;
  wxPoint start;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (step == 0) {
      // Inside the dialog, away from its scrolled windows, for two seconds.
      pointer.MouseMove(dialog->ClientToScreen(wxPoint(2, dialog->GetClientSize().y - 2)));
      wxWindow* scrolled = scrolledOf(dialog);
      const wxSize size = scrolled->GetClientSize();
      start = scrolled->ClientToScreen(wxPoint(size.x / 2 - 10, size.y / 2));
      timer.StartOnce(2000);
    } else if (step <= 5) {
      if (step == 1) first = ProcessTicks();
      pointer.MouseMove(start + wxPoint(5 * (step - 1), 0));
      timer.StartOnce(step < 5 ? 700 : 4000 - 4 * 700);
    } else {
      ticks = ProcessTicks() - first;
      dialog->EndModal(wxID_OK);
    }
    ++step;
  });
  timer.StartOnce(500);
  dialog->ShowModal();
  return ticks;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
  }
  if (!StartBenchToolkit(argc, argv)) return 1;

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dialog_pointer_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string db = (folder / "sales.db").string();
  if (!salesreport::CreateDatabase(db, 5000)) return 1;

  const int status = RunInBenchMainLoop([&] {
    EnsureDriversRegistered();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quorvels", wxPoint(0, 0), wxSize(1600, 1000));
    frame->Show();
    Quorvel report("sales");
    report.connectionString = "Data Source=" + wxString::FromUTF8(db) + ";Version=3";
    report.sql = "SELECT id, region, customer, amount FROM sales ORDER BY id";
    if (!EnsureReportDataPrepared(&report, frame, false)) {
      std::fprintf(stderr, "the rows were not prepared\n");
      return 1;
    }
    std::printf("Processor ticks (%ld a second) in the 4 s of a pointer moving 5 px five times, 0.7 s apart:\n",
                sysconf(_SC_CLK_TCK));
    for (const DialogCase& c : kDialogs) {
      std::printf("%-34s", c.what);
      for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<wxDialog> dialog(c.make(frame, report));
        std::printf(" %4ld", PointerTicks(dialog.get(), c.scrolled));
        std::fflush(stdout);
      }
      std::printf("\n");
    }
    frame->Destroy();
    return 0;
  });
  std::filesystem::remove_all(folder);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
