#include "app/preview/preview_input_filter.h"

#include <wx/menu.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app/window_work.h"

namespace {

// Carried out once the page has ended, as the menu or the window would
// have carried it out then.
void QueueMenuCommand(const wxCommandEvent& command) {
  const int id = command.GetId();
  const int checked = command.GetInt();
  if (auto* menu = dynamic_cast<wxMenu*>(command.GetEventObject())) {
    RequestAfterWork(nullptr, [menu = wxWeakRef<wxMenu>(menu), id, checked] {
      if (menu) menu->SendEvent(id, checked);
    });
    return;
  }
  if (auto* window = dynamic_cast<wxWindow*>(command.GetEventObject())) {
    RequestAfterWork(window, [window, id, checked] {
      wxCommandEvent again(wxEVT_MENU, id);
      again.SetEventObject(window);
      again.SetInt(checked);
      window->ProcessWindowEvent(again);
    });
  }
}

}  // namespace

PreviewInputFilter::PreviewInputFilter(wxWindow* window_, WindowInputSeen* seen_)
    : window(window_), seen(seen_) {
  wxEvtHandler::AddFilter(this);
}

PreviewInputFilter::~PreviewInputFilter() { wxEvtHandler::RemoveFilter(this); }

int PreviewInputFilter::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
    seen->escape = true;
    return Event_Processed;
  }
  if (type == wxEVT_ENTER_WINDOW || type == wxEVT_LEAVE_WINDOW) return Event_Skip;
  if (type == wxEVT_MENU) {
    if (Inside(event.GetEventObject())) return Event_Skip;
    QueueMenuCommand(static_cast<wxCommandEvent&>(event));
    return Event_Processed;
  }
  const bool input = dynamic_cast<wxMouseEvent*>(&event) != nullptr || dynamic_cast<wxKeyEvent*>(&event) != nullptr;
  return !input || Inside(event.GetEventObject()) ? Event_Skip : Event_Processed;
}

bool PreviewInputFilter::Inside(wxObject* object) const {
  for (auto* at = dynamic_cast<wxWindow*>(object); at != nullptr; at = at->GetParent()) {
    if (at == window) return true;
    if (at->IsTopLevel()) return false;
  }
  return false;
}
