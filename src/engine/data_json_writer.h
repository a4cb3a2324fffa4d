#pragma once
// A streaming JSON writer for the data export: two spaces per level, every
// member and array element on its own line, ": " after a key, empty arrays
// and objects as [] and {}, no newline at the end. Strings are UTF-8 with
// only the escapes JSON requires (quote, backslash, control characters);
// "/" and non-ASCII characters are written as they are.

#include <cstdint>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "engine/data_export_output.h"

class DataJsonWriter {
 public:
  explicit DataJsonWriter(ExportBuffer& out) : out(out) {}

  void StartObject();
  void EndObject();
  void StartArray();
  void EndArray();
  // Keys are the export's own ASCII names.
  void Key(const char* name);
  void String(const wxString& text);
  void String(const char* ascii);
  // Valid UTF-8, such as a prepared cell's bytes.
  void StringUtf8(std::string_view text);
  void Unsigned(std::uint64_t value);

  // The rows stop early once a write to it failed.
  const ExportBuffer& Buffer() const { return out; }

  // Every container opened was closed again.
  bool Complete() const { return levels.empty() && wroteRoot; }

 private:
  struct Level {
    bool object;
    std::uint64_t count;
  };

  void BeforeValue();
  void NewLine(std::size_t depth);
  void Close(char bracket);
  void QuotedUtf8(const wxString& text);

  ExportBuffer& out;
  std::vector<Level> levels;
  bool wroteRoot = false;
};

// The JSON string form of a text with its quotes, as the writer puts it.
void AppendJsonString(ExportBuffer& out, const wxString& text);
void AppendJsonStringUtf8(ExportBuffer& out, std::string_view text);
