#pragma once
// A text written with the property grid's escape sequences: line breaks,
// carriage returns, tabs and backslashes as backslash sequences, so that
// every text has exactly one one-line form and reads back as it was; a
// text's own backslashes are doubled, never read as escapes. The label's row
// shows its text this way, and the toolkit's multi-line editor takes and
// gives its text this way.

#include <wx/string.h>

// The text with the grid's escapes.
wxString TextWithGridEscapes(const wxString& text);

// What an escaped text stands for: each escape sequence becomes its
// character, and a backslash before anything else (or at the end) stays as
// it was typed.
wxString TextFromGridEscapes(const wxString& escaped);
