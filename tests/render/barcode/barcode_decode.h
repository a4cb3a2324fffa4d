#pragma once
// Paints encoder output into a grey-scale image file and reads it back with
// the real decoders (zbarimg for linear codes and QR, dmtxread for Data Matrix).

#include <string>

#include <wx/string.h>

#include "render/barcode/barcode_2d.h"

// Module string to a PGM file, `scale` pixels per module.
std::string WriteLinearImage(const wxString& modules, int scale, const std::string& name);
// Symbol with a quiet zone of `quiet` modules to a PGM file.
std::string WriteMatrixImage(const BarcodeMatrix& matrix, int scale, int quiet, const std::string& name);

// The decoders' text output (raw data only), empty when nothing was found.
std::string DecodeWithZbar(const std::string& path);
std::string DecodeWithDmtx(const std::string& path);
