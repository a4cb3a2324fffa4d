#pragma once
// Cache keys are texts made of parts. Each part is written as its length in
// UTF-16 code units, a colon and the part itself, so that no choice of part
// texts can make two different part lists give the same key.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "base/utf16_length.h"

// Appends "<length>:<part>".
void AppendKeyPart(wxString& key, const wxString& part);

// Appends the decimal number (a leading "-" when negative) as one part.
void AppendKeyNumber(wxString& key, std::int64_t number);
// Appends the decimal form of an unsigned counter as one part.
void AppendKeyCounter(wxString& key, std::uint64_t value);
