#pragma once
// What a row takes from the editor behind its button once the editor ends
// with its Save or OK: the editor's text, unless it is the text the row gave
// it. A Save without typing is no change, so the row's value and the report
// stay as they are.

#include <wx/string.h>
#include <wx/variant.h>

// True, with the answer in value, only when the answer differs from what
// the editor was given.
bool TakeEditorAnswer(const wxString& given, const wxString& answer, wxVariant& value);
