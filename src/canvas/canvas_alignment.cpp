// Align, same size and distribute. x is a page coordinate, y is counted
// within the section, so only the horizontal modes work across sections.

#include "canvas/canvas_alignment.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/canvas_commands.h"
#include "canvas/canvas_geometry.h"
#include "model/drag_shape.h"

namespace {

// True for the two modes that space elements evenly instead of following a reference element.
bool IsDistribute(std::int32_t mode) {
  return mode == AlignMode::DistributeHorizontally || mode == AlignMode::DistributeVertically;
}

// The modes that change y; y is counted within a section, so these are the modes that need one
// shared section.
bool IsVertical(std::int32_t mode) {
  return mode == AlignMode::Top || mode == AlignMode::Bottom || mode == AlignMode::CenterVertically ||
         mode == AlignMode::DistributeVertically;
}

// The vector is taken by value, so the sort reorders a copy and the caller's selection keeps its
// order; the element first by position keeps its place and each later one follows after one equal
// gap. Example: x 0 w 10, x 30 w 10, x 100 w 20 gives span 120, total 40, gap 80 / 2 = 40, so the
// middle element moves to 50. The gap truncates, so with a remainder the last element ends
// slightly before its old edge.
void Distribute(std::vector<DragShape*> shapes, bool vertical) {
  auto pos = [vertical](DragShape* s) -> std::int32_t& { return vertical ? s->y : s->x; };
  auto extent = [vertical](const DragShape* s) { return vertical ? s->height : s->width; };
  std::stable_sort(shapes.begin(), shapes.end(),
                   [&](DragShape* a, DragShape* b) { return pos(a) < pos(b); });
  DragShape* first = shapes.front();
  DragShape* last = shapes.back();
  const long long span = static_cast<long long>(pos(last)) + extent(last) - pos(first);
  long long total = 0;
  for (const DragShape* s : shapes) total += extent(s);
  // Needs at least two elements; AlignShapes checks this before calling.
  const long long gap = (span - total) / static_cast<long long>(shapes.size() - 1);
  long long at = pos(first);
  for (DragShape* s : shapes) {
    pos(s) = ClampedCoordinate(at);
    at += gap + extent(s);
  }
}

}  // namespace

// Also refuses any null entry, and for a vertical mode a first element that has no section.
bool SelectionCanAlign(const std::vector<DragShape*>& selection, std::int32_t mode) {
  if (mode < 0 || mode >= kAlignModeCount) return false;
  std::size_t count = 0;
  for (const DragShape* s : selection) count += s ? 1 : 0;
  if (count != selection.size()) return false;
  if (count < (IsDistribute(mode) ? 3u : 2u)) return false;
  if (IsVertical(mode)) {
    const auto* section = selection.front()->section;
    if (!section) return false;
    for (const DragShape* s : selection) {
      if (s->section != section) return false;
    }
  }
  return true;
}

DragShape* AlignReference(const std::vector<DragShape*>& selection, DragShape* focused) {
  if (focused && std::find(selection.begin(), selection.end(), focused) != selection.end()) return focused;
  return selection.empty() ? nullptr : selection.back();
}

void AlignShapes(const std::vector<DragShape*>& selection, const DragShape* r, std::int32_t mode) {
  if (selection.empty()) return;
  if (IsDistribute(mode)) {
    if (selection.size() >= 2) Distribute(selection, mode == AlignMode::DistributeVertically);
    return;
  }
  if (!r) return;
  for (DragShape* e : selection) {
    if (!e || e == r) continue;
    switch (mode) {
      case AlignMode::Left: e->x = r->x; break;
      case AlignMode::Right: e->x = ClampedCoordinate(std::int64_t{r->x} + r->width - e->width); break;
      case AlignMode::CenterHorizontally:
        e->x = ClampedCoordinate(r->x + (std::int64_t{r->width} - e->width) / 2);
        break;
      case AlignMode::Top: e->y = r->y; break;
      case AlignMode::Bottom: e->y = ClampedCoordinate(std::int64_t{r->y} + r->height - e->height); break;
      case AlignMode::CenterVertically:
        e->y = ClampedCoordinate(r->y + (std::int64_t{r->height} - e->height) / 2);
        break;
      case AlignMode::SameWidth: e->width = r->width; break;
      case AlignMode::SameHeight: e->height = r->height; break;
      case AlignMode::SameSize:
        e->width = r->width;
        e->height = r->height;
        break;
      // An unknown mode returns at the first element other than r, before anything has changed.
      default: return;
    }
    // Every non-distribute mode, the size modes included, leaves the element at an x and y of at
    // least 0.
    e->x = std::max(e->x, 0);
    e->y = std::max(e->y, 0);
  }
}

bool MyCanvas::CanAlign(std::int32_t mode) const { return SelectionCanAlign(selection, mode); }

// Returns false and changes nothing when CanAlign refuses; otherwise marks the report modified and
// repaints both the canvas and the rulers.
bool MyCanvas::AlignSelection(std::int32_t mode) {
  if (!CanAlign(mode)) return false;
  BeginGeometryChange();
  AlignShapes(selection, AlignReference(selection, focusedShape), mode);
  EndGeometryChange();
  MarkReportModified();
  Refresh(true);
  RefreshRulers(true);
  return true;
}
