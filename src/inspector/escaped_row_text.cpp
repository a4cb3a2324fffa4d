#include "inspector/escaped_row_text.h"

#include <wx/propgrid/propgrid.h>

namespace {

// Control characters that have no escape of their own: C0 but tab, line
// break and carriage return, DEL and C1.
bool WrittenInHex(unsigned int code) {
  if (code == '\t' || code == '\n' || code == '\r') return false;
  return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

int HexDigit(wxUniChar c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
  return -1;
}

// The code of the two hex digits at `at`, or -1.
int HexPair(const wxString& text, size_t at) {
  if (at + 1 >= text.length()) return -1;
  const int high = HexDigit(text[at]);
  const int low = HexDigit(text[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

wxString TextWithGridEscapes(const wxString& text) {
  wxString escaped;
  wxPropertyGrid::CreateEscapeSequences(escaped, text);
  return escaped;
}

wxString TextWithRowEscapes(const wxString& text) {
  wxString escaped;
  escaped.reserve(text.length());
  for (const wxUniChar c : text) {
    const unsigned int code = c.GetValue();
    if (c == '\\')
      escaped << "\\\\";
    else if (c == '\n')
      escaped << "\\n";
    else if (c == '\r')
      escaped << "\\r";
    else if (c == '\t')
      escaped << "\\t";
    else if (WrittenInHex(code))
      escaped << wxString::Format("\\x%02x", code);
    else
      escaped << c;
  }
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
    const int code = next == 'x' ? HexPair(escaped, i + 2) : -1;
    if (next == '\\') {
      text << '\\';
    } else if (next == 'n') {
      text << '\n';
    } else if (next == 'r') {
      text << '\r';
    } else if (next == 't') {
      text << '\t';
    } else if (code >= 0 && WrittenInHex(static_cast<unsigned int>(code))) {
      text << wxUniChar(static_cast<unsigned int>(code));
      i += 3;
      continue;
    } else {
      text << c;
      continue;
    }
    ++i;
  }
  return text;
}
