#pragma once
// The wrap the tests hold the layout's wrap against.

#include <cstdint>

#include <wx/dc.h>
#include <wx/string.h>

namespace wraptest {

// Word wrapping as written out plainly: every candidate line measured whole.
inline wxString PlainWrap(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc) {
  wxString result;
  wxString line;
  std::int32_t lines = 0;
  bool firstWord = true;
  for (size_t i = 0; i < text.length();) {
    while (i < text.length() && text[i] == ' ') ++i;
    if (i >= text.length()) break;
    size_t end = text.find(' ', i);
    if (end == wxString::npos) end = text.length();
    const wxString word = text.substr(i, end - i);
    i = end;
    const wxString candidate = firstWord ? word : line + " " + word;
    firstWord = false;
    if (dc.GetTextExtent(candidate).x > width) {
      if (++lines >= maxLines) break;
      result += line + "\n";
      line = word;
    } else {
      line = candidate;
    }
  }
  return result + line;
}

}  // namespace wraptest
