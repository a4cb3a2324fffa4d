#include "canvas/canvas_history.h"

#include "model/drag_shape.h"

void CanvasUndoEntry::ReleaseShapes() {
  if (!ownsShapes) return;
  for (ShapePlacement& placement : placements) delete placement.shape;
  placements.clear();
  ownsShapes = false;
}

bool CanvasUndoEntry::NamesSection(const QuorvelSection* section) const {
  for (const ShapePlacement& placement : placements) {
    if (placement.section == section) return true;
  }
  return false;
}
