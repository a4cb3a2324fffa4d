/*
 * Computes where design-page elements sit and what a pointer hits among them, and keeps the
 * canvas's selection. Every rectangle starts from ShapePageRect. The canvas rectangle moves
 * non-line elements one unit up and left, and handle squares and hit bands are built from these
 * rectangles. HitTestHandle and HitTestLineHandle map a point to a handle, which CursorForHandle,
 * DragModeForHandle and LineHandleCursor turn into a cursor or drag mode. The MyCanvas members
 * share selection and focusedShape, and leave focusedShape either null or a selected element. The
 * lookups walk report->sections and each section's shapes in list order.
 */
#include "canvas/canvas_selection.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/section_layout.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

constexpr int kHandleSize = 4;
// Distance the handle frame stands outside the canvas rectangle on every side, so the handle
// squares sit around the element rather than over its edges.
constexpr int kHandleGrow = 4;
constexpr int kLineHandleSize = 5;

// Intersection test for half-open rectangles: the overlap must have positive width and height, so
// rectangles that only share an edge do not overlap. E.g. a at x 0, width 10 and b at x 10: left
// 10 and right 10, so the result is false.
bool Overlaps(const wxRect& a, const wxRect& b) {
  const int left = std::max(a.x, b.x);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int top = std::max(a.y, b.y);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  return right > left && bottom > top;
}

// Whether a corner of later lies in the current hit: the later element then
// overlaps it and wins, while one that encloses it does not.
bool CornerInside(const wxRect& later, const wxRect& current) {
  // r and b lie one past the right and bottom edges, so together with x and y they give the four
  // corners that Contains tests against the current hit.
  const int r = later.x + later.width;
  const int b = later.y + later.height;
  return current.Contains(later.x, later.y) || current.Contains(later.x, b) || current.Contains(r, later.y) ||
         current.Contains(r, b);
}

}  // namespace

// A null shape yields an empty rectangle, so the derived rectangles and tests below see nothing
// for it.
wxRect ShapePageRect(const DragShape* shape) { return shape ? shape->GetCanvasRect() : wxRect(); }

wxRect ShapeCanvasRect(const DragShape* shape) {
  wxRect rect = ShapePageRect(shape);
  // Lines keep their page rectangle. Every other kind moves up and left by one unit, with width
  // and height unchanged.
  if (shape && shape->kind != ShapeKind::Line) rect.Offset(-1, -1);
  return rect;
}

wxRect ShapeHitRect(const DragShape* shape) {
  wxRect rect = ShapePageRect(shape);
  if (!shape || shape->kind != ShapeKind::Line) return rect;
  // E.g. a horizontal line at y 100 is hit from y 98 to 102. A line of any other shape is hit only
  // within its own rectangle.
  if (rect.height == 1) return wxRect(rect.x, rect.y - 2, rect.width, 5);
  if (rect.width == 1) return wxRect(rect.x - 2, rect.y, 5, rect.height);
  return rect;
}

// Handles lie on a frame grown by kHandleGrow on every side. Corner handles sit in its corners and
// edge handles are centred along its sides. E.g. canvas (10,10,20,20) gives L 6, T 6, W 28; the
// Top handle is at x 6 + (28 - 4) / 2 = 18, y 6. An unknown handle value yields an empty
// rectangle.
wxRect HandleRect(const wxRect& canvasRect, std::int32_t handle) {
  const int L = canvasRect.x - kHandleGrow;
  const int T = canvasRect.y - kHandleGrow;
  const int W = canvasRect.width + 2 * kHandleGrow;
  const int H = canvasRect.height + 2 * kHandleGrow;
  const int s = kHandleSize;
  switch (handle) {
    case ResizeHandle::TopLeft: return wxRect(L, T, s, s);
    case ResizeHandle::Top: return wxRect(L + (W - s) / 2, T, s, s);
    case ResizeHandle::TopRight: return wxRect(L + W - s, T, s, s);
    case ResizeHandle::Right: return wxRect(L + W - s, T + (H - s) / 2, s, s);
    case ResizeHandle::BottomRight: return wxRect(L + W - s, T + H - s, s, s);
    case ResizeHandle::Bottom: return wxRect(L + (W - s) / 2, T + H - s, s, s);
    case ResizeHandle::BottomLeft: return wxRect(L, T + H - s, s, s);
    case ResizeHandle::Left: return wxRect(L, T + (H - s) / 2, s, s);
    default: return wxRect();
  }
}

std::int32_t HitTestHandle(const DragShape* shape, const wxPoint& point) {
  if (!shape || !shape->section || shape->kind == ShapeKind::Line) return ResizeHandle::None;
  const wxRect canvas = ShapeCanvasRect(shape);
  // No handles are offered when the grown frame is smaller than one handle square in either
  // direction.
  if (canvas.width + 2 * kHandleGrow < kHandleSize || canvas.height + 2 * kHandleGrow < kHandleSize)
    return ResizeHandle::None;
  // Handles are tested in enum order from TopLeft to Left. Where squares overlap on a very small
  // element, the first one in that order wins.
  for (std::int32_t handle = ResizeHandle::TopLeft; handle <= ResizeHandle::Left; ++handle) {
    if (HandleRect(canvas, handle).Contains(point)) return handle;
  }
  return ResizeHandle::None;
}

wxStockCursor CursorForHandle(std::int32_t handle) {
  switch (handle) {
    case ResizeHandle::TopLeft:
    case ResizeHandle::BottomRight: return wxCURSOR_SIZENWSE;
    case ResizeHandle::TopRight:
    case ResizeHandle::BottomLeft: return wxCURSOR_SIZENESW;
    case ResizeHandle::Top:
    case ResizeHandle::Bottom: return wxCURSOR_SIZENS;
    case ResizeHandle::Right:
    case ResizeHandle::Left: return wxCURSOR_SIZEWE;
    default: return wxCURSOR_ARROW;
  }
}

std::int32_t DragModeForHandle(std::int32_t handle) {
  switch (handle) {
    case ResizeHandle::TopLeft: return CanvasDragMode::ResizeTopLeft;
    case ResizeHandle::Top: return CanvasDragMode::ResizeTop;
    case ResizeHandle::TopRight: return CanvasDragMode::ResizeTopRight;
    case ResizeHandle::Right: return CanvasDragMode::ResizeRight;
    case ResizeHandle::BottomRight: return CanvasDragMode::ResizeBottomRight;
    case ResizeHandle::Bottom: return CanvasDragMode::ResizeBottom;
    case ResizeHandle::BottomLeft: return CanvasDragMode::ResizeBottomLeft;
    case ResizeHandle::Left: return CanvasDragMode::ResizeLeft;
    default: return CanvasDragMode::None;
  }
}

// A line one unit tall counts as horizontal even if it is also one unit wide. IsVerticalLine
// excludes height 1, so the two never both hold.
bool IsHorizontalLine(const DragShape* shape) {
  return shape && shape->kind == ShapeKind::Line && shape->height == 1;
}

bool IsVerticalLine(const DragShape* shape) {
  return shape && shape->kind == ShapeKind::Line && shape->height != 1 && shape->width == 1;
}

// Puts kLineHandleSize squares across the line at each end and near the middle. E.g. a horizontal
// line at (0,50), width 20: first (0,48,5,5), middle (8,48,5,5), second (15,48,5,5). The end
// squares are tested grown by one unit and before the middle, so on a short line an end wins. A
// diagonal or thicker line has no handles.
std::int32_t HitTestLineHandle(const DragShape* line, const wxPoint& point) {
  if (!line || line->kind != ShapeKind::Line) return LineHandle::None;
  const wxRect r = ShapePageRect(line);
  const int s = kLineHandleSize;
  wxRect first, middle, second;
  if (IsHorizontalLine(line)) {
    first = wxRect(r.x, r.y - 2, s, s);
    middle = wxRect(r.x + r.width / 2 - 2, r.y - 2, s, s);
    second = wxRect(r.x + r.width - s, r.y - 2, s, s);
  } else if (IsVerticalLine(line)) {
    first = wxRect(r.x - 2, r.y, s, s);
    middle = wxRect(r.x - 2, r.y + r.height / 2, s, s);
    second = wxRect(r.x - 2, r.y + r.height - s, s, s);
  } else {
    return LineHandle::None;
  }
  if (wxRect(first).Inflate(1).Contains(point)) return LineHandle::FirstEnd;
  if (wxRect(second).Inflate(1).Contains(point)) return LineHandle::SecondEnd;
  if (middle.Contains(point)) return LineHandle::Middle;
  return LineHandle::None;
}

// Straight lines get a resize cursor on their end handles and a sizing cursor on the middle. Any
// other line gets a cursor from edge strips kLineHandleSize wide. Top and bottom strips are tested
// before left and right, so a corner shows the vertical-resize cursor.
wxStockCursor LineHandleCursor(const DragShape* line, const wxPoint& point) {
  if (!line || line->kind != ShapeKind::Line) return wxCURSOR_ARROW;
  if (IsHorizontalLine(line) || IsVerticalLine(line)) {
    switch (HitTestLineHandle(line, point)) {
      case LineHandle::FirstEnd:
      case LineHandle::SecondEnd: return IsHorizontalLine(line) ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS;
      case LineHandle::Middle: return wxCURSOR_SIZING;
      default: return wxCURSOR_ARROW;
    }
  }
  const wxRect r = ShapePageRect(line);
  const int s = kLineHandleSize;
  if (wxRect(r.x, r.y, r.width, s).Contains(point)) return wxCURSOR_SIZENS;
  if (wxRect(r.x, r.y + r.height - s, r.width, s).Contains(point)) return wxCURSOR_SIZENS;
  if (wxRect(r.x, r.y, s, r.height).Contains(point)) return wxCURSOR_SIZEWE;
  if (wxRect(r.x + r.width - s, r.y, s, r.height).Contains(point)) return wxCURSOR_SIZEWE;
  return wxCURSOR_ARROW;
}

// Matching is exact and considers only SubReport elements. except is skipped, so an element never
// clashes with itself. A null report gives false.
bool SubreportNameInUse(const Quorvel* report, const wxString& name, const DragShape* except) {
  if (!report) return false;
  for (const QuorvelSection* section : report->sections) {
    if (!section) continue;
    for (const DragShape* shape : section->shapes) {
      if (shape && shape != except && shape->kind == ShapeKind::SubReport && shape->name == name) return true;
    }
  }
  return false;
}

void ClampShapeToSection(DragShape* shape, int pageWidth) {
  if (!shape || !shape->section) return;
  // The upper limit drops to 0 when the element is wider than the page, so such an element is
  // pinned at 0 instead of getting a negative x. E.g. pageWidth 800, width 100, x 750 gives 700.
  shape->x = std::max(0, std::min(shape->x, std::max(0, pageWidth - shape->width)));
  // y is clamped the same way against the section's own height, so it stays section-relative.
  shape->y = std::max(0, std::min(shape->y, std::max(0, shape->section->height - shape->height)));
}

wxString ElementKindCaption(std::int32_t kind) {
  switch (kind) {
    case ShapeKind::Label: return "Text";
    case ShapeKind::Frame: return "Frame";
    case ShapeKind::Line: return "Line";
    case ShapeKind::DataField: return "Field";
    case ShapeKind::VarField: return "Variable";
    case ShapeKind::ParamField: return "Param";
    case ShapeKind::SumField: return "Sum";
    case ShapeKind::Image: return "Image";
    case ShapeKind::SubReport: return "Subreport";
    case ShapeKind::Chart: return "Chart";
    default: return "Object";
  }
}

wxString ElementCaptionName(const DragShape* shape) {
  if (!shape) return wxString();
  // Prefers table.field, or the field alone when there is no table, then the name, then the value.
  // E.g. table "orders" with field "id" gives "orders.id".
  if (!shape->tableField.empty())
    return shape->table.empty() ? shape->tableField : shape->table + "." + shape->tableField;
  if (!shape->name.empty()) return shape->name;
  return shape->value;
}

// ---- MyCanvas: selection ----

bool MyCanvas::IsSelected(const DragShape* shape) const {
  // Linear search by pointer; null is never selected.
  return shape && std::find(selection.begin(), selection.end(), shape) != selection.end();
}

// A focused element that is not selected is appended, which also makes it the last. With no focus,
// the last selected element takes focus. If both are empty, both stay empty.
void MyCanvas::EnsureFocusSelected() {
  if (focusedShape) {
    if (!IsSelected(focusedShape)) selection.push_back(focusedShape);
  } else if (!selection.empty()) {
    focusedShape = selection.back();
  }
}

void MyCanvas::ClearSelection() {
  selection.clear();
  focusedShape = nullptr;
}

// Unlike ClearSelection, this also drops the hover and active elements. Undo and Redo rely on that
// after they detach elements.
void MyCanvas::ResetInteraction() {
  selection.clear();
  focusedShape = nullptr;
  hoverShape = nullptr;
  activeShape = nullptr;
}

void MyCanvas::SelectOnly(DragShape* shape) {
  selection.clear();
  if (shape) selection.push_back(shape);
  focusedShape = shape;
}

// Removing the focused element passes focus to the last remaining one, or to null. Adding an
// element appends it and focuses it.
void MyCanvas::ToggleSelection(DragShape* shape) {
  if (!shape) return;
  auto it = std::find(selection.begin(), selection.end(), shape);
  if (it != selection.end()) {
    selection.erase(it);
    if (focusedShape == shape) focusedShape = selection.empty() ? nullptr : selection.back();
    return;
  }
  selection.push_back(shape);
  focusedShape = shape;
}

void MyCanvas::UpdateSelectionBounds() {
  selectionBounds = wxRect();
  // Bounds exist only during a multi-move of two or more elements; otherwise they stay empty.
  if (!multiMove || selection.size() < 2) return;
  bool any = false;
  for (const DragShape* shape : selection) {
    if (!shape || !shape->section) continue;
    const wxRect rect = ShapeCanvasRect(shape);
    if (rect.IsEmpty()) continue;
    // The first counted rectangle seeds the union. Elements without a section or with an empty
    // rectangle are skipped.
    selectionBounds = any ? selectionBounds.Union(rect) : rect;
    any = true;
  }
}

// Normalises the band whichever way it was dragged and makes it at least 1 unit each way, so a
// click without movement still tests a point. E.g. start (50,40), end (20,10) gives (20,10,30,30).
// Page rectangles are tested, not hit rectangles.
void MyCanvas::FinishRubberBand() {
  const int left = std::min(rubberBandStart.x, rubberBandEnd.x);
  const int top = std::min(rubberBandStart.y, rubberBandEnd.y);
  const int width = std::max(std::abs(rubberBandEnd.x - rubberBandStart.x), 1);
  const int height = std::max(std::abs(rubberBandEnd.y - rubberBandStart.y), 1);
  const wxRect band(left, top, width, height);
  // Without the additive flag the old selection is replaced. Hits are appended in section order
  // and then list order, duplicates are skipped, and the last hit takes focus.
  if (!rubberBandAdditive) selection.clear();
  for (DragShape* shape : CollectAllShapes()) {
    if (Overlaps(ShapePageRect(shape), band) && !IsSelected(shape)) selection.push_back(shape);
  }
  focusedShape = selection.empty() ? nullptr : selection.back();
  multiMove = false;
  selectionBounds = wxRect();
  rubberBandActive = false;
}

// ---- MyCanvas: hit tests and lookups ----

QuorvelSection* MyCanvas::SectionAtPoint(const wxPoint& point) const {
  if (!report) return nullptr;
  // Points left or right of the page give null. Band tops are inclusive and bottoms exclusive, so
  // a y on a shared boundary belongs to the band that starts there.
  if (point.x < 0 || point.x >= pageSize.x) return nullptr;
  for (QuorvelSection* section : report->sections) {
    if (section && point.y >= BandTop(*section) && point.y < BandBottom(*section)) return section;
  }
  return nullptr;
}

QuorvelSection* MyCanvas::SectionAtIndex(int index) const {
  // Negative or out-of-range indices give null.
  if (!report || index < 0 || static_cast<std::size_t>(index) >= report->sections.size()) return nullptr;
  return report->sections[static_cast<std::size_t>(index)];
}

// Only the band under the point is searched. Later elements in the list are drawn on top. A later
// hit replaces the current one only when one of its corners lies inside the current page
// rectangle. E.g. a large frame listed after a small label inside it: the frame's corners lie
// outside the label, so the label stays the hit.
DragShape* MyCanvas::HitTestElement(const wxPoint& point) const {
  const QuorvelSection* section = SectionAtPoint(point);
  if (!section) return nullptr;
  DragShape* hit = nullptr;
  wxRect hitRect;
  for (DragShape* shape : section->shapes) {
    if (!shape || !ShapeHitRect(shape).Contains(point)) continue;
    const wxRect rect = ShapePageRect(shape);
    if (!hit || CornerInside(rect, hitRect)) {
      hit = shape;
      hitRect = rect;
    }
  }
  return hit;
}

int MyCanvas::SeparatorAtPoint(const wxPoint& point) const {
  for (std::size_t k = 0; k < sectionSeparators.size(); ++k) {
    // Each strip starts at the stored y, runs across the page width and is kSectionSeparator high.
    // The first match wins, and -1 means none.
    if (wxRect(0, sectionSeparators[k], pageSize.x, kSectionSeparator).Contains(point)) return static_cast<int>(k);
  }
  return -1;
}

// Records the pointer's distance from each edge the mode moves: the left or right edge for x, the
// top or bottom edge for y. An axis the mode does not move stays 0. E.g. ResizeBottomRight with
// rect (10,10,50,30) and point (62,41) gives (2,1).
void MyCanvas::SetDragOffset(std::int32_t mode, const wxRect& rect, const wxPoint& point) {
  dragOffset = wxPoint(0, 0);
  switch (mode) {
    case CanvasDragMode::ResizeLeft:
    case CanvasDragMode::ResizeTopLeft:
    case CanvasDragMode::ResizeBottomLeft: dragOffset.x = point.x - rect.x; break;
    case CanvasDragMode::ResizeRight:
    case CanvasDragMode::ResizeTopRight:
    case CanvasDragMode::ResizeBottomRight: dragOffset.x = point.x - (rect.x + rect.width); break;
    default: break;
  }
  switch (mode) {
    case CanvasDragMode::ResizeTop:
    case CanvasDragMode::ResizeTopLeft:
    case CanvasDragMode::ResizeTopRight: dragOffset.y = point.y - rect.y; break;
    case CanvasDragMode::ResizeBottom:
    case CanvasDragMode::ResizeBottomLeft:
    case CanvasDragMode::ResizeBottomRight: dragOffset.y = point.y - (rect.y + rect.height); break;
    default: break;
  }
}

Quorvel* MyCanvas::FindSubreportByName(const wxString& name) const {
  if (!report) return nullptr;
  for (Quorvel* sub : report->subReports) {
    // Returns the first subreport with this exact name.
    if (sub && sub->name == name) return sub;
  }
  return nullptr;
}

// Flattens the bands in section order and then list order, skipping null entries. Both rubber-band
// selection and the undo snapshot use this order.
std::vector<DragShape*> MyCanvas::CollectAllShapes() const {
  std::vector<DragShape*> all;
  if (!report) return all;
  for (const QuorvelSection* section : report->sections) {
    if (!section) continue;
    for (DragShape* shape : section->shapes) {
      if (shape) all.push_back(shape);
    }
  }
  return all;
}
