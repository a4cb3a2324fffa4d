#pragma once
// Drawing one laid-out page into an RGB image for the PDF file.

#include <cstdint>

#include <wx/image.h>
#include <wx/string.h>

class Quorvel;

// The scale that keeps a page image of wUnits x hUnits layout units within
// 64,000,000 pixels after rounding, never above the asked scale.
double EffectivePdfScale(double scale, std::int32_t widthUnits, std::int32_t heightUnits);

bool RenderPdfPageImage(std::int32_t pageCount, std::int32_t widthUnits, std::int32_t heightUnits, double scale,
                        wxImage* out, wxString* error, Quorvel* report, std::int32_t page);
