// Placeholders until the encoders exist: every text is refused, so barcode
// elements draw nothing. Replaced by the real encoders.

#include "render/barcode/barcode_1d.h"
#include "render/barcode/barcode_2d.h"

bool EncodeBarcode1D(std::int32_t, const wxString&, wxString* modules, wxString* displayText) {
  if (modules) modules->clear();
  if (displayText) displayText->clear();
  return false;
}

bool EncodeDataMatrix(const wxString&, BarcodeMatrix& matrix) {
  matrix = BarcodeMatrix();
  return false;
}

bool EncodeQrCode(const wxString&, BarcodeMatrix& matrix) {
  matrix = BarcodeMatrix();
  return false;
}
