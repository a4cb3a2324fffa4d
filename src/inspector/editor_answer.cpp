/*
 * Strips NULs from the text before an editor receives it, and turns the editor's answer into a
 * change only when it differs from the text that was given.
 */
#include "inspector/editor_answer.h"

wxString TextForEditor(const wxString& text) {
  wxString held;
  held.reserve(text.length());
  for (const wxUniChar c : text) {
    if (c != '\0') held << c;
  }
  return held;
}

bool TakeEditorAnswer(const wxString& given, const wxString& answer, wxVariant& value) {
  if (answer == given) return false;
  value = answer;
  return true;
}
