// Preview pages slow to draw (every row runs a formula to its limit, about a
// second each: most of a minute a page), driven in the window while they are
// drawn. Each case runs in a new process of its own, so that one that goes
// wrong ends there, and what a case asks of a page being drawn is bounded by
// the processor time the page goes on using, which a busy machine does not
// make larger.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/command_ids.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "app/output_commands.h"
#include "app/preparation_guard.h"
#include "app/report_generation.h"
#include "app/window_work.h"
#include "app/preview/report_preview_page.h"
#include "../app_report_builder.h"
#include "base/debug_log.h"
#include "../modal_script.h"
#include "../postscript_printing.h"
#include "preview_controls.h"
#include "preview_pixels.h"
#include "slow_preview_fixture.h"
#include "../shown_dialog.h"
#include "../shown_frame_fixture.h"
#include "support/child_process.h"
#include "support/event_wait.h"
#include "support/processor_time.h"

namespace {

using Clock = std::chrono::steady_clock;
using apptest::Click;
using apptest::PressEscape;
using apptest::Whole;
using testsupport::PaintCount;
using testsupport::ProcessorSeconds;
using testsupport::RunDeferredCallsUntil;
using apptest::DrawingWatcher;
using apptest::SlowPreviewPage;

bool Disabled(const std::string& suite) {
  return suite.rfind("DISABLED_", 0) == 0 || suite.find("/DISABLED_") != std::string::npos;
}

// The cases below are disabled here: each runs in a new process of its own.
TEST(SlowPreviewPages, EachCaseRunsInAProcessOfItsOwn) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    if (!Disabled(suite.name())) continue;
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
      SCOPED_TRACE(name);
      const testsupport::ChildOutcome outcome = testsupport::RunTestInNewProcess(name, 240);
      EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal << "\n" << outcome.output;
      EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
      EXPECT_NE(outcome.output.find("[       OK ] " + name), std::string::npos) << outcome.output;
    }
  }
}

// Looked at again and again while a page is drawn: moves the real pointer
// to the point at one look, and is true at a later one, once it is there,
// for the click that follows.
bool PointerThere(const wxPoint& point, wxPoint* asked) {
  if (*asked != point) {
    *asked = point;
    wxUIActionSimulator().MouseMove(point);
    return false;
  }
  return wxGetMousePosition() == point;
}

struct CancelCase {
  const char* name;
  bool pointer;  // Cancel clicked with the real pointer, else Escape pressed
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class DISABLED_SlowPreviewCancel : public SlowPreviewPage, public ::testing::WithParamInterface<CancelCase> {};

// A second into the page, Cancel or Escape ends it within a formula or
// two. Meanwhile the canvas repainted, showing a blank page (the page's
// bitmap was being drawn into), and the label said which page was drawn;
// after it the label says the page was cut short, and what was drawn shows.
TEST_P(DISABLED_SlowPreviewCancel, EndsThePageSoonAndSaysSo) {
  const CancelCase& c = GetParam();
  std::unique_ptr<PaintCount> paints;
  Clock::time_point first{};
  wxString labelWhileDrawn;
  bool cancelShown = false;
  int redWhileDrawn = -1;
  wxPoint pointerAt;
  bool cancelled = false;
  double processorAtCancel = 0;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    if (!paints) {
      first = Clock::now();
      paints = std::make_unique<PaintCount>(page.GetCanvas());
      page.GetCanvas()->Refresh();
      labelWhileDrawn = Label(&page);
      return;
    }
    if (cancelled || Clock::now() < first + std::chrono::seconds(1) || paints->paints == 0) return;
    // Shown once the page has taken a while, which a second is.
    cancelShown = page.GetCancelButton()->IsShown();
    if (redWhileDrawn < 0) redWhileDrawn = apptest::PixelsShown(&page, apptest::Red);
    if (c.pointer) {
      wxButton* cancel = page.GetCancelButton();
      if (!PointerThere(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2, &pointerAt)) return;
    }
    cancelled = true;
    processorAtCancel = ProcessorSeconds();
    if (c.pointer) {
      wxUIActionSimulator().MouseClick();
    } else {
      PressEscape(page.GetCanvas());
    }
  });
  ModalScript script;
  ReportPreviewPage* page = OpenAndDraw();
  const double afterCancel = ProcessorSeconds() - processorAtCancel;
  watcher.Stop();

  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(paints) << "no events got through while the page was drawn";
  EXPECT_GT(paints->paints, 0);
  EXPECT_EQ(labelWhileDrawn, "Drawing page 1...");
  EXPECT_TRUE(cancelShown);
  EXPECT_EQ(redWhileDrawn, 0);
  ASSERT_TRUE(cancelled);
  // The page alone takes most of a minute of it.
  EXPECT_LT(afterCancel, 4.0);
  EXPECT_FALSE(page->GetPreview()->IsDrawing());
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
  EXPECT_FALSE(page->GetCancelButton()->IsShown());
  EXPECT_GT(apptest::PixelsShown(page, apptest::Red), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, DISABLED_SlowPreviewCancel,
                         ::testing::Values(CancelCase{"CancelButton", true}, CancelCase{"Escape", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FitCase {
  const char* name;
  int width;                    // of the main window
  std::uint32_t timeoutSeconds;  // else Escape cuts the page short
  const char* cutShort;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class DISABLED_SlowPreviewFit : public SlowPreviewPage, public ::testing::WithParamInterface<FitCase> {};

// While a page is drawn its label is shown whole, and so is Cancel beside it
// once the page has taken a while, and so is the label that says why it was
// cut short, down to the narrowest main window.
TEST_P(DISABLED_SlowPreviewFit, TheLabelAndCancelAreWhole) {
  const FitCase& c = GetParam();
  frame_->SetSize(wxSize(c.width, 700));
  report->generation.timeoutSeconds = c.timeoutSeconds;
  bool looked = false;
  bool lookedWithCancel = false;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    if (!looked) {
      looked = true;
      EXPECT_EQ(Label(&page), "Drawing page 1...");
      EXPECT_TRUE(Whole(page.GetRenderTimeLabel())) << "the label";
    }
    if (lookedWithCancel || !page.GetCancelButton()->IsShown()) return;
    lookedWithCancel = true;
    EXPECT_EQ(Label(&page), "Drawing page 1...");
    EXPECT_TRUE(Whole(page.GetRenderTimeLabel())) << "the label beside Cancel";
    EXPECT_TRUE(Whole(page.GetCancelButton())) << "Cancel";
    if (c.timeoutSeconds == 0) PressEscape(page.GetCanvas());
  });
  ModalScript script;
  ReportPreviewPage* page = OpenAndDraw();
  watcher.Stop();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(looked);
  EXPECT_TRUE(lookedWithCancel);
  EXPECT_EQ(frame_->GetSize().x, c.width);
  EXPECT_EQ(Label(page), c.cutShort);
  EXPECT_TRUE(Whole(page->GetRenderTimeLabel())) << "the label";
}

INSTANTIATE_TEST_SUITE_P(
    Widths, DISABLED_SlowPreviewFit,
    ::testing::Values(FitCase{"Narrowest", 640, 0, "Page cut short: drawing cancelled."},
                      FitCase{"NarrowestTimedOut", 640, 3, "Page cut short: Report generation timed out."},
                      FitCase{"Wide1280", 1280, 0, "Page cut short: drawing cancelled."}),
    [](const auto& info) { return std::string(info.param.name); });

class DISABLED_SlowPreview : public SlowPreviewPage {};

// Under a 3 s time-out the page is cut short and says why; the canvas
// repainted while it was drawn.
TEST_F(DISABLED_SlowPreview, ATimeOutCutsThePageShort) {
  report->generation.timeoutSeconds = 3;
  std::unique_ptr<PaintCount> paints;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    if (paints) return;
    paints = std::make_unique<PaintCount>(page.GetCanvas());
    page.GetCanvas()->Refresh();
  });
  ModalScript script;
  const double start = ProcessorSeconds();
  ReportPreviewPage* page = OpenAndDraw();
  const double used = ProcessorSeconds() - start;
  watcher.Stop();

  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Label(page), "Page cut short: Report generation timed out.");
  ASSERT_TRUE(paints) << "no events got through while the page was drawn";
  EXPECT_GT(paints->paints, 0);
  // The time-out counts drawing on the clock, which the processor time
  // drawing takes does not pass; the formula it catches stops at once.
  EXPECT_LT(used, 3 + 3.0);
}

// Next clicked a second into page 1 cuts page 1 short; page 2 is drawn once
// page 1 has ended, never inside it, and Escape ends it. A page cut short
// leaves the others there: Next draws page 3.
TEST_F(DISABLED_SlowPreview, AnotherPageAskedForFollowsThePageBeingDrawn) {
  std::vector<int> drawn;
  Clock::time_point since{};
  bool nextClicked = false;
  wxString labelAtNext, boxAtNext;
  double processorAtNext = 0;
  double processorAtPage2 = 0;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    const int now = page.GetPreview()->DrawingPageNumber();
    if (drawn.empty() || drawn.back() != now) {
      drawn.push_back(now);
      since = Clock::now();
      if (now == 2) processorAtPage2 = ProcessorSeconds();
    }
    if (Clock::now() < since + std::chrono::seconds(1)) return;
    if (now == 1 && !nextClicked) {
      nextClicked = true;
      processorAtNext = ProcessorSeconds();
      Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_NEXT));
      // The label says at once what happens to the page the box shows.
      labelAtNext = Label(&page);
      boxAtNext = apptest::PageBoxText(&page);
    } else if (now != 1) {
      PressEscape(page.GetCanvas());
    }
  });
  ModalScript script;
  ReportPreviewPage* page = OpenAndDraw();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(nextClicked);
  EXPECT_EQ(boxAtNext, "2");
  EXPECT_EQ(labelAtNext, "Drawing page 2...");
  // Page 1 ended soon after Next; page 2 was drawn after it.
  EXPECT_GT(processorAtPage2, processorAtNext);
  EXPECT_LT(processorAtPage2 - processorAtNext, 4.0);
  ReportPrintPreview* preview = page->GetPreview();
  EXPECT_EQ(preview->GetCurrentPage(), 2);
  EXPECT_EQ(apptest::PageBoxText(page), "2");
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");

  Click(page->GetControlBar()->FindWindow(wxID_PREVIEW_NEXT));
  EXPECT_EQ(preview->GetCurrentPage(), 3);
  // Not the cut-short text of page 2 over page 3 until page 3 begins.
  EXPECT_EQ(Label(page), "Drawing page 3...");
  ASSERT_TRUE(RunDeferredCallsUntil([&] { return preview->PageDrawn() && !preview->IsDrawing(); }));
  watcher.Stop();
  EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(apptest::PageBoxText(page), "3");
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
  // One page after the other, each ended by what was asked.
  const std::vector<wxString> lines = apptest::PreviewRenderLines(DebugLogFilePath());
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(lines[i].Contains(wxString::Format("page=%d cut short: cancelled", i + 1))) << lines[i];
  EXPECT_EQ(report->rowCount, 80);
}

struct CloseCase {
  const char* name;
  bool closeButton;  // else the notebook deletes the page, as its tab's close does
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class DISABLED_SlowPreviewClose : public SlowPreviewPage, public ::testing::WithParamInterface<CloseCase> {};

// Closing the tab a second into the page ends the page soon: the tab goes
// (with the page still drawn, or once it has ended), the drawing stops,
// and the report and the window go on.
TEST_P(DISABLED_SlowPreviewClose, EndsThePageSoon) {
  const CloseCase& c = GetParam();
  wxAuiNotebook* notebook = frame_->GetNotebook();
  Clock::time_point first{};
  bool closed = false;
  double processorAtClose = 0;
  DrawingWatcher watcher(notebook, [&](ReportPreviewPage& page) {
    if (first == Clock::time_point{}) first = Clock::now();
    if (closed || Clock::now() < first + std::chrono::seconds(1)) return;
    closed = true;
    processorAtClose = ProcessorSeconds();
    if (c.closeButton) {
      Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_CLOSE));
    } else {
      notebook->DeletePage(notebook->GetPageIndex(&page));
    }
  });
  ModalScript script;
  const wxWeakRef<ReportPreviewPage> page(ShowReportPreview(frame_, report.get()));
  ASSERT_TRUE(page);
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return notebook->GetPageCount() == 0; }));
  const double afterClose = ProcessorSeconds() - processorAtClose;
  watcher.Stop();

  ASSERT_TRUE(closed);
  EXPECT_LT(afterClose, 4.0);
  EXPECT_FALSE(page);
  EXPECT_EQ(report->rowCount, 80);
  EXPECT_FALSE(IsReportDataBusy(report.get()));

  // The window goes on: another preview opens, and Escape ends its page.
  DrawingWatcher escape(notebook, [](ReportPreviewPage& shown) { PressEscape(shown.GetCanvas()); });
  ReportPreviewPage* again = OpenAndDraw();
  escape.Stop();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Label(again), "Page cut short: drawing cancelled.");
}

INSTANTIATE_TEST_SUITE_P(Ways, DISABLED_SlowPreviewClose,
                         ::testing::Values(CloseCase{"CloseButton", true}, CloseCase{"NotebookDeletesThePage", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TabCloseCase {
  const char* name;
  bool pointer;  // clicked with the real pointer, else the tab control's event of that click
  bool middle;   // a middle click on the tab, which the notebook takes for its close
};

void PrintTo(const TabCloseCase& c, std::ostream* os) { *os << c.name; }

// On screen, the centre of the close button on the tab of the page, or
// with middle the centre of the tab.
wxPoint TabCloseButtonCentre(wxAuiNotebook* notebook, wxWindow* page, bool middle, wxAuiTabCtrl** tabs) {
  int index = -1;
  if (!notebook->FindTab(page, tabs, &index)) return wxDefaultPosition;
  const wxRect tab = (*tabs)->GetPage(index).rect;
  if (middle) return (*tabs)->ClientToScreen(tab.GetPosition() + tab.GetSize() / 2);
  for (int x = tab.GetRight(); x >= tab.x; --x) {
    wxAuiTabContainerButton* button = nullptr;
    if ((*tabs)->ButtonHitTest(x, tab.y + tab.height / 2, &button) && button->id == wxAUI_BUTTON_CLOSE)
      return (*tabs)->ClientToScreen(button->rect.GetPosition() + button->rect.GetSize() / 2);
  }
  return wxDefaultPosition;
}

class DISABLED_SlowPreviewTabClose : public SlowPreviewPage, public ::testing::WithParamInterface<TabCloseCase> {};

// The close button of the preview's tab clicked a second into the page (or
// the tab middle-clicked): the page is cut short, as by the bar's Close, and
// the tab goes once the page has ended, not inside it.
TEST_P(DISABLED_SlowPreviewTabClose, ClosesTheTabOnceThePageHasEnded) {
  const TabCloseCase& c = GetParam();
  wxAuiNotebook* notebook = frame_->GetNotebook();
  Clock::time_point first{};
  const ReportPrintPreview* drawn = nullptr;
  bool clicked = false;
  bool escaped = false;
  wxPoint pointerAt;
  double processorAtClick = 0;
  // Also told when the tab outlives the test, as the window goes.
  struct Deletion {
    bool seen = false;
    bool whileDrawn = false;
    double processor = 0;
  };
  const auto deletion = std::make_shared<Deletion>();
  DrawingWatcher watcher(notebook, [&](ReportPreviewPage& page) {
    if (first == Clock::time_point{}) {
      first = Clock::now();
      drawn = page.GetPreview();
      // The canvas goes with the tab, before the preview it shows.
      page.GetCanvas()->Bind(wxEVT_DESTROY, [deletion, drawn](wxWindowDestroyEvent& event) {
        event.Skip();
        deletion->seen = true;
        deletion->whileDrawn = drawn->IsDrawing();
        deletion->processor = ProcessorSeconds();
      });
    }
    if (clicked) {
      // A click that was lost would leave the page drawn for most of a minute.
      if (!escaped && ProcessorSeconds() - processorAtClick > 8.0 * testsupport::kProcessorTimeScale) {
        escaped = true;
        PressEscape(page.GetCanvas());
      }
      return;
    }
    if (Clock::now() < first + std::chrono::seconds(1)) return;
    wxAuiTabCtrl* tabs = nullptr;
    const wxPoint centre = TabCloseButtonCentre(notebook, &page, c.middle, &tabs);
    ASSERT_NE(centre, wxDefaultPosition) << "the tab shows no close button";
    if (c.pointer && !PointerThere(centre, &pointerAt)) return;
    clicked = true;
    processorAtClick = ProcessorSeconds();
    if (c.pointer) {
      wxUIActionSimulator().MouseClick(c.middle ? wxMOUSE_BTN_MIDDLE : wxMOUSE_BTN_LEFT);
    } else {
      wxAuiNotebookEvent click(wxEVT_AUINOTEBOOK_BUTTON, tabs->GetId());
      click.SetSelection(tabs->GetIdxFromWindow(&page));
      click.SetInt(wxAUI_BUTTON_CLOSE);
      click.SetEventObject(tabs);
      tabs->GetEventHandler()->ProcessEvent(click);
    }
  });
  ModalScript script;
  const wxWeakRef<ReportPreviewPage> page(ShowReportPreview(frame_, report.get()));
  ASSERT_TRUE(page);
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return !page || escaped; }));
  EXPECT_TRUE(RunDeferredCallsUntil([] { return QueuedRequestCount() == 0 && !WindowWorkRunning(); }));
  watcher.Stop();

  ASSERT_TRUE(clicked);
  EXPECT_FALSE(escaped) << "the click was lost";
  EXPECT_FALSE(page) << "the tab is still there";
  EXPECT_TRUE(deletion->seen);
  EXPECT_FALSE(deletion->whileDrawn) << "the tab went inside its page";
  EXPECT_LT(deletion->processor - processorAtClick, 4.0 * testsupport::kProcessorTimeScale);
  const std::vector<wxString> lines = apptest::PreviewRenderLines(DebugLogFilePath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].Contains("page=1 cut short: cancelled")) << lines[0];
  EXPECT_EQ(notebook->GetPageCount(), 0u);
  EXPECT_EQ(report->rowCount, 80);
  EXPECT_FALSE(IsReportDataBusy(report.get()));
}

INSTANTIATE_TEST_SUITE_P(Ways, DISABLED_SlowPreviewTabClose,
                         ::testing::Values(TabCloseCase{"Pointer", true, false},
                                           TabCloseCase{"TabControlsEvent", false, false},
                                           TabCloseCase{"MiddleClick", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the page is drawn the other windows take no input, and a command
// chosen from the main window's menu waits: the page goes on until Escape,
// and the command (a new report) is carried out once the page has ended.
TEST_F(DISABLED_SlowPreview, AMenuCommandChosenWhileThePageIsDrawnFollowsIt) {
  wxMenu* menu = nullptr;
  ASSERT_NE(frame_->GetMenuBar()->FindItem(qvid::MenuNew, &menu), nullptr);
  int looks = 0;
  size_t tabsWhileDrawn = 0;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    if (++looks == 1) {
      // As GTK sends the command of the item chosen.
      menu->SendEvent(qvid::MenuNew);
    } else {
      tabsWhileDrawn = frame_->GetNotebook()->GetPageCount();
      PressEscape(page.GetCanvas());
    }
  });
  ModalScript script;
  ReportPreviewPage* page = OpenAndDraw();
  ASSERT_NE(page, nullptr);
  EXPECT_GT(looks, 1);
  EXPECT_EQ(tabsWhileDrawn, 1u);
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return QueuedRequestCount() == 0 && !WindowWorkRunning(); }));
  watcher.Stop();
  EXPECT_EQ(frame_->GetNotebook()->GetPageCount(), 2u);
}

// Closing the window a second into the page: the close waits for the page,
// which it cuts short, and follows once the page has ended.
TEST_F(DISABLED_SlowPreview, AWindowCloseWaitsForThePageAndFollowsIt) {
  Clock::time_point first{};
  bool asked = false;
  bool closedAtOnce = true;
  double processorAtClose = 0;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage&) {
    if (first == Clock::time_point{}) first = Clock::now();
    if (asked || Clock::now() < first + std::chrono::seconds(1)) return;
    asked = true;
    processorAtClose = ProcessorSeconds();
    closedAtOnce = frame_->Close();
  });
  ModalScript script;
  ReportPreviewPage* page = OpenAndDraw();
  const double afterClose = ProcessorSeconds() - processorAtClose;
  watcher.Stop();

  ASSERT_TRUE(asked);
  EXPECT_FALSE(closedAtOnce);
  EXPECT_LT(afterClose, 4.0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
  // A window that closes goes at the next idle time.
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return wxPendingDelete.Member(frame_); }));
}

// The first preview of data not prepared yet: the progress dialog takes the
// keyboard as it shows over the pointer, and gives it back as it closes,
// while the preview's tab is taken and the design tab hidden. Escape pressed
// then as the user presses it, with the pointer over the page, cuts the
// first page short.
TEST_F(DISABLED_SlowPreview, EscapeReachesTheFirstPageAfterTheProgressDialog) {
  GenerationDialogsAtOnce dialogsAtOnce;
  report->InvalidateData();
  // A design tab with the focus, which the preview's tab hides.
  frame_->NewReport();
  ASSERT_NE(frame_->GetCurrentDesignPage(), nullptr);
  wxWindow* design = frame_->GetCurrentDesignPage()->canvas;
  design->SetFocus();
  wxUIActionSimulator input;
  // Keys go to the window under the pointer: there is no window manager.
  // The dialog shows centred over the main window, under the pointer.
  const wxRect frameRect = frame_->GetScreenRect();
  const wxPoint centre = frameRect.GetPosition() + frameRect.GetSize() / 2;
  input.MouseMove(centre);
  ASSERT_TRUE(testsupport::WaitForEvents(
      [&] { return wxGetMousePosition() == centre && wxWindow::FindFocus() == design; }));
  wxYield();
  bool pressed = false;
  double processorAtEscape = 0;
  wxPoint over;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    if (pressed) return;
    wxWindow* canvas = page.GetCanvas();
    const wxPoint inside = canvas->GetScreenRect().GetPosition() + canvas->GetSize() / 2;
    if (over != inside) {
      over = inside;
      wxUIActionSimulator().MouseMove(inside);
      return;
    }
    if (wxGetMousePosition() != inside) return;
    pressed = true;
    processorAtEscape = ProcessorSeconds();
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  ModalScript script;
  ReportPreviewPage* page = OpenAndDraw();
  const double afterEscape = ProcessorSeconds() - processorAtEscape;
  watcher.Stop();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(script.generationDialogs, 1);
  ASSERT_TRUE(pressed);
  EXPECT_LT(afterEscape, 4.0);
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
}

// A close that cannot be refused a second into the page: the window goes at
// the next idle time, which waits for the page, so the page ends soon.
TEST_F(DISABLED_SlowPreview, AForcedWindowCloseEndsThePage) {
  Clock::time_point first{};
  bool closed = false;
  double processorAtClose = 0;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage&) {
    if (first == Clock::time_point{}) first = Clock::now();
    if (closed || Clock::now() < first + std::chrono::seconds(1)) return;
    closed = true;
    processorAtClose = ProcessorSeconds();
    frame_->Close(true);
  });
  ModalScript script;
  ReportPreviewPage* page = OpenAndDraw();
  const double afterClose = ProcessorSeconds() - processorAtClose;
  watcher.Stop();

  ASSERT_TRUE(closed);
  EXPECT_LT(afterClose, 4.0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
  // It goes once no work runs.
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return wxPendingDelete.Member(frame_); }));
}

// Refresh clicked a second into the page: the page ends, then the data are
// prepared anew and the preview made again, whose page is drawn in its turn.
TEST_F(DISABLED_SlowPreview, ARefreshAskedForFollowsThePageBeingDrawn) {
  Clock::time_point first{};
  bool refreshed = false;
  int drawings = 0;
  ReportPrintPreview* drawnLast = nullptr;
  double processorAtRefresh = 0;
  double processorAtSecond = 0;
  int dialogsAtRefresh = -1;
  int dialogsAtSecond = -1;
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    if (page.GetPreview() != drawnLast) {
      drawnLast = page.GetPreview();
      if (++drawings == 2) {
        processorAtSecond = ProcessorSeconds();
        dialogsAtSecond = script.generationDialogs;
      }
    }
    if (drawings > 1) {
      PressEscape(page.GetCanvas());
      return;
    }
    if (first == Clock::time_point{}) first = Clock::now();
    if (refreshed || Clock::now() < first + std::chrono::seconds(1)) return;
    refreshed = true;
    processorAtRefresh = ProcessorSeconds();
    dialogsAtRefresh = script.generationDialogs;
    Click(page.GetRefreshButton());
  });
  ReportPreviewPage* page = nullptr;
  // The refresh's preparation begins once the page has ended, not inside it.
  bool drawingAtPreparation = false;
  apptest::ShownDialogWatcher<ReportGenerationDialog> preparing([&](ReportGenerationDialog*) {
    if (page && page->GetPreview() && page->GetPreview()->IsDrawing()) drawingAtPreparation = true;
  });
  page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(RunDeferredCallsUntil([&] { return drawings == 2 && !page->GetPreview()->IsDrawing(); }));
  watcher.Stop();
  preparing.Stop();
  ASSERT_TRUE(refreshed);
  EXPECT_TRUE(preparing.seen);
  EXPECT_FALSE(drawingAtPreparation);
  // The first page ended soon, and then came the refresh's preparation
  // (its progress dialog) and the new preview's page.
  EXPECT_EQ(dialogsAtRefresh, 0);
  EXPECT_EQ(dialogsAtSecond, 1);
  EXPECT_LT(processorAtSecond - processorAtRefresh, 4.0);
  EXPECT_EQ(drawings, 2);
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
  EXPECT_EQ(report->rowCount, 80);
}

struct AskedCase {
  const char* name;
  std::function<void(ReportPreviewPage&)> ask;
  int page;      // the page drawn next
  bool zoomed;   // at a larger zoom
};

void PrintTo(const AskedCase& c, std::ostream* os) { *os << c.name; }

class DISABLED_SlowPreviewAsked : public SlowPreviewPage, public ::testing::WithParamInterface<AskedCase> {};

// Asked for a second into page 1: page 1 ends soon, then what was asked
// follows, and its page is drawn in its turn (Escape ends it).
TEST_P(DISABLED_SlowPreviewAsked, FollowsThePageBeingDrawn) {
  const AskedCase& c = GetParam();
  Clock::time_point first{};
  bool asked = false;
  bool escaped = false;
  int pageDrawnNext = 0;
  int zoomDrawnNext = 0;
  double processorAtAsk = 0;
  double processorAtNext = 0;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    ReportPrintPreview* preview = page.GetPreview();
    // What is drawn now, not what was asked for meanwhile.
    const int zoomNow = preview->wxPrintPreview::GetZoom();
    if (preview->DrawingPageNumber() != 1 || zoomNow != 100) {
      if (!escaped) {
        processorAtNext = ProcessorSeconds();
        pageDrawnNext = preview->DrawingPageNumber();
        zoomDrawnNext = zoomNow;
        PressEscape(page.GetCanvas());
      }
      escaped = true;
      return;
    }
    if (first == Clock::time_point{}) first = Clock::now();
    if (asked || Clock::now() < first + std::chrono::seconds(1)) return;
    asked = true;
    processorAtAsk = ProcessorSeconds();
    c.ask(page);
  });
  ModalScript script;
  ReportPreviewPage* page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(RunDeferredCallsUntil(
      [&] { return escaped && page->GetPreview()->PageDrawn() && !page->GetPreview()->IsDrawing(); }));
  watcher.Stop();
  ASSERT_TRUE(asked);
  EXPECT_LT(processorAtNext - processorAtAsk, 4.0);
  EXPECT_EQ(pageDrawnNext, c.page);
  EXPECT_EQ(zoomDrawnNext > 100, c.zoomed) << zoomDrawnNext;
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), c.page);
  EXPECT_EQ(apptest::PageBoxText(page), wxString::Format("%d", c.page));
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
  // Page 1 ended by the request, and the next by Escape, one after the other.
  const std::vector<wxString> lines = apptest::PreviewRenderLines(DebugLogFilePath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].Contains("page=1 cut short: cancelled")) << lines[0];
  EXPECT_TRUE(lines[1].Contains(wxString::Format("page=%d cut short: cancelled", c.page))) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DISABLED_SlowPreviewAsked,
    ::testing::Values(AskedCase{"ZoomIn",
                                [](ReportPreviewPage& page) {
                                  Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_ZOOM_IN));
                                },
                                1, true},
                      // Row 50 is on page 2 (39 rows a page).
                      AskedCase{"Find",
                                [](ReportPreviewPage& page) {
                                  page.GetFindBox()->ChangeValue("row 50");
                                  Click(page.GetFindButton());
                                },
                                2, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PrintCase {
  const char* name;
  std::uint32_t timeoutSeconds;
  bool cancel;  // a second after the print's progress dialog first let events through
  const char* message;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

// The process prints through the toolkit's PostScript printer, whose dialog
// can be answered here.
class DISABLED_SlowPreviewPrint : public SlowPreviewPage, public ::testing::WithParamInterface<PrintCase> {
 protected:
  void SetUp() override {
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    SlowPreviewPage::SetUp();
  }
};

// The preview's own Print button prints as the Print command does: the
// report's time-out or the progress dialog's Cancel ends the pages within
// a page, and it says which.
TEST_P(DISABLED_SlowPreviewPrint, ThePrintButtonEndsThePagesAndSaysWhy) {
  const PrintCase& c = GetParam();
  report->generation.timeoutSeconds = c.timeoutSeconds;
  ModalScript script;
  ReportPreviewPage* page = nullptr;
  {
    // The preview's own page is cut short at once.
    DrawingWatcher escape(frame_->GetNotebook(), [](ReportPreviewPage& shown) { PressEscape(shown.GetCanvas()); });
    page = OpenAndDraw();
  }
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(Label(page), "Page cut short: drawing cancelled.");

  Clock::time_point first{};
  double processorAtFirst = 0;
  bool cancelled = false;
  apptest::PrintWatcher watcher([&](wxGenericProgressDialog* dialog) {
    const Clock::time_point now = Clock::now();
    if (first == Clock::time_point{}) {
      first = now;
      processorAtFirst = ProcessorSeconds();
    }
    if (!c.cancel || cancelled || now < first + std::chrono::seconds(1)) return;
    cancelled = true;
    wxWindow* button = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(button, nullptr);
    Click(button);
  });
  apptest::PrintToFile(script, folder_.File("out.ps")).Message();
  apptest::ClickAndFollow(page->GetControlBar()->FindWindow(wxID_PREVIEW_PRINT));
  const double used = ProcessorSeconds() - processorAtFirst;
  watcher.Stop();

  EXPECT_NE(first, Clock::time_point{}) << "the progress dialog never let events through";
  EXPECT_EQ(cancelled, c.cancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, c.message);
  EXPECT_EQ(script.messages[0].caption, "Printing");
  // The time-out or the second before Cancel, and a formula's limit; all
  // the pages take some minutes of it.
  EXPECT_LT(used, (c.cancel ? 1 : c.timeoutSeconds) + 4.0);
}

class DISABLED_SlowPreviewPrintAsked : public SlowPreviewPage {
 protected:
  void SetUp() override {
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    SlowPreviewPage::SetUp();
  }
};

// Print clicked a second into the page: the page ends soon, and the print
// begins once it has ended, never inside it.
TEST_F(DISABLED_SlowPreviewPrintAsked, APrintAskedForFollowsThePageBeingDrawn) {
  Clock::time_point first{};
  bool asked = false;
  double processorAtAsk = 0;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    if (first == Clock::time_point{}) first = Clock::now();
    if (asked || Clock::now() < first + std::chrono::seconds(1)) return;
    asked = true;
    processorAtAsk = ProcessorSeconds();
    Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_PRINT));
  });
  ReportPreviewPage* page = nullptr;
  bool printSeen = false;
  bool drawingAtPrint = true;
  double processorAtPrint = 0;
  apptest::PrintWatcher printing([&](wxGenericProgressDialog* dialog) {
    if (printSeen) return;
    printSeen = true;
    processorAtPrint = ProcessorSeconds();
    drawingAtPrint = page->GetPreview()->IsDrawing();
    Click(dialog->FindWindow(wxID_CANCEL));
  });
  ModalScript script;
  apptest::PrintToFile(script, folder_.File("out.ps")).Message();
  page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(RunDeferredCallsUntil([&] { return script.messages.size() == 1; }));
  watcher.Stop();
  printing.Stop();
  ASSERT_TRUE(asked);
  ASSERT_TRUE(printSeen);
  EXPECT_FALSE(drawingAtPrint);
  EXPECT_LT(processorAtPrint - processorAtAsk, 4.0);
  // Before its first page or inside it.
  EXPECT_TRUE(script.messages[0].message.StartsWith("You cancelled printing")) << script.messages[0].message;
  EXPECT_EQ(Label(page), "Page cut short: drawing cancelled.");
}

// The time-out leaves the page's first formula (a second of processor time)
// room to end on a busy machine, so that a heartbeat comes before it.
INSTANTIATE_TEST_SUITE_P(Ways, DISABLED_SlowPreviewPrint,
                         ::testing::Values(PrintCase{"TimeOut", 6, false,
                                                     "Report generation timed out.\nThe printed output is not complete."},
                                           PrintCase{"Cancel", 0, true,
                                                     "You cancelled printing\nThe printed output is not complete."}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
