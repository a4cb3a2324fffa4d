#pragma once

#include <cstddef>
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
