#pragma once
// Sizes of encoded symbols, for drawing barcodes at whole pixels per module.
// Apart from the element header, because both name the barcode type codes.

#include <cstdint>

#include <wx/string.h>

// Modules of a linear symbol, quiet zones included; 0 when refused.
int LinearModuleCount(std::int32_t type, const wxString& text, wxString* displayText = nullptr);
// Modules per side of a matrix symbol, without its quiet zone; 0 when refused.
int MatrixModuleCount(std::int32_t type, const wxString& text);
