/*
 * Encodes trimmed text as a QR Code with the qrcodegen library and copies its modules row-major
 * into a BarcodeMatrix, using one segment in numeric, alphanumeric or UTF-8 byte mode.
 */
#include <qrcodegen.hpp>

#include <exception>
#include <string>
#include <vector>

#include "render/barcode/barcode_2d.h"
#include "render/barcode/barcode_text.h"

bool EncodeQrCode(const wxString& input, BarcodeMatrix* matrix) {
  if (matrix == nullptr) return false;
  try {
    const wxString text = TrimBarcodeText(input);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const std::string bytes(utf8.data(), utf8.length());
    std::vector<qrcodegen::QrSegment> segments;
    if (!bytes.empty()) {
      // The C-string tests stop at a zero byte, so a text that contains one is sent to byte mode,
      // which takes the whole vector.
      if (qrcodegen::QrSegment::isNumeric(bytes.c_str()) && bytes.find('\0') == std::string::npos) {
        segments.push_back(qrcodegen::QrSegment::makeNumeric(bytes.c_str()));
      } else if (qrcodegen::QrSegment::isAlphanumeric(bytes.c_str()) && bytes.find('\0') == std::string::npos) {
        segments.push_back(qrcodegen::QrSegment::makeAlphanumeric(bytes.c_str()));
      } else {
        segments.push_back(qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
      }
    }
    // Medium ECC, versions 1 to 40 and automatic mask (-1); true lets the library raise the ECC
    // level when the data still fit.
    const qrcodegen::QrCode qr =
        qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1, true);
    BarcodeMatrix symbol;
    symbol.width = qr.getSize();
    symbol.height = qr.getSize();
    symbol.cells.resize(static_cast<size_t>(symbol.width) * symbol.height);
    for (int y = 0; y < symbol.height; ++y) {
      for (int x = 0; x < symbol.width; ++x) {
        symbol.cells[static_cast<size_t>(y) * symbol.width + x] = qr.getModule(x, y) ? 1 : 0;
      }
    }
    *matrix = std::move(symbol);
    return true;
  } catch (...) {
    // The library throws when the data do not fit version 40.
    return false;
  }
}
