/*
 * Draws the explorer tree's icons at run time instead of loading image files. MakeTreeIcon fills a
 * 16 x 16 bitmap with the window background, sets a dark pen and a transparent brush, and lets
 * DrawIcon paint one icon by its number on top. Cases that set no pen or brush of their own draw
 * with that starting state. CreateTreeImageList adds the icons in number order, so a tree item's
 * image index is its icon number.
 */
#include "app/tree_icons.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/settings.h>

namespace {

// Outline colour of most icons: MakeTreeIcon sets it as the pen before each icon, so cases that
// set no pen draw with it.
const wxColour kDark(70, 70, 70);
const wxColour kAccent(35, 95, 155);

// Icons are painted over the system window colour, or white when the system gives none, since the
// image list keeps no masks.
wxColour BackgroundColour() {
  const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  return c.IsOk() ? c : *wxWHITE;
}

wxPen Pen(const wxColour& colour, int width = 1) { return wxPen(colour, width, wxPENSTYLE_SOLID); }
wxBrush Brush(const wxColour& colour) { return wxBrush(colour, wxBRUSHSTYLE_SOLID); }

void DrawLetter(wxMemoryDC& dc, int points, wxFontFamily family, wxFontStyle style,
                const wxColour& colour, const wxString& text, int x, int y) {
  // Letters are always bold, at the point size, family and style given.
  dc.SetFont(wxFont(points, family, style, wxFONTWEIGHT_BOLD, false, wxEmptyString,
                    wxFONTENCODING_DEFAULT));
  dc.SetTextForeground(colour);
  // Transparent mode, so only the glyph is painted over the icon's background.
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(text, x, y);
}

// The fallback icon: a white page outlined with the caller's pen, then four grey text lines.
void DrawPlainPage(wxMemoryDC& dc) {
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(3, 1, 10, 14);
  dc.SetPen(Pen(wxColour(160, 160, 160)));
  for (int y : {4, 7, 10, 13}) dc.DrawLine(5, y, 11, y);
}

void DrawIcon(wxMemoryDC& dc, int number) {
  switch (number) {
    case 0:  // category folder
      dc.SetBrush(Brush(wxColour(240, 200, 110)));
      dc.SetPen(Pen(wxColour(170, 130, 50)));
      dc.DrawRectangle(1, 5, 14, 9);
      dc.DrawRectangle(1, 3, 6, 3);
      break;
    case 2:  // the report
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(2, 1, 12, 14);
      dc.SetPen(Pen(kAccent));
      for (int y : {4, 7, 10, 13}) dc.DrawLine(4, y, 12, y);
      break;
    case 3:  // label
      DrawLetter(dc, 9, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, kDark, "A", 4, 2);
      break;
    case 4:  // frame
      dc.SetPen(Pen(kDark, 2));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(2, 3, 12, 10);
      break;
    case 5:  // line
      dc.SetPen(Pen(kDark, 2));
      dc.DrawLine(2, 8, 14, 8);
      break;
    case 6: {  // image
      dc.SetBrush(Brush(wxColour(225, 240, 255)));
      dc.DrawRectangle(2, 3, 12, 10);
      dc.SetBrush(Brush(wxColour(90, 160, 90)));
      dc.SetPen(Pen(wxColour(60, 120, 60)));
      const wxPoint triangle[] = {wxPoint(3, 12), wxPoint(7, 6), wxPoint(11, 12)};
      dc.DrawPolygon(3, triangle, 0, 0, wxODDEVEN_RULE);
      dc.SetBrush(Brush(wxColour(250, 210, 80)));
      dc.DrawEllipse(9, 4, 4, 4);
      break;
    }
    case 7:  // chart
      dc.DrawLine(2, 14, 14, 14);
      dc.DrawLine(2, 2, 2, 14);
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(Brush(kAccent));
      dc.DrawRectangle(4, 9, 3, 5);
      dc.DrawRectangle(8, 5, 3, 9);
      dc.SetBrush(Brush(wxColour(200, 120, 60)));
      dc.DrawRectangle(12, 7, 2, 7);
      break;
    case 8:  // one-dimensional barcode: five touching pairs of bars
      // Each x and x+1 make a two-pixel bar with a one-pixel gap between bars: columns 2-3, 5-6,
      // 8-9, 11-12 and 14-15.
      for (int x : {2, 5, 8, 11, 14}) {
        dc.DrawLine(x, 3, x, 13);
        dc.DrawLine(x + 1, 3, x + 1, 13);
      }
      break;
    case 9:  // two-dimensional barcode: a checkerboard of eight squares
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(Brush(kDark));
      // A 4 x 4 grid of 3-pixel cells starting at (2, 3); a cell is filled where row plus column
      // is even, 8 of the 16, so cell (0, 0) is dark and (0, 1) is not.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          if ((r + c) % 2 == 0) dc.DrawRectangle(2 + 3 * c, 3 + 3 * r, 3, 3);
      break;
    case 10:  // subreport
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(1, 1, 10, 12);
      dc.SetBrush(Brush(wxColour(225, 235, 250)));
      dc.SetPen(Pen(kAccent));
      dc.DrawRectangle(5, 4, 10, 11);
      break;
    case 11:  // database
      dc.SetBrush(Brush(wxColour(190, 215, 240)));
      dc.SetPen(Pen(kAccent));
      dc.DrawEllipse(2, 2, 12, 4);
      dc.DrawRectangle(2, 4, 12, 8);
      dc.DrawEllipse(2, 10, 12, 4);
      dc.SetPen(Pen(kAccent));
      dc.DrawEllipse(2, 6, 12, 4);
      break;
    case 12:  // table
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(1, 3, 14, 10);
      dc.SetPen(Pen(kAccent));
      dc.DrawLine(1, 6, 15, 6);
      dc.DrawLine(6, 3, 6, 13);
      dc.DrawLine(11, 3, 11, 13);
      break;
    case 13:  // column
      dc.SetBrush(Brush(wxColour(225, 235, 250)));
      dc.SetPen(Pen(kAccent));
      dc.DrawRectangle(5, 2, 6, 12);
      dc.DrawLine(5, 5, 11, 5);
      break;
    case 14:  // parameter
      DrawLetter(dc, 10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxColour(170, 90, 30), "?", 5, 1);
      break;
    case 15:  // variable
      DrawLetter(dc, 10, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxColour(120, 60, 160), "x", 5, 1);
      break;
    case 16:  // group
      dc.SetPen(Pen(wxColour(60, 130, 90)));
      dc.SetBrush(Brush(wxColour(215, 240, 220)));
      dc.DrawRectangle(2, 2, 12, 4);
      dc.DrawRectangle(4, 7, 10, 3);
      dc.DrawRectangle(4, 11, 10, 3);
      break;
    case 17: {  // summary: an open sigma
      dc.SetPen(Pen(wxColour(40, 110, 70), 2));
      const wxPoint sigma[] = {wxPoint(12, 3), wxPoint(4, 3), wxPoint(9, 8), wxPoint(4, 13),
                               wxPoint(12, 13)};
      dc.DrawLines(5, sigma);
      break;
    }
    case 18:  // placeholder items (loading, empty, error)
      dc.SetBrush(Brush(wxColour(235, 235, 235)));
      dc.SetPen(Pen(wxColour(150, 150, 150)));
      dc.DrawEllipse(2, 2, 12, 12);
      DrawLetter(dc, 8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxColour(110, 110, 110), "i", 7, 3);
      break;
    default:  // 1 and anything unknown
      DrawPlainPage(dc);
      break;
  }
}

}  // namespace

wxBitmap MakeTreeIcon(int number) {
  // 24 bits with no alpha channel; the background brush fills every pixel the icon leaves.
  wxBitmap bitmap(kTreeIconSize, kTreeIconSize, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(Brush(BackgroundColour()));
    dc.Clear();
    dc.SetPen(Pen(kDark));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Any number outside 0 to kTreeIconCount - 1, negative ones included, draws icon 1's plain
    // page.
    DrawIcon(dc, number >= 0 && number < kTreeIconCount ? number : 1);
    // The bitmap is deselected before the DC's scope ends and before it is returned.
    dc.SelectObject(wxNullBitmap);
  }
  return bitmap;
}

wxImageList* CreateTreeImageList() {
  // No masks, room for kTreeIconCount images; adding in number order keeps image index equal to
  // icon number.
  auto* list = new wxImageList(kTreeIconSize, kTreeIconSize, false, kTreeIconCount);
  for (int i = 0; i < kTreeIconCount; ++i) list->Add(MakeTreeIcon(i));
  return list;
}
