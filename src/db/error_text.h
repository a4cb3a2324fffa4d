#pragma once

#include <wx/string.h>

// Writes the message into the optional error text; always false so that a
// failure path can end with `return SetErrorText(error, "...");`.
bool SetErrorText(wxString* error, const wxString& message);

// Empties the optional error text.
void ClearErrorText(wxString* error);
