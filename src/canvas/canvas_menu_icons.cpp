/*
 * Paints the context menu's pictures: CanvasMenuIcon picks a drawing by command id and hands it as
 * a lambda to PaintIcon, which draws on a device context. Three helpers draw shared parts: a paper
 * sheet with a grey border, two overlapping squares with the front one blue, and a brush with a
 * dark handle and a coloured tip. Ids with no drawing give an empty bitmap.
 */
#include "canvas/canvas_menu_icons.h"

#include "canvas/canvas_commands.h"
#include "canvas/menu_icon_painting.h"

namespace {

using namespace menuicon;

void Sheet(wxDC& dc, int x, int y, int w, int h) {
  dc.SetPen(wxPen(kGrey, 1));
  dc.SetBrush(wxBrush(kPaper));
  dc.DrawRectangle(x, y, w, h);
}

// Two overlapping squares; the front one filled, raised by `lift` rows.
void Stack(wxDC& dc, int lift) {
  dc.SetPen(wxPen(kGrey, 1));
  dc.SetBrush(wxBrush(kPaper));
  dc.DrawRectangle(1, 5, 9, 9);
  dc.SetBrush(wxBrush(kBlue));
  // The back square starts at row 5 and the front one at row 6 minus lift: lift 0 gives row 6,
  // just below it, and lift 5 gives row 1, well above it.
  dc.DrawRectangle(6, 6 - lift, 9, 9);
}

void Brush(wxDC& dc, const wxColour& tip) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kDarkBlue));
  dc.DrawRectangle(6, 1, 4, 8);
  dc.SetBrush(wxBrush(tip));
  dc.DrawRectangle(4, 9, 8, 6);
}

}  // namespace

wxBitmap CanvasMenuIcon(int id) {
  switch (id) {
    case CanvasCommandId::Forward:
      return PaintIcon([](wxDC& dc) { Stack(dc, 0); });
    case CanvasCommandId::ToFront:
      return PaintIcon([](wxDC& dc) {
        Stack(dc, 5);
        dc.SetPen(wxPen(kDarkBlue, 1));
        // The dark line along the bottom row sets bring-to-front apart from the one-step forward
        // picture.
        dc.DrawLine(6, 15, 15, 15);
      });
    case CanvasCommandId::Cut:
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(wxPen(kGrey, 2));
        dc.DrawLine(4, 1, 10, 10);
        dc.DrawLine(12, 1, 6, 10);
        // With a transparent brush the two circles come out as red rings, the scissor handles.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(kRed, 2));
        dc.DrawCircle(4, 12, 3);
        dc.DrawCircle(12, 12, 3);
      });
    case CanvasCommandId::Copy:
      return PaintIcon([](wxDC& dc) {
        // The second sheet is offset by 5 and 3 and overlaps the first, which reads as a copy.
        Sheet(dc, 1, 1, 9, 11);
        Sheet(dc, 6, 4, 9, 11);
      });
    case CanvasCommandId::Paste:
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(wxPen(kGrey, 1));
        dc.SetBrush(wxBrush(kYellow));
        dc.DrawRectangle(1, 2, 11, 13);
        Sheet(dc, 6, 6, 9, 9);
      });
    case CanvasCommandId::Delete:
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(wxPen(kRed, 3));
        dc.DrawLine(3, 3, 13, 13);
        dc.DrawLine(13, 3, 3, 13);
      });
    case CanvasCommandId::CopyFormat:
      return PaintIcon([](wxDC& dc) { Brush(dc, kYellow); });
    case CanvasCommandId::PasteFormat:
      return PaintIcon([](wxDC& dc) {
        // Paste format is the copy-format brush with a blue line along the bottom row.
        Brush(dc, kYellow);
        dc.SetPen(wxPen(kBlue, 2));
        dc.DrawLine(1, 15, 15, 15);
      });
    default:
      return wxBitmap();
  }
}
