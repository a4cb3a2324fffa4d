#pragma once

#include <wx/string.h>

// Writes the message into the optional error text; always false so that a
// failure path can end with `return SetErrorText(error, "...");`.
bool SetErrorText(wxString* error, const wxString& message);

// Empties the optional error text.
void ClearErrorText(wxString* error);

// The error of a call that stopped for `reason` (a limit, the sink, a cancel,
// a time-out) and whose connection the driver then closed, because the server
// had not ended the statement when its time was up.
wxString ClosedAfterStopText(const wxString& reason);
