/*
 * Strips ASCII white space from both ends by moving two indices inward and taking one substring;
 * all-space input yields an empty string.
 */
#include "render/barcode/barcode_text.h"

namespace {

bool IsSpace(wxUniChar c) {
  const auto v = c.GetValue();
  return v == ' ' || v == '\t' || v == '\n' || v == '\r' || v == '\v' || v == '\f';
}

}  // namespace

wxString TrimBarcodeText(const wxString& text) {
  size_t begin = 0;
  size_t end = text.length();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}
