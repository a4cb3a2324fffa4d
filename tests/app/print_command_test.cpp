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
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "app/output_commands.h"
#include "app/pdf_export_progress.h"
#include "app/preparation_guard.h"
#include "app/quorvels_frame.h"
#include "app/report_generation.h"
#include "app/window_work.h"
#include "app_report_builder.h"
#include "frame_with_rows.h"
#include "modal_script.h"
#include "platform/settings_store_location.h"
#include "postscript_printing.h"
#include "preview/preview_controls.h"
#include "render/printout.h"
#include "shown_dialog.h"
#include "support/event_wait.h"
#include "support/processor_time.h"

namespace {

using apptest::PrintToFile;
using std::chrono::milliseconds;

class PrintTest : public apptest::FrameWithRows {
 protected:
  void SetUp() override {
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    FrameWithRows::SetUp();
  }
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

// A print of quick pages (a few milliseconds each) of the report prepared.
class PrintPagesTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    ModalScript prepare;
    ASSERT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
  }
};

// Tells whether the framework's job is under way.
class WatchedPrintout : public MyPrintout {
 public:
  WatchedPrintout(Quorvel* report, bool* printing) : MyPrintout(report), printing(printing) {}
  void OnBeginPrinting() override {
    *printing = true;
    MyPrintout::OnBeginPrinting();
  }
  void OnEndPrinting() override {
    MyPrintout::OnEndPrinting();
    *printing = false;
  }

 private:
  bool* printing;
};

// A request made while the print dialog shows (a click it let through) is
// carried out once the print has ended: not between its pages, where the
// framework lets every event through.
TEST_F(PrintPagesTest, ARequestMadeAsThePrintBeginsWaitsUntilItHasEnded) {
  bool printing = false;
  bool ran = false;
  bool ranWhilePrinting = false;
  ModalScript script;
  script.Custom([&](wxDialog* dialog) {
    RequestAfterWork(frame, [&] {
      ran = true;
      ranWhilePrinting = printing;
    });
    return apptest::AnswerPrintToFile(dialog, folder.File("out.ps"));
  });
  WatchedPrintout printout(report.get(), &printing);
  ASSERT_TRUE(printout.UpdatePageSetup(true));
  ASSERT_GT(printout.PageCount(), 1);
  wxPrintDialogData dialogData(*report->MakePrintData(frame->GetPrintData()));
  EXPECT_TRUE(PrintLaidOutPages(frame, report.get(), printout, dialogData));
  EXPECT_FALSE(ranWhilePrinting);
  EXPECT_FALSE(ran) << "carried out before the print returned";
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return ran; }));
  EXPECT_FALSE(ranWhilePrinting);
}

// A print of many quick pages, none long enough for a beat inside it, shows
// its progress between them, and a Cancel there ends the job as cancelled
// before its last page.
TEST_F(PrintPagesTest, ManyQuickPagesShowTheirProgressAndHearCancel) {
  report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder, "many.db", 1500));
  frame->Show();
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  int pageCount = 0;
  int written = 0;
  bool cancelled = false;
  apptest::ShownDialogWatcher<PdfExportDialog> watcher([&](PdfExportDialog* dialog) {
    pageCount = dialog->GetGauge()->GetRange();
    written = dialog->GetGauge()->GetValue();
    if (cancelled || written < 2) return;
    cancelled = true;
    apptest::Click(dialog->GetCancelButton());
  });
  ModalScript script;
  PrintToFile(script, folder.File("out.ps")).Message();
  PrintReportPages(frame, report.get());
  const wxPrinterError jobEnd = wxPrinter::GetLastError();
  watcher.Stop();
  SetPdfExportDialogDelayForTesting(milliseconds(500));

  ASSERT_TRUE(cancelled) << "no progress dialog between the pages";
  EXPECT_GT(pageCount, 100);
  EXPECT_LT(written, pageCount);
  EXPECT_EQ(jobEnd, wxPRINTER_CANCELLED);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "You cancelled printing\nThe printed output is not complete.");
  EXPECT_EQ(apptest::ShownDialog<PdfExportDialog>(), nullptr);
}

enum class Stop { TimeOut, CancelButton, Escape };

struct SlowPrintCase {
  const char* name;
  std::uint32_t timeoutSeconds;
  Stop stop;  // Cancel and Escape a second after the progress dialog first let events through
  const char* message;
};

void PrintTo(const SlowPrintCase& c, std::ostream* os) { *os << c.name; }

class SlowPrint : public PrintTest, public ::testing::WithParamInterface<SlowPrintCase> {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    frame->Show();
  }
};

// Pages slow to draw (every row runs a formula to its limit, most of a
// minute of processor time a page) are drawn under the progress dialog,
// which says how far the print is and takes Cancel and Escape while the
// other windows take no input. The report's time-out, or a Cancel or an
// Escape a second in, ends the job as cancelled within a page, and the
// message says why and that the output is not whole.
TEST_P(SlowPrint, ShowsItsProgressAndEndsTheJobAsCancelled) {
  using Clock = std::chrono::steady_clock;
  const SlowPrintCase& c = GetParam();
  apptest::MakeRowsSlowToDraw(*report);
  report->generation.timeoutSeconds = c.timeoutSeconds;
  Clock::time_point first{};
  double processorAtFirst = -1;
  int looksInThePage = 0;
  bool othersDisabled = false;
  bool stopped = false;
  wxString title;
  wxString progress;
  apptest::ShownDialogWatcher<PdfExportDialog> watcher([&](PdfExportDialog* dialog) {
    const Clock::time_point now = Clock::now();
    if (first == Clock::time_point{}) {
      first = now;
      processorAtFirst = testsupport::ProcessorSeconds();
      title = dialog->GetTitle();
      progress = dialog->GetProgressLabel()->GetLabel();
    }
    othersDisabled = othersDisabled || !frame->IsEnabled();
    // Nothing lays the report out or draws it under the page being drawn.
    if (IsReportDataBusy(report.get())) ++looksInThePage;
    if (c.stop == Stop::TimeOut || stopped || now < first + std::chrono::seconds(1)) return;
    stopped = true;
    if (c.stop == Stop::CancelButton) {
      apptest::Click(dialog->GetCancelButton());
    } else {
      apptest::PressEscape(dialog->GetCancelButton());
    }
    EXPECT_EQ(dialog->GetProgressLabel()->GetLabel(), "Cancelling printing...");
  });
  ModalScript script;
  PrintToFile(script, folder.File("out.ps")).Message();
  PrintReportPages(frame, report.get());
  const double processorSeconds = testsupport::ProcessorSeconds() - processorAtFirst;
  const wxPrinterError jobEnd = wxPrinter::GetLastError();
  watcher.Stop();

  ASSERT_NE(first, Clock::time_point{}) << "no progress dialog while the pages were drawn";
  EXPECT_EQ(title, "Printing");
  EXPECT_EQ(progress, "0 of " + std::to_string(report->cachedPageCount) + " pages written");
  EXPECT_GT(looksInThePage, 0);
  EXPECT_TRUE(othersDisabled);
  EXPECT_EQ(stopped, c.stop != Stop::TimeOut);
  EXPECT_EQ(jobEnd, wxPRINTER_CANCELLED);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, c.message);
  EXPECT_EQ(script.messages[0].caption, "Printing");
  EXPECT_EQ(apptest::ShownDialog<PdfExportDialog>(), nullptr);
  EXPECT_TRUE(frame->IsEnabled());
  // The processor time from the first look at the dialog to the end: at
  // most the time-out or the second before the stop, then one formula's
  // limit and the page's end; a busy machine only makes it slower.
  EXPECT_LT(processorSeconds, (c.stop == Stop::TimeOut ? c.timeoutSeconds : 1) + 6.0);
}

// The time-out, counted on the clock, leaves the page's first formula (a
// second of processor time) room to end, so that a heartbeat comes before
// it, also while the test gets only an eighth of a processor.
INSTANTIATE_TEST_SUITE_P(
    Drawing, SlowPrint,
    ::testing::Values(
        SlowPrintCase{"TimeOut", 10, Stop::TimeOut, "Report generation timed out.\nThe printed output is not complete."},
        SlowPrintCase{"CancelButton", 0, Stop::CancelButton, "You cancelled printing\nThe printed output is not complete."},
        SlowPrintCase{"Escape", 0, Stop::Escape, "You cancelled printing\nThe printed output is not complete."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
