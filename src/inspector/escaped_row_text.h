#pragma once
// A text written with the property grid's escape sequences: line breaks,
// carriage returns, tabs and backslashes as backslash sequences, so that
// every text has exactly one one-line form and reads back as it was; a
// text's own backslashes are doubled, never read as escapes. The toolkit's
// multi-line editor takes and gives its text this way. The label's row
// shows its text this way too, with the other control characters as a
// backslash, "x" and two hex digits: its entry cuts a text at a NUL and
// shows none of them.

#include <wx/string.h>

// The text with the grid's escapes, as the toolkit's editor reads them.
wxString TextWithGridEscapes(const wxString& text);

// The text as the label's row shows it.
wxString TextWithRowEscapes(const wxString& text);

// What an escaped text of either form stands for: each escape sequence
// becomes its character, and a backslash before anything else (or at the
// end) stays as it was typed. "\x" and two hex digits is read only for the
// characters the row writes that way, so "\x41" stays as typed.
wxString TextFromGridEscapes(const wxString& escaped);
