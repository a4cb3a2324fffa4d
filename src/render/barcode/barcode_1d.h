#pragma once
// Linear barcode encoding: a text becomes a module string ("1" dark, "0"
// light, ten light quiet-zone modules at both ends) and the text printed
// under the bars. Pure functions: a refusal is only a false or empty result.

#include <cstdint>

#include <wx/string.h>

// `type` is the element's barcode code (BarcodeType in model/drag_shape.h):
// 1 EAN-13, 2 Code 128, 4 Code 39, 5 EAN-8, 6 UPC-A; the matrix codes 3 and 7
// and every other value are refused here.
// True only when an encoder produced modules; both outputs are optional and
// cleared first, and stay empty on a refusal.
bool EncodeBarcode1D(std::int32_t type, const wxString& text, wxString* modules, wxString* displayText);

// Trimmed, then every " ", "-" and "." removed.
wxString NormalizeBarcodeText(const wxString& text);
// (10 - weighted sum mod 10) mod 10; weight 3 on positions 0, 2, ... when
// weightThreeFirst, else on 1, 3, ...
int ComputeMod10CheckDigit(const wxString& digits, bool weightThreeFirst);
// Accepts dataLength digits (check digit appended) or one more (check digit
// verified); *complete gets the full digit string on success.
bool ValidateCheckDigit(wxString* complete, const wxString& text, int dataLength, bool weightThreeFirst);

wxString EncodeEan13(const wxString& digits13);
wxString EncodeEan8(const wxString& digits8);
wxString EncodeUpcA(const wxString& digits12);
wxString EncodeCode39(const wxString& text, wxString* displayText);
wxString EncodeCode128(const wxString& text);
