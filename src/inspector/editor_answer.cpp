#include "inspector/editor_answer.h"

bool TakeEditorAnswer(const wxString& given, const wxString& answer, wxVariant& value) {
  if (answer == given) return false;
  value = answer;
  return true;
}
