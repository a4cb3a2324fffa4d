#pragma once
// Lengths the way the report's limits and keys count them: in UTF-16 code
// units, although wxString holds UTF-32 here.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// A code point above U+FFFF counts 2.
inline std::size_t Utf16Length(const wxString& text) {
  const std::size_t n = text.length();
  std::size_t units = n;
  const wxStringCharType* p = text.wx_str();
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<std::uint32_t>(p[i]) > 0xFFFF) ++units;
  return units;
}
