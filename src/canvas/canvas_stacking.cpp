// Bring forward and bring to front. Neither records an undo entry: the
// history holds geometry and placements only, and both survive a reorder.

#include "canvas/canvas_stacking.h"

#include <algorithm>
#include <utility>

#include "canvas/canvas.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"

bool CanShapeMoveForward(const DragShape* shape) {
  if (!shape || !shape->section) return false;
  const auto& list = shape->section->shapes;
  const auto it = std::find(list.begin(), list.end(), shape);
  return it != list.end() && it + 1 != list.end();
}

bool MoveShapeForward(DragShape* shape, bool toFront) {
  if (!CanShapeMoveForward(shape)) return false;
  auto& list = shape->section->shapes;
  auto it = std::find(list.begin(), list.end(), shape);
  do {
    std::iter_swap(it, it + 1);
    ++it;
  } while (toFront && it + 1 != list.end());
  return true;
}

bool MyCanvas::CanMoveForward(const DragShape* shape) const { return CanShapeMoveForward(shape); }

void MyCanvas::BringForward() {
  if (!MoveShapeForward(focusedShape, false)) return;
  MarkReportModified();
  Refresh(true);
}

void MyCanvas::BringToFront() {
  if (!MoveShapeForward(focusedShape, true)) return;
  MarkReportModified();
  Refresh(true);
}
