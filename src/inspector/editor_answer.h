#pragma once
// The text a row hands the editor behind its button, and what the row takes
// from the editor once it ends with its Save or OK: the editor's text,
// unless it is the text the row gave it. A Save without typing is no change,
// so the row's value and the report stay as they are.

#include <wx/string.h>
#include <wx/variant.h>

// The text less its NULs, which the toolkit's text controls cannot hold: a
// multi-line one refuses a text holding one whole, the formula editor cuts
// it there.
wxString TextForEditor(const wxString& text);

// True, with the answer in value, only when the answer differs from what
// the editor was given.
bool TakeEditorAnswer(const wxString& given, const wxString& answer, wxVariant& value);
