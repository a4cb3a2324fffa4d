#pragma once
// Drawing of report elements: run-time looks, word wrapping, barcodes and the
// designer's selection frame. Geometry is in layout units, the context's
// logical units; callers scale the context.

#include <cstdint>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "model/drag_shape_look.h"
#include "render/drawing_reach.h"

class DragShape;

// The look an element is drawn with: its own with a style and conditional
// formats applied by band rendering.
using ElementLook = DragShapeLook;

// DragShape::Draw with the given look in place of the element's own.
void DrawShapeWithLook(const DragShape& shape, const ElementLook& look, wxDC& dc, std::int32_t bandBottom,
                       const wxString& text, std::int32_t xOffset, std::int32_t yOffset);

// A solid brush of the colour; transparent for fully transparent black or an
// invalid colour.
wxBrush BackgroundBrush(const wxColour& colour);

// Words at spaces joined into lines no wider than width in the context's
// current font; at most max(1, maxLines) lines, a single word never broken.
// The text's own line breaks (line_breaks.h) come out as line feeds.
wxString WrapText(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc);

// Data Matrix (3) and QR Code (7) to DrawBarcode2D, every other type to
// DrawBarcode1D. False, with nothing drawn, when the encoder refuses the text.
// The modules are spread over the part of rect within the context's reach
// (drawing_reach.h); an empty rect, or one wholly beyond, draws nothing.
bool DrawBarcode(wxDC& dc, const WideRect& rect, std::int32_t type, const wxString& text, const wxFont& font,
                 const wxColour& colour);
bool DrawBarcode1D(wxDC& dc, const WideRect& rect, std::int32_t type, const wxString& text, const wxFont& font,
                   const wxColour& colour);
bool DrawBarcode2D(wxDC& dc, const WideRect& rect, std::int32_t type, const wxString& text, const wxColour& colour);

// The designer's selection frame: four rings and eight handles around the
// rectangle.
void DrawSelectionFrame(wxDC& dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
