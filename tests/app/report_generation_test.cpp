// The progress dialog and the preparation of a report and its subreports
// from the user interface, driven through the real dialog under the toolkit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
// After the native one, which it would otherwise hide.
#include <wx/generic/stattextg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "app/output_commands.h"
#include "app/preparation_guard.h"
#include "app/quorvels_frame.h"
#include "app/report_generation.h"
#include "app_report_builder.h"
#include "frame_with_rows.h"
#include "modal_script.h"
#include "model/report_tables.h"
#include "platform/settings_store_location.h"
#include "run_support/generation_control.h"
#include "support/case_names.h"
#include "support/event_wait.h"
#include "support/idle_paints.h"
#include "support/processor_time.h"

namespace {

ReportGenerationDialog* OpenGenerationDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<ReportGenerationDialog*>(window)) {
      if (dialog->IsModal()) return dialog;
    }
  }
  return nullptr;
}

// Polls while a modal loop runs; once the condition holds on the open
// progress dialog, acts on it once.
class DialogWatcher : public wxTimer {
 public:
  using Check = std::function<bool(ReportGenerationDialog*)>;
  DialogWatcher(Check ready, std::function<void(ReportGenerationDialog*)> act)
      : ready(std::move(ready)), act(std::move(act)) {
    Start(15);
  }
  void Notify() override {
    ReportGenerationDialog* dialog = OpenGenerationDialog();
    if (!dialog || fired || !ready(dialog)) return;
    fired = true;
    act(dialog);
  }
  bool fired = false;

 private:
  Check ready;
  std::function<void(ReportGenerationDialog*)> act;
};

void PressCancel(ReportGenerationDialog* dialog) {
  wxButton* button = dialog->GetCancelButton();
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

bool QueryRunning(ReportGenerationDialog* dialog) {
  return dialog->GetStageLabel()->GetLabel() == "Executing query...";
}

class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "generation");
    frame->Show();
    db = apptest::MakeRowsDatabase(folder, "rows.db", 30);
    report = apptest::MakeRowsReport(db);
  }
  void TearDown() override {
    SetGenerationDialogDelayForTesting(std::chrono::milliseconds(500));
    report.reset();
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }

  TempFolder folder;
  std::string db;
  std::unique_ptr<Quorvel> report;
  wxFrame* frame = nullptr;
};

TEST(GenerationStageTextTest, EveryStageHasItsText) {
  const char* expected[] = {"Preparing report data...", "Connecting to database...", "Executing query...",
                            "Processing rows...",       "Evaluating formulas...",    "Preparing charts...",
                            "Finalizing data...",       "Data ready.",               "Generation failed.",
                            "Generation cancelled.",    "Generation timed out."};
  for (int stage = 0; stage <= 10; ++stage) EXPECT_EQ(GenerationStageText(stage), expected[stage]) << stage;
  EXPECT_EQ(GenerationStageText(-1), "Preparing report data...");
  EXPECT_EQ(GenerationStageText(11), "Preparing report data...");
}

TEST_F(GenerationTest, DialogRunsTheEngineAndEndsWithTheResult) {
  SetGenerationDialogDelayForTesting(std::chrono::milliseconds(0));
  ReportGenerationDialog dialog(frame, report.get());
  EXPECT_EQ(dialog.GetTitle(), "Generating report");
  EXPECT_EQ(dialog.GetName(), "dialog");
  EXPECT_EQ(dialog.GetStageLabel()->GetLabel(), "Preparing report data...");
  EXPECT_EQ(dialog.GetCancelButton()->GetId(), wxID_CANCEL);
  EXPECT_EQ(dialog.Run(), GenerationResult::Built);
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_EQ(dialog.GetStageLabel()->GetLabel(), "Data ready.");
  EXPECT_EQ(dialog.GetStatsLabel()->GetLabel(), "Rows: 30    Data: 0.0 MiB");
  EXPECT_EQ(dialog.GetGauge()->GetValue(), 100);
  EXPECT_EQ(report->rowCount, 30);
}

TEST_F(GenerationTest, DialogWithoutReportFailsWithoutShowing) {
  ReportGenerationDialog dialog(frame, nullptr);
  EXPECT_EQ(dialog.Run(), GenerationResult::Failed);
  EXPECT_EQ(dialog.GetErrorText(), "No report selected.");
}

TEST_F(GenerationTest, CancelStopsASlowQueryAndTheDialogEndsCancelled) {
  report->sql = apptest::SlowSql();
  bool busyDuringRun = false;
  DialogWatcher watcher(QueryRunning, [&](ReportGenerationDialog* dialog) {
    busyDuringRun = IsReportDataBusy(report.get());
    PressCancel(dialog);
    EXPECT_FALSE(dialog->GetCancelButton()->IsEnabled());
    EXPECT_EQ(dialog->GetStageLabel()->GetLabel(), "Cancelling generation...");
    PressCancel(dialog);  // a second press finds the button off and does nothing more
  });
  ReportGenerationDialog dialog(frame, report.get());
  PreparationBusyScope busy(report.get());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dialog.Run(), GenerationResult::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(watcher.fired);
  EXPECT_TRUE(busyDuringRun);
  EXPECT_TRUE(dialog.WasCancelRequested());
  EXPECT_EQ(dialog.GetStageLabel()->GetLabel(), "Generation cancelled.");
}

// The dialog's own ways out besides Cancel, which end the run as Cancel does.
struct DialogEndCase {
  const char* what;
  std::function<void(ReportGenerationDialog*)> end;
};

class DialogEnd : public GenerationTest, public ::testing::WithParamInterface<DialogEndCase> {};

TEST_P(DialogEnd, CancelsTheRunAndShowsNothing) {
  report->sql = apptest::SlowSql();
  report->generation.timeoutSeconds = 60;
  DialogWatcher watcher(QueryRunning, GetParam().end);
  ModalScript script;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the query ran on";
  EXPECT_TRUE(watcher.fired);
  EXPECT_EQ(script.generationDialogs, 1);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(LastPreparationCancelled());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DialogEnd,
    ::testing::Values(
        DialogEndCase{"close box",
                      [](ReportGenerationDialog* dialog) {
                        EXPECT_FALSE(dialog->Close(false));  // vetoed: the dialog stays until the worker ends
                      }},
        // As the toolkit hands a key to the dialog before its focused window.
        DialogEndCase{"Escape",
                      [](ReportGenerationDialog* dialog) {
                        wxKeyEvent key(wxEVT_CHAR_HOOK);
                        key.m_keyCode = WXK_ESCAPE;
                        key.SetEventObject(dialog);
                        dialog->ProcessWindowEvent(key);
                        EXPECT_TRUE(dialog->WasCancelRequested());
                      }}),
    testsupport::NameFromWhat());

// Watches the dialog's paints and the sizes of its windows.
class DialogLook : public wxEvtHandler {
 public:
  explicit DialogLook(ReportGenerationDialog* dialog) : dialog(dialog) {
    dialog->Bind(wxEVT_PAINT, &DialogLook::OnPaint, this);
    for (wxWindow* window : dialog->GetChildren()) window->Bind(wxEVT_SIZE, &DialogLook::OnSize, this);
    dialog->Bind(wxEVT_SIZE, &DialogLook::OnSize, this);
  }
  int paints = 0;
  std::chrono::steady_clock::time_point firstPaint;
  bool workerRanAtFirstPaint = false;
  bool cancelAtFirstPaint = false;
  int sizesAfterFirstPaint = 0;

 private:
  void OnPaint(wxPaintEvent& event) {
    if (paints++ == 0) {
      firstPaint = std::chrono::steady_clock::now();
      workerRanAtFirstPaint = dialog->WorkerStarted();
      cancelAtFirstPaint = dialog->GetCancelButton()->IsShown() && dialog->GetCancelButton()->IsEnabled();
    }
    event.Skip();
  }
  void OnSize(wxSizeEvent& event) {
    if (paints > 0) ++sizesAfterFirstPaint;
    event.Skip();
  }
  ReportGenerationDialog* dialog;
};

// A run that goes on shows its dialog once the delay has passed (never
// before it, however busy the machine), with the worker running since the
// start and Cancel ready; its progress then changes only texts and gauge.
TEST_F(GenerationTest, ASlowRunShowsItsDialogAfterTheDelayAndItsProgressLaysNothingOut) {
  report->sql = apptest::SlowSql();
  int looks = 0;
  DialogWatcher watcher(
      [&](ReportGenerationDialog* dialog) {
        // Some ticks after the stage and the counts first changed.
        if (QueryRunning(dialog) && !dialog->GetStatsLabel()->GetLabel().empty()) ++looks;
        return looks > 20;
      },
      PressCancel);
  ReportGenerationDialog dialog(frame, report.get());
  DialogLook look(&dialog);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dialog.Run(), GenerationResult::Cancelled);
  EXPECT_TRUE(watcher.fired);
  ASSERT_GT(look.paints, 0);
  EXPECT_GE(look.firstPaint - start, GenerationDialogDelay());
  EXPECT_TRUE(look.workerRanAtFirstPaint);
  EXPECT_TRUE(look.cancelAtFirstPaint);
  EXPECT_EQ(look.sizesAfterFirstPaint, 0);
  EXPECT_EQ(dialog.GetStageLabel()->GetLabel(), "Generation cancelled.");
}

// Shown dialogs of the generation, seen by their first paint.
class GenerationDialogPaints : public wxEventFilter {
 public:
  GenerationDialogPaints() { wxEvtHandler::AddFilter(this); }
  ~GenerationDialogPaints() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT && dynamic_cast<ReportGenerationDialog*>(event.GetEventObject()))
      ++paints;
    return Event_Skip;
  }
  int paints = 0;
};

// A run over before the delay shows no dialog, for the report and for each
// of its subreports (each run has a delay of its own), and prepares the
// data; the next call finds them current. The delay is long here, so that
// a busy machine cannot make a quick run slow.
TEST_F(GenerationTest, AQuickRunShowsNoDialogAndPreparesTheData) {
  SetGenerationDialogDelayForTesting(std::chrono::hours(1));
  auto* child = apptest::MakeRowsReport(db, "child").release();
  child->isSubreport = true;
  child->sql = "SELECT id, name FROM t WHERE id <= 7 ORDER BY id";
  report->subReports.push_back(child);
  GenerationDialogPaints paints;
  ModalScript script;
  ASSERT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
  wxYield();
  EXPECT_EQ(script.generationDialogs, 0);
  EXPECT_EQ(paints.paints, 0);
  EXPECT_EQ(report->dataValid, 1);
  EXPECT_EQ(report->rowCount, 30);
  EXPECT_EQ(report->FindRow("row 17", 0), 16);
  EXPECT_EQ(child->rowCount, 7);
  EXPECT_FALSE(IsReportDataBusy(report.get()));
  EXPECT_TRUE(script.messages.empty());
  for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<ReportGenerationDialog*>(window), nullptr);
  const std::uint64_t revision = report->dataRevision;
  EXPECT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
  EXPECT_EQ(report->dataRevision, revision);
}

using apptest::CloseCase;

class CloseWhileTheRunWaits : public GenerationTest, public ::testing::WithParamInterface<CloseCase> {};

// A close of the window asked for while the run waits for its dialog ends
// the run soon, as a Cancel does, with no message; one that can be refused
// waits for the run and is asked again once it has returned, one that
// cannot goes on (the window goes once the command has returned).
// The query would run for a minute, into its time-out's message.
TEST_P(CloseWhileTheRunWaits, EndsTheRunAndTheWindowCloses) {
  const CloseCase& c = GetParam();
  SetGenerationDialogDelayForTesting(std::chrono::hours(1));
  report->sql = apptest::SlowSql();
  report->generation.timeoutSeconds = 60;
  bool asked = false;
  bool closedAtOnce = false;
  double processorAtClose = 0;
  testsupport::Ticker closer(
      [&] {
        if (asked || !IsReportDataBusy(report.get())) return;
        asked = true;
        processorAtClose = testsupport::ProcessorSeconds();
        closedAtOnce = frame->Close(c.force);
      },
      20);
  ModalScript script;
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  const double afterClose = testsupport::ProcessorSeconds() - processorAtClose;
  closer.Stop();
  ASSERT_TRUE(asked);
  EXPECT_LT(afterClose, 5.0 * testsupport::kProcessorTimeScale);
  EXPECT_EQ(closedAtOnce, c.force);
  EXPECT_EQ(script.generationDialogs, 0);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(LastPreparationCancelled());
  EXPECT_FALSE(IsReportDataBusy(report.get()));
  EXPECT_FALSE(wxPendingDelete.Member(frame)) << "the window would go at the next idle time, inside the command";
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return wxPendingDelete.Member(frame); }));
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseWhileTheRunWaits,
                         ::testing::Values(CloseCase{"forced", true}, CloseCase{"refusable", false}),
                         testsupport::NameFromWhat());

// A close that cannot be refused while the dialog shows ends the run too;
// the window, and the dialog it owns, go only after the command, though the
// dialog's loop has idle times meanwhile.
TEST_F(GenerationTest, AForcedCloseWhileTheDialogShowsEndsTheRunBeforeTheWindowGoes) {
  report->sql = apptest::SlowSql();
  report->generation.timeoutSeconds = 60;
  double processorAtClose = 0;
  DialogWatcher watcher(QueryRunning, [&](ReportGenerationDialog*) {
    processorAtClose = testsupport::ProcessorSeconds();
    EXPECT_TRUE(frame->Close(true));
  });
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  const double afterClose = testsupport::ProcessorSeconds() - processorAtClose;
  ASSERT_TRUE(watcher.fired);
  EXPECT_LT(afterClose, 5.0 * testsupport::kProcessorTimeScale);
  EXPECT_EQ(script.generationDialogs, 1);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(LastPreparationCancelled());
  EXPECT_FALSE(wxPendingDelete.Member(frame));
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return wxPendingDelete.Member(frame); }));
}

// The main window asked to close, as Alt+F4 asks, while Print Preview
// prepares its data: no preview is made, and once the command has returned
// the close is asked again, with the usual question about unsaved changes.
class CloseDuringAPreview : public apptest::FrameWithRows {
 protected:
  void SetUp() override {
    FrameWithRows::SetUp();
    frame->Show();
  }
  void TearDown() override {
    SetGenerationDialogDelayForTesting(std::chrono::milliseconds(500));
    FrameWithRows::TearDown();
  }
};

TEST_F(CloseDuringAPreview, TheWindowAsksAboutUnsavedChangesAfterTheCommand) {
  SetGenerationDialogDelayForTesting(std::chrono::hours(1));
  report->sql = apptest::SlowSql();
  report->generation.timeoutSeconds = 60;
  frame->SetReportModified(report.get(), true);
  bool inCommand = false;
  bool asked = false;
  bool askedInside = false;
  wxString question;
  testsupport::Ticker closer(
      [&] {
        if (asked || !IsReportDataBusy(report.get())) return;
        asked = true;
        EXPECT_FALSE(frame->Close(false));
      },
      20);
  ModalScript script;
  script.Custom([&](wxDialog* dialog) {
    question = dialog->GetTitle();
    askedInside = inCommand;
    return static_cast<int>(wxID_NO);  // Discard
  });
  inCommand = true;
  EXPECT_EQ(ShowReportPreview(frame, report.get()), nullptr);
  inCommand = false;
  closer.Stop();
  ASSERT_TRUE(asked);
  EXPECT_EQ(script.generationDialogs, 0);
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return wxPendingDelete.Member(frame); }));
  EXPECT_EQ(question, "Unsaved changes");
  EXPECT_FALSE(askedInside);
}

// A close that cannot be refused lands as the run ends, after its worker
// has ended and before what follows it: a message over the window, or the
// rest of the command.
struct EndCase {
  const char* name;
  const char* sql;  // null: the report's own query, which the run builds
  std::uint32_t timeoutSeconds;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// The message boxes shown, each answered once the idle time of a box's own
// loop has passed, in which the toolkit deletes the windows pending deletion.
class BoxesWithTheirIdleTime : public wxModalDialogHook {
 public:
  BoxesWithTheirIdleTime() { Register(); }
  ~BoxesWithTheirIdleTime() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<ReportGenerationDialog*>(dialog)) return wxID_NONE;
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    shown.push_back(box ? box->GetMessage() : dialog->GetTitle());
    wxTheApp->ProcessIdle();
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
  std::vector<wxString> shown;
};

class ForcedCloseAsTheRunEnds : public apptest::FrameWithRows, public ::testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override {
    FrameWithRows::SetUp();
    frame->Show();
    alive = frame;
  }
  void TearDown() override {
    SetWorkerEndedHookForTesting(nullptr);
    if (!alive) {
      // Gone under the test: nothing of it may be touched.
      wxTheApp->ProcessIdle();
      report.reset();
      settings.reset();
      return;
    }
    FrameWithRows::TearDown();
  }
  wxWeakRef<QuorvelsFrame> alive;
};

// Print Preview, whose run ends with its time-out, its failure or its data
// just as the window is closed without a say: no message is shown over the
// window going, no preview is made for it, and the window is deleted only
// once the command has returned.
TEST_P(ForcedCloseAsTheRunEnds, ShowsNothingAndTheWindowGoesAfterTheCommand) {
  const EndCase& c = GetParam();
  if (c.sql) report->sql = c.sql;
  GenerationSettings settings = report->GetGenerationSettings();
  settings.timeoutSeconds = c.timeoutSeconds;
  wxString error;
  ASSERT_TRUE(report->SetGenerationSettings(settings, &error)) << error;
  bool closed = false;
  SetWorkerEndedHookForTesting([&] { closed = frame->Close(true); });
  BoxesWithTheirIdleTime boxes;
  EXPECT_EQ(ShowReportPreview(frame, report.get()), nullptr) << "a preview made for a window going";
  SetWorkerEndedHookForTesting(nullptr);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(boxes.shown.empty()) << "shown over the window going: " << boxes.shown.front();
  ASSERT_TRUE(alive) << "the window was deleted inside the command";
  EXPECT_TRUE(LastPreparationCancelled());
  EXPECT_FALSE(wxPendingDelete.Member(frame)) << "the window would go at the next idle time, inside the command";
  EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 0u);
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return wxPendingDelete.Member(frame); }));
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(alive);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ForcedCloseAsTheRunEnds,
    ::testing::Values(EndCase{"TimedOut", apptest::SlowSql(), 1}, EndCase{"Failed", "SELECT * FROM missing_table", 120},
                      EndCase{"Built", nullptr, 120}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

using testsupport::PaintsAsked;

// The run, not shown yet, and its Cancel, which a test may press meanwhile.
ReportGenerationDialog* RunningDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<ReportGenerationDialog*>(window)) return dialog;
  }
  return nullptr;
}

// While the run waits for its dialog, a part of the window asked to repaint
// is painted; then the run is cancelled. The query would run for a minute.
TEST_F(GenerationTest, TheWindowRepaintsWhileTheRunWaitsForItsDialog) {
  SetGenerationDialogDelayForTesting(std::chrono::hours(1));
  report->sql = apptest::SlowSql();
  report->generation.timeoutSeconds = 60;
  auto* panel = new wxPanel(frame);
  frame->SendSizeEvent();
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return panel->IsShownOnScreen(); }));
  PaintsAsked paints(panel);
  bool cancelled = false;
  testsupport::Ticker looker(
      [&] {
        if (cancelled || !IsReportDataBusy(report.get())) return;
        if (!paints.asked) paints.Ask();
        if (!paints.painted) return;
        cancelled = true;
        ASSERT_NE(RunningDialog(), nullptr);
        PressCancel(RunningDialog());
      },
      20);
  ModalScript script;
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  looker.Stop();
  EXPECT_TRUE(paints.painted) << "the window did not repaint while the run waited for its dialog";
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(script.generationDialogs, 0);
  EXPECT_TRUE(script.messages.empty());
}

// The paints of the dialog's two texts, and its timer's ticks.
class TextPaints : public wxEvtHandler {
 public:
  explicit TextPaints(ReportGenerationDialog* dialog) : dialog(dialog) {
    dialog->GetStageLabel()->Bind(wxEVT_PAINT, &TextPaints::OnPaint, this);
    dialog->GetStatsLabel()->Bind(wxEVT_PAINT, &TextPaints::OnPaint, this);
    // Bound after the dialog's own handler, so called before it.
    dialog->Bind(wxEVT_TIMER, &TextPaints::OnTick, this);
  }
  ~TextPaints() override {
    dialog->GetStageLabel()->Unbind(wxEVT_PAINT, &TextPaints::OnPaint, this);
    dialog->GetStatsLabel()->Unbind(wxEVT_PAINT, &TextPaints::OnPaint, this);
    dialog->Unbind(wxEVT_TIMER, &TextPaints::OnTick, this);
  }
  int paints = 0;
  int ticks = 0;

 private:
  void OnPaint(wxPaintEvent& event) {
    ++paints;
    event.Skip();
  }
  void OnTick(wxTimerEvent& event) {
    ++ticks;
    event.Skip();
  }
  ReportGenerationDialog* dialog;
};

// While the query runs, tick after tick reads the same stage and counts: the
// texts stay as they are and are not drawn again (a text set anew is drawn
// again at every tick, ten times a second, however busy the display).
TEST_F(GenerationTest, TicksWithTheSameProgressDrawNoTextAgain) {
  report->sql = apptest::SlowSql();
  ReportGenerationDialog dialog(frame, report.get());
  TextPaints texts(&dialog);
  int paintsAtStart = -1;
  int ticksAtStart = 0;
  wxString stage, stats;
  int settledSince = -1;
  int paintsOverTicks = -1;
  int ticksCounted = 0;
  // Counted from once the texts have read the same for a few ticks and been
  // drawn, so that a late paint of their last change (a busy display) is
  // not counted; a text set anew at every tick would be drawn twice a tick.
  constexpr int kSettleTicks = 3;
  constexpr int kCountedTicks = 16;
  DialogWatcher watcher(
      [&](ReportGenerationDialog* shown) {
        if (!QueryRunning(shown) || shown->GetStatsLabel()->GetLabel().empty()) return false;
        if (paintsAtStart < 0) {
          const wxString nowStage = shown->GetStageLabel()->GetLabel();
          const wxString nowStats = shown->GetStatsLabel()->GetLabel();
          if (settledSince < 0 || nowStage != stage || nowStats != stats) {
            stage = nowStage;
            stats = nowStats;
            settledSince = texts.ticks;
            return false;
          }
          if (texts.paints == 0 || texts.ticks - settledSince < kSettleTicks) return false;
          paintsAtStart = texts.paints;
          ticksAtStart = texts.ticks;
          return false;
        }
        return texts.ticks - ticksAtStart >= kCountedTicks;
      },
      [&](ReportGenerationDialog* shown) {
        paintsOverTicks = texts.paints - paintsAtStart;
        ticksCounted = texts.ticks - ticksAtStart;
        // The same texts all along.
        EXPECT_EQ(shown->GetStageLabel()->GetLabel(), stage);
        EXPECT_EQ(shown->GetStatsLabel()->GetLabel(), stats);
        PressCancel(shown);
      });
  EXPECT_EQ(dialog.Run(), GenerationResult::Cancelled);
  ASSERT_TRUE(watcher.fired);
  EXPECT_GE(ticksCounted, kCountedTicks);
  // None, unless something else laid a window over the dialog meanwhile.
  EXPECT_LT(paintsOverTicks, ticksCounted / 2) << ticksCounted << " ticks";
}

TEST_F(GenerationTest, UnchangedDataAreNotGeneratedAgainUnlessForced) {
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  ASSERT_TRUE(GenerateReportData(report.get(), frame, false));
  EXPECT_EQ(script.generationDialogs, 1);
  EXPECT_TRUE(GenerateReportData(report.get(), frame, false));
  EXPECT_EQ(script.generationDialogs, 1);
  EXPECT_TRUE(GenerateReportData(report.get(), frame, true));
  EXPECT_EQ(script.generationDialogs, 2);
  // A changed query changes the data key.
  report->sql = "SELECT id, name FROM t WHERE id <= 5 ORDER BY id";
  EXPECT_TRUE(GenerateReportData(report.get(), frame, false));
  EXPECT_EQ(script.generationDialogs, 3);
  EXPECT_EQ(report->rowCount, 5);
}

TEST_F(GenerationTest, ChangingOnlyAChartRunsTheDialogAndKeepsTheRows) {
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  ASSERT_TRUE(GenerateReportData(report.get(), frame, false));
  const std::uint64_t revision = report->dataRevision;
  DragShape* chart = apptest::AddShape(report->sections[1], ShapeKind::Chart, "chart", 700, 60);
  chart->chart.title = "Sales";
  ASSERT_NE(report->BuildChartsKey(), report->chartsKey);
  EXPECT_TRUE(GenerateReportData(report.get(), frame, false));
  EXPECT_EQ(script.generationDialogs, 2);
  EXPECT_EQ(report->dataRevision, revision);  // rows served from the data cache
  EXPECT_EQ(report->BuildChartsKey(), report->chartsKey);
}

TEST_F(GenerationTest, CancelledRunKeepsThePreviousDataAndSaysWhy) {
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  ASSERT_TRUE(GenerateReportData(report.get(), frame, false));
  ASSERT_EQ(report->rowCount, 30);
  const wxString query = report->sql;
  DialogWatcher watcher(QueryRunning, PressCancel);
  report->sql = apptest::SlowSql();
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  EXPECT_TRUE(watcher.fired);
  EXPECT_EQ(script.generationDialogs, 2);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(LastPreparationFailure(), "Generation cancelled.");
  EXPECT_EQ(report->rowCount, 30);
  EXPECT_EQ(report->FindRow("row 17", 0), 16);
  EXPECT_FALSE(IsReportDataBusy(report.get()));
  // Kept to be shown, not reused: with the old query back, the next call
  // still reads the database.
  EXPECT_EQ(report->dataValid, 0);
  report->sql = query;
  EXPECT_TRUE(GenerateReportData(report.get(), frame, false));
  EXPECT_EQ(script.generationDialogs, 3);
  EXPECT_EQ(report->rowCount, 30);
}

TEST_F(GenerationTest, ForcedRunThatIsCancelledKeepsThePreviousData) {
  ModalScript script;
  ASSERT_TRUE(GenerateReportData(report.get(), frame, false));
  std::int32_t pages = 0, footer = 0, header = 0;
  ASSERT_GE(report->PreparePrinting(1000, &pages, &footer, &header, false), 0);
  const size_t laidOut = report->layoutPages.size();
  ASSERT_GT(laidOut, 0u);
  report->sql = apptest::SlowSql();
  // The key of the kept data no longer matches, so the next call tries again.
  DialogWatcher watcher(QueryRunning, PressCancel);
  EXPECT_FALSE(GenerateReportData(report.get(), frame, true));
  EXPECT_EQ(report->rowCount, 30);
  EXPECT_EQ(report->layoutPages.size(), laidOut);
}

struct FailureCase {
  const char* name;
  const char* sql;
  std::uint32_t timeoutSeconds;
  std::uint32_t maxDataMiB;
  const char* message;
};

class GenerationFailure : public GenerationTest, public ::testing::WithParamInterface<FailureCase> {};

// Also when the run ends before its dialog would show.
TEST_P(GenerationFailure, ShowsTheEngineMessageInTheGeneratingReportBox) {
  const FailureCase& c = GetParam();
  SetGenerationDialogDelayForTesting(std::chrono::hours(1));
  report->sql = c.sql;
  GenerationSettings settings = report->GetGenerationSettings();
  settings.timeoutSeconds = c.timeoutSeconds;
  settings.maxDataMiB = c.maxDataMiB;
  wxString error;
  ASSERT_TRUE(report->SetGenerationSettings(settings, &error)) << error;
  ModalScript script;
  script.Message();
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.generationDialogs, 0);
  EXPECT_EQ(script.messages[0].caption, "Generating report");
  EXPECT_TRUE(script.messages[0].style & wxICON_ERROR);
  EXPECT_TRUE(script.messages[0].message.Contains(c.message)) << script.messages[0].message;
  EXPECT_EQ(LastPreparationFailure(), script.messages[0].message);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, GenerationFailure,
    ::testing::Values(
        FailureCase{"QueryError", "SELECT * FROM missing_table", 120, 256, "no such table: missing_table"},
        FailureCase{"TimeOut", apptest::SlowSql(), 1, 256, "Report generation timed out."},
        FailureCase{"MemoryLimit",
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) "
                    "SELECT x, printf('%0500d', x) AS pad FROM c",
                    120, 1, "Report data memory limit exceeded."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A parent with three levels: the grandchild is bound from its own parent,
// after that parent was bound and prepared.
TEST_F(GenerationTest, SubreportsArePreparedDepthFirstBoundFromTheirParent) {
  GenerationDialogsAtOnce dialogsAtOnce;
  report->parameters->Add("Year", "2000", "");
  report->parameters->SetCurrentValue(0, "2024");
  auto* child = apptest::MakeRowsReport(db, "child").release();
  child->isSubreport = true;
  child->parameters->Add("ParentYear", "{??Year}", "");
  auto* grandchild = apptest::MakeRowsReport(db, "grandchild").release();
  grandchild->isSubreport = true;
  grandchild->parameters->Add("Inherited", "{??ParentYear}", "");
  child->subReports.push_back(grandchild);
  report->subReports.push_back(nullptr);
  report->subReports.push_back(child);
  ModalScript script;
  ASSERT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
  EXPECT_EQ(script.generationDialogs, 3);
  EXPECT_EQ(child->parameters->GetCurrentValue(0), "2024");
  EXPECT_EQ(grandchild->parameters->GetCurrentValue(0), "2024");
  EXPECT_EQ(grandchild->rowCount, 30);
  EXPECT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
  EXPECT_EQ(script.generationDialogs, 3);
}

TEST_F(GenerationTest, AFailingSubreportStopsThePreparationAfterOneMessage) {
  GenerationDialogsAtOnce dialogsAtOnce;
  auto* failing = apptest::MakeRowsReport(db, "failing").release();
  failing->sql = "SELECT nonsense FROM nowhere";
  auto* later = apptest::MakeRowsReport(db, "later").release();
  report->subReports = {failing, later};
  ModalScript script;
  script.Message();
  EXPECT_FALSE(EnsureReportDataPrepared(report.get(), frame, false));
  EXPECT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.generationDialogs, 2);
  EXPECT_EQ(report->dataValid, 1);
  EXPECT_EQ(later->dataValid, 0);
}

TEST_F(GenerationTest, AReportWithoutQueryIsPreparedEmpty) {
  report->sql.clear();
  ModalScript script;
  EXPECT_TRUE(GenerateReportData(report.get(), frame, false));
  EXPECT_EQ(report->rowCount, 0);
  EXPECT_FALSE(GenerateReportData(nullptr, frame, false));
}

TEST_F(GenerationTest, AMissingDatabaseFolderGivesAClearMessage) {
  report->connectionString = SqliteConnectionString(folder.File("gone/none.db"));
  ModalScript script;
  script.Message();
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_FALSE(script.messages[0].message.empty());
  EXPECT_EQ(script.messages[0].caption, "Generating report");
}

}  // namespace
