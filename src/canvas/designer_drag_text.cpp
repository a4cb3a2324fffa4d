/*
 * Splits the design page's drag text into TAB-separated fields and builds that text from fields,
 * with the same escaping on both sides.
 */
#include "canvas/designer_drag_text.h"

std::vector<wxString> SplitDesignerDragText(const wxString& text) {
  std::vector<wxString> fields;
  if (text.empty()) return fields;
  wxString field;
  for (auto it = text.begin(); it != text.end(); ++it) {
    const wxUniChar c = *it;
    if (c == '\\') {
      auto next = it;
      ++next;
      // A backslash at the end or before any other character stays literal, so "a\b" splits to the
      // one field "a\b", while a backslash before a TAB puts that TAB into the field.
      if (next != text.end() && (*next == '\t' || *next == '\\')) {
        field += *next;
        it = next;
        continue;
      }
      field += c;
    } else if (c == '\t') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field is pushed even when empty, so "a" followed by a TAB gives the two fields "a"
  // and "".
  fields.push_back(field);
  return fields;
}

wxString JoinDesignerDragText(const std::vector<wxString>& fields) {
  wxString text;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += '\t';
    for (const wxUniChar c : fields[i]) {
      if (c == '\\' || c == '\t') text += '\\';
      text += c;
    }
  }
  return text;
}
