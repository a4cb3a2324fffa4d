#pragma once
// Preparing a report's data from the user interface: the one entry point
// (EnsureReportDataPrepared), the skip when the data are current, and the
// modal progress dialog that runs the engine on a worker thread. The dialog
// shows only once the run has taken a moment; until then the window's
// thread waits for the worker, the windows repaint and take no input. A
// close of the window asked for meanwhile ends the run (close_during_work.h).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/timer.h>

class CloseDuringWork;
class Quorvel;
class QuorvelGenerationControl;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxGauge;
class wxGenericStaticText;
class wxTimerEvent;
class wxWindow;

// The report, then depth first each live subreport bound from its parent;
// false at the first report that could not be prepared (already reported
// to the user).
bool EnsureReportDataPrepared(Quorvel* report, wxWindow* parent, bool force);
// One report without its subreports.
bool GenerateReportData(Quorvel* report, wxWindow* parent, bool force);

// Why the last GenerateReportData that returned false did not prepare its
// report: the engine's or the dialog's message, or the cancelled text.
wxString LastPreparationFailure();
// Whether that was the user's Cancel, rather than a failure.
bool LastPreparationCancelled();

// The text shown for a GenerationStage; unknown stages read as preparing.
wxString GenerationStageText(std::int32_t stage);

// How long a run goes before its dialog shows: half a second unless a test
// set another delay.
std::chrono::milliseconds GenerationDialogDelay();
void SetGenerationDialogDelayForTesting(std::chrono::milliseconds delay);
// For tests: called on the window's thread once a run's worker has ended,
// while the run still answers a close of its window (none: nothing).
void SetWorkerEndedHookForTesting(std::function<void()> hook);

class ReportGenerationDialog : public wxDialog {
 public:
  ReportGenerationDialog(wxWindow* parent, Quorvel* report);
  ~ReportGenerationDialog() override;

  // Starts the worker, waits for it for the dialog's delay, then shows the
  // dialog modally with its timer; returns the GenerationResult once the
  // worker has ended and been joined.
  std::int32_t Run();

  const wxString& GetErrorText() const { return errorText; }
  bool WasCancelRequested() const { return cancelRequested; }
  // The run's window was closed without a say, or went, while it ran.
  bool WindowGoing() const { return windowGoing; }
  wxGenericStaticText* GetStageLabel() const { return stageLabel; }
  wxGenericStaticText* GetStatsLabel() const { return statsLabel; }
  wxButton* GetCancelButton() const { return cancelButton; }
  wxGauge* GetGauge() const { return gauge; }
  // The worker has been started (and not yet joined).
  bool WorkerStarted() const { return worker.joinable(); }

 private:
  void OnCancel(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  // A close of the window asked for meanwhile ends the run.
  void EndIfWindowGoing();
  bool StartWorker();
  // True once the worker has ended, false when the delay passed first.
  bool WorkerEndsWithin(std::chrono::milliseconds delay);
  void ShowUntilDone();
  void ShowProgressAndFinish();
  void ShowProgress();
  void OnClose(wxCloseEvent& event);
  void WorkerMain();
  void RequestCancel();
  void FinishIfDone();
  void JoinWorker();
  void ShowText(wxGenericStaticText* label, const wxString& text);

  Quorvel* report;
  // While Run waits for the worker.
  const CloseDuringWork* closeRule = nullptr;
  std::shared_ptr<QuorvelGenerationControl> control;
  wxTimer timer;
  wxGauge* gauge = nullptr;
  // Texts that the toolkit draws itself: a native label asks for a new
  // layout of the whole dialog at every change, and the display's answer to
  // that comes late on a busy machine, before the dialog may paint again.
  wxGenericStaticText* stageLabel = nullptr;
  wxGenericStaticText* statsLabel = nullptr;
  wxButton* cancelButton = nullptr;
  std::thread worker;
  std::atomic<bool> done{false};
  // The worker's end, for the wait before the dialog shows.
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  std::atomic<std::int32_t> status{2};
  bool cancelRequested = false;
  bool windowGoing = false;
  bool joined = false;
  wxString errorText;
};
