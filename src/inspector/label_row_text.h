#pragma once
// A label's text on the one line of its property row. Line breaks, carriage
// returns, tabs and backslashes are written as the property grid's escape
// sequences, so every text has exactly one shown form and reads back as it
// was; a text's own backslashes are doubled, never read as escapes.

#include <wx/string.h>

// The text as the row shows it.
wxString LabelTextShownInRow(const wxString& text);

// What a row's text stands for: each escape sequence of the shown form
// becomes its character, and a backslash before anything else (or at the
// end) stays as it was typed.
wxString LabelTextReadFromRow(const wxString& shown);
