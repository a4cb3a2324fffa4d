/*
 * Dispatches the Edit, Align and Zoom menu commands to the canvas of the current design page.
 * RunEditCommand compares the id with each Edit identifier in turn. After a successful Undo or
 * Redo, the property inspector is moved off an element the canvas no longer holds. An Undo, Redo
 * or Align that does nothing is reported in the status bar's first field.
 */
#include "app/edit_commands.h"

#include <algorithm>

#include <wx/event.h>
#include <wx/intl.h>

#include "app/command_ids.h"
#include "app/quorvels_frame.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"

namespace {

// Zooming in and then out returns to the same scale, since 1.25 times 0.8 is 1.
constexpr double kZoomInFactor = 1.25;
constexpr double kZoomOutFactor = 0.8;

// The selected section is used only while the report still lists it among its sections.
bool InReport(const Quorvel* report, const QuorvelSection* section) {
  return report && section &&
         std::find(report->sections.begin(), report->sections.end(), section) != report->sections.end();
}

// An Undo or Redo may take the element whose page is shown out of its
// section; the page must not go on editing a detached element.
void LeaveDetachedElementPage(QuorvelsFrame& frame, const MyCanvas& canvas) {
  PropertyInspector* inspector = frame.GetPropertyInspector();
  if (!inspector) return;
  const wxString page = inspector->GetPageName();
  if (page != kShapePageName && page != kSubreportPageName) return;
  const DragShape* shown = inspector->GetCurrentElement();
  const std::vector<DragShape*> all = canvas.CollectAllShapes();
  // The shown element stays if any shape on the canvas is it; otherwise the inspector falls back
  // to the selected section's page, or to the report's page.
  if (std::find(all.begin(), all.end(), shown) != all.end()) return;
  if (InReport(canvas.report, canvas.selectedSection)) {
    frame.ShowSectionProperties(canvas.selectedSection);
  } else {
    frame.ShowReportProperties();
  }
}

void Status(QuorvelsFrame& frame, const wxString& text) {
  if (frame.GetStatusBar()) frame.SetStatusText(text, 0);
}

}  // namespace

MyCanvas* CommandCanvas(const QuorvelsFrame& frame) {
  MyScrolledWindow* page = frame.GetCurrentDesignPage();
  return page ? page->canvas : nullptr;
}

bool CanPaste(const QuorvelsFrame& frame) {
  const MyCanvas* canvas = CommandCanvas(frame);
  return canvas && canvas->HasClipboardShape();
}

void RunEditCommand(QuorvelsFrame& frame, int id) {
  MyCanvas* canvas = CommandCanvas(frame);
  if (!canvas) return;
  // The canvas handler methods take a command event; one default-constructed event is passed to
  // each of them.
  wxCommandEvent unused;
  if (id == qvid::MenuUndo) {
    if (canvas->Undo()) {
      LeaveDetachedElementPage(frame, *canvas);
    } else {
      Status(frame, _("Nothing to undo."));
    }
  } else if (id == qvid::MenuRedo) {
    if (canvas->Redo()) {
      LeaveDetachedElementPage(frame, *canvas);
    } else {
      Status(frame, _("Nothing to redo."));
    }
  } else if (id == qvid::MenuCut) {
    canvas->CutSelected(unused);
  } else if (id == qvid::MenuCopy) {
    canvas->CopySelected(unused);
  } else if (id == qvid::MenuPaste) {
    canvas->PasteAtCursor(unused);
  } else if (id == qvid::MenuDelete) {
    canvas->OnDelete(unused);
  } else if (id == qvid::MenuSelectAll) {
    // Select all works on the selected section, or else on the focused shape's section; with
    // neither, it does nothing.
    QuorvelSection* section = canvas->selectedSection;
    if (!section && canvas->focusedShape) section = canvas->focusedShape->section;
    if (!section) return;
    canvas->SelectAllSectionObjects(section);
    canvas->Refresh(false);
    canvas->Update();
  } else if (id == qvid::MenuCopyFormat) {
    canvas->CopyFormat(unused);
  } else if (id == qvid::MenuPasteFormat) {
    canvas->PasteFormat(unused);
  }
}

void RunAlignCommand(QuorvelsFrame& frame, int alignMode) {
  MyCanvas* canvas = CommandCanvas(frame);
  if (!canvas || alignMode < 0) return;
  // A false result from AlignSelection is reported as needing two or more objects in one section.
  if (!canvas->AlignSelection(alignMode)) Status(frame, _("Select at least two objects in one section to align them."));
}

void RunZoomCommand(QuorvelsFrame& frame, int id) {
  MyCanvas* canvas = CommandCanvas(frame);
  if (!canvas) return;
  if (id == qvid::MenuZoomIn) {
    canvas->ZoomBy(kZoomInFactor);
  } else if (id == qvid::MenuZoomOut) {
    canvas->ZoomBy(kZoomOutFactor);
  } else if (id == qvid::MenuZoomActual) {
    // Actual size passes 0 to ZoomBy, a value distinct from both zoom factors.
    canvas->ZoomBy(0);
  }
}
