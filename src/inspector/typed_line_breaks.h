#pragma once
// A label's text holds real line breaks. Where the user types it on one
// line, a backslash followed by "n" stands for a break: the row shows each
// break that way, and a committed text turns each typed one into a break.

#include <wx/string.h>

// Every backslash followed by "n" becomes a line break.
wxString ExpandTypedLineBreaks(const wxString& typed);

// Every line break (a CR LF pair counting as one) is shown as a backslash
// followed by "n".
wxString ShowLineBreaksAsTyped(const wxString& text);
