/*
 * Helpers for optional error text; a null pointer is ignored.
 */
#include "db/error_text.h"

bool SetErrorText(wxString* error, const wxString& message) {
  if (error) *error = message;
  return false;
}

void ClearErrorText(wxString* error) {
  if (error) error->clear();
}

wxString ClosedAfterStopText(const wxString& reason) {
  const wxString closed = "The connection was closed because the server did not stop in time.";
  // An empty reason yields the sentence alone; otherwise the two are joined by one space.
  return reason.empty() ? closed : reason + " " + closed;
}
