#pragma once
// Reads a report file: the checks before parsing, and whether a JSON value
// is a report object at all. The building steps are Quorvel members.

#include <string>

#include <wx/string.h>

#include "model/json_helpers.h"

// Deepest nesting of arrays and objects a report file may hold; deeper files
// are refused before they are parsed so no reader can exhaust the stack.
inline constexpr int kMaxReportJsonDepth = 200;

// An object whose "format" > "fmt" text is not empty, or that has one of the
// report keys.
bool IsReportJson(const JsonValue& value);

// Strict UTF-8 JSON, no byte order mark, nothing after the root value, no
// deeper nesting than kMaxReportJsonDepth. error (optional) says why not.
bool ParseReportFileBytes(const std::string& bytes, JsonDocument& document, wxString* error = nullptr);
