/*
 * Implements the undo entry's release of detached elements, its lookups by element and by section,
 * and the geometry snapshots around an edit. An entry pairs geometry records (element with x, y,
 * width, height) with placements (element, section, index). CaptureGeometry is taken before an
 * edit: GeometryChanged later compares it with the elements, and ApplyGeometry writes it back.
 * ReleaseShapes deletes only while the entry owns its elements, then drops ownership so a second
 * call does nothing.
 */
#include "canvas/canvas_history.h"

#include "model/drag_shape.h"

void CanvasUndoEntry::ReleaseShapes() {
  if (!ownsShapes) return;
  // The list is cleared with the deletion so no later lookup or second release sees freed
  // pointers.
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

bool CanvasUndoEntry::NamesShape(const DragShape* shape) const {
  // An element can appear in either list, geometry for moves and placements for adds and removes,
  // so both are searched.
  for (const ShapeGeometry& record : geometry) {
    if (record.shape == shape) return true;
  }
  for (const ShapePlacement& placement : placements) {
    if (placement.shape == shape) return true;
  }
  return false;
}

std::vector<ShapeGeometry> CaptureGeometry(const std::vector<DragShape*>& shapes) {
  std::vector<ShapeGeometry> records;
  records.reserve(shapes.size());
  for (DragShape* shape : shapes) {
    // Null elements get no record, so the records hold only live pointers at capture time.
    if (shape) records.push_back({shape, shape->x, shape->y, shape->width, shape->height});
  }
  return records;
}

void ApplyGeometry(const std::vector<ShapeGeometry>& records) {
  for (const ShapeGeometry& record : records) {
    if (!record.shape) continue;
    record.shape->x = record.x;
    record.shape->y = record.y;
    record.shape->width = record.width;
    record.shape->height = record.height;
  }
}

bool GeometryChanged(const std::vector<ShapeGeometry>& records) {
  for (const ShapeGeometry& record : records) {
    const DragShape* shape = record.shape;
    if (shape && (shape->x != record.x || shape->y != record.y || shape->width != record.width ||
                  shape->height != record.height))
      return true;
  }
  return false;
}
