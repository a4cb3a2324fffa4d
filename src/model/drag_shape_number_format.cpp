// Display formatting of integer and decimal elements: the element's settings
// handed to the engine's number formatting, measured with its own font.
#include <wx/dc.h>

#include "base/number_format.h"
#include "model/drag_shape.h"

namespace {

// Shared by both formatters. It does nothing unless valueType equals acceptedType and a decimal
// pattern is set, so a text element, or one with an empty pattern, keeps its text unchanged.
void FormatForValueType(const DragShape& shape, std::int32_t acceptedType, wxString& text,
                        wxDC& dc) {
  if (shape.valueType != acceptedType || shape.decimalPoint.empty()) return;
  const NumberDisplayFormat format{shape.decimalPoint, shape.decimalSeparator,
                                   shape.thousandsSeparator, shape.width};
  // An unusable font is passed as null, so GetTextExtent measures with the context's current font.
  const wxFont* font = shape.font.IsOk() ? &shape.font : nullptr;
  // The callback gives the formatter each candidate's drawn width, so it can test whether grouping
  // fits shape.width. Passing true selects integer formatting.
  FormatNumberForDisplay(text, acceptedType == 1, format, [&dc, font](const wxString& candidate) {
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(candidate, &width, &height, nullptr, nullptr, font);
    return static_cast<int>(width);
  });
}

}  // namespace

void DragShape::FormatIntegerText(wxString& text, wxDC& dc) const {
  FormatForValueType(*this, 1, text, dc);
}

void DragShape::FormatDecimalText(wxString& text, wxDC& dc) const {
  FormatForValueType(*this, 2, text, dc);
}

void DragShape::InsertThousandsSeparators(wxString& text) const {
  ::InsertThousandsSeparators(text, thousandsSeparator, decimalSeparator);
}
