// The pages of a preview (a new tab or its refresh) and of a print, laid out
// from the window through the real commands: a layout held up by slow
// section conditions shows its dialog, lets the window repaint, hears Cancel
// and the report's time-out, and the command says how it ended; a quick
// one shows no dialog at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/generic/printps.h>
#include <wx/generic/prntdlgg.h>
#include <wx/print.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/output_commands.h"
#include "app/pdf_export_progress.h"
#include "app/preview/report_preview_page.h"
#include "app/quorvels_frame.h"
#include "app/window_work.h"
#include "app_report_builder.h"
#include "frame_with_rows.h"
#include "modal_script.h"
#include "platform/settings_store_location.h"
#include "render/printout.h"
#include "postscript_printing.h"
#include "preview/preview_controls.h"
#include "preview/preview_pixels.h"
#include "preview/slow_preview_fixture.h"
#include "run_support/generation_control.h"
#include "shown_dialog.h"
#include "support/case_names.h"
#include "support/event_wait.h"
#include "support/idle_paints.h"
#include "support/processor_time.h"

namespace {

using std::chrono::milliseconds;

// A Lua loop of about a tenth of a second of processor time, well inside
// the formula's limits (its work hides in comparisons of two 4 MiB texts),
// run for every row as the layout decides whether to leave the row out.
const char* SlowRowCondition() {
  return "return (function() local a = ('x'):rep(2^22) local b = a .. 'y' "
         "for i = 1, 300 do local c = a < b end return false end)()";
}

// The paints of every progress dialog shown meanwhile.
class DialogPaints : public wxEventFilter {
 public:
  DialogPaints() { wxEvtHandler::AddFilter(this); }
  ~DialogPaints() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT && dynamic_cast<PdfExportDialog*>(event.GetEventObject())) ++paints;
    return Event_Skip;
  }
  int paints = 0;
};

using testsupport::PaintsAsked;

class LayoutProgressTest : public apptest::FrameWithRows {
 protected:
  void SetUp() override {
    // The GTK print dialog needs a person; the PostScript one is answered here.
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    rows = 120;
    FrameWithRows::SetUp();
    frame->Show();
  }
  void TearDown() override {
    SetPdfExportDialogDelayForTesting(milliseconds(500));
    FrameWithRows::TearDown();
  }
};

enum class Command { Preview, Refresh, Print };

struct SlowLayoutCase {
  const char* what;
  Command command;
  bool cancel;  // else the report's time-out ends the layout
};

void PrintTo(const SlowLayoutCase& c, std::ostream* os) { *os << c.what; }

class SlowLayout : public LayoutProgressTest, public ::testing::WithParamInterface<SlowLayoutCase> {};

// Cancel is clicked once the dialog has painted and the main window has
// repainted a part asked for while the layout ran. Cancel ends the layout
// within about a condition's processor time (the whole layout takes many
// seconds of it), and the time-out with its message.
TEST_P(SlowLayout, ShowsItsDialogRepaintsAndEndsAsAsked) {
  const SlowLayoutCase& c = GetParam();
  const bool print = c.command == Command::Print;
  const std::string caption = print ? "Printing" : "Previewing";
  ModalScript script;
  wxAuiNotebook* notebook = frame->GetNotebook();
  ReportPreviewPage* page = nullptr;
  wxPrintPreview* old = nullptr;
  if (c.command == Command::Refresh) {
    page = ShowReportPreview(frame, report.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
    old = page->GetPreview();
  }
  const size_t tabs = notebook->GetPageCount();
  report->sections[1]->hideWhen = SlowRowCondition();
  // Without the layout's heartbeat a cancel case would run its whole layout;
  // the time-out leaves room for a few heartbeats on a busy machine.
  constexpr std::uint32_t kTimeOut = 5;
  report->generation.timeoutSeconds = c.cancel ? 60 : kTimeOut;
  if (!c.cancel) script.Message();
  SetPdfExportDialogDelayForTesting(milliseconds(0));

  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  PaintsAsked statusPaints(status);
  DialogPaints dialogPaints;
  std::string title;
  std::string stage;
  bool othersDisabled = false;
  bool cancelled = false;
  double processorAtCancel = -1;
  apptest::ShownDialogWatcher<PdfExportDialog> watcher([&](PdfExportDialog* dialog) {
    title = dialog->GetTitle().utf8_string();
    if (stage.empty()) stage = dialog->GetProgressLabel()->GetLabel().utf8_string();
    othersDisabled = othersDisabled || !frame->IsEnabled();
    if (!statusPaints.asked) statusPaints.Ask();
    if (!c.cancel || cancelled || !statusPaints.painted || dialogPaints.paints == 0) return;
    cancelled = true;
    processorAtCancel = testsupport::ProcessorSeconds();
    apptest::Click(dialog->GetCancelButton());
    EXPECT_EQ(dialog->GetProgressLabel()->GetLabel().utf8_string(), "Cancelling layout...");
  });
  const double processorAtStart = testsupport::ProcessorSeconds();
  ReportPreviewPage* opened = nullptr;
  switch (c.command) {
    case Command::Preview: opened = ShowReportPreview(frame, report.get()); break;
    case Command::Refresh: apptest::ClickAndFollow(page->GetRefreshButton()); break;
    case Command::Print: PrintReportPages(frame, report.get()); break;
  }
  const double processorAtEnd = testsupport::ProcessorSeconds();
  watcher.Stop();

  EXPECT_TRUE(watcher.seen) << "no layout dialog";
  EXPECT_EQ(title, caption);
  EXPECT_EQ(stage, "Laying out pages...");
  EXPECT_GT(dialogPaints.paints, 0);
  EXPECT_TRUE(statusPaints.painted) << "the window did not repaint while the pages were laid out";
  EXPECT_TRUE(othersDisabled);
  EXPECT_EQ(apptest::ShownDialog<PdfExportDialog>(), nullptr);
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(notebook->GetPageCount(), tabs);
  if (page) {
    EXPECT_EQ(page->GetPreview(), old);
  }
  if (c.cancel) {
    EXPECT_TRUE(cancelled);
    EXPECT_LT(processorAtEnd - processorAtCancel, 2.0);
    EXPECT_TRUE(script.messages.empty());
    if (page) {
      EXPECT_EQ(page->GetRenderTimeLabel()->GetLabel().utf8_string(), "Not refreshed: Layout was cancelled.");
    } else {
      EXPECT_EQ(status->GetStatusText(0).utf8_string(), print ? "Printing cancelled." : "Preview cancelled.");
    }
  } else {
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].message.utf8_string(), kGenerationTimedOutText);
    EXPECT_EQ(script.messages[0].caption.utf8_string(), caption);
    EXPECT_TRUE(script.messages[0].style & wxICON_ERROR);
    // The layout ended at the time-out, long before its last row.
    EXPECT_LT(processorAtEnd - processorAtStart, kTimeOut + 6.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SlowLayout,
    ::testing::Values(SlowLayoutCase{"preview cancelled", Command::Preview, true},
                      SlowLayoutCase{"preview timed out", Command::Preview, false},
                      SlowLayoutCase{"refresh cancelled", Command::Refresh, true},
                      SlowLayoutCase{"refresh timed out", Command::Refresh, false},
                      SlowLayoutCase{"print cancelled", Command::Print, true},
                      SlowLayoutCase{"print timed out", Command::Print, false}),
    testsupport::NameFromWhat());

// A layout shorter than the dialog's delay shows nothing: the tab opens, or
// the pages print, as before.
TEST_F(LayoutProgressTest, AQuickLayoutShowsNoDialog) {
  SetPdfExportDialogDelayForTesting(std::chrono::hours(1));
  apptest::ShownDialogWatcher<PdfExportDialog> watcher([](PdfExportDialog*) {});
  {
    ModalScript script;
    ReportPreviewPage* page = ShowReportPreview(frame, report.get());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(apptest::RunUntilPageDrawn(page));
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 1u);
  }
  {
    ModalScript script;
    const std::string file = folder.File("out.ps");
    apptest::PrintToFile(script, file);
    PrintReportPages(frame, report.get());
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(file)));
    EXPECT_TRUE(script.messages.empty());
  }
  watcher.Stop();
  EXPECT_FALSE(watcher.seen);
  for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<PdfExportDialog*>(window), nullptr);
}

// What a layout's or an export's yield lets through: painting and the
// dialog's input, never a deferred call, an idle handler or a timer's event.
// Those asked for while the layout runs come once the command has returned.
enum class Work { PreviewLayout, PdfExport };

struct YieldCase {
  const char* what;
  Work work;
};

void PrintTo(const YieldCase& c, std::ostream* os) { *os << c.what; }

class WorkYield : public LayoutProgressTest, public ::testing::WithParamInterface<YieldCase> {};

TEST_P(WorkYield, RunsNoDeferredCallIdleHandlerOrTimerInside) {
  const YieldCase& c = GetParam();
  report->sections[1]->hideWhen = SlowRowCondition();
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  ModalScript script;
  bool inCommand = false;
  int looks = 0;
  bool deferredRan = false, deferredInside = false;
  bool timerRan = false, timerInside = false;
  bool idleInside = false;
  wxEvtHandler timerOwner;
  wxTimer tick(&timerOwner);
  timerOwner.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    timerRan = true;
    timerInside = timerInside || inCommand;
  });
  frame->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
    idleInside = idleInside || (inCommand && looks > 0);
    event.Skip();
  });
  apptest::ShownDialogWatcher<PdfExportDialog> watcher([&](PdfExportDialog* dialog) {
    if (++looks == 1) {
      wxTheApp->CallAfter([&] {
        deferredRan = true;
        deferredInside = deferredInside || inCommand;
      });
      tick.StartOnce(1);
      return;
    }
    // Long enough for the timer to have come due many times over.
    if (looks == 20) apptest::Click(dialog->GetCancelButton());
  });
  inCommand = true;
  if (c.work == Work::PreviewLayout) {
    EXPECT_EQ(ShowReportPreview(frame, report.get()), nullptr);
  } else {
    wxString error;
    EXPECT_EQ(RunPdfExport(frame, report.get(), 1.0, wxString::FromUTF8(folder.File("out.pdf")), &error),
              PdfExportResult::Cancelled);
  }
  inCommand = false;
  watcher.Stop();
  EXPECT_GE(looks, 20);
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return deferredRan && timerRan; }));
  EXPECT_FALSE(deferredInside);
  EXPECT_FALSE(timerInside);
  EXPECT_FALSE(idleInside);
}

INSTANTIATE_TEST_SUITE_P(Works, WorkYield,
                         ::testing::Values(YieldCase{"preview layout", Work::PreviewLayout},
                                           YieldCase{"pdf export", Work::PdfExport}),
                         testsupport::NameFromWhat());

using apptest::CloseCase;

class CloseDuringLayout : public LayoutProgressTest, public ::testing::WithParamInterface<CloseCase> {};

// A close of the main window made while the pages are laid out: the layout
// ends at its next heartbeat, as cancelled, and the close is carried out
// once the command has returned (a forced one by the window itself).
TEST_P(CloseDuringLayout, EndsTheLayoutSoonAndFollowsIt) {
  const CloseCase& c = GetParam();
  report->sections[1]->hideWhen = SlowRowCondition();
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  ModalScript script;
  bool closed = false;
  bool goneInside = false;
  double processorAtClose = 0;
  apptest::ShownDialogWatcher<PdfExportDialog> watcher([&](PdfExportDialog*) {
    if (closed) {
      // A close that can be refused waits for the layout.
      if (!c.force) goneInside = goneInside || wxPendingDelete.Member(frame);
      return;
    }
    closed = true;
    processorAtClose = testsupport::ProcessorSeconds();
    frame->Close(c.force);
  });
  EXPECT_EQ(ShowReportPreview(frame, report.get()), nullptr);
  const double afterClose = testsupport::ProcessorSeconds() - processorAtClose;
  watcher.Stop();
  ASSERT_TRUE(closed);
  // The whole layout takes many seconds of it.
  EXPECT_LT(afterClose, 2.0);
  EXPECT_FALSE(goneInside);
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return wxPendingDelete.Member(frame); }));
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseDuringLayout,
                         ::testing::Values(CloseCase{"forced", true}, CloseCase{"refusable", false}),
                         testsupport::NameFromWhat());

// A refresh whose layout was cancelled leaves the old pages over the new
// data; the page turned to then lays the pages out inside its drawing,
// which Escape ends as it ends a page.
TEST_F(LayoutProgressTest, APageTurnedAfterACancelledRefreshHearsEscape) {
  ModalScript script;
  ReportPreviewPage* page = ShowReportPreview(frame, report.get());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
  report->sections[1]->hideWhen = SlowRowCondition();
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  {
    bool cancelled = false;
    apptest::ShownDialogWatcher<PdfExportDialog> watcher([&](PdfExportDialog* dialog) {
      if (!std::exchange(cancelled, true)) apptest::Click(dialog->GetCancelButton());
    });
    apptest::ClickAndFollow(page->GetRefreshButton());
    watcher.Stop();
    ASSERT_TRUE(cancelled);
  }
  ASSERT_EQ(page->GetRenderTimeLabel()->GetLabel().utf8_string(), "Not refreshed: Layout was cancelled.");

  wxString labelWhileDrawn;
  double processorAtEscape = -1;
  apptest::DrawingWatcher escape(frame->GetNotebook(), [&](ReportPreviewPage& shown) {
    if (processorAtEscape >= 0) return;
    labelWhileDrawn = shown.GetRenderTimeLabel()->GetLabel();
    processorAtEscape = testsupport::ProcessorSeconds();
    apptest::PressEscape(shown.GetCanvas());
  });
  apptest::Click(page->GetControlBar()->FindWindow(wxID_PREVIEW_NEXT));
  ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
  const double afterEscape = testsupport::ProcessorSeconds() - processorAtEscape;
  escape.Stop();
  ASSERT_GE(processorAtEscape, 0) << "the page's drawing let no events through";
  EXPECT_EQ(labelWhileDrawn, "Drawing page 2...");
  // The layout alone takes many seconds of it.
  EXPECT_LT(afterEscape, 2.0);
  EXPECT_EQ(page->GetRenderTimeLabel()->GetLabel().utf8_string(), "Page cut short: drawing cancelled.");
}

struct FrameworkLayoutCase {
  const char* what;
  bool previewPrintButton;  // else the Print command on a printer with other paper
};

void PrintTo(const FrameworkLayoutCase& c, std::ostream* os) { *os << c.what; }

class FrameworkLayout : public LayoutProgressTest, public ::testing::WithParamInterface<FrameworkLayoutCase> {};

// The print framework lays the pages out itself: for a printer whose paper
// is not the report's, and for the preview's own Print button after the
// pages were dropped. That layout shows the layout's dialog, and its
// Cancel ends the print.
TEST_P(FrameworkLayout, ShowsTheLayoutsDialogAndHearsCancel) {
  const FrameworkLayoutCase& c = GetParam();
  ModalScript script;
  ReportPreviewPage* page = nullptr;
  if (c.previewPrintButton) {
    page = ShowReportPreview(frame, report.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
  }
  script.Custom([&](wxDialog* dialog) {
    return apptest::AnswerPrintToFile(dialog, folder.File("out.ps"), [&](wxPrintData& data) {
      if (!c.previewPrintButton) data.SetPaperId(wxPAPER_LETTER);
    });
  });
  script.Message();
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  std::string title;
  bool cancelled = false;
  double processorAtCancel = -1;
  apptest::ShownDialogWatcher<PdfExportDialog> watcher([&](PdfExportDialog* dialog) {
    if (std::exchange(cancelled, true)) return;
    title = dialog->GetTitle().utf8_string();
    processorAtCancel = testsupport::ProcessorSeconds();
    apptest::Click(dialog->GetCancelButton());
  });
  if (page) {
    // The pages laid out for the report's own paper go with the edit.
    report->sections[1]->hideWhen = SlowRowCondition();
    report->InvalidateLayout();
    apptest::ClickAndFollow(page->GetControlBar()->FindWindow(wxID_PREVIEW_PRINT));
  } else {
    MyPrintout printout(report.get());
    ASSERT_TRUE(printout.UpdatePageSetup(true));
    report->sections[1]->hideWhen = SlowRowCondition();
    std::unique_ptr<wxPrintData> printData = report->MakePrintData(nullptr);
    wxPrintDialogData dialogData(*printData);
    EXPECT_FALSE(PrintLaidOutPages(frame, report.get(), printout, dialogData));
  }
  const double afterCancel = testsupport::ProcessorSeconds() - processorAtCancel;
  watcher.Stop();
  ASSERT_TRUE(cancelled) << "no layout dialog";
  EXPECT_EQ(title, "Printing");
  EXPECT_LT(afterCancel, 2.0);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "You cancelled printing\nThe printed output is not complete.");
}

INSTANTIATE_TEST_SUITE_P(Prints, FrameworkLayout,
                         ::testing::Values(FrameworkLayoutCase{"printer with other paper", false},
                                           FrameworkLayoutCase{"preview print button", true}),
                         testsupport::NameFromWhat());

}  // namespace
