#include "app/report_generation.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/generic/stattextg.h>

#include "app/close_during_work.h"
#include "app/events_through.h"
#include "app/preparation_guard.h"
#include "app/subreport_binding.h"
#include "base/debug_log.h"
#include "base/decimal_text.h"
#include "base/number_format.h"
#include "model/quorvel.h"
#include "run_support/generation_control.h"

namespace {

// The engine will serve this report from its cache: the run only rebuilds
// what it must and keeps the rows.
bool EngineWouldReuseRows(Quorvel& report) {
  return report.dataValid == 1 && report.BuildDataCacheKey(report.generation) == report.dataCacheKey;
}

wxString WithDetail(const wxString& text, const char* what) {
  const wxString detail = what ? wxString::FromUTF8(what) : wxString();
  return detail.empty() ? text : text + "\n" + detail;
}

wxString& FailureText() {
  static wxString text;
  return text;
}

bool& FailureWasCancel() {
  static bool cancelled = false;
  return cancelled;
}

std::chrono::milliseconds& DialogDelay() {
  static std::chrono::milliseconds delay{500};
  return delay;
}

std::function<void()>& WorkerEndedHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

wxString LastPreparationFailure() { return FailureText(); }
bool LastPreparationCancelled() { return FailureWasCancel(); }

wxString GenerationStageText(std::int32_t stage) {
  switch (stage) {
    case GenerationStage::Connecting: return _("Connecting to database...");
    case GenerationStage::ExecutingQuery: return _("Executing query...");
    case GenerationStage::ProcessingRows: return _("Processing rows...");
    case GenerationStage::EvaluatingFormulas: return _("Evaluating formulas...");
    case GenerationStage::PreparingCharts: return _("Preparing charts...");
    case GenerationStage::Finalizing: return _("Finalizing data...");
    case GenerationStage::DataReady: return _("Data ready.");
    case GenerationStage::Failed: return _("Generation failed.");
    case GenerationStage::Cancelled: return _("Generation cancelled.");
    case GenerationStage::TimedOut: return _("Generation timed out.");
    default: return _("Preparing report data...");
  }
}

bool EnsureReportDataPrepared(Quorvel* report, wxWindow* parent, bool force) {
  if (!GenerateReportData(report, parent, force)) return false;
  for (Quorvel* subreport : report->subReports) {
    if (!subreport) continue;
    BindSubreportParameters(*report, *subreport);
    if (!EnsureReportDataPrepared(subreport, parent, force)) return false;
  }
  return true;
}

bool GenerateReportData(Quorvel* report, wxWindow* parent, bool force) {
  if (!report) return false;
  // The data a preview shows now, kept aside in case this run does not end
  // with new ones (also data kept from an earlier run that did not).
  PreparedStateSnapshot previous;
  const bool holdsData = report->dataValid == 1 || report->rowCount > 0 || report->layoutValid;
  if (holdsData && (force || !EngineWouldReuseRows(*report))) previous.TakeFrom(*report);
  if (force) report->InvalidateData();

  if (!previous.HasData() && report->dataValid == 1 &&
      report->BuildDataCacheKey(report->generation) == report->dataCacheKey &&
      report->BuildChartsKey() == report->chartsKey) {
    return true;
  }

  std::int32_t result = GenerationResult::Failed;
  wxString message;
  bool userCancelled = false;
  bool windowGoing = false;
  {
    // Requests made meanwhile wait without a scope of work of its own: the
    // wait for the dialog lets only the display's events through, which
    // carry out none, and the dialog is modal, which the queue counts as work.
    PreparationBusyScope busy(report);
    ReportGenerationDialog dialog(parent, report);
    result = dialog.Run();
    message = dialog.GetErrorText();
    userCancelled = dialog.WasCancelRequested();
    windowGoing = dialog.WindowGoing();
  }
  const bool built = result == GenerationResult::Built || result == GenerationResult::CacheHit;
  if (built && !windowGoing) return true;

  if (!built && previous.HasData()) {
    // Back to be shown, not to be reused: the run that should have replaced
    // them did not, so the next generate, print or export reads the
    // database again.
    previous.RestoreInto(*report);
    report->dataValid = 0;
    report->dataCacheKey.clear();
  }
  DebugLog(wxString::Format("[Generate] report=\"%s\" result=%d cancelled=%d", report->name,
                            static_cast<int>(result), userCancelled ? 1 : 0));
  // A window closed without a say ends its command as a Cancel does,
  // whatever the run's end: no message over a window going (whose deletion
  // waits for the command), and no step after it (close_during_work.h).
  FailureWasCancel() = windowGoing || (result == GenerationResult::Cancelled && userCancelled);
  if (FailureWasCancel()) {
    FailureText() = GenerationStageText(GenerationStage::Cancelled);
    return false;
  }
  if (message.empty()) {
    message = result == GenerationResult::TimedOut ? _("Report generation timed out.")
                                                   : _("Cannot prepare report data.");
  }
  FailureText() = message;
  wxMessageBox(message, _("Generating report"), wxOK | wxICON_ERROR, parent);
  return false;
}

ReportGenerationDialog::ReportGenerationDialog(wxWindow* parent, Quorvel* r)
    : wxDialog(parent, wxID_ANY, _("Generating report"), wxDefaultPosition, wxSize(470, 190),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      report(r),
      control(std::make_shared<QuorvelGenerationControl>()),
      timer(this) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  stageLabel = new wxGenericStaticText(this, wxID_ANY, _("Preparing report data..."), wxDefaultPosition,
                                       wxDefaultSize, wxST_NO_AUTORESIZE);
  sizer->Add(stageLabel, 0, wxEXPAND | wxALL, 12);
  gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
  sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  // As tall as a line of text from the start, though empty.
  statsLabel = new wxGenericStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                       wxSize(-1, stageLabel->GetBestSize().y), wxST_NO_AUTORESIZE);
  sizer->Add(statsLabel, 0, wxEXPAND | wxALL, 12);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer(1);
  cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  row->Add(cancelButton, 0);
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizer(sizer);
  SetMinSize(wxSize(470, 190));
  CentreOnParent(wxBOTH);

  cancelButton->Bind(wxEVT_BUTTON, &ReportGenerationDialog::OnCancel, this);
  Bind(wxEVT_TIMER, &ReportGenerationDialog::OnTimer, this, timer.GetId());
  Bind(wxEVT_CLOSE_WINDOW, &ReportGenerationDialog::OnClose, this);
}

ReportGenerationDialog::~ReportGenerationDialog() {
  timer.Stop();
  if (!done.load()) control->RequestCancel(CancelReason::Cancelled);
  JoinWorker();
}

void ReportGenerationDialog::JoinWorker() {
  if (!joined && worker.joinable()) {
    worker.join();
    joined = true;
  }
}

std::int32_t ReportGenerationDialog::Run() {
  if (!report) {
    errorText = _("No report selected.");
    return GenerationResult::Failed;
  }
  if (!StartWorker()) {
    status = GenerationResult::Failed;
    done = true;
    return GenerationResult::Failed;
  }
  {
    // This dialog's close box is its Cancel.
    CloseDuringWork closing(GetParent());
    closing.Allow(this);
    closeRule = &closing;
    if (!WorkerEndsWithin(GenerationDialogDelay())) ShowUntilDone();
    if (WorkerEndedHook()) WorkerEndedHook()();
    // Also a close after the worker's end, which no Cancel answered.
    windowGoing = closing.WindowGoing();
    closeRule = nullptr;
  }
  JoinWorker();
  return status.load();
}

bool ReportGenerationDialog::StartWorker() {
  try {
    worker = std::thread(&ReportGenerationDialog::WorkerMain, this);
  } catch (const std::bad_alloc&) {
    errorText = _("Not enough memory to start report generation.");
  } catch (const std::exception& e) {
    errorText = WithDetail(_("Cannot start the report generation worker."), e.what());
  } catch (...) {
    errorText = _("Unknown error while starting report generation.");
  }
  return worker.joinable();
}

bool ReportGenerationDialog::WorkerEndsWithin(std::chrono::milliseconds delay) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point showAt = Clock::now() + delay;
  std::unique_lock<std::mutex> lock(doneMutex);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (done.load()) return true;
    if (now >= showAt) return false;
    // The worker's end wakes the wait at once; else the windows repaint at
    // the interval a layout's progress lets them (input waits meanwhile).
    const Clock::time_point until = std::min(showAt, now + kEventsThroughInterval);
    if (doneSignal.wait_until(lock, until, [this] { return done.load(); })) return true;
    lock.unlock();
    LetEventsThrough(false);
    EndIfWindowGoing();
    lock.lock();
  }
}

void ReportGenerationDialog::ShowUntilDone() {
  // It shows the stage reached by now, not the first one.
  ShowProgress();
  timer.Start(100, wxTIMER_CONTINUOUS);
  ShowModal();
}

void ReportGenerationDialog::WorkerMain() {
  wxString error;
  std::int32_t result = GenerationResult::Failed;
  try {
    result = report->GenerateWithControl(report->GetGenerationSettings(), control, &error);
  } catch (const std::bad_alloc&) {
    result = GenerationResult::Failed;
    error = wxString::FromUTF8("Not enough memory to generate report data.");
  } catch (const std::exception& e) {
    result = GenerationResult::Failed;
    error = WithDetail(wxString::FromUTF8("Unexpected report generation error."), e.what());
  } catch (...) {
    result = GenerationResult::Failed;
    error = wxString::FromUTF8("Unknown report generation error.");
  }
  errorText = error;
  status = result;
  {
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
  }
  doneSignal.notify_all();
  // Close at once instead of on the next tick; the queued call dies with the
  // dialog, which joins this thread before it goes (a dialog that never
  // showed never runs it).
  CallAfter([this] { ShowProgressAndFinish(); });
}

void ReportGenerationDialog::OnTimer(wxTimerEvent&) {
  EndIfWindowGoing();
  ShowProgressAndFinish();
}

void ReportGenerationDialog::EndIfWindowGoing() {
  // As the user's Cancel: no message follows, the close says why.
  if (closeRule != nullptr && closeRule->EndsWork() && !cancelRequested) RequestCancel();
}

void ReportGenerationDialog::ShowProgressAndFinish() {
  // Read before the progress: once the worker is done, the progress read
  // after it is the final one the user sees.
  const bool finished = done.load();
  ShowProgress();
  if (finished) FinishIfDone();
}

void ReportGenerationDialog::ShowProgress() {
  const GenerationProgress progress = control->GetProgress();
  const int percent = progress.percent < 0 ? 0 : (progress.percent > 100 ? 100 : progress.percent);
  if (gauge->GetValue() != percent) gauge->SetValue(percent);
  ShowText(stageLabel, GenerationStageText(progress.stage));
  // "Rows: %llu    Data: %.1f MiB", with a full stop in any locale.
  ShowText(statsLabel, "Rows: " + DecimalText(progress.rows) + "    Data: " +
                           FormatFixed(static_cast<double>(progress.bytes) / 1048576.0, 1) + " MiB");
}

void ReportGenerationDialog::ShowText(wxGenericStaticText* label, const wxString& text) {
  if (label->GetLabel() != text) label->SetLabel(text);
}

void ReportGenerationDialog::RequestCancel() {
  if (done.load()) return;
  cancelRequested = true;
  control->RequestCancel(CancelReason::Cancelled);
  cancelButton->Disable();
  ShowText(stageLabel, _("Cancelling generation..."));
}

void ReportGenerationDialog::OnCancel(wxCommandEvent&) { RequestCancel(); }

void ReportGenerationDialog::FinishIfDone() {
  if (!done.load()) return;
  timer.Stop();
  JoinWorker();
  if (IsModal()) {
    const std::int32_t result = status.load();
    EndModal(result == GenerationResult::Built || result == GenerationResult::CacheHit ? wxID_OK : wxID_CANCEL);
  }
}

void ReportGenerationDialog::OnClose(wxCloseEvent& event) {
  if (done.load()) {
    FinishIfDone();
    return;
  }
  RequestCancel();
  if (event.CanVeto()) {
    event.Veto();
    return;
  }
  JoinWorker();
  event.Skip();
}

std::chrono::milliseconds GenerationDialogDelay() { return DialogDelay(); }

void SetGenerationDialogDelayForTesting(std::chrono::milliseconds delay) { DialogDelay() = delay; }

void SetWorkerEndedHookForTesting(std::function<void()> hook) { WorkerEndedHook() = std::move(hook); }
