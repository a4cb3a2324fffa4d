/*
 * Reads colour text. The rgb( and rgba( forms are split at commas and read component by component
 * here; any other text goes to wxColour::Set. The output colour is assigned only on success.
 */
#include "model/colour_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/number_format.h"

namespace {

wxString TrimmedPart(const wxString& text) {
  wxString part = text;
  part.Trim(true).Trim(false);
  return part;
}

// [+-]digits, saturated; false for anything else.
bool ReadComponent(const wxString& text, int& value) {
  const wxString part = TrimmedPart(text);
  size_t i = 0;
  if (i < part.length() && (part[i] == '+' || part[i] == '-')) ++i;
  // An empty part or a bare sign is unreadable.
  if (i == part.length()) return false;
  for (size_t k = i; k < part.length(); ++k)
    if (part[k] < '0' || part[k] > '9') return false;
  // The value is clamped to 0..255, so "300" gives 255 and "-5" gives 0.
  value = static_cast<int>(std::clamp<std::int64_t>(LeadingInteger(part), 0, 255));
  return true;
}

}  // namespace

bool ReadColourText(const wxString& text, wxColour& out) {
  if (text.empty()) return false;
  // The toolkit reads these forms with sscanf and asserts on an alpha far
  // outside 0..1 (its rounding leaves the int range), so they are read here.
  if (text.Left(3).IsSameAs("rgb", false)) {  // the toolkit takes any case
    // The prefix match ignores case, and so does the "a" of rgba.
    const bool withAlpha = text.length() > 3 && (text[3] == 'a' || text[3] == 'A');
    const size_t open = withAlpha ? 4 : 3;
    // The parenthesis must follow at once, so "rgb (1,2,3)" is unreadable.
    if (open >= text.length() || text[open] != '(') return false;
    // Anything after the first ')' is ignored.
    const size_t close = text.find(')', open);
    if (close == wxString::npos) return false;
    std::vector<wxString> parts;
    wxString inner = text.Mid(open + 1, close - open - 1);
    // Splits on every comma, keeping empty parts, so "rgb(1,2,3,)" has four parts and fails the
    // count.
    for (size_t start = 0;;) {
      const size_t comma = inner.find(',', start);
      parts.push_back(inner.Mid(start, comma == wxString::npos ? wxString::npos : comma - start));
      if (comma == wxString::npos) break;
      start = comma + 1;
    }
    if (parts.size() != (withAlpha ? 4u : 3u)) return false;
    int rgb[3];
    for (int k = 0; k < 3; ++k)
      if (!ReadComponent(parts[k], rgb[k])) return false;
    unsigned char alpha = wxALPHA_OPAQUE;
    if (withAlpha) {
      double a = 0;
      const wxString part = TrimmedPart(parts[3]);
      if (part.empty() || !ParseNumber(part, a) || !std::isfinite(a)) return false;
      // Alpha is clamped to 0..1 and then scaled: 0.5 gives lround(127.5) = 128.
      alpha = static_cast<unsigned char>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
    }
    out = wxColour(static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                   static_cast<unsigned char>(rgb[2]), alpha);
    return true;
  }
  wxColour parsed;
  // For other forms, both the toolkit's result and IsOk must hold.
  if (!parsed.Set(text) || !parsed.IsOk()) return false;
  out = parsed;
  return true;
}
