#include "engine/data_json_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Written in slices so that one huge text needs no huge reserve.
constexpr std::size_t kSliceBytes = 16384;
constexpr char kHex[] = "0123456789ABCDEF";

// 0 for a character written as it is, else the letter of its short escape,
// or 'u' for the \u00XX form.
constexpr unsigned char EscapeOf(std::uint32_t c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return c < 0x20 ? 'u' : 0;
  }
}

struct EscapeTable {
  unsigned char code[128];
  constexpr EscapeTable() : code() {
    for (std::uint32_t c = 0; c < 128; ++c) code[c] = EscapeOf(c);
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

void AppendJsonStringUtf8(ExportBuffer& out, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  out.Put('"');
  while (left > 0) {
    const std::size_t n = std::min(left, kSliceBytes);
    // Six bytes is the longest form of one byte (\u00XX).
    char* p = out.Reserve(n * 6);
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char c = s[i];
      // Bytes of characters past ASCII go out as they are.
      const unsigned char escape = c < 0x80 ? kEscapes.code[c] : 0;
      if (!escape) {
        *p++ = static_cast<char>(c);
      } else if (escape != 'u') {
        *p++ = '\\';
        *p++ = static_cast<char>(escape);
      } else {
        std::memcpy(p, "\\u00", 4);
        p[4] = kHex[c >> 4];
        p[5] = kHex[c & 0xF];
        p += 6;
      }
    }
    out.Commit(p);
    s += n;
    left -= n;
  }
  out.Put('"');
}

void AppendJsonString(ExportBuffer& out, const wxString& text) { AppendJsonStringUtf8(out, DbToUtf8(text)); }

void DataJsonWriter::NewLine(std::size_t depth) {
  char* p = out.Reserve(1 + 2 * depth);
  *p++ = '\n';
  std::memset(p, ' ', 2 * depth);
  out.Commit(p + 2 * depth);
}

void DataJsonWriter::BeforeValue() {
  if (levels.empty()) {
    wroteRoot = true;
    return;
  }
  Level& level = levels.back();
  if (level.object) {
    // The value follows its key on the same line.
    out.Append(": ", 2);
    return;
  }
  if (level.count++ > 0) out.Put(',');
  NewLine(levels.size());
}

void DataJsonWriter::Key(const char* name) {
  Level& level = levels.back();
  if (level.count++ > 0) out.Put(',');
  NewLine(levels.size());
  out.Put('"');
  out.Append(name, std::strlen(name));
  out.Put('"');
}

void DataJsonWriter::StartObject() {
  BeforeValue();
  out.Put('{');
  levels.push_back({true, 0});
}

void DataJsonWriter::StartArray() {
  BeforeValue();
  out.Put('[');
  levels.push_back({false, 0});
}

void DataJsonWriter::Close(char bracket) {
  const bool hadMembers = levels.back().count > 0;
  levels.pop_back();
  if (hadMembers) NewLine(levels.size());
  out.Put(bracket);
}

void DataJsonWriter::EndObject() { Close('}'); }
void DataJsonWriter::EndArray() { Close(']'); }

void DataJsonWriter::String(const wxString& text) {
  BeforeValue();
  AppendJsonString(out, text);
}

void DataJsonWriter::StringUtf8(std::string_view text) {
  BeforeValue();
  AppendJsonStringUtf8(out, text);
}

void DataJsonWriter::String(const char* ascii) { String(wxString::FromAscii(ascii)); }

void DataJsonWriter::Unsigned(std::uint64_t value) {
  BeforeValue();
  out.AppendUnsigned(value);
}
