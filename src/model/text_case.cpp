/*
 * Maps capitals of a few scripts to small letters by fixed code-point arithmetic, so the result
 * never depends on the process locale; FoldCase folds each character and EqualsNoCase compares two
 * strings character by character through FoldChar.
 */
#include "model/text_case.h"

namespace quorvelmodel {

wxUniChar FoldChar(wxUniChar c) {
  const auto u = static_cast<unsigned long>(c.GetValue());
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? wxUniChar(u + 32) : c;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return wxUniChar(u + 32);
  if (u == 0x130) return wxUniChar('i');
  // In this block each capital is at an even code point with its small letter next, so 0x100
  // becomes 0x101 and 0x101 stays; the next block has odd capitals instead.
  if (u >= 0x100 && u <= 0x137) return (u % 2 == 0) ? wxUniChar(u + 1) : c;
  if (u >= 0x139 && u <= 0x148) return (u % 2 == 1) ? wxUniChar(u + 1) : c;
  if (u >= 0x14A && u <= 0x177) return (u % 2 == 0) ? wxUniChar(u + 1) : c;
  if (u == 0x178) return wxUniChar(0xFF);
  if (u >= 0x179 && u <= 0x17E) return (u % 2 == 1) ? wxUniChar(u + 1) : c;
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return wxUniChar(u + 32);
  if (u >= 0x410 && u <= 0x42F) return wxUniChar(u + 32);
  // Maps 0x400 to 0x450 (+80), while the block just above maps 0x410 to 0x430 (+32).
  if (u >= 0x400 && u <= 0x40F) return wxUniChar(u + 80);
  return c;
}

wxString FoldCase(const wxString& text) {
  wxString out;
  out.reserve(text.length());
  for (wxUniChar c : text) out += FoldChar(c);
  return out;
}

bool EqualsNoCase(const wxString& a, const wxString& b) {
  // Folding never changes the number of characters, so different lengths can never match.
  if (a.length() != b.length()) return false;
  auto ia = a.begin();
  auto ib = b.begin();
  for (; ia != a.end(); ++ia, ++ib) {
    if (FoldChar(*ia) != FoldChar(*ib)) return false;
  }
  return true;
}

}  // namespace quorvelmodel
