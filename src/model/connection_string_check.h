#pragma once
// Whether a connection string can be used, without opening anything.

#include <wx/string.h>

// Not empty and accepted by ParseConnectionString.
bool IsValidConnectionString(const wxString& connectionString);

// The text with the value of every password entry emptied; the rest of the
// text stays as it was. Used before a string is written to a report file.
wxString RemoveConnectionStringPassword(const wxString& connectionString);
