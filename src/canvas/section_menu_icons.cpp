/*
 * Paints one icon per section menu command through PaintIcon, with a drawing lambda for each id,
 * in menuicon's colours.
 */
#include "canvas/section_menu_icons.h"

#include "canvas/menu_icon_painting.h"
#include "canvas/rulers.h"

using namespace menuicon;

wxBitmap SectionMenuIcon(int id) {
  switch (id) {
    case SectionMenuId::Insert:
      // A plus sign: a vertical bar and a horizontal bar, each 3 pixels wide, crossing near the
      // centre.
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kBlue));
        dc.DrawRectangle(7, 2, 3, 12);
        dc.DrawRectangle(2, 7, 12, 3);
      });
    case SectionMenuId::Merge:
      // Two triangles point at each other from the left and right edges, above a dark bar along
      // the bottom.
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kBlue));
        const wxPoint left[] = {{1, 2}, {7, 7}, {1, 12}};
        const wxPoint right[] = {{15, 2}, {9, 7}, {15, 12}};
        dc.DrawPolygon(3, left);
        dc.DrawPolygon(3, right);
        dc.SetBrush(wxBrush(kDarkBlue));
        dc.DrawRectangle(2, 13, 12, 2);
      });
    case SectionMenuId::Delete:
      // A red cross of two 3-pixel lines from corner to corner.
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(wxPen(kRed, 3));
        dc.DrawLine(3, 3, 13, 13);
        dc.DrawLine(13, 3, 3, 13);
      });
    case SectionMenuId::SelectAll:
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(wxPen(kBlue, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, 1, 14, 14);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kBlue));
        // Inside a blue outline, two columns of three small blocks, 5 pixels apart across and 4
        // pixels apart down.
        for (int column = 0; column < 2; ++column) {
          for (int row = 0; row < 3; ++row) dc.DrawRectangle(4 + column * 5, 3 + row * 4, 3, 2);
        }
      });
    default:
      return wxBitmap();
  }
}
