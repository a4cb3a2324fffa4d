#include "app/events_through.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace {

// A yield for some categories still dispatches the toolkit's timers, which
// send their events at once: each is held back for its owner's queue, which
// the yield does not empty. A repeating timer's tick is dropped instead; it
// ticks again.
class TimersHeldBack : public wxEventFilter {
 public:
  TimersHeldBack() { wxEvtHandler::AddFilter(this); }
  ~TimersHeldBack() override { wxEvtHandler::RemoveFilter(this); }
  TimersHeldBack(const TimersHeldBack&) = delete;
  TimersHeldBack& operator=(const TimersHeldBack&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_TIMER) return Event_Skip;
    auto& tick = static_cast<wxTimerEvent&>(event);
    if (tick.GetTimer().IsOneShot()) {
      if (auto* owner = dynamic_cast<wxEvtHandler*>(event.GetEventObject())) owner->QueueEvent(event.Clone());
    }
    return Event_Processed;
  }
};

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
  TimersHeldBack held;
  loop->YieldFor(categories);
  return true;
}

}  // namespace

bool LetEventsThrough(bool withInput) {
  // Never wxEVT_CATEGORY_ALL: that runs the deferred calls and idle handlers too.
  return YieldFor(withInput ? wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT : wxEVT_CATEGORY_UI);
}
