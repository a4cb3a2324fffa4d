// Copy format and Paste format. Paste format records no undo entry and
// does not keep the pasted size inside the section.

#include "canvas/canvas_format_painter.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "model/drag_shape.h"
#include "model/drag_shape_look.h"

// Builds a fresh element and fills in its format through ApplyShapeFormat, so both functions share
// one definition of what the format is.
DragShape* CopyShapeFormat(const DragShape& from) {
  auto* format = new DragShape(from.kind, from.name, from.value, from.section);
  ApplyShapeFormat(&from, format);
  return format;
}

void ApplyShapeFormat(const DragShape* from, DragShape* to) {
  // The from == to guard makes painting an element onto itself a no-op.
  if (!from || !to || from == to) return;
  to->width = from->width;
  to->height = from->height;
  ApplyLook(*to, LookOf(*from));
}

// Example: selection {A, B} with focus B paints both; a focus C outside the selection, or a
// one-element selection, paints only the focused element; no focus paints nothing.
std::vector<DragShape*> FormatPasteTargets(const std::vector<DragShape*>& selection, DragShape* focused) {
  if (selection.size() >= 2 && focused && std::find(selection.begin(), selection.end(), focused) != selection.end())
    return selection;
  if (focused) return {focused};
  return {};
}

void MyCanvas::CopyFormat() {
  if (!focusedShape) return;
  delete formatShape;
  formatShape = CopyShapeFormat(*focusedShape);
}

bool MyCanvas::HasFormatShape() const { return formatShape != nullptr; }

void MyCanvas::PasteFormat() {
  if (!formatShape) return;
  const std::vector<DragShape*> targets = FormatPasteTargets(selection, focusedShape);
  if (targets.empty()) return;
  for (DragShape* target : targets) ApplyShapeFormat(formatShape, target);
  MarkReportModified();
  Refresh(true);
}
