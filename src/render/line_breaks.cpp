#include "render/line_breaks.h"

#include <cstddef>
#include <cstdint>

namespace {

// Every text drawn is scanned for these: two comparisons a character.
inline bool IsOtherBreak(wchar_t c) { return c == L'\r' || static_cast<std::uint32_t>(c) - 0x2028u <= 1u; }

// The first other break at or after from, or end.
const wchar_t* NextOtherBreak(const wchar_t* from, const wchar_t* end) {
  while (from != end && !IsOtherBreak(*from)) ++from;
  return from;
}

}  // namespace

const wxString& WithLineFeeds(const wxString& text, wxString& storage) {
  const wchar_t* data = text.wc_str();
  const std::size_t n = text.length();
  const wchar_t* other = NextOtherBreak(data, data + n);
  if (other == data + n) return text;
  storage.clear();
  storage.reserve(n);
  std::size_t from = 0;
  for (std::size_t at = static_cast<std::size_t>(other - data); at < n;
       at = static_cast<std::size_t>(NextOtherBreak(data + at, data + n) - data)) {
    storage.append(data + from, at - from);
    storage += '\n';
    // A line feed right after a carriage return belongs to the same break.
    at += (data[at] == L'\r' && at + 1 < n && data[at + 1] == L'\n') ? 2 : 1;
    from = at;
  }
  storage.append(data + from, n - from);
  return storage;
}
