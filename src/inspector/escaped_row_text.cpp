#include "inspector/escaped_row_text.h"

#include <wx/propgrid/propgrid.h>

wxString TextWithGridEscapes(const wxString& text) {
  wxString escaped;
  wxPropertyGrid::CreateEscapeSequences(escaped, text);
  return escaped;
}

wxString TextFromGridEscapes(const wxString& escaped) {
  // The grid's own reader drops a backslash it does not know, which would
  // lose part of a typed path such as "C:\Data".
  wxString text;
  text.reserve(escaped.length());
  const size_t length = escaped.length();
  for (size_t i = 0; i < length; ++i) {
    const wxUniChar c = escaped[i];
    if (c != '\\' || i + 1 == length) {
      text << c;
      continue;
    }
    const wxUniChar next = escaped[i + 1];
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
