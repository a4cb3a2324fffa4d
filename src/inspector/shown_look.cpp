/*
 * Pairs an element's look with whether it is a line exactly one unit wide.
 */
#include "inspector/shown_look.h"

#include "model/drag_shape.h"

ShownLook ShownLookOf(const DragShape& element) {
  return {LookOf(element), element.kind == ShapeKind::Line && element.width == 1};
}
