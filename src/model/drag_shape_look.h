#pragma once
// An element's look: its colours, font, alignment, barcode type and border
// width. Paste format carries it from element to element, the property page
// is rebuilt when a canvas edit changes it, and drawing applies styles and
// conditional formats to a copy of it, so the element itself never changes.

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>

#include "model/drag_shape.h"

struct DragShapeLook {
  wxColour borderColor;
  wxColour textColor;
  wxColour backgroundColor;
  wxFont font;
  std::int32_t alignment = 80;
  std::int32_t barcode = BarcodeType::None;
  std::int32_t borderWidth = 1;

  bool operator==(const DragShapeLook& other) const = default;
};

DragShapeLook LookOf(const DragShape& shape);
void ApplyLook(DragShape& shape, const DragShapeLook& look);
