#pragma once
// The text a drag from the explorer carries to the design page: fields
// separated by TAB. Inside a field a backslash escapes a TAB or another
// backslash, so any name (one ending in "\" or holding a TAB) goes through.

#include <vector>

#include <wx/string.h>

// The fields of a drag text; none for an empty text. A backslash before a
// TAB or a backslash stands for that character; any other backslash is kept.
std::vector<wxString> SplitDesignerDragText(const wxString& text);

// The drag text of the fields, each escaped so that the split gives them back.
wxString JoinDesignerDragText(const std::vector<wxString>& fields);
