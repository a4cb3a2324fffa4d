#include "inspector/shown_look.h"

#include "model/drag_shape.h"

bool ShownLook::operator==(const ShownLook& other) const {
  return borderColor == other.borderColor && textColor == other.textColor &&
         backgroundColor == other.backgroundColor && font == other.font && alignment == other.alignment &&
         barcode == other.barcode && borderWidth == other.borderWidth && upright == other.upright;
}

ShownLook ShownLookOf(const DragShape& element) {
  ShownLook look;
  look.borderColor = element.borderColor;
  look.textColor = element.textColor;
  look.backgroundColor = element.backgroundColor;
  look.font = element.font;
  look.alignment = element.alignment;
  look.barcode = element.barcode;
  look.borderWidth = element.borderWidth;
  look.upright = element.kind == ShapeKind::Line && element.width == 1;
  return look;
}
