#include "canvas/canvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>

#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/rulers.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyCanvas, wxPanel);

wxBEGIN_EVENT_TABLE(MyCanvas, wxPanel)
  EVT_PAINT(MyCanvas::OnPaint)
  EVT_ERASE_BACKGROUND(MyCanvas::OnEraseBackground)
wxEND_EVENT_TABLE()

MyCanvas::MyCanvas() = default;

MyCanvas::MyCanvas(MyScrolledWindow* page, MyTopLabels* top, MyRightLabels* left, const wxPoint& pos,
                   const wxSize& size, Quorvel* shown)
    : wxPanel(page, wxID_ANY, pos, size, wxSUNKEN_BORDER | wxWANTS_CHARS, "test canvas"),
      designPage(page),
      report(shown),
      topRuler(top),
      leftRuler(left),
      pageSize(size) {
  SetBackgroundColour(wxColour(128, 128, 128));
}

MyCanvas::~MyCanvas() {
  delete clipboardShape;
  delete formatShape;
  for (CanvasUndoEntry& entry : undoStack) entry.ReleaseShapes();
  for (CanvasUndoEntry& entry : redoStack) entry.ReleaseShapes();
}

void MyCanvas::SetPageSizeMm(int widthMm, int heightMm) {
  pageSize = wxSize(widthMm * 4, heightMm * 4);
  UpdateVirtualSize();
}

void MyCanvas::MarkReportModified() {
  if (designPage && designPage->frame && report) designPage->frame->SetReportModified(report, true);
}

void MyCanvas::RefreshRulers(bool immediate) {
  for (wxWindow* ruler : {static_cast<wxWindow*>(topRuler), static_cast<wxWindow*>(leftRuler)}) {
    if (!ruler) continue;
    ruler->Refresh(false);
    if (immediate) ruler->Update();
  }
}

void MyCanvas::UpdateVirtualSize() {}

void MyCanvas::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC dc(this);
}

void MyCanvas::OnEraseBackground(wxEraseEvent& /*event*/) {}
