#pragma once
// Records of a canvas's undo and redo history.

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
};
