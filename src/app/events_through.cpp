#include "app/events_through.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/progdlg.h>
#include <wx/print.h>
#include <wx/toplevel.h>

#include "app/preparation_guard.h"

namespace {

// The print framework's own dialog, which disables the other windows.
wxGenericProgressDialog* ShownProgressDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
    if (dialog != nullptr && dialog->IsShown()) return dialog;
  }
  return nullptr;
}

bool YieldFor(long categories) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop != nullptr && loop->IsYielding()) return false;
  // Outside a running loop (a test calling the export directly) a loop made
  // for the purpose yields, as the toolkit's own Yield does.
  std::unique_ptr<wxEventLoopBase> made;
  if (loop == nullptr && wxTheApp != nullptr && wxTheApp->GetTraits() != nullptr) {
    made.reset(wxTheApp->GetTraits()->CreateEventLoop());
    loop = made.get();
  }
  if (loop == nullptr) return false;
  loop->YieldFor(categories);
  return true;
}

}  // namespace

bool LetEventsThrough(bool withInput) { return YieldFor(withInput ? wxEVT_CATEGORY_ALL : wxEVT_CATEGORY_UI); }

bool LetInputThrough() {
  // Not wxEVT_CATEGORY_ALL: that would run the deferred calls and idle handlers too.
  return YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
}

bool PrintingHeartbeat(const Quorvel* report) {
  {
    PreparationBusyScope busy(report);
    LetEventsThrough(ShownProgressDialog() != nullptr);
  }
  const wxGenericProgressDialog* dialog = ShownProgressDialog();
  return !wxPrinterBase::sm_abortIt && !(dialog != nullptr && dialog->WasCancelled());
}
