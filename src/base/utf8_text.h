#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

// Texts cross every database client library as UTF-8.

// The text as UTF-8 bytes.
std::string DbToUtf8(const wxString& text);

// Strict decoding: bytes that are not valid UTF-8 give an empty text.
wxString DbFromUtf8Strict(const char* data, size_t length);

// Lenient decoding for names and messages: invalid bytes become U+FFFD, so a
// server message in a wrong encoding is still shown.
wxString DbFromUtf8(const char* data, size_t length);
wxString DbFromUtf8(const char* text);  // null-terminated; null gives empty

// Writes the UTF-8 form of one code point at p (at most 4 bytes) and returns
// the end. Code points that UTF-8 cannot carry (lone surrogates, values past
// U+10FFFF) become U+FFFD, so the output is always valid.
inline char* DbEncodeUtf8(char* p, std::uint32_t c) {
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | (c >> 6));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    *p++ = static_cast<char>(0xF0 | (c >> 18));
    *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<char>(0xEF);
    *p++ = static_cast<char>(0xBF);
    *p++ = static_cast<char>(0xBD);
  }
  return p;
}

// Decodes the sequence at s[i] (i < n): its length, or 0 when it is not valid
// UTF-8 (a stray byte, a cut sequence, overlong forms and surrogates).
inline size_t DbDecodeUtf8Sequence(const unsigned char* s, size_t n, size_t i, std::uint32_t* cp) {
  const unsigned char c = s[i];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t len;
  std::uint32_t value;
  std::uint32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    value = c & 0x1F;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    value = c & 0x0F;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    value = c & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (len > n - i) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char t = s[i + k];
    if ((t & 0xC0) != 0x80) return 0;
    value = (value << 6) | (t & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return len;
}

// True when the bytes are valid UTF-8; their UTF-16 code units are then
// added to *units (when given).
bool DbMeasureUtf8(const char* data, size_t n, std::uint64_t* units);
