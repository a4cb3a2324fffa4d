#include "app/events_through.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/progdlg.h>
#include <wx/print.h>
#include <wx/toplevel.h>
#include <wx/window.h>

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

// Input for other windows than one is dropped while it is installed.
class WindowInputOnly : public wxEventFilter {
 public:
  WindowInputOnly(wxWindow* window, WindowInputSeen* seen)
      : window(window), top(wxGetTopLevelParent(window)), seen(seen) {
    wxEvtHandler::AddFilter(this);
  }
  ~WindowInputOnly() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CLOSE_WINDOW) {
      auto& close = static_cast<wxCloseEvent&>(event);
      if (event.GetEventObject() != top || !close.CanVeto()) return Event_Skip;
      close.Veto();
      seen->closeRefused = true;
      return Event_Processed;
    }
    if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
      seen->escape = true;
      return Event_Processed;
    }
    const bool input = dynamic_cast<wxMouseEvent*>(&event) != nullptr ||
                       dynamic_cast<wxKeyEvent*>(&event) != nullptr || type == wxEVT_MENU;
    return !input || Inside(event.GetEventObject()) ? Event_Skip : Event_Processed;
  }

 private:
  bool Inside(wxObject* object) const {
    for (auto* at = dynamic_cast<wxWindow*>(object); at != nullptr; at = at->GetParent()) {
      if (at == window) return true;
      if (at->IsTopLevel()) return false;
    }
    return false;
  }

  wxWindow* window;
  wxWindow* top;
  WindowInputSeen* seen;
};

}  // namespace

bool LetEventsThrough(bool withInput) { return YieldFor(withInput ? wxEVT_CATEGORY_ALL : wxEVT_CATEGORY_UI); }

bool LetWindowInputThrough(wxWindow* window, WindowInputSeen* seen) {
  if (window == nullptr || seen == nullptr) return false;
  WindowInputOnly only(window, seen);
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
