// Cut, copy and paste through the canvas's own element slot. The slot holds
// a copy that shares nothing with the report, and Paste hands that very
// copy to the report, so no two elements ever share an image or a chart.

#include "canvas/canvas_clipboard.h"

#include <wx/bitmap.h>

#include "canvas/canvas.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/message_box.h"
#include "images/image_budget.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "model/report_image_memory.h"

wxBitmap CopyBitmapPixels(const wxBitmap& source) {
  if (!source.IsOk() || source.GetWidth() <= 0 || source.GetHeight() <= 0) return wxBitmap();
  // A plain copy would share the pixels: the sub-bitmap of the whole area
  // is new data with the same depth, mask and alpha.
  return source.GetSubBitmap(wxRect(0, 0, source.GetWidth(), source.GetHeight()));
}

DragShape* CopyShapeForClipboard(const DragShape& from) {
  auto* copy = new DragShape(from.kind, from.name, from.value, from.section);
  copy->width = from.width;
  copy->height = from.height;
  copy->x = from.x;
  copy->y = from.y;
  copy->table = from.table;
  copy->tableField = from.tableField;
  copy->borderColor = from.borderColor;
  copy->textColor = from.textColor;
  copy->backgroundColor = from.backgroundColor;
  copy->font = from.font;
  copy->alignment = from.alignment;
  copy->barcode = from.barcode;
  copy->borderWidth = from.borderWidth;
  copy->imageData = from.imageData;
  copy->imageFormat = from.imageFormat;
  copy->imagePath = from.imagePath;
  copy->chart = from.chart;
  copy->bitmap = CopyBitmapPixels(from.bitmap);
  return copy;
}

bool PasteFitsImageBudget(const Quorvel& report, const DragShape& shape, wxString* error) {
  if (!shape.bitmap.IsOk()) return true;
  ImageBudgetScope scope;
  ImageBudget& budget = scope.Budget();
  budget.Charge(ReportImageBytes(report));
  return budget.Admits(shape.bitmap.GetWidth(), shape.bitmap.GetHeight(), error);
}

void MyCanvas::CopySelected() {
  if (!focusedShape) return;
  delete clipboardShape;
  clipboardShape = CopyShapeForClipboard(*focusedShape);
}

void MyCanvas::CutSelected() {
  if (!focusedShape) return;
  CopySelected();
  DeleteSelected();
  if (designPage && designPage->frame) designPage->frame->ShowReportProperties();
}

bool MyCanvas::HasClipboardShape() const { return clipboardShape != nullptr; }

void MyCanvas::SetPastePoint(const wxPoint& pagePoint) {
  if (!clipboardShape) return;
  clipboardShape->x = pagePoint.x;
  clipboardShape->y = pagePoint.y;
}

void MyCanvas::PasteAtCursor() {
  if (!clipboardShape || !report) return;
  SnapshotShapeList();
  LayoutSections();
  const wxPoint point(clipboardShape->x, clipboardShape->y);
  QuorvelSection* section = SectionAtPoint(point);
  if (!section) {
    knownShapes.clear();
    return;
  }
  wxString error;
  if (!PasteFitsImageBudget(*report, *clipboardShape, &error)) {
    knownShapes.clear();
    ShowMessageBox(this, error);
    return;
  }
  DragShape* shape = clipboardShape;
  clipboardShape = nullptr;
  shape->y = point.y - (section->top + section->canvasOffset);
  shape->section = section;
  section->shapes.push_back(shape);
  RecordAddedShapes();
  MarkReportModified();
  Refresh(true);
}
