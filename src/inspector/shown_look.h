#pragma once
// What an element page shows besides geometry that an edit on the canvas
// can change: the element's look, which Paste format copies, and for a line
// whether it stands upright (which decides its orientation and bottom rows).

#include "model/drag_shape_look.h"

class DragShape;

struct ShownLook {
  DragShapeLook look;
  bool upright = false;

  bool operator==(const ShownLook& other) const = default;
};

ShownLook ShownLookOf(const DragShape& element);
