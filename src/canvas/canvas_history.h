#pragma once
// Records of a canvas's undo and redo history.

#include <cstddef>
#include <cstdint>
#include <vector>

class DragShape;
class QuorvelSection;

namespace CanvasUndoAction {
enum Value : std::int32_t { Geometry = 0, Added = 1, Removed = 2 };
}

struct ShapeGeometry {
  DragShape* shape = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct ShapePlacement {
  DragShape* shape = nullptr;
  QuorvelSection* section = nullptr;
  std::int32_t index = 0;
};

struct CanvasUndoEntry {
  std::int32_t action = CanvasUndoAction::Geometry;
  std::vector<ShapeGeometry> geometry;
  std::vector<ShapePlacement> placements;
  bool ownsShapes = false;  // the placed elements are detached and belong to this entry

  // Deletes the owned elements; an entry that owns nothing keeps its list.
  void ReleaseShapes();
  bool NamesSection(const QuorvelSection* section) const;
  // Whether the geometry or placement list holds the element.
  bool NamesShape(const DragShape* shape) const;
};

// Current x, y, width and height of each non-null element.
std::vector<ShapeGeometry> CaptureGeometry(const std::vector<DragShape*>& shapes);
// Writes each record back into its element.
void ApplyGeometry(const std::vector<ShapeGeometry>& records);
// Whether any element's geometry differs from its record.
bool GeometryChanged(const std::vector<ShapeGeometry>& records);

// Entries kept on the undo list; older ones are released.
inline constexpr std::size_t kMaxUndoEntries = 100;
