/*
 * Folds letters to lower case by fixed code point ranges: ASCII, Latin-1, Latin Extended-A, Greek
 * and Cyrillic capitals. DbLower and DbEqualsNoCase both apply this same per-character fold.
 */
#include "base/text_fold.h"

wchar_t DbFoldChar(wchar_t c) {
  const auto u = static_cast<unsigned long>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 32) : c;
  // 0xD7, the multiplication sign, has no lower form and is kept.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<wchar_t>(u + 32);
  if (u >= 0x100 && u <= 0x137 && u % 2 == 0) return static_cast<wchar_t>(u + 1);
  if (u >= 0x139 && u <= 0x148 && u % 2 == 1) return static_cast<wchar_t>(u + 1);
  if (u >= 0x14A && u <= 0x177 && u % 2 == 0) return static_cast<wchar_t>(u + 1);
  // Ÿ lies outside the Latin-1 range, so it is mapped by hand to ÿ at 0xFF.
  if (u == 0x178) return static_cast<wchar_t>(0xFF);
  if (u >= 0x179 && u <= 0x17E && u % 2 == 1) return static_cast<wchar_t>(u + 1);
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return static_cast<wchar_t>(u + 32);
  if (u >= 0x410 && u <= 0x42F) return static_cast<wchar_t>(u + 32);
  // Ѐ to Џ fold 80 up, to 0x450..0x45F.
  if (u >= 0x400 && u <= 0x40F) return static_cast<wchar_t>(u + 80);
  return c;
}

wxString DbLower(const wxString& text) {
  wxString out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    out += DbFoldChar(static_cast<wchar_t>((*it).GetValue()));
  }
  return out;
}

bool DbEqualsNoCase(const wxString& a, const wxString& b) {
  // Each fold maps one character to one character, so different lengths can never match.
  if (a.length() != b.length()) return false;
  wxString::const_iterator ia = a.begin();
  wxString::const_iterator ib = b.begin();
  for (; ia != a.end(); ++ia, ++ib) {
    if (DbFoldChar(static_cast<wchar_t>((*ia).GetValue())) != DbFoldChar(static_cast<wchar_t>((*ib).GetValue())))
      return false;
  }
  return true;
}
