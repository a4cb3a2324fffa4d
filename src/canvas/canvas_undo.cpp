// The canvas's undo and redo history: geometry records, and additions and
// removals that keep the very elements alive so Undo can put them back.

#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/report_canvases.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// Removes every occurrence of the element, not just the first.
void EraseShape(std::vector<DragShape*>& list, const DragShape* shape) {
  list.erase(std::remove(list.begin(), list.end(), shape), list.end());
}

// Swaps an entry's records with the elements' current geometry.
void SwapGeometry(CanvasUndoEntry& entry) {
  std::vector<DragShape*> shapes;
  shapes.reserve(entry.geometry.size());
  for (const ShapeGeometry& record : entry.geometry) shapes.push_back(record.shape);
  // The current values are captured before the records are applied. Afterwards the entry holds the
  // geometry it replaced, so the same swap serves both Undo and Redo.
  std::vector<ShapeGeometry> current = CaptureGeometry(shapes);
  ApplyGeometry(entry.geometry);
  entry.geometry = std::move(current);
}

}  // namespace

// Any new entry clears the redo stack. When the history grows past kMaxUndoEntries, the oldest
// entries first release any elements they own and are then erased. E.g. at one over the limit,
// only the front entry goes.
void MyCanvas::PushUndoState(CanvasUndoEntry entry) {
  undoStack.push_back(std::move(entry));
  if (undoStack.size() > kMaxUndoEntries) {
    const auto excess = static_cast<std::ptrdiff_t>(undoStack.size() - kMaxUndoEntries);
    for (auto it = undoStack.begin(); it != undoStack.begin() + excess; ++it) it->ReleaseShapes();
    undoStack.erase(undoStack.begin(), undoStack.begin() + excess);
  }
  ClearRedo();
}

void MyCanvas::ClearRedo() {
  // Redo entries of removals or detached additions may own elements, so they are released before
  // the stack is cleared.
  for (CanvasUndoEntry& entry : redoStack) entry.ReleaseShapes();
  redoStack.clear();
}

// Takes each placed element out of its band and stores the index it held, which ReattachShapes
// uses to put it back. Every canvas reference to it is dropped here.
void MyCanvas::DetachShapes(CanvasUndoEntry& entry) {
  for (ShapePlacement& placement : entry.placements) {
    DragShape* shape = placement.shape;
    if (!shape || !placement.section) continue;
    // A drag may have moved the element into another band since it was
    // placed: take it from where it is, or it would stay listed there while
    // this entry owns it.
    if (shape->section && shape->section != placement.section) {
      const auto& there = shape->section->shapes;
      if (std::find(there.begin(), there.end(), shape) != there.end()) placement.section = shape->section;
    }
    QuorvelSection* section = placement.section;
    auto& list = section->shapes;
    auto it = std::find(list.begin(), list.end(), shape);
    // When the element is not found, the index becomes the list size, which ReattachShapes treats
    // as an append.
    placement.index = static_cast<std::int32_t>(it - list.begin());
    if (it != list.end()) list.erase(it);
    EraseShape(selection, shape);
    if (focusedShape == shape) focusedShape = nullptr;
    if (hoverShape == shape) hoverShape = nullptr;
    if (activeShape == shape) activeShape = nullptr;
  }
  entry.ownsShapes = true;
  // This history owns them now and may free them: no other page of the
  // report may go on naming them.
  std::vector<DragShape*> taken;
  for (const ShapePlacement& placement : entry.placements) {
    if (placement.shape) taken.push_back(placement.shape);
  }
  ForgetInEveryCanvas(report, taken, {}, this);
}

// Inserts each element at its recorded index, or appends it when that index is past the end, and
// restores its section. The entry then no longer owns the elements.
void MyCanvas::ReattachShapes(CanvasUndoEntry& entry) {
  for (const ShapePlacement& placement : entry.placements) {
    DragShape* shape = placement.shape;
    QuorvelSection* section = placement.section;
    if (!shape || !section) continue;
    auto& list = section->shapes;
    if (placement.index >= 0 && static_cast<std::size_t>(placement.index) < list.size()) {
      list.insert(list.begin() + placement.index, shape);
    } else {
      list.push_back(shape);
    }
    shape->section = section;
  }
  entry.ownsShapes = false;
}

void MyCanvas::BeginGeometryChange() {
  // Watches what a drag can change: the selection, or the focused element alone when nothing is
  // selected, plus the active element if it is not already listed.
  std::vector<DragShape*> watched = selection;
  if (watched.empty() && focusedShape) watched.push_back(focusedShape);
  if (activeShape && std::find(watched.begin(), watched.end(), activeShape) == watched.end())
    watched.push_back(activeShape);
  pendingGeometry = CaptureGeometry(watched);
}

void MyCanvas::EndGeometryChange() {
  // Only a real change becomes an entry, so a click without movement leaves both stacks untouched.
  // The pending records are cleared in every case.
  if (pendingGeometry.empty()) return;
  if (!GeometryChanged(pendingGeometry)) {
    pendingGeometry.clear();
    return;
  }
  CanvasUndoEntry entry;
  entry.action = CanvasUndoAction::Geometry;
  entry.geometry = std::move(pendingGeometry);
  pendingGeometry.clear();
  PushUndoState(std::move(entry));
}

// RecordAddedShapes compares against this list, so it must be taken before the addition.
void MyCanvas::SnapshotShapeList() { knownShapes = CollectAllShapes(); }

void MyCanvas::RecordAddedShapes() {
  if (!report) return;
  CanvasUndoEntry entry;
  entry.action = CanvasUndoAction::Added;
  for (DragShape* shape : CollectAllShapes()) {
    if (shape->kind == ShapeKind::SubReport) continue;
    if (std::find(knownShapes.begin(), knownShapes.end(), shape) != knownShapes.end()) continue;
    // Index 0 is only a placeholder: DetachShapes stores the real position when Undo runs.
    // Subreport elements are never recorded.
    entry.placements.push_back({shape, shape->section, 0});
  }
  knownShapes.clear();
  // The snapshot is consumed either way; one Added entry covers all new elements.
  if (!entry.placements.empty()) PushUndoState(std::move(entry));
}

// Pops the newest entry, applies its inverse and moves it to redo. Geometry swaps back, an
// addition is detached along with the canvas's pointer state, and a removal is reattached. An
// unknown action still changes stacks and marks the report modified.
bool MyCanvas::Undo() {
  if (undoStack.empty()) return false;
  CanvasUndoEntry entry = std::move(undoStack.back());
  undoStack.pop_back();
  switch (entry.action) {
    case CanvasUndoAction::Geometry:
      SwapGeometry(entry);
      break;
    case CanvasUndoAction::Added:
      DetachShapes(entry);
      ResetInteraction();
      break;
    case CanvasUndoAction::Removed:
      ReattachShapes(entry);
      break;
    default:
      break;
  }
  redoStack.push_back(std::move(entry));
  MarkReportModified();
  Refresh(true);
  RefreshRulers(true);
  return true;
}

// Mirrors Undo: Added entries are reattached and Removed entries detached, and the entry returns
// to the undo stack.
bool MyCanvas::Redo() {
  if (redoStack.empty()) return false;
  CanvasUndoEntry entry = std::move(redoStack.back());
  redoStack.pop_back();
  switch (entry.action) {
    case CanvasUndoAction::Geometry:
      SwapGeometry(entry);
      break;
    case CanvasUndoAction::Added:
      ReattachShapes(entry);
      break;
    case CanvasUndoAction::Removed:
      DetachShapes(entry);
      ResetInteraction();
      break;
    default:
      break;
  }
  undoStack.push_back(std::move(entry));
  MarkReportModified();
  Refresh(true);
  RefreshRulers(true);
  return true;
}

void MyCanvas::ForgetShapeHistory(DragShape* shape) {
  if (!shape) return;
  // Entries naming the element are dropped whole; the elements they hold are
  // left alone, as the caller destroys this one and the rest stay placed.
  for (auto* stack : {&undoStack, &redoStack}) {
    for (CanvasUndoEntry& entry : *stack) {
      if (!entry.NamesShape(shape) || !entry.ownsShapes) continue;
      // The others an owning entry holds would be lost with it.
      for (ShapePlacement& placement : entry.placements) {
        if (placement.shape != shape) delete placement.shape;
      }
      entry.placements.clear();
      entry.ownsShapes = false;
    }
    // Besides entries that name the element, non-Geometry entries left with no placements are
    // dropped, which includes those emptied just above.
    stack->erase(std::remove_if(stack->begin(), stack->end(),
                                [shape](const CanvasUndoEntry& e) {
                                  return e.NamesShape(shape) || (e.action != CanvasUndoAction::Geometry &&
                                                                 e.placements.empty());
                                }),
                 stack->end());
  }
  const bool pendingNames = std::any_of(pendingGeometry.begin(), pendingGeometry.end(),
                                        [shape](const ShapeGeometry& g) { return g.shape == shape; });
  // A pending drag record that names the element is discarded whole.
  if (pendingNames) pendingGeometry.clear();
  EraseShape(knownShapes, shape);
}

// Clears every canvas reference to the elements leaving, whether named directly or belonging to a
// leaving section. History is then cleaned per element and per section.
void MyCanvas::ForgetLeaving(const std::vector<DragShape*>& shapes, const std::vector<QuorvelSection*>& sections) {
  auto named = [](const auto& list, const auto* item) {
    return item && std::find(list.begin(), list.end(), item) != list.end();
  };
  auto leaving = [&](const DragShape* shape) {
    return shape && (named(shapes, shape) || named(sections, shape->section));
  };
  selection.erase(std::remove_if(selection.begin(), selection.end(), leaving), selection.end());
  // Focus passes to the last remaining selected element, or to null.
  if (leaving(focusedShape)) focusedShape = selection.empty() ? nullptr : selection.back();
  if (leaving(hoverShape)) hoverShape = nullptr;
  // If the active element leaves, any drag in progress is cancelled with it.
  if (leaving(activeShape)) {
    activeShape = nullptr;
    dragMode = CanvasDragMode::None;
    multiMove = false;
  }
  for (DragShape* shape : shapes) ForgetShapeHistory(shape);
  for (QuorvelSection* section : sections) {
    DropHistoryOfSection(section);
    if (selectedSection == section) selectedSection = nullptr;
  }
  Refresh(true);
  RefreshRulers(false);
}
