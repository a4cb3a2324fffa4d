/*
 * Measures symbols by encoding the text: a linear symbol's module string length, a matrix symbol's
 * width; refused text gives 0.
 */
#include "barcode_modules.h"

#include "model/drag_shape.h"
#include "render/barcode/barcode_1d.h"
#include "render/barcode/barcode_2d.h"

int LinearModuleCount(std::int32_t type, const wxString& text, wxString* displayText) {
  wxString modules;
  if (!EncodeBarcode1D(type, text, &modules, displayText)) return 0;
  return static_cast<int>(modules.length());
}

int MatrixModuleCount(std::int32_t type, const wxString& text) {
  BarcodeMatrix matrix;
  // Every type but DataMatrix is encoded as QR.
  const bool ok = type == BarcodeType::DataMatrix ? EncodeDataMatrix(text, &matrix) : EncodeQrCode(text, &matrix);
  return ok ? matrix.width : 0;
}
