#include "canvas/section_menu_icons.h"

#include <algorithm>

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "canvas/rulers.h"

namespace {

const wxColour kBlue(0x2E, 0x7D, 0xFF);
const wxColour kDarkBlue(0x1B, 0x4F, 0xB3);
const wxColour kRed(0xD3, 0x2F, 0x2F);

// Drawn on a transparent image so that the edges blend with the menu.
template <typename Paint>
wxBitmap PaintIcon(Paint paint) {
  wxImage image(16, 16);
  image.InitAlpha();
  std::fill_n(image.GetData(), 16 * 16 * 3, 0);
  std::fill_n(image.GetAlpha(), 16 * 16, 0);
  {
    wxGCDC dc(wxGraphicsContext::Create(image));
    paint(dc);
  }
  return wxBitmap(image);
}

}  // namespace

wxBitmap SectionMenuIcon(int id) {
  switch (id) {
    case SectionMenuId::Insert:
      return PaintIcon([](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kBlue));
        dc.DrawRectangle(7, 2, 3, 12);
        dc.DrawRectangle(2, 7, 12, 3);
      });
    case SectionMenuId::Merge:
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
        for (int column = 0; column < 2; ++column) {
          for (int row = 0; row < 3; ++row) dc.DrawRectangle(4 + column * 5, 3 + row * 4, 3, 2);
        }
      });
    default:
      return wxBitmap();
  }
}
