#pragma once
// Text helpers shared by the barcode encoders.

#include <wx/string.h>

// The text without ASCII white space at either end.
wxString TrimBarcodeText(const wxString& text);
