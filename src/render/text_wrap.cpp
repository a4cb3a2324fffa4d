// Word wrapping for growing texts; section measuring wraps with the same
// function so that a band is as tall as what is drawn in it.

#include "render/element_drawing.h"
#include "render/text_label.h"

wxString WrapText(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc) {
  wxString result;
  wxString line;
  std::int32_t lines = 0;
  bool firstWord = true;
  const size_t n = text.length();
  size_t i = 0;
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) break;
    size_t end = text.find(' ', i);
    if (end == wxString::npos) end = n;
    const wxString word = text.substr(i, end - i);
    i = end;
    wxString candidate = firstWord ? word : line + " " + word;
    firstWord = false;
    if (CachedTextExtent(dc, candidate).x > width) {
      ++lines;
      if (lines >= maxLines) break;  // this word and the rest are dropped
      result += line;
      result += '\n';
      line = word;
    } else {
      line.swap(candidate);
    }
  }
  return result + line;
}
