#include "inspector/label_row_text.h"

#include <wx/propgrid/propgrid.h>

wxString LabelTextShownInRow(const wxString& text) {
  wxString shown;
  wxPropertyGrid::CreateEscapeSequences(shown, text);
  return shown;
}

wxString LabelTextReadFromRow(const wxString& shown) {
  // The grid's own reader drops a backslash it does not know, which would
  // lose part of a typed path such as "C:\Data".
  wxString text;
  text.reserve(shown.length());
  const size_t length = shown.length();
  for (size_t i = 0; i < length; ++i) {
    const wxUniChar c = shown[i];
    if (c != '\\' || i + 1 == length) {
      text << c;
      continue;
    }
    const wxUniChar next = shown[i + 1];
    if (next == '\\')
      text << '\\';
    else if (next == 'n')
      text << '\n';
    else if (next == 'r')
      text << '\r';
    else if (next == 't')
      text << '\t';
    else {
      text << c;
      continue;
    }
    ++i;
  }
  return text;
}
