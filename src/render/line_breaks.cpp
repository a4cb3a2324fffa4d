#include "render/line_breaks.h"

#include <algorithm>
#include <cstddef>

namespace {

bool IsOtherBreak(wchar_t c) { return c == L'\r' || c == 0x2028 || c == 0x2029; }

}  // namespace

const wxString& WithLineFeeds(const wxString& text, wxString& storage) {
  const wchar_t* data = text.wc_str();
  const std::size_t n = text.length();
  const wchar_t* other = std::find_if(data, data + n, IsOtherBreak);
  if (other == data + n) return text;
  storage.clear();
  storage.reserve(n);
  std::size_t from = 0;
  for (std::size_t at = static_cast<std::size_t>(other - data); at < n;
       at = static_cast<std::size_t>(std::find_if(data + at, data + n, IsOtherBreak) - data)) {
    storage.append(data + from, at - from);
    storage += '\n';
    // A line feed right after a carriage return belongs to the same break.
    at += (data[at] == L'\r' && at + 1 < n && data[at + 1] == L'\n') ? 2 : 1;
    from = at;
  }
  storage.append(data + from, n - from);
  return storage;
}
