/*
 * Reads report-file JSON leniently and writes text and colour members. Every getter goes through
 * FindJsonMember, so a null object, a non-object and a missing key all yield the default. The
 * numeric and boolean getters also accept values written as strings, and the two-key forms prefer
 * the long key. Text is converted to strict UTF-8 before it is stored.
 */
#include "model/json_helpers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/number_format.h"
#include "model/colour_text.h"

namespace {

// The stored length is used, so embedded NUL bytes are kept.
wxString FromUtf8(const JsonValue& value) {
  return wxString::FromUTF8(value.GetString(), value.GetStringLength());
}

// Truncates toward zero and fails only on NaN or infinity. Any finite value outside int32, on
// either side, yields int32 min and still succeeds: 7.9 gives 7, and 3e10 gives -2147483648.
bool DoubleToInt32(double d, std::int32_t& out) {
  if (!std::isfinite(d)) return false;
  const double t = std::trunc(d);
  if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      t > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    out = std::numeric_limits<std::int32_t>::min();
    return true;
  }
  out = static_cast<std::int32_t>(t);
  return true;
}

// A whole base-10 integer, leading blanks and a sign allowed.
bool ParseWholeInteger(const wxString& text, long long& out) {
  // Only spaces and tabs are skipped, and only before the sign.
  size_t i = 0;
  while (i < text.length() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < text.length() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = i;
  while (i < text.length() && text[i] >= '0' && text[i] <= '9') ++i;
  // At least one digit and nothing after the digits: "+", " 12 " and "1.0" fail, while " -7"
  // passes.
  if (i == digits || i != text.length()) return false;
  // substr(start) drops the leading blanks. A '+' is removed because from_chars does not accept
  // it.
  std::string ascii = text.substr(start).ToStdString();
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  long long value = 0;
  auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // A digit run too large for long long saturates to its sign's limit instead of failing, so it
  // still counts as nonzero.
  if (result.ec != std::errc()) value = ascii[0] == '-' ? std::numeric_limits<long long>::min()
                                                        : std::numeric_limits<long long>::max();
  out = value;
  return true;
}

}  // namespace

// Keys are compared by length, then by bytes, so case differences never match. Among duplicate
// keys, the first member wins.
const JsonValue* FindJsonMember(const JsonValue* object, const char* key) {
  if (!object || !object->IsObject() || !key) return nullptr;
  const rapidjson::SizeType length = static_cast<rapidjson::SizeType>(std::strlen(key));
  for (auto it = object->MemberBegin(); it != object->MemberEnd(); ++it) {
    if (it->name.IsString() && it->name.GetStringLength() == length &&
        std::memcmp(it->name.GetString(), key, length) == 0)
      return &it->value;
  }
  return nullptr;
}

wxString GetJsonString(const JsonValue* object, const char* key, const wxString& defaultValue) {
  const JsonValue* value = FindJsonMember(object, key);
  if (!value || !value->IsString()) return defaultValue;
  return FromUtf8(*value);
}

std::int32_t GetJsonInt(const JsonValue* object, const char* key, std::int32_t defaultValue) {
  const JsonValue* value = FindJsonMember(object, key);
  if (!value) return defaultValue;
  // Integers wrap to 32 bits rather than clamp: 4294967297 gives 1, and 2147483648 gives
  // -2147483648. A value above the int64 range reaches the Uint64 branch.
  if (value->IsInt64()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value->GetInt64()));
  if (value->IsUint64()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value->GetUint64()));
  std::int32_t out = defaultValue;
  // The remaining numbers are non-integers, truncated: 12.9 gives 12.
  if (value->IsNumber()) return DoubleToInt32(value->GetDouble(), out) ? out : defaultValue;
  if (value->IsString()) {
    double d = 0;
    // A string is parsed as a number and then truncated the same way. An unparsable string yields
    // the default.
    if (!ParseNumber(FromUtf8(*value), d)) return defaultValue;
    return DoubleToInt32(d, out) ? out : defaultValue;
  }
  return defaultValue;
}

bool GetJsonBool(const JsonValue* object, const char* key, bool defaultValue) {
  const JsonValue* value = FindJsonMember(object, key);
  if (!value) return defaultValue;
  if (value->IsBool()) return value->GetBool();
  // An integer is true when its low 32 bits are nonzero, so 4294967296 reads as false.
  if (value->IsInt64()) return static_cast<std::uint32_t>(value->GetInt64()) != 0;
  if (value->IsUint64()) return static_cast<std::uint32_t>(value->GetUint64()) != 0;
  if (value->IsString()) {
    const wxString text = FromUtf8(*value);
    long long n = 0;
    // Whole-integer strings are tried before words, so "0" is false and " 5" is true. "true" and
    // "false" match in any case; any other text, such as "yes", keeps the default.
    if (ParseWholeInteger(text, n)) return n != 0;
    if (text.CmpNoCase("true") == 0) return true;
    if (text.CmpNoCase("false") == 0) return false;
  }
  return defaultValue;
}

double GetJsonDouble(const JsonValue* object, const char* key, double defaultValue) {
  const JsonValue* value = FindJsonMember(object, key);
  if (!value) return defaultValue;
  // Any JSON number, whole or not, is returned as a double.
  if (value->IsNumber()) return value->GetDouble();
  if (value->IsString()) {
    double d = 0;
    if (ParseNumber(FromUtf8(*value), d)) return d;
  }
  return defaultValue;
}

const JsonValue* FindJsonObject(const JsonValue* object, const char* key) {
  const JsonValue* value = FindJsonMember(object, key);
  return value && value->IsObject() ? value : nullptr;
}

const JsonValue* FindJsonArray(const JsonValue* object, const char* key) {
  const JsonValue* value = FindJsonMember(object, key);
  return value && value->IsArray() ? value : nullptr;
}

wxString GetJsonString2(const JsonValue* object, const char* longKey, const char* shortKey,
                        const wxString& defaultValue) {
  // The short key's text is decoded only when it is the one taken: a text
  // can be very long.
  const JsonValue* value = FindJsonMember(object, longKey);
  if (value && value->IsString()) return FromUtf8(*value);
  return GetJsonString(object, shortKey, defaultValue);
}

std::int32_t GetJsonInt2(const JsonValue* object, const char* longKey, const char* shortKey,
                         std::int32_t defaultValue) {
  // The short key's result is the default passed to the long-key lookup. The long key therefore
  // wins whenever it yields a usable value, and both keys are always looked up.
  return GetJsonInt(object, longKey, GetJsonInt(object, shortKey, defaultValue));
}

bool GetJsonBool2(const JsonValue* object, const char* longKey, const char* shortKey, bool defaultValue) {
  return GetJsonBool(object, longKey, GetJsonBool(object, shortKey, defaultValue));
}

// Each code point is encoded in one to four bytes. For example, U+00E9 becomes C3 A9, and U+1F600
// becomes F0 9F 98 80.
bool TextToStrictUtf8(const wxString& text, std::string& out) {
  out.clear();
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const std::uint32_t c = static_cast<std::uint32_t>((*it).GetValue());
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      // One bad code point rejects the whole text, so no partly converted output is left behind.
      out.clear();
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

void AddJsonString(JsonDocument& document, JsonValue* object, const char* key, const wxString& text) {
  if (!object || !object->IsObject()) return;
  std::string utf8;
  // The result is not checked. On failure utf8 has been cleared, so the member is written as "".
  TextToStrictUtf8(text, utf8);
  JsonAllocator& alloc = document.GetAllocator();
  // The key and the text are copied into the document's allocator, so neither has to outlive the
  // call. AddMember appends, so an existing key is not replaced.
  JsonValue name(key, alloc);
  JsonValue value(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()), alloc);
  object->AddMember(name, value, alloc);
}

wxString ColourToJsonText(const wxColour& colour) {
  if (!colour.IsOk()) return wxString();
  wxString text;
  // Opaque colours omit alpha. Otherwise, for example, alpha 128 gives 128/255, which to_chars
  // writes in fixed form as "0.502" regardless of locale.
  if (colour.Alpha() == wxALPHA_OPAQUE) {
    text << "rgb(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ")";
    return text;
  }
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, colour.Alpha() / 255.0, std::chars_format::fixed, 3);
  text << "rgba(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ", "
       << wxString(buffer, result.ptr - buffer) << ")";
  return text;
}

bool ColourFromJsonText(const wxString& text, wxColour& colour) { return ReadColourText(text, colour); }
