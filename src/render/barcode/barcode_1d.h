#pragma once
// Linear barcode encoding: a text becomes a module string ("1" dark, "0"
// light, ten light quiet-zone modules at both ends) and the text printed
// under the bars.

#include <cstdint>

#include <wx/string.h>

// True only when an encoder produced modules; both outputs are optional and
// cleared first, and stay empty on a refusal.
bool EncodeBarcode1D(std::int32_t type, const wxString& text, wxString* modules, wxString* displayText);
