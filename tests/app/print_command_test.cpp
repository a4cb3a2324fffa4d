// Printing through the command. The GTK print dialog needs a person, so this
// binary switches the whole process to the toolkit's PostScript printer,
// whose dialog can be answered here.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/generic/printps.h>
#include <wx/generic/prntdlgg.h>
#include <wx/print.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "app/output_commands.h"
#include "app/preparation_guard.h"
#include "app/quorvels_frame.h"
#include "app_report_builder.h"
#include "modal_script.h"
#include "platform/settings_store_location.h"
#include "postscript_printing.h"
#include "support/processor_time.h"

namespace {

using apptest::PrintToFile;
using apptest::PrintWatcher;
using std::chrono::milliseconds;

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    settings = std::make_unique<platform::ScopedSettingsFile>(wxString::FromUTF8(folder.File("quorvels.conf")));
    report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder, "rows.db", 30));
    frame = new QuorvelsFrame();
  }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->ProcessIdle();
    report.reset();
    settings.reset();
  }

  TempFolder folder;
  std::unique_ptr<platform::ScopedSettingsFile> settings;
  std::unique_ptr<Quorvel> report;
  QuorvelsFrame* frame = nullptr;
};

TEST_F(PrintTest, CancellingThePrintDialogSaysSo) {
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  script.Cancel().Message();
  PrintReportPages(frame, report.get());
  EXPECT_EQ(script.generationDialogs, 1);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "You cancelled printing");
  EXPECT_EQ(script.messages[0].caption, "Printing");
}

TEST_F(PrintTest, AFailedPreparationPrintsNothingAfterItsMessage) {
  report->sql = "SELECT * FROM nowhere";
  ModalScript script;
  script.Message();
  PrintReportPages(frame, report.get());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].caption, "Generating report");
}

struct SlowPrintCase {
  const char* name;
  std::uint32_t timeoutSeconds;
  bool cancel;  // a second after the progress dialog first let events through
  const char* message;
};

void PrintTo(const SlowPrintCase& c, std::ostream* os) { *os << c.name; }

class SlowPrint : public PrintTest, public ::testing::WithParamInterface<SlowPrintCase> {};

// Pages slow to draw (every row runs a formula to its limit, most of a
// minute of processor time a page): the report's time-out, or the progress
// dialog's Cancel clicked a second in, ends the printing within a page, and
// the command says which.
TEST_P(SlowPrint, EndsWithinThePageAndSaysWhy) {
  using Clock = std::chrono::steady_clock;
  const SlowPrintCase& c = GetParam();
  apptest::MakeRowsSlowToDraw(*report);
  report->generation.timeoutSeconds = c.timeoutSeconds;
  Clock::time_point first{};
  double processorAtFirst = -1;
  int looksInThePage = 0;
  bool cancelled = false;
  PrintWatcher watcher([&](wxGenericProgressDialog* dialog) {
    const Clock::time_point now = Clock::now();
    if (first == Clock::time_point{}) {
      first = now;
      processorAtFirst = testsupport::ProcessorSeconds();
    }
    // Inside a page the heartbeat lets events through with the report
    // marked busy, so that nothing lays it out or draws it under the page;
    // between pages the framework lets them through with the report free.
    if (IsReportDataBusy(report.get())) ++looksInThePage;
    if (!c.cancel || cancelled || now < first + std::chrono::seconds(1)) return;
    cancelled = true;
    wxWindow* button = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
  });
  ModalScript script;
  PrintToFile(script, folder.File("out.ps")).Message();
  PrintReportPages(frame, report.get());
  const double processorSeconds = testsupport::ProcessorSeconds() - processorAtFirst;
  watcher.Stop();

  EXPECT_NE(first, Clock::time_point{}) << "the progress dialog never let events through";
  EXPECT_GT(looksInThePage, 0) << "no events got through while a page was drawn";
  EXPECT_EQ(cancelled, c.cancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, c.message);
  EXPECT_EQ(script.messages[0].caption, "Printing");
  // The processor time from the first look at the dialog to the end: at
  // most the time-out or the second before Cancel, then one formula's limit
  // and the page's end; a busy machine only makes it slower.
  EXPECT_LT(processorSeconds, (c.cancel ? 1 : c.timeoutSeconds) + 6.0);
}

// The time-out, counted on the clock, leaves the page's first formula (a
// second of processor time) room to end, so that a heartbeat comes before
// it, also while the test gets only an eighth of a processor.
INSTANTIATE_TEST_SUITE_P(Drawing, SlowPrint,
                         ::testing::Values(SlowPrintCase{"TimeOut", 10, false, "Report generation timed out."},
                                           SlowPrintCase{"Cancel", 0, true, "You cancelled printing"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
