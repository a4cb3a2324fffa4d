#include "db/error_text.h"

bool SetErrorText(wxString* error, const wxString& message) {
  if (error) *error = message;
  return false;
}

void ClearErrorText(wxString* error) {
  if (error) error->clear();
}
