#include "app/close_during_work.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "app/window_work.h"

CloseDuringWork::CloseDuringWork(wxWindow* window)
    : top(window != nullptr ? wxGetTopLevelParent(window) : nullptr), forWindow(top != nullptr) {
  wxEvtHandler::AddFilter(this);
}

CloseDuringWork::~CloseDuringWork() {
  wxEvtHandler::RemoveFilter(this);
  for (const wxWeakRef<wxWindow>& window : refused) {
    // One that could not be refused came after: the window is going already.
    if (!window || (forced && window.get() == top.get())) continue;
    wxWindow* again = window.get();
    RequestAfterWork(again, [again] { again->Close(); });
  }
}

bool CloseDuringWork::EndsWork() const {
  if (asked || forced) return true;
  if (!forWindow) return false;
  if (!top) return true;
  return top->IsBeingDeleted() || wxPendingDelete.Member(top.get());
}

int CloseDuringWork::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CLOSE_WINDOW) return Event_Skip;
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (window == nullptr || window == allowed) return Event_Skip;
  auto& close = static_cast<wxCloseEvent&>(event);
  const bool ours = forWindow && window == top.get();
  if (!close.CanVeto()) {
    if (ours) forced = true;
    return Event_Skip;
  }
  if (ours) asked = true;
  close.Veto();
  const bool known = std::any_of(refused.begin(), refused.end(), [window](const auto& seen) { return seen.get() == window; });
  if (!known) refused.emplace_back(window);
  return Event_Processed;
}
