/*
 * Registers itself as a global event filter for as long as it lives and vetoes every close request
 * that can be vetoed, except the allowed window's. Closes of the watched window are reported
 * through the two flags.
 */
#include "app/close_requests_refused.h"

#include <wx/window.h>

CloseRequestsRefused::CloseRequestsRefused(const wxWindow* const* allowed, const wxWindow* watched, bool* refused,
                                           bool* forced)
    : allowed(allowed), watched(watched), refused(refused), forced(forced) {
  wxEvtHandler::AddFilter(this);
}

CloseRequestsRefused::~CloseRequestsRefused() { wxEvtHandler::RemoveFilter(this); }

int CloseRequestsRefused::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CLOSE_WINDOW) return Event_Skip;
  // *allowed is read again at each event, so the dialog can be set after construction; a null
  // pointer, or one pointing at null, exempts nothing.
  if (allowed != nullptr && *allowed != nullptr && event.GetEventObject() == *allowed) return Event_Skip;
  auto& close = static_cast<wxCloseEvent&>(event);
  const bool watchedOne = watched != nullptr && event.GetEventObject() == watched;
  if (!close.CanVeto()) {
    if (watchedOne && forced != nullptr) *forced = true;
    return Event_Skip;
  }
  if (watchedOne && refused != nullptr) *refused = true;
  close.Veto();
  return Event_Processed;
}
