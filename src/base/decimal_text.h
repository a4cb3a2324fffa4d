#pragma once
// Integers as decimal digits, never grouped or otherwise touched by a
// locale: for keys and messages.

#include <charconv>
#include <cstddef>
#include <type_traits>

#include <wx/string.h>

template <typename Integer>
wxString DecimalText(Integer value) {
  static_assert(std::is_integral_v<Integer>);
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return wxString::FromAscii(buffer, static_cast<std::size_t>(result.ptr - buffer));
}
