// The canvas's menu handlers: each calls its operation and ignores the event.

#include <wx/event.h>

#include "canvas/canvas.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "model/drag_shape.h"

void MyCanvas::CopySelected(wxCommandEvent& /*event*/) { CopySelected(); }
void MyCanvas::CutSelected(wxCommandEvent& /*event*/) { CutSelected(); }
void MyCanvas::PasteAtCursor(wxCommandEvent& /*event*/) { PasteAtCursor(); }
void MyCanvas::CopyFormat(wxCommandEvent& /*event*/) { CopyFormat(); }
void MyCanvas::PasteFormat(wxCommandEvent& /*event*/) { PasteFormat(); }
void MyCanvas::EditSubreport(wxCommandEvent& /*event*/) { EditSubreport(); }
void MyCanvas::BringForward(wxCommandEvent& /*event*/) { BringForward(); }
void MyCanvas::BringToFront(wxCommandEvent& /*event*/) { BringToFront(); }

// A menu id from AlignFirst to AlignLast becomes a mode by subtracting AlignFirst, so id 112 gives
// mode 3, Top; ids outside that range are ignored.
void MyCanvas::OnAlignCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id < CanvasCommandId::AlignFirst || id > CanvasCommandId::AlignLast) return;
  AlignSelection(id - CanvasCommandId::AlignFirst);
}

// Opens the subreport that has the focused element's name in a report tab; nothing happens without
// a focused element, a host frame or a subreport of that name.
void MyCanvas::EditSubreport() {
  if (!focusedShape || !designPage || !designPage->frame) return;
  if (Quorvel* sub = FindSubreportByName(focusedShape->name)) designPage->frame->OpenReportTab(sub);
}
