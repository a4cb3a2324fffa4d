/*
 * Converts between wxString and UTF-8 bytes. Encoding goes one code point at a time through
 * AppendUtf8. Decoding walks the bytes with DecodeOne, which accepts a whole valid sequence or
 * rejects it. Decode then turns a rejection into an empty text (strict) or into one U+FFFD for
 * that byte (lenient).
 */
#include "db/utf8_text.h"

#include <cstring>

namespace {

void AppendUtf8(std::string& out, unsigned long cp) {
  // Values past U+10FFFF and lone surrogates have no UTF-8 form, so they are written as U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Example, U+1F600 gives F0, 9F (0x1F), 98 (0x18), 80 (0x00).
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one sequence at data[i]; returns its length, 0 when invalid.
size_t DecodeOne(const unsigned char* s, size_t n, size_t i, unsigned long* cp) {
  const unsigned char c = s[i];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t len;
  unsigned long value;
  unsigned long min;
  if ((c & 0xE0) == 0xC0) {
    len = 2; value = c & 0x1F; min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3; value = c & 0x0F; min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4; value = c & 0x07; min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the buffer is invalid rather than read past length.
  if (i + len > n) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i + k] & 0x3F);
  }
  // The min test refuses overlong forms: C0 80 would give 0, which needs only one byte.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return len;
}

wxString Decode(const char* data, size_t length, bool strict) {
  wxString out;
  if (!data || length == 0) return out;
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    unsigned long cp = 0;
    const size_t len = DecodeOne(s, length, i, &cp);
    if (len == 0) {
      if (strict) return wxString();
      out += wxUniChar(0xFFFD);
      // Only the lead byte is skipped, so the bytes after it can still start a valid sequence.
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
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    AppendUtf8(out, static_cast<unsigned long>((*it).GetValue()));
  }
  return out;
}

wxString DbFromUtf8Strict(const char* data, size_t length) { return Decode(data, length, true); }

wxString DbFromUtf8(const char* data, size_t length) { return Decode(data, length, false); }

wxString DbFromUtf8(const char* text) { return text ? Decode(text, std::strlen(text), false) : wxString(); }
