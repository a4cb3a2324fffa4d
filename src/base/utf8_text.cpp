/*
 * Converts between wxString and UTF-8 with the header's per-code-point encoder and decoder. Strict
 * and lenient decoding share Decode, and a validating measure counts UTF-16 units.
 */
#include "base/utf8_text.h"

#include <cstring>

namespace {

wxString Decode(const char* data, size_t length, bool strict) {
  wxString out;
  if (!data || length == 0) return out;
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    std::uint32_t cp = 0;
    const size_t len = DbDecodeUtf8Sequence(s, length, i, &cp);
    if (len == 0) {
      // Strict mode drops the whole text at the first invalid sequence rather than returning a
      // partial one.
      if (strict) return wxString();
      out += wxUniChar(0xFFFD);
      // Skipping one byte lets the next start afresh: E2 82 41 gives U+FFFD, U+FFFD, "A".
      ++i;
      continue;
    }
    out += wxUniChar(static_cast<wxUint32>(cp));
    i += len;
  }
  return out;
}

}  // namespace

std::string DbToUtf8(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  char bytes[4];
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const char* end = DbEncodeUtf8(bytes, static_cast<std::uint32_t>((*it).GetValue()));
    out.append(bytes, static_cast<size_t>(end - bytes));
  }
  return out;
}

wxString DbFromUtf8Strict(const char* data, size_t length) { return Decode(data, length, true); }

wxString DbFromUtf8(const char* data, size_t length) { return Decode(data, length, false); }

wxString DbFromUtf8(const char* text) { return text ? Decode(text, std::strlen(text), false) : wxString(); }

bool DbMeasureUtf8(const char* data, size_t n, std::uint64_t* units) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  std::uint64_t count = 0;
  while (i < n) {
    // ASCII runs, eight bytes at a time where possible.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      // Any byte with its high bit set ends the fast path; the byte loop below then takes the
      // ASCII bytes before it.
      if (word & 0x8080808080808080ull) break;
      i += 8;
      count += 8;
    }
    while (i < n && s[i] < 0x80) {
      ++i;
      ++count;
    }
    if (i >= n) break;
    std::uint32_t cp = 0;
    const size_t len = DbDecodeUtf8Sequence(s, n, i, &cp);
    if (len == 0) return false;
    count += cp > 0xFFFF ? 2 : 1;
    i += len;
  }
  // units only grows, and only for a fully valid input, so one total can gather several buffers.
  if (units) *units += count;
  return true;
}
