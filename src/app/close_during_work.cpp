#include "app/close_during_work.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "app/window_work.h"

namespace {

// The close that cannot be refused whose handling the rule carries out: the
// filters see it again then.
const wxEvent*& ForcedCloseHandled() {
  static const wxEvent* event = nullptr;
  return event;
}

// Windows closed without a say during work, whose deletion waits until no
// work runs.
std::vector<wxWeakRef<wxWindow>>& Held() {
  static std::vector<wxWeakRef<wxWindow>> windows;
  return windows;
}

bool IsHeld(const wxWindow* window) {
  return std::any_of(Held().begin(), Held().end(), [window](const auto& held) { return held.get() == window; });
}

void Release(const wxWindow* window) {
  auto& held = Held();
  held.erase(std::remove_if(held.begin(), held.end(),
                            [window](const auto& one) { return !one || one.get() == window; }),
             held.end());
}

// Work may end while its command goes on, to a message or another step whose
// idle time would delete the window under the command: it goes once no work
// runs, first of what waits.
void DeleteOnceNoWorkRuns(wxWindow* window) {
  if (IsHeld(window)) return;
  Release(nullptr);
  Held().emplace_back(window);
  RequestFirstAfterWork(window, [window] {
    Release(window);
    if (!wxPendingDelete.Member(window)) wxPendingDelete.Append(window);
  });
}

}  // namespace

CloseDuringWork::CloseDuringWork(wxWindow* window)
    : top(window != nullptr ? wxGetTopLevelParent(window) : nullptr), forWindow(top != nullptr) {
  wxEvtHandler::AddFilter(this);
}

CloseDuringWork::~CloseDuringWork() {
  wxEvtHandler::RemoveFilter(this);
  if (held && top && !wxPendingDelete.Member(top.get())) DeleteOnceNoWorkRuns(top.get());
  for (const wxWeakRef<wxWindow>& window : refused) {
    // One that could not be refused came after: the window is going already.
    if (!window || (forced && window.get() == top.get())) continue;
    wxWindow* again = window.get();
    RequestAfterWork(again, [again] { again->Close(); });
  }
}

bool CloseDuringWork::EndsWork() const { return asked || WindowGoing(); }

bool CloseDuringWork::WindowGoing() const {
  if (forced) return true;
  if (!forWindow) return false;
  if (!top) return true;
  return top->IsBeingDeleted() || wxPendingDelete.Member(top.get()) || IsHeld(top.get());
}

int CloseDuringWork::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CLOSE_WINDOW) return Event_Skip;
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (window == nullptr || window == allowed) return Event_Skip;
  auto& close = static_cast<wxCloseEvent&>(event);
  const bool ours = forWindow && window == top.get();
  if (!close.CanVeto()) {
    if (ours) forced = true;
    if (!ours || ForcedCloseHandled() == &event) return Event_Skip;
    // The window's own handling goes on now; its deletion waits for the
    // work, also for work that runs a modal loop, whose idle time would
    // otherwise delete the window, and its dialog with it, under the work.
    ForcedCloseHandled() = &event;
    window->ProcessWindowEvent(close);
    ForcedCloseHandled() = nullptr;
    if (wxPendingDelete.Member(window)) {
      wxPendingDelete.DeleteObject(window);
      held = true;
    }
    return Event_Processed;
  }
  if (ours) asked = true;
  close.Veto();
  const bool known = std::any_of(refused.begin(), refused.end(), [window](const auto& seen) { return seen.get() == window; });
  if (!known) refused.emplace_back(window);
  return Event_Processed;
}
