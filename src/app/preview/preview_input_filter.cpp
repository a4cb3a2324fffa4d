#include "app/preview/preview_input_filter.h"

#include <wx/toplevel.h>
#include <wx/window.h>

PreviewInputFilter::PreviewInputFilter(wxWindow* window_, WindowInputSeen* seen_)
    : window(window_), top(wxGetTopLevelParent(window_)), seen(seen_) {
  wxEvtHandler::AddFilter(this);
}

PreviewInputFilter::~PreviewInputFilter() { wxEvtHandler::RemoveFilter(this); }

int PreviewInputFilter::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_CLOSE_WINDOW) {
    auto& close = static_cast<wxCloseEvent&>(event);
    if (event.GetEventObject() != top) return Event_Skip;
    if (!close.CanVeto()) {
      seen->closeForced = true;
      return Event_Skip;
    }
    close.Veto();
    seen->closeRefused = true;
    return Event_Processed;
  }
  if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
    seen->escape = true;
    return Event_Processed;
  }
  if (type == wxEVT_ENTER_WINDOW || type == wxEVT_LEAVE_WINDOW) return Event_Skip;
  const bool input = dynamic_cast<wxMouseEvent*>(&event) != nullptr ||
                     dynamic_cast<wxKeyEvent*>(&event) != nullptr || type == wxEVT_MENU;
  return !input || Inside(event.GetEventObject()) ? Event_Skip : Event_Processed;
}

bool PreviewInputFilter::Inside(wxObject* object) const {
  for (auto* at = dynamic_cast<wxWindow*>(object); at != nullptr; at = at->GetParent()) {
    if (at == window) return true;
    if (at->IsTopLevel()) return false;
  }
  return false;
}
