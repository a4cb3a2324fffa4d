#pragma once
// What an element page shows besides geometry that an edit on the canvas
// can change: the format that Paste format copies, and for a line whether
// it stands upright (which decides its orientation and bottom rows).

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>

class DragShape;

struct ShownLook {
  wxColour borderColor;
  wxColour textColor;
  wxColour backgroundColor;
  wxFont font;
  std::int32_t alignment = 0;
  std::int32_t barcode = 0;
  std::int32_t borderWidth = 0;
  bool upright = false;

  bool operator==(const ShownLook& other) const;
  bool operator!=(const ShownLook& other) const { return !(*this == other); }
};

ShownLook ShownLookOf(const DragShape& element);
