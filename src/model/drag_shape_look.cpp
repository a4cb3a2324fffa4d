#include "model/drag_shape_look.h"

namespace {

// Calls copy (shape's field, look's field) for every field of the look; the
// only list of them besides the struct itself.
template <typename Shape, typename Look, typename Copy>
void ForEachLookField(Shape& shape, Look& look, Copy copy) {
  copy(shape.borderColor, look.borderColor);
  copy(shape.textColor, look.textColor);
  copy(shape.backgroundColor, look.backgroundColor);
  copy(shape.font, look.font);
  copy(shape.alignment, look.alignment);
  copy(shape.barcode, look.barcode);
  copy(shape.borderWidth, look.borderWidth);
}

}  // namespace

DragShapeLook LookOf(const DragShape& shape) {
  DragShapeLook look;
  ForEachLookField(shape, look, [](const auto& from, auto& to) { to = from; });
  return look;
}

void ApplyLook(DragShape& shape, const DragShapeLook& look) {
  ForEachLookField(shape, look, [](auto& to, const auto& from) { to = from; });
}
