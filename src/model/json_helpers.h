#pragma once
// Report-file JSON: value getters that never assert and never fail (a value of
// an unusable type counts as absent), and the writer's text and colour forms.

#include <cstdint>
#include <string>

#include <rapidjson/document.h>
#include <wx/colour.h>
#include <wx/string.h>

using JsonDocument = rapidjson::Document;
using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::Document::AllocatorType;

// First member whose key equals the key exactly; null when absent or when
// object is null or not an object.
const JsonValue* FindJsonMember(const JsonValue* object, const char* key);

wxString GetJsonString(const JsonValue* object, const char* key, const wxString& defaultValue);
std::int32_t GetJsonInt(const JsonValue* object, const char* key, std::int32_t defaultValue);
bool GetJsonBool(const JsonValue* object, const char* key, bool defaultValue);
double GetJsonDouble(const JsonValue* object, const char* key, double defaultValue);
const JsonValue* FindJsonObject(const JsonValue* object, const char* key);
const JsonValue* FindJsonArray(const JsonValue* object, const char* key);

// Long key, else short key, else the default.
wxString GetJsonString2(const JsonValue* object, const char* longKey, const char* shortKey,
                        const wxString& defaultValue);
std::int32_t GetJsonInt2(const JsonValue* object, const char* longKey, const char* shortKey,
                         std::int32_t defaultValue);
bool GetJsonBool2(const JsonValue* object, const char* longKey, const char* shortKey, bool defaultValue);

// Strict UTF-8: false (and empty output) for a lone surrogate or a value
// outside Unicode, which wx on Linux would otherwise let through.
bool TextToStrictUtf8(const wxString& text, std::string& out);

// Appends one text member; a text that cannot be converted strictly is "".
void AddJsonString(JsonDocument& document, JsonValue* object, const char* key, const wxString& text);

// "rgb(r, g, b)", "rgba(r, g, b, a)" with a three-decimal alpha and a point,
// or "" for an unset colour; independent of the locale.
wxString ColourToJsonText(const wxColour& colour);
// wxColour::Set on a non-empty text; false leaves colour unchanged.
bool ColourFromJsonText(const wxString& text, wxColour& colour);
