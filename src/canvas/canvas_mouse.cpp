// Direct editing on the design page: hover, selecting by click and rubber
// band, moving and resizing elements, dragging a section's height, Ctrl+wheel
// zoom and arrow-key nudges.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <wx/event.h>

#include "canvas/canvas.h"
#include "canvas/canvas_context_menu.h"
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_selection.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/section_layout.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// Smallest width or height a resize can leave: the grabbed edge stops this many units from the
// fixed one.
constexpr int kMinElementSize = 5;
// Lowest height a section-height drag can set, however far up the pointer goes.
constexpr int kMinSectionHeight = 8;
// Zoom factor per wheel notch with Ctrl: two notches up multiply by 1.21, two down divide by it.
constexpr double kWheelZoomStep = 1.1;
// The page scrolls 1 pixel per unit, so the toolkit's wheel step (one unit
// a line) would move it 3 pixels a notch; a wheel line here is a text line.
constexpr int kWheelLinePixels = 16;
// A press inside a selected element's canvas rectangle grown by this many units, but outside its
// page rectangle, only moves the focus to that element.
constexpr int kMarginGrow = 4;

// Null when the canvas has no design page; each helper below then skips its host call.
DesignHost* Host(const MyCanvas& canvas) { return canvas.designPage ? canvas.designPage->frame : nullptr; }

// Capture and release are guarded, so a repeated press or release never captures twice or releases
// what is not held.
void Capture(MyCanvas& canvas) {
  if (!canvas.HasCapture()) canvas.CaptureMouse();
}

void Release(MyCanvas& canvas) {
  if (canvas.HasCapture()) canvas.ReleaseMouse();
}

void Pointer(MyCanvas& canvas, wxStockCursor id) { canvas.SetCursor(wxCursor(id)); }

// The subreport page for a subreport element, the element page for any
// other, the report page without one.
void ShowPageOf(const MyCanvas& canvas, DragShape* shape) {
  DesignHost* host = Host(canvas);
  if (!host) return;
  if (!shape) {
    host->ShowReportProperties();
  } else if (shape->kind == ShapeKind::SubReport) {
    host->ShowSubreportProperties(shape);
  } else {
    host->ShowElementProperties(shape);
  }
}

void ShowPosition(const MyCanvas& canvas, int x, int y) {
  if (DesignHost* host = Host(canvas)) host->ShowCursorPosition(x, y);
}

void ShowSize(const MyCanvas& canvas, int width, int height) {
  if (DesignHost* host = Host(canvas)) host->ShowObjectSize(width, height);
}

// Refresh followed by Update paints at once instead of waiting for idle time, so a drag follows
// the pointer.
void RepaintNow(MyCanvas& canvas, bool erase) {
  canvas.Refresh(erase);
  canvas.Update();
}

// Sums in 64 bits and clamps, so a move at the edge of the int range stops instead of wrapping
// round.
void MoveBy(DragShape* shape, int dx, int dy) {
  shape->x = ClampedCoordinate(std::int64_t{shape->x} + dx);
  shape->y = ClampedCoordinate(std::int64_t{shape->y} + dy);
}

// Snaps the reference element of a selection and moves the others with it.
void SnapSelection(MyCanvas& canvas, DragShape* reference, bool clamp) {
  // The snap shift is found by comparing the reference before and after SnapToGuides: x 98 snapped
  // to a guide at 100 gives sx 2, and every other selected element moves 2 as well. clamp keeps
  // them inside their sections during a drag; the release passes false.
  if (!reference) return;
  const int x = reference->x;
  const int y = reference->y;
  canvas.SnapToGuides(reference);
  const int sx = reference->x - x;
  const int sy = reference->y - y;
  if (sx == 0 && sy == 0) return;
  for (DragShape* shape : canvas.selection) {
    if (!shape || shape == reference || !shape->section) continue;
    MoveBy(shape, sx, sy);
    if (clamp) ClampShapeToSection(shape, canvas.pageSize.x);
  }
}

// Horizontal lines resize from their left and right ends and vertical lines from their top and
// bottom; the middle starts a move. A press on neither gives None, so no drag follows. Lines that
// are neither horizontal nor vertical always move.
std::int32_t LineModeAt(const DragShape* line, const wxPoint& point) {
  const std::int32_t handle = HitTestLineHandle(line, point);
  if (IsHorizontalLine(line)) {
    if (handle == LineHandle::FirstEnd) return CanvasDragMode::ResizeLeft;
    if (handle == LineHandle::SecondEnd) return CanvasDragMode::ResizeRight;
    return handle == LineHandle::Middle ? CanvasDragMode::Pressed : CanvasDragMode::None;
  }
  if (IsVerticalLine(line)) {
    if (handle == LineHandle::FirstEnd) return CanvasDragMode::ResizeTop;
    if (handle == LineHandle::SecondEnd) return CanvasDragMode::ResizeBottom;
    return handle == LineHandle::Middle ? CanvasDragMode::Pressed : CanvasDragMode::None;
  }
  return CanvasDragMode::Pressed;
}

// These four predicates group the eight resize modes by edge; a corner mode counts for both of its
// edges.
bool MovesTop(std::int32_t m) {
  return m == CanvasDragMode::ResizeTop || m == CanvasDragMode::ResizeTopLeft || m == CanvasDragMode::ResizeTopRight;
}
bool MovesBottom(std::int32_t m) {
  return m == CanvasDragMode::ResizeBottom || m == CanvasDragMode::ResizeBottomLeft ||
         m == CanvasDragMode::ResizeBottomRight;
}
bool MovesLeft(std::int32_t m) {
  return m == CanvasDragMode::ResizeLeft || m == CanvasDragMode::ResizeTopLeft ||
         m == CanvasDragMode::ResizeBottomLeft;
}
bool MovesRight(std::int32_t m) {
  return m == CanvasDragMode::ResizeRight || m == CanvasDragMode::ResizeTopRight ||
         m == CanvasDragMode::ResizeBottomRight;
}

// Top-right, bottom-left and any mode not listed get the diagonal cursor.
wxStockCursor ResizeCursor(std::int32_t m) {
  switch (m) {
    case CanvasDragMode::ResizeTop:
    case CanvasDragMode::ResizeBottom: return wxCURSOR_SIZENS;
    case CanvasDragMode::ResizeRight:
    case CanvasDragMode::ResizeLeft: return wxCURSOR_SIZEWE;
    case CanvasDragMode::ResizeTopLeft:
    case CanvasDragMode::ResizeBottomRight: return wxCURSOR_SIZENWSE;
    default: return wxCURSOR_SIZENESW;
  }
}

// Drops the hover highlight, then handles the press in this order: a section separator, a resize
// handle of a selected element, the margin of a selected element, then any element or empty space.
void Press(MyCanvas& c, const wxPoint& p, const wxMouseEvent& event) {
  c.hoverShape = nullptr;
  const int separator = c.SeparatorAtPoint(p);
  if (separator >= 0) {
    QuorvelSection* section = c.SectionAtIndex(separator);
    if (!section) return;
    // The separator index goes into dragStartSize.x and the start height into .y; DragStep and
    // ReleaseButton read both back from there.
    c.dragMode = CanvasDragMode::SectionHeight;
    c.dragStartPosition = p;
    c.dragAnchor = p;
    c.dragStartSize = wxSize(separator, section->height);
    c.activeShape = nullptr;
    c.ClearSelection();
    c.multiMove = false;
    Pointer(c, wxCURSOR_SIZENS);
    Capture(c);
    c.Refresh(false);
    return;
  }

  const bool additive = event.ControlDown();
  c.EnsureFocusSelected();
  DragShape* target = nullptr;
  std::int32_t handle = ResizeHandle::None;
  // The focused element's handles are tried first, then those of the other selected elements; the
  // first hit wins.
  if (c.focusedShape && c.focusedShape->section) {
    handle = HitTestHandle(c.focusedShape, p);
    if (handle != ResizeHandle::None) target = c.focusedShape;
  }
  if (!target) {
    for (DragShape* shape : c.selection) {
      if (!shape || shape == c.focusedShape || !shape->section) continue;
      handle = HitTestHandle(shape, p);
      if (handle != ResizeHandle::None) {
        target = shape;
        break;
      }
    }
  }
  if (!target) {
    for (DragShape* shape : c.selection) {
      if (!shape || !shape->section) continue;
      // A press in this margin refocuses and returns at once: no drag starts and no geometry is
      // watched.
      if (ShapeCanvasRect(shape).Inflate(kMarginGrow).Contains(p) && !ShapePageRect(shape).Contains(p)) {
        c.focusedShape = shape;
        c.EnsureFocusSelected();
        c.Refresh(false);
        return;
      }
    }
    target = c.HitTestElement(p);
  }

  // Empty space clears the selection unless Ctrl is held, and starts a rubber band only inside a
  // section.
  if (!target) {
    if (!additive) c.ClearSelection();
    c.multiMove = false;
    c.selectionBounds = wxRect();
    c.dragMode = CanvasDragMode::None;
    c.activeShape = nullptr;
    if (c.SectionAtPoint(p)) {
      c.rubberBandAdditive = additive;
      c.rubberBandStart = p;
      c.rubberBandEnd = p;
      c.rubberBandActive = true;
      Pointer(c, wxCURSOR_CROSS);
      Capture(c);
    }
    ShowPageOf(c, nullptr);
    c.Refresh(false);
    return;
  }

  const bool wasSelected = c.IsSelected(target);
  // A handle press selects only the target. Ctrl toggles the target, and toggling it off ends here
  // with no drag. A plain press on a selected element keeps the selection so the whole group can
  // move.
  if (handle != ResizeHandle::None) {
    c.SelectOnly(target);
  } else if (additive) {
    c.ToggleSelection(target);
    if (!c.IsSelected(target)) {
      ShowPageOf(c, c.focusedShape);
      c.Refresh(false);
      return;
    }
  } else if (wasSelected) {
    c.focusedShape = target;
  } else {
    c.SelectOnly(target);
  }
  c.EnsureFocusSelected();
  ShowPageOf(c, target);

  // dragStartPosition holds the element's coordinates, dragAnchor and dragStartSize the page
  // rectangle at press; the resize code in DragStep uses all three. A group move needs a press on
  // the body with two or more elements selected.
  const wxRect r = ShapePageRect(target);
  c.dragMode = CanvasDragMode::Pressed;
  c.dragOffset = wxPoint(0, 0);
  c.dragStartPosition = wxPoint(target->x, target->y);
  c.dragAnchor = r.GetTopLeft();
  c.activeShape = target;
  c.focusedShape = target;
  c.dragStartSize = r.GetSize();
  c.multiMove = handle == ResizeHandle::None && c.selection.size() >= 2;
  if (c.multiMove) c.UpdateSelectionBounds();
  // Opens the geometry watch that ReleaseButton compares with and closes, or OnMouseCaptureLost
  // closes if the capture goes.
  c.BeginGeometryChange();

  if (target->kind == ShapeKind::Line) {
    // For a line LineModeAt may give None, so later drag steps are ignored and the release only
    // drops the watched geometry.
    c.dragMode = LineModeAt(target, p);
    if (c.dragMode != CanvasDragMode::Pressed && c.dragMode != CanvasDragMode::None)
      c.SetDragOffset(c.dragMode, r, p);
  } else if (handle != ResizeHandle::None) {
    c.dragMode = DragModeForHandle(handle);
    c.SetDragOffset(c.dragMode, r, p);
    Pointer(c, CursorForHandle(handle));
    c.multiMove = false;
  }
  ShowPosition(c, target->x, target->y);
  Capture(c);
}

void DragStep(MyCanvas& c, const wxPoint& p, const wxMouseEvent& event) {
  c.MarkReportModified();
  if (c.dragMode == CanvasDragMode::SectionHeight) {
    QuorvelSection* section = c.SectionAtIndex(c.dragStartSize.x);
    if (!section) {
      c.dragMode = CanvasDragMode::None;
      Release(c);
      return;
    }
    // The new height is the pointer's y minus the press y plus the start height, summed in 64 bits
    // and clamped: start height 100 pressed at y 300 with the pointer at 250 gives 50, and at 150
    // gives -50, held at 8.
    const int height = static_cast<int>(std::clamp<std::int64_t>(
        std::int64_t{p.y} - c.dragStartPosition.y + c.dragStartSize.y, kMinSectionHeight,
        std::numeric_limits<std::int32_t>::max()));
    // The layout is redone only when the height really changes, not on every pointer step.
    if (height != section->height) {
      section->height = height;
      if (c.report) c.report->InvalidateLayout();
      c.LayoutSections();
      RepaintNow(c, true);
      c.RefreshRulers(true);
    }
    Pointer(c, wxCURSOR_SIZENS);
    ShowSize(c, c.pageSize.x, section->height);
    return;
  }

  DragShape* active = c.activeShape;
  if (!active || !active->section) {
    c.dragMode = CanvasDragMode::None;
    Release(c);
    return;
  }

  // The first step after a press moves nothing: it only switches to Moving and re-anchors at the
  // pointer, so the element moves by pointer motion measured from here.
  if (c.dragMode == CanvasDragMode::Pressed) {
    c.dragAnchor = p;
    c.dragMode = CanvasDragMode::Moving;
    Pointer(c, wxCURSOR_SIZING);
    ShowSize(c, active->width, active->height);
    RepaintNow(c, true);
    c.RefreshRulers(true);
    return;
  }

  if (c.dragMode == CanvasDragMode::Moving) {
    // Deltas run from the previous step's pointer, so after a snap the next step adds to the
    // snapped position instead of undoing it.
    const int dx = p.x - c.dragAnchor.x;
    const int dy = p.y - c.dragAnchor.y;
    if (c.multiMove && c.selection.size() >= 2) {
      for (DragShape* shape : c.selection) {
        if (!shape || !shape->section) continue;
        MoveBy(shape, dx, dy);
        ClampShapeToSection(shape, c.pageSize.x);
      }
      // Snapping is done on the focused element, or the active one if nothing is focused; Alt held
      // skips it.
      DragShape* reference = c.focusedShape ? c.focusedShape : active;
      if (!event.AltDown()) SnapSelection(c, reference, true);
      c.UpdateSelectionBounds();
      ShowPosition(c, reference->x, reference->y);
    } else {
      MoveBy(active, dx, dy);
      if (!event.AltDown()) c.SnapToGuides(active);
      ShowPosition(c, active->x, active->y);
    }
    c.dragAnchor = p;
    Pointer(c, wxCURSOR_SIZING);
    RepaintNow(c, true);
    c.RefreshRulers(true);
    return;
  }

  // Resizing: the fixed edges stay, the grabbed ones follow the pointer
  // while keeping the minimum size.
  const int X0 = c.dragAnchor.x, Y0 = c.dragAnchor.y;
  const int W0 = c.dragStartSize.x, H0 = c.dragStartSize.y;
  const int x0 = c.dragStartPosition.x, y0 = c.dragStartPosition.y;
  const wxPoint q = p - c.dragOffset;
  const std::int32_t mode = c.dragMode;
  if (MovesTop(mode)) {
    const int T = std::min(q.y, Y0 + H0 - kMinElementSize);
    active->y = y0 + T - Y0;
    active->height = Y0 + H0 - T;
  } else if (MovesBottom(mode)) {
    active->y = y0;
    // The bottom edge follows the pointer but stays at least the minimum size below the top, which
    // is put back at its press position.
    active->height = std::max(q.y, Y0 + kMinElementSize) - Y0;
  }
  if (MovesLeft(mode)) {
    const int Lf = std::min(q.x, X0 + W0 - kMinElementSize);
    active->x = x0 + Lf - X0;
    active->width = X0 + W0 - Lf;
  } else if (MovesRight(mode)) {
    active->x = x0;
    active->width = std::max(q.x, X0 + kMinElementSize) - X0;
  }
  Pointer(c, ResizeCursor(mode));
  ShowSize(c, active->width, active->height);
  RepaintNow(c, true);
  c.RefreshRulers(true);
}

// Clears the drag state apart from dragMode, which each caller resets itself.
void FinishDrag(MyCanvas& c) {
  c.activeShape = nullptr;
  c.multiMove = false;
  c.selectionBounds = wxRect();
  Release(c);
}

// Ends what Press began: a section height drag, a press that set no mode, or a move or resize. In
// each case the report is marked modified again only when something really changed.
void ReleaseButton(MyCanvas& c, const wxPoint& p, const wxMouseEvent& event) {
  // Each drag step marks the report modified before it moves anything, so
  // the property page shows the step before the last one until the release
  // marks it again.
  if (c.dragMode == CanvasDragMode::SectionHeight) {
    c.dragMode = CanvasDragMode::None;
    Release(c);
    Pointer(c, wxCURSOR_ARROW);
    const QuorvelSection* section = c.SectionAtIndex(c.dragStartSize.x);
    // The final height is compared with the start height kept in dragStartSize.y.
    if (section && section->height != c.dragStartSize.y) c.MarkReportModified();
    c.Refresh(true);
    c.RefreshRulers(false);
    return;
  }
  if (c.dragMode == CanvasDragMode::None) {
    // A press on a line away from its handles watched it for nothing.
    c.pendingGeometry.clear();
    Release(c);
    return;
  }
  const std::int32_t mode = c.dragMode;
  c.dragMode = CanvasDragMode::None;
  // The press-time geometry is copied before EndGeometryChange so the change check at the end can
  // still use it.
  const std::vector<ShapeGeometry> atPress = c.pendingGeometry;
  c.EndGeometryChange();

  DragShape* active = c.activeShape;
  if (!active || !active->section) {
    FinishDrag(c);
    c.RefreshRulers(false);
    return;
  }
  QuorvelSection* const pressedIn = active->section;
  QuorvelSection* target = c.SectionAtPoint(p);
  // Only a press or a move can change band; resizes stay in their section. A group move never
  // changes band: its snap is only redone, without clamping.
  if (target && (mode == CanvasDragMode::Pressed || mode == CanvasDragMode::Moving)) {
    if (c.multiMove && c.selection.size() >= 2) {
      if (!event.AltDown()) SnapSelection(c, c.focusedShape ? c.focusedShape : active, false);
    } else if (target != active->section) {
      // Into the band under the pointer, at the same place on the page.
      QuorvelSection* from = active->section;
      auto& list = from->shapes;
      // The element leaves its old band's list. A line goes to the end of the new list and any
      // other element to its front.
      list.erase(std::remove(list.begin(), list.end(), active), list.end());
      if (active->kind == ShapeKind::Line) {
        target->shapes.push_back(active);
      } else {
        target->shapes.insert(target->shapes.begin(), active);
      }
      active->x += p.x - c.dragAnchor.x;
      // y moves from the old band's frame to the new one: old band top 200, y 30, new band top 300
      // and a 10 pixel pointer step give 200 + 30 - 300 + 10 = -60 before PageCoordinate.
      active->y = PageCoordinate(BandTop(*from) + active->y - BandTop(*target) + (p.y - c.dragAnchor.y));
      active->section = target;
      if (!event.AltDown()) c.SnapToGuides(active);
    }
  }
  FinishDrag(c);
  Pointer(c, wxCURSOR_ARROW);
  // Marked modified only if some watched element differs from its press-time record or the element
  // changed band.
  if (GeometryChanged(atPress) || active->section != pressedIn) c.MarkReportModified();
  c.Refresh(true);
  c.RefreshRulers(false);
}

// A plain wheel scrolls the design page: vertically, or sideways for a
// horizontal wheel. Smooth-scrolling devices send parts of a notch.
void ScrollByWheel(MyCanvas& canvas, const wxMouseEvent& event) {
  // Pixels are rotation times lines per action times 16 over the wheel delta: one notch of 120
  // over a delta of 120 with 3 lines gives 48. Multiplying before dividing keeps part of a notch,
  // 40 of 120 giving 16 pixels. A vertical wheel turned up scrolls up, and the view start never
  // goes below 0.
  MyScrolledWindow* page = canvas.designPage;
  const int delta = event.GetWheelDelta();
  if (!page || delta == 0) return;
  // A lines-per-action count of zero or less falls back to 3.
  const int lines = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
  const long pixels = static_cast<long>(event.GetWheelRotation()) * lines * kWheelLinePixels / delta;
  if (pixels == 0) return;
  int vx = 0, vy = 0, ux = 1, uy = 1;
  page->GetViewStart(&vx, &vy);
  page->GetScrollPixelsPerUnit(&ux, &uy);
  // A pixels-per-unit value below 1 is raised to 1, so the division that follows never divides by
  // zero.
  ux = std::max(ux, 1);
  uy = std::max(uy, 1);
  if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
    vx = static_cast<int>(std::max(0L, vx + pixels / ux));
  else
    vy = static_cast<int>(std::max(0L, vy - pixels / uy));
  page->Scroll(vx, vy);  // clamped to the scrollable area
}

}  // namespace

void MyCanvas::OnMouseEvent(wxMouseEvent& event) {
  if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
    if (!event.ControlDown()) {
      ScrollByWheel(*this, event);
      return;
    }
    const int delta = event.GetWheelDelta();
    if (delta == 0) return;
    // Integer division drops anything short of a full notch, so smooth wheels zoom only once their
    // rotation reaches a whole delta; the zoom centres on the pointer.
    const int steps = event.GetWheelRotation() / delta;
    if (steps == 0) return;
    SetZoom(zoom * std::pow(kWheelZoomStep, steps), event.GetPosition());
    return;
  }
  // A press takes the keyboard focus so that the arrow keys reach OnKeyDown.
  if (event.LeftDown() || event.RightDown() || event.LeftDClick()) SetFocus();

  const wxPoint p = DeviceToLogical(event.GetPosition());
  // Entering and leaving are no pointer moves over the page: the toolkit also
  // sends them when a dialog over the page goes or a tab hides it, and a
  // leave carries the point outside. Either would replace a message.
  if (!event.Entering() && !event.Leaving()) ShowPosition(*this, event.GetX(), event.GetY());
  // The bands are laid out on every event, so separators and sections are current for the hit
  // tests below.
  LayoutSections();

  // While a rubber band is active it takes left drags and the left release; any other event falls
  // through.
  if (rubberBandActive) {
    if (event.Dragging() && event.LeftIsDown()) {
      rubberBandEnd = p;
      RepaintNow(*this, false);
      return;
    }
    if (event.LeftUp()) {
      rubberBandEnd = p;
      FinishRubberBand();
      Release(*this);
      Pointer(*this, wxCURSOR_ARROW);
      ShowPageOf(*this, focusedShape);
      Refresh(false);
      return;
    }
  }

  // A right release opens the context menu at the logical point and ends handling of the event.
  if (event.RightUp()) {
    ShowCanvasContextMenu(*this, p);
    return;
  }

  // Hover follows the pointer only with no button down and no drag in progress.
  if (!event.ButtonIsDown(wxMOUSE_BTN_ANY) && dragMode == CanvasDragMode::None) {
    if (event.Leaving()) {
      if (hoverShape) {
        hoverShape = nullptr;
        Refresh(false);
      }
    } else if (event.Moving() || event.Entering()) {
      DragShape* under = HitTestElement(p);
      if (under != hoverShape) {
        hoverShape = under;
        Refresh(false);
      }
    }
  }

  // The cursor is set on every event from what lies under the pointer; a drag step sets its own
  // afterwards.
  if (SeparatorAtPoint(p) >= 0) {
    Pointer(*this, wxCURSOR_SIZENS);
  } else if (focusedShape && focusedShape->section) {
    Pointer(*this, focusedShape->kind == ShapeKind::Line ? LineHandleCursor(focusedShape, p)
                                                         : CursorForHandle(HitTestHandle(focusedShape, p)));
  } else {
    Pointer(*this, wxCURSOR_ARROW);
  }

  if (event.LeftDown()) {
    Press(*this, p, event);
    return;
  }
  if (event.LeftUp()) {
    ReleaseButton(*this, p, event);
    return;
  }
  // Drag steps run only while a mode is set, so a press that set None ignores the motion.
  if (event.Dragging() && dragMode != CanvasDragMode::None) DragStep(*this, p, event);
}

void MyCanvas::OnKeyDown(wxKeyEvent& event) {
  // Arrows do nothing during a drag or with no focused element, and other keys pass on via Skip.
  if (dragMode != CanvasDragMode::None || !focusedShape) {
    event.Skip();
    return;
  }
  int dx = 0, dy = 0;
  switch (event.GetKeyCode()) {
    case WXK_LEFT: dx = -1; break;
    case WXK_UP: dy = -1; break;
    case WXK_RIGHT: dx = 1; break;
    case WXK_DOWN: dy = 1; break;
    default: event.Skip(); return;
  }
  EnsureFocusSelected();
  // All elements move by one unit inside one geometry change, so the whole nudge is one step of
  // history.
  BeginGeometryChange();
  for (DragShape* shape : selection) {
    if (!shape || !shape->section) continue;
    MoveBy(shape, dx, dy);
    ClampShapeToSection(shape, pageSize.x);
  }
  ShowPosition(*this, focusedShape->x, focusedShape->y);
  EndGeometryChange();
  MarkReportModified();
  RepaintNow(*this, false);
}

void MyCanvas::OnMouseCaptureLost(wxMouseCaptureLostEvent& /*event*/) {
  // Another window took the pointer: end the drag where it is.
  if (dragMode != CanvasDragMode::None && dragMode != CanvasDragMode::SectionHeight) EndGeometryChange();
  pendingGeometry.clear();
  dragMode = CanvasDragMode::None;
  rubberBandActive = false;
  activeShape = nullptr;
  multiMove = false;
  selectionBounds = wxRect();
  Refresh(true);
}
