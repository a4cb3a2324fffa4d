#pragma once
// Reading a colour written in a report file or a rule: a name, "#RRGGBB",
// "rgb(r, g, b)" or "rgba(r, g, b, a)".

#include <wx/colour.h>
#include <wx/string.h>

// True and the colour when the text names one; out is written only then.
// Components outside their range are clipped (0..255, alpha 0..1), as CSS
// does; an alpha that is no finite number is unreadable.
bool ReadColourText(const wxString& text, wxColour& out);
