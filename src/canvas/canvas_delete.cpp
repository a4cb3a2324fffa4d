// Deleting the focused element. An ordinary element goes into a Removed
// entry that owns it; a subreport element is destroyed with its history.

#include <algorithm>

#include <wx/event.h>

#include "canvas/canvas.h"
#include "canvas/canvas_selection.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/report_canvases.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

// An ordinary element is detached into a Removed undo entry that PushUndoState takes, so it stays
// alive for undo; a subreport element is removed from its section's list and deleted outright,
// with no undo entry. Returns false without a focused element, a report or a section, or when the
// subreport element is not in its section's list.
bool MyCanvas::DeleteSelected() {
  DragShape* shape = focusedShape;
  if (!shape || !report || !shape->section) return false;
  QuorvelSection* section = shape->section;

  if (shape->kind != ShapeKind::SubReport) {
    CanvasUndoEntry entry;
    entry.action = CanvasUndoAction::Removed;
    entry.placements.push_back({shape, section, 0});
    DetachShapes(entry);
    selection.clear();
    focusedShape = nullptr;
    PushUndoState(std::move(entry));
    MarkReportModified();
    Refresh(true);
    return true;
  }

  auto& list = section->shapes;
  auto it = std::find(list.begin(), list.end(), shape);
  if (it == list.end()) return false;
  list.erase(it);
  // The subreport itself is detached only when no other element still uses its name.
  if (Quorvel* sub = FindSubreportByName(shape->name); sub && !SubreportNameInUse(report, shape->name, shape))
    report->DetachSubreport(sub);
  selection.clear();
  focusedShape = nullptr;
  ForgetInEveryCanvas(report, {shape}, {});
  delete shape;
  MarkReportModified();
  Refresh(true);
  return true;
}

void MyCanvas::OnDelete(wxCommandEvent& /*event*/) {
  DeleteSelected();
  if (designPage && designPage->frame) designPage->frame->ShowReportProperties();
}
