// What a preview tab is asked for while its page, slow to draw, is being
// drawn: each request waits until the page has ended and is carried out
// after it, in the order asked, once however often it was asked; a close
// asked for after a request that opens a dialog (the refresh's progress,
// the print's dialog, Find's message) is carried out once that dialog has
// closed. Each case runs in a new process of its own
// (report_print_preview_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/generic/prntdlgg.h>
#include <wx/print.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "../modal_script.h"
#include "../postscript_printing.h"
#include "../shown_dialog.h"
#include "app/window_work.h"
#include "preview_controls.h"
#include "slow_preview_fixture.h"
#include "support/event_wait.h"
#include "support/processor_time.h"

namespace {

using Clock = std::chrono::steady_clock;
using apptest::Click;
using apptest::DrawingWatcher;
using apptest::PressEscape;
using testsupport::RunDeferredCallsUntil;

// A second into the first page drawn, ask runs once; every later page drawn
// is cut short as soon as cutLater allows (at once without it).
class AskedWhileDrawn {
 public:
  AskedWhileDrawn(wxAuiNotebook* notebook, std::function<void(ReportPreviewPage&)> ask,
                  std::function<bool()> cutLater = nullptr)
      : watcher(notebook, [this, ask = std::move(ask), cutLater = std::move(cutLater)](ReportPreviewPage& page) {
          if (first == nullptr) {
            first = page.GetPreview();
            since = Clock::now();
          }
          if (page.GetPreview() != first || page.GetPreview()->DrawingPageNumber() != 1) {
            if (cutLater && !cutLater()) return;
            ++laterPages;
            PressEscape(page.GetCanvas());
            return;
          }
          if (asked || Clock::now() < since + std::chrono::seconds(1)) return;
          asked = true;
          ask(page);
        }) {}
  void Stop() { watcher.Stop(); }

  bool asked = false;
  int laterPages = 0;

 private:
  DrawingWatcher watcher;
  const ReportPrintPreview* first = nullptr;
  Clock::time_point since{};
};

class DISABLED_SlowPreviewRequests : public apptest::SlowPreviewPage {
 protected:
  wxAuiNotebook* Notebook() const { return frame_->GetNotebook(); }
  bool TabGone() const { return Notebook()->GetPageCount() == 0; }
};

// Refresh and then Close, both while the page is drawn: the page ends, the
// refresh prepares the data behind its progress dialog (the tab still
// there) and makes the preview again, and then the tab closes.
TEST_F(DISABLED_SlowPreviewRequests, ARefreshThenACloseCloseTheTabAfterTheRefresh) {
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  AskedWhileDrawn asked(Notebook(), [](ReportPreviewPage& page) {
    Click(page.GetRefreshButton());
    Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_CLOSE));
  });
  bool tabAtPreparation = false;
  apptest::ShownDialogWatcher<ReportGenerationDialog> preparing([&](ReportGenerationDialog*) {
    tabAtPreparation = tabAtPreparation || Notebook()->GetPageCount() == 1;
  });
  const wxWeakRef<ReportPreviewPage> page(ShowReportPreview(frame_, report.get()));
  ASSERT_TRUE(page);
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return TabGone() && QueuedRequestCount() == 0; }));
  asked.Stop();
  preparing.Stop();
  ASSERT_TRUE(asked.asked);
  EXPECT_EQ(script.generationDialogs, 1);
  EXPECT_TRUE(tabAtPreparation);
  EXPECT_FALSE(page);
  EXPECT_EQ(report->rowCount, 80);
}

// Print and then Close while the page is drawn: the print's dialog comes
// once the page has ended, and stays while the user takes a while over it
// (the main loop runs meanwhile); its Print prints from the tab's preview,
// and the tab closes after the print has ended.
TEST_F(DISABLED_SlowPreviewRequests, APrintThenACloseCloseTheTabAfterThePrint) {
  wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
  ModalScript script;
  bool tabAtPrintDialog = false;
  script.Custom([&](wxDialog* dialog) {
    // What a person takes over the dialog.
    for (int i = 0; i < 20; ++i) wxTheApp->ProcessPendingEvents();
    tabAtPrintDialog = Notebook()->GetPageCount() == 1;
    return apptest::AnswerPrintToFile(dialog, folder_.File("out.ps"));
  });
  script.Message();
  AskedWhileDrawn asked(Notebook(), [](ReportPreviewPage& page) {
    Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_PRINT));
    Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_CLOSE));
  });
  bool tabWhilePrinting = false;
  apptest::PrintWatcher printing([&](wxGenericProgressDialog* dialog) {
    tabWhilePrinting = tabWhilePrinting || Notebook()->GetPageCount() == 1;
    // Its pages take minutes: cancelled at the first look.
    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) Click(cancel);
  });
  const wxWeakRef<ReportPreviewPage> page(ShowReportPreview(frame_, report.get()));
  ASSERT_TRUE(page);
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return TabGone() && QueuedRequestCount() == 0; }));
  asked.Stop();
  printing.Stop();
  ASSERT_TRUE(asked.asked);
  EXPECT_TRUE(tabAtPrintDialog);
  EXPECT_TRUE(printing.seen);
  EXPECT_TRUE(tabWhilePrinting);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].message.StartsWith("You cancelled printing")) << script.messages[0].message;
  EXPECT_FALSE(page);
}

// Find with a text that no row holds, and then Close, while the page is
// drawn: the message comes once the page has ended, and the tab closes
// once the message has been answered (the main loop runs while it is read).
TEST_F(DISABLED_SlowPreviewRequests, AFindWithoutMatchThenACloseCloseTheTabAfterTheMessage) {
  ModalScript script;
  bool tabAtMessage = false;
  script.Custom([&](wxDialog* dialog) {
    // What a person takes to read it.
    for (int i = 0; i < 20; ++i) wxTheApp->ProcessPendingEvents();
    tabAtMessage = Notebook()->GetPageCount() == 1;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
      script.messages.push_back({box->GetMessage(), box->GetTitle(), box->GetMessageDialogStyle()});
    return static_cast<int>(wxID_OK);
  });
  AskedWhileDrawn asked(Notebook(), [](ReportPreviewPage& page) {
    page.GetFindBox()->ChangeValue("no such row");
    Click(page.GetFindButton());
    Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_CLOSE));
  });
  const wxWeakRef<ReportPreviewPage> page(ShowReportPreview(frame_, report.get()));
  ASSERT_TRUE(page);
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return TabGone() && QueuedRequestCount() == 0; }));
  asked.Stop();
  ASSERT_TRUE(asked.asked);
  EXPECT_TRUE(tabAtMessage);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "No data row contains no such row.");
  EXPECT_FALSE(page);
}

struct RepeatCase {
  const char* name;
  std::function<void(ReportPreviewPage&)> click;
  bool printDialog;
  // The one message that follows; none for the refresh.
  const char* message;
  int generationDialogs;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class DISABLED_SlowPreviewRepeated : public apptest::SlowPreviewPage,
                                     public ::testing::WithParamInterface<RepeatCase> {};

// The same button clicked three times while the page is drawn: what it asks
// for is carried out once the page has ended, once, not once a click (a
// second print dialog or message box fails the test).
TEST_P(DISABLED_SlowPreviewRepeated, IsCarriedOutOnce) {
  const RepeatCase& c = GetParam();
  wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  if (c.printDialog) script.Cancel();
  if (c.message[0] != '\0') script.Message();
  AskedWhileDrawn asked(frame_->GetNotebook(), [&c](ReportPreviewPage& page) {
    for (int i = 0; i < 3; ++i) c.click(page);
  });
  ReportPreviewPage* page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(RunDeferredCallsUntil([&] {
    return asked.asked && QueuedRequestCount() == 0 && !WindowWorkRunning() && page->GetPreview() &&
           page->GetPreview()->PageDrawn();
  }));
  asked.Stop();
  EXPECT_EQ(script.generationDialogs, c.generationDialogs);
  if (c.message[0] != '\0') {
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].message, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, DISABLED_SlowPreviewRepeated,
    ::testing::Values(
        RepeatCase{"Print",
                   [](ReportPreviewPage& page) { Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_PRINT)); },
                   true, "You cancelled printing", 0},
        RepeatCase{"FindWithoutMatch",
                   [](ReportPreviewPage& page) {
                     page.GetFindBox()->ChangeValue("no such row");
                     Click(page.GetFindButton());
                   },
                   false, "No data row contains no such row.", 0},
        RepeatCase{"Refresh", [](ReportPreviewPage& page) { Click(page.GetRefreshButton()); }, false, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Print clicked while the page is drawn, and again once the page has ended
// but before the main loop has carried the first out (as a click the page
// held back is taken then): one print dialog.
TEST_F(DISABLED_SlowPreviewRequests, APrintClickedAgainBeforeTheFirstIsCarriedOutJoinsIt) {
  wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
  ModalScript script;
  script.Cancel().Message();
  bool clickedAgain = false;
  AskedWhileDrawn asked(Notebook(), [&](ReportPreviewPage& page) {
    // Ahead of the first print's turn: deferred calls wait for the page.
    wxTheApp->CallAfter([&, shown = wxWeakRef<ReportPreviewPage>(&page)] {
      ASSERT_TRUE(shown);
      ASSERT_FALSE(shown->GetPreview()->IsDrawing());
      Click(shown->GetControlBar()->FindWindow(wxID_PREVIEW_PRINT));
      clickedAgain = true;
    });
    Click(page.GetControlBar()->FindWindow(wxID_PREVIEW_PRINT));
  });
  ReportPreviewPage* page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(RunDeferredCallsUntil(
      [&] { return clickedAgain && QueuedRequestCount() == 0 && !WindowWorkRunning(); }));
  asked.Stop();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "You cancelled printing");
}

// Fifty page turns while the page is drawn wait as one turn, to the last
// page asked for, which the page box and the label say at once; that page
// is the one drawn once the slow one has ended.
TEST_F(DISABLED_SlowPreviewRequests, ManyPageTurnsWaitAsOneAndDrawTheLastPageAsked) {
  std::vector<int> drawn;
  const ReportPrintPreview* drawing = nullptr;
  bool turned = false;
  size_t waitingBefore = 0;
  size_t waitingAfter = 0;
  wxString boxAtTurns, labelAtTurns;
  Clock::time_point since{};
  DrawingWatcher watcher(Notebook(), [&](ReportPreviewPage& page) {
    ReportPrintPreview* preview = page.GetPreview();
    if (drawn.empty() || drawn.back() != preview->DrawingPageNumber() || drawing != preview) {
      drawn.push_back(preview->DrawingPageNumber());
      drawing = preview;
    }
    if (turned) {
      PressEscape(page.GetCanvas());
      return;
    }
    if (since == Clock::time_point{}) since = Clock::now();
    if (Clock::now() < since + std::chrono::seconds(1)) return;
    turned = true;
    wxWindow* bar = page.GetControlBar();
    waitingBefore = QueuedRequestCount();
    // Pages 2, 1, 2, 1, ... and at last the last page.
    for (int i = 0; i < 49; ++i) Click(bar->FindWindow(i % 2 == 0 ? wxID_PREVIEW_NEXT : wxID_PREVIEW_PREVIOUS));
    Click(bar->FindWindow(wxID_PREVIEW_LAST));
    waitingAfter = QueuedRequestCount();
    boxAtTurns = apptest::PageBoxText(&page);
    labelAtTurns = Label(&page);
  });
  ModalScript script;
  ReportPreviewPage* page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(RunDeferredCallsUntil([&] {
    return turned && drawn.size() >= 2 && QueuedRequestCount() == 0 && page->GetPreview()->PageDrawn() &&
           !page->GetPreview()->IsDrawing();
  }));
  watcher.Stop();
  const int last = page->GetPreview()->GetMaxPage();
  ASSERT_EQ(last, 3);
  EXPECT_EQ(waitingAfter - waitingBefore, 1u);
  EXPECT_EQ(boxAtTurns, "3");
  EXPECT_EQ(labelAtTurns, "Drawing page 3...");
  EXPECT_EQ(drawn, (std::vector<int>{1, 3}));
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), 3);
  EXPECT_EQ(apptest::PageBoxText(page), "3");
}

// What Previous and Next allow is what the page asked for allows, at once,
// also while another page is drawn: not what the page drawn last allowed.
TEST_F(DISABLED_SlowPreviewRequests, ThePageButtonsFollowThePageAskedFor) {
  std::vector<std::string> wrong;
  const auto look = [&wrong](ReportPreviewPage& page, const char* when) {
    const int asked = page.GetPreview()->GetCurrentPage();
    const int last = page.GetPreview()->GetMaxPage();
    const bool previous = page.GetControlBar()->FindWindow(wxID_PREVIEW_PREVIOUS)->IsEnabled();
    const bool next = page.GetControlBar()->FindWindow(wxID_PREVIEW_NEXT)->IsEnabled();
    if (previous != (asked > 1) || next != (asked < last))
      wrong.push_back(std::string(when) + ": page " + std::to_string(asked) + " of " + std::to_string(last) +
                      ", Previous " + (previous ? "on" : "off") + ", Next " + (next ? "on" : "off"));
  };
  int step = 0;
  DrawingWatcher watcher(Notebook(), [&](ReportPreviewPage& page) {
    const int now = page.GetPreview()->DrawingPageNumber();
    look(page, "while drawn");
    wxWindow* bar = page.GetControlBar();
    if (step == 0 && now == 1) {
      step = 1;
      Click(bar->FindWindow(wxID_PREVIEW_LAST));
      look(page, "Last asked");
    } else if (step == 1 && now == 3) {
      step = 2;
      PressEscape(page.GetCanvas());
    } else if (step == 3 && now == 1) {
      step = 4;
      Click(bar->FindWindow(wxID_PREVIEW_NEXT));
      look(page, "Next asked");
    } else if (step == 4 && now == 2) {
      step = 5;
      PressEscape(page.GetCanvas());
    }
  });
  ModalScript script;
  ReportPreviewPage* page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  ReportPrintPreview* preview = page->GetPreview();
  const auto ended = [&](int at) {
    return RunDeferredCallsUntil([&] { return step == at && preview->PageDrawn() && !preview->IsDrawing(); });
  };
  ASSERT_TRUE(ended(2));
  // The main loop's idle time between the pages, where the toolkit enables
  // the buttons.
  wxTheApp->ProcessIdle();
  look(*page, "page 3 drawn");
  step = 3;
  Click(page->GetControlBar()->FindWindow(wxID_PREVIEW_FIRST));
  look(*page, "First asked");
  ASSERT_TRUE(ended(5));
  watcher.Stop();
  EXPECT_EQ(preview->GetCurrentPage(), 2);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

struct TurnCase {
  const char* what;
  int button;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.what; }

class DISABLED_SlowPreviewTurn : public apptest::SlowPreviewPage, public ::testing::WithParamInterface<TurnCase> {};

// While a page of slow formulas is drawn (each takes about a second of
// processor time), the window repaints and hears its input between two
// looks within a bound of processor time, whatever the formula; so another
// page asked for is shown by the label and the page box that soon.
TEST_P(DISABLED_SlowPreviewTurn, TheWindowHearsItAndSaysThePageAskedForSoon) {
  const TurnCase& c = GetParam();
  std::vector<double> looks;
  Clock::time_point since{};
  wxString wanted;
  bool shown = false;
  DrawingWatcher watcher(frame_->GetNotebook(), [&](ReportPreviewPage& page) {
    const int drawn = page.GetPreview()->DrawingPageNumber();
    if (drawn == 1 && wanted.empty()) {
      // The watcher looks only while the page lets events through.
      looks.push_back(testsupport::ProcessorSeconds());
      if (since == Clock::time_point{}) since = Clock::now();
      if (Clock::now() < since + std::chrono::seconds(2)) return;
      Click(page.GetControlBar()->FindWindow(c.button));
      wanted = wxString::Format("Drawing page %d...", page.GetPreview()->GetCurrentPage());
      return;
    }
    if (wanted.empty() || drawn == 1) return;
    shown = shown || (Label(&page) == wanted && wanted == wxString::Format("Drawing page %s...",
                                                                          apptest::PageBoxText(&page)));
    PressEscape(page.GetCanvas());
  });
  ModalScript script;
  ReportPreviewPage* page = ShowReportPreview(frame_, report.get());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(RunDeferredCallsUntil([&] { return !wanted.empty() && page->GetPreview()->PageDrawn() &&
                                                 !page->GetPreview()->IsDrawing(); }));
  watcher.Stop();
  ASSERT_GE(looks.size(), 2u);
  double longest = 0;
  for (size_t i = 1; i < looks.size(); ++i) longest = std::max(longest, looks[i] - looks[i - 1]);
  EXPECT_LT(longest, 0.3) << looks.size() << " looks";
  EXPECT_TRUE(shown) << wanted;
}

INSTANTIATE_TEST_SUITE_P(Buttons, DISABLED_SlowPreviewTurn,
                         ::testing::Values(TurnCase{"Next", wxID_PREVIEW_NEXT}, TurnCase{"Last", wxID_PREVIEW_LAST}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
