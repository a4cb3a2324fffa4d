#include "app/close_requests_refused.h"

#include <wx/window.h>

CloseRequestsRefused::CloseRequestsRefused(const wxWindow* const* allowed) : allowed(allowed) {
  wxEvtHandler::AddFilter(this);
}

CloseRequestsRefused::~CloseRequestsRefused() { wxEvtHandler::RemoveFilter(this); }

int CloseRequestsRefused::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CLOSE_WINDOW) return Event_Skip;
  if (allowed != nullptr && *allowed != nullptr && event.GetEventObject() == *allowed) return Event_Skip;
  auto& close = static_cast<wxCloseEvent&>(event);
  if (!close.CanVeto()) return Event_Skip;
  close.Veto();
  return Event_Processed;
}
