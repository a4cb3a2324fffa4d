#pragma once
// Matrix barcode encoding: Data Matrix (ECC 200, square) and QR Code, as the
// bare symbol without a quiet zone.

#include <cstdint>
#include <vector>

#include <wx/string.h>

struct BarcodeMatrix {
  std::int32_t width = 0;           // modules per row
  std::int32_t height = 0;          // rows
  std::vector<std::uint8_t> cells;  // row-major, top row first; 1 dark, 0 light
};

// On true *matrix is replaced by the symbol; on false (or a null output) it
// is left as it was.
bool EncodeDataMatrix(const wxString& text, BarcodeMatrix* matrix);
bool EncodeQrCode(const wxString& text, BarcodeMatrix* matrix);
