/*
 * Shows how far a report's pages have got while the window's thread works through them.
 * PdfExportPacing turns clock readings into three decisions: when to create the dialog, when to
 * refresh its figures and when to let events through. PagesProgress acts on them at each Step: it
 * builds the PdfExportDialog, disables the other windows and reports a Cancel or a close back to
 * the work. RunPdfExport feeds ExportPdfWithProgress's per-page callback into Step. Tests swap the
 * dialog delay and the clock through function-local statics read at each use.
 */
#include "app/pdf_export_progress.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/events_through.h"
#include "app/preparation_guard.h"
#include "app/shown_painted.h"
#include "base/decimal_text.h"
#include "model/quorvel.h"

namespace {

// A function-local static, so a test's new delay holds for every later progress.
std::chrono::milliseconds& DialogDelay() {
  static std::chrono::milliseconds delay{500};
  return delay;
}

// Empty by default, and PacingNow then reads the steady clock.
std::function<PdfExportPacing::Clock::time_point()>& TestClock() {
  static std::function<PdfExportPacing::Clock::time_point()> clock;
  return clock;
}

PdfExportPacing::Clock::time_point PacingNow() { return TestClock() ? TestClock()() : PdfExportPacing::Clock::now(); }

}  // namespace

// nextEvents_ starts at start, so the first At always lets events through. nextProgress_ needs no
// start value, because showing the dialog forces the first progress anyway.
PdfExportPacing::PdfExportPacing(Clock::time_point start, Clock::duration showDelay)
    : showAt_(start + showDelay), nextEvents_(start) {}

// With a 500 ms delay from 0: At(0) only lets events through. At(500) shows the dialog, its
// progress and events, and sets nextProgress_ to 600. At(550) shows no progress. At(600) shows it
// again.
PdfExportPacing::Step PdfExportPacing::At(Clock::time_point now) {
  Step step;
  if (!shown_ && now >= showAt_) {
    shown_ = true;
    step.showDialog = true;
  }
  if (shown_ && (step.showDialog || now >= nextProgress_)) {
    step.showProgress = true;
    nextProgress_ = now + kProgressInterval;
  }
  if (step.showDialog || now >= nextEvents_) {
    step.letEventsThrough = true;
    nextEvents_ = now + kEventsThroughInterval;
  }
  return step;
}

wxString PdfExportProgressText(std::int32_t written, std::int32_t pageCount) {
  // A page count of zero or less means layout is still running.
  if (pageCount <= 0) return _("Laying out pages...");
  // Keeps the text sane on odd counts: written 120 of 100 reads "100 of 100", and -3 reads "0 of
  // 100".
  const std::int32_t shown = std::clamp(written, 0, pageCount);
  return wxString::Format(_("%s of %s pages written"), DecimalText(static_cast<std::uint64_t>(shown)),
                          DecimalText(static_cast<std::uint64_t>(pageCount)));
}

PdfExportDialog::PdfExportDialog(wxWindow* parent, const wxString& title, const wxString& cancelling)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
               "dialog"),
      cancellingText(cancelling) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  progressLabel = new wxStaticText(this, wxID_ANY, PdfExportProgressText(0, 0));
  sizer->Add(progressLabel, 0, wxEXPAND | wxALL, 12);
  // Range 1 until the first ShowProgress, since a gauge's range must be positive.
  gauge = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
  sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer(1);
  cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  row->Add(cancelButton, 0);
  sizer->Add(row, 0, wxEXPAND | wxALL, 12);
  sizer->SetMinSize(FromDIP(wxSize(420, -1)));
  SetSizerAndFit(sizer);
  CentreOnParent(wxBOTH);

  cancelButton->Bind(wxEVT_BUTTON, &PdfExportDialog::OnCancel, this);
  Bind(wxEVT_CLOSE_WINDOW, &PdfExportDialog::OnClose, this);
}

void PdfExportDialog::ShowProgress(std::int32_t written, std::int32_t pageCount) {
  // Once cancelling, the label keeps the cancelling text and the figures stop.
  if (cancelRequested) return;
  // With a page count of 0 the range is 1 and the value 0, so the gauge shows empty.
  const int range = std::max(1, pageCount);
  if (gauge->GetRange() != range) gauge->SetRange(range);
  const int value = pageCount > 0 ? std::clamp(written, 0, pageCount) : 0;
  if (gauge->GetValue() != value) gauge->SetValue(value);
  const wxString text = PdfExportProgressText(written, pageCount);
  if (progressLabel->GetLabel() != text) progressLabel->SetLabel(text);
}

void PdfExportDialog::RequestCancel() {
  // A second Cancel or close changes nothing.
  if (cancelRequested) return;
  cancelRequested = true;
  cancelButton->Disable();
  progressLabel->SetLabel(cancellingText);
}

// Consumed, so that the dialog's own cancel handling does not hide it.
void PdfExportDialog::OnCancel(wxCommandEvent&) { RequestCancel(); }

void PdfExportDialog::OnClose(wxCloseEvent& event) {
  RequestCancel();
  // The export ends at its next heartbeat and takes the dialog away itself.
  if (event.CanVeto()) event.Veto();
}

PagesProgress::PagesProgress(wxWindow* parent, const Quorvel* report, const wxString& title,
                             const wxString& cancelling)
    : parent(parent),
      title(title),
      cancelling(cancelling),
      busy(report),
      closing(parent),
      pacing(PacingNow(), PdfExportDialogDelay()) {}

// The disabler goes first, so the other windows take input again before the dialog leaves. Hide
// takes the dialog off screen at once, because a top-level Destroy is deferred to idle time.
PagesProgress::~PagesProgress() {
  others.reset();
  if (dialog != nullptr) {
    dialog->Hide();
    dialog->Destroy();
  }
}

bool PagesProgress::Step(std::int32_t written, std::int32_t pageCount) {
  const PdfExportPacing::Step step = pacing.At(PacingNow());
  if (step.showDialog) {
    dialog = new PdfExportDialog(parent, title, cancelling);
    closing.Allow(dialog);
    dialog->ShowProgress(written, pageCount);
    // Made after the dialog exists and given it to skip, so only its Cancel stays usable.
    others = std::make_unique<wxWindowDisabler>(dialog);
    // The work goes back to it at once.
    ShowPainted(dialog);
  }
  if (dialog != nullptr && step.showProgress) dialog->ShowProgress(written, pageCount);
  // Input only once the dialog shows: before that, input meant for other
  // windows waits until the work is over.
  if (step.letEventsThrough) LetEventsThrough(dialog != nullptr);
  // False stops the export at this page.
  return !CancelRequested();
}

bool PagesProgress::CancelRequested() const {
  return (dialog != nullptr && dialog->WasCancelRequested()) || closing.EndsWork();
}

// Cleared first, so the caller only ever sees this run's error.
PdfExportResult RunPdfExport(wxWindow* parent, Quorvel* report, double scale, const wxString& path, wxString* error) {
  if (error != nullptr) error->clear();
  if (report == nullptr) {
    if (error != nullptr) *error = _("No report selected.");
    return PdfExportResult::Failed;
  }
  // Lives for the whole export; its destructor removes the dialog before the result is returned.
  PagesProgress progress(parent, report, _("Export PDF"), _("Cancelling export..."));
  return ExportPdfWithProgress(
      *report, scale, path,
      [&progress](std::int32_t written, std::int32_t pageCount) { return progress.Step(written, pageCount); },
      error);
}

std::chrono::milliseconds PdfExportDialogDelay() { return DialogDelay(); }

void SetPdfExportDialogDelayForTesting(std::chrono::milliseconds delay) { DialogDelay() = delay; }

void SetPagesProgressClockForTesting(std::function<PdfExportPacing::Clock::time_point()> clock) {
  TestClock() = std::move(clock);
}
