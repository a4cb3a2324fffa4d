/*
 * Draws the program's toolbar pictures, application icon and hard-disk picture in code. Each
 * picture is a painter function that PaintTransparent runs on a fully transparent image through a
 * graphics context, so smoothed edges keep partial alpha. LoadToolBitmap maps resource names to 16
 * x 15 painters. CreateAppIconBundle scales one design, laid out on a 16-unit grid, to four sizes.
 * StockBitmapOr prefers the art provider's image and returns the caller's fallback only when the
 * provider has none.
 */
#include "app/app_art.h"

#include <algorithm>

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/font.h>
#include <wx/image.h>

namespace {

const wxColour kOutline(70, 70, 70);
const wxColour kAccent(35, 95, 155);
const wxColour kPaper(255, 255, 255);
const wxColour kFolder(240, 200, 110);

// Draws on a fully transparent image through a graphics context, which keeps
// the alpha of every pixel: smoothed edges blend with whatever toolbar or
// menu colour is behind them instead of with a mask colour.
template <typename Paint>
wxBitmap PaintTransparent(int width, int height, Paint paint) {
  wxImage image(width, height);
  image.InitAlpha();
  // InitAlpha makes every pixel opaque on an image without a mask, so alpha has to be zeroed
  // afterwards. RGB is zeroed as well, which leaves every pixel transparent black before painting.
  std::fill_n(image.GetData(), width * height * 3, 0);
  std::fill_n(image.GetAlpha(), width * height, 0);
  {
    wxGCDC dc(wxGraphicsContext::Create(image));
    paint(dc);
  }  // the context writes the pixels back into the image here
  // Built only after the scope has ended, so the bitmap carries the painted pixels together with
  // their alpha.
  return wxBitmap(image);
}

// A white rectangle drawn with the outline pen, used as the sheet in the New, Preview and Print
// pictures.
void Page(wxDC& dc, int x, int y, int w, int h) {
  dc.SetPen(wxPen(kOutline));
  dc.SetBrush(wxBrush(kPaper));
  dc.DrawRectangle(x, y, w, h);
}

void NewPicture(wxDC& dc) {
  // The three crossing lines meet at (12, 4), near the sheet's top right corner.
  Page(dc, 3, 1, 10, 13);
  dc.SetPen(wxPen(wxColour(200, 150, 20), 1));
  dc.DrawLine(10, 2, 14, 6);
  dc.DrawLine(14, 2, 10, 6);
  dc.DrawLine(12, 1, 12, 7);
}

void OpenPicture(wxDC& dc) {
  dc.SetPen(wxPen(wxColour(170, 130, 50)));
  dc.SetBrush(wxBrush(kFolder));
  dc.DrawRectangle(1, 4, 13, 9);
  dc.DrawRectangle(1, 2, 5, 3);
  dc.SetBrush(wxBrush(wxColour(250, 225, 150)));
  // The lid is a parallelogram from (3,7)-(15,7) slanting down to (1,13)-(13,13). It is drawn over
  // the body so the folder appears open.
  const wxPoint lid[] = {wxPoint(3, 7), wxPoint(15, 7), wxPoint(13, 13), wxPoint(1, 13)};
  dc.DrawPolygon(4, lid);
}

void SavePicture(wxDC& dc) {
  dc.SetPen(wxPen(wxColour(30, 60, 110)));
  dc.SetBrush(wxBrush(kAccent));
  dc.DrawRectangle(1, 1, 14, 13);
  dc.SetBrush(wxBrush(kPaper));
  // A white block at the top and a grey block at the bottom sit over the blue body.
  dc.DrawRectangle(4, 1, 8, 5);
  dc.SetBrush(wxBrush(wxColour(200, 200, 200)));
  dc.DrawRectangle(4, 9, 8, 5);
}

void PreviewPicture(wxDC& dc) {
  Page(dc, 1, 1, 10, 13);
  dc.SetPen(wxPen(wxColour(160, 160, 160)));
  // Three grey lines at y 4, 6 and 8. Then a circle drawn with a 2-pixel pen, with a line running
  // from its lower right to the corner.
  for (int y : {4, 6, 8}) dc.DrawLine(3, y, 9, y);
  dc.SetPen(wxPen(kOutline, 2));
  dc.SetBrush(wxBrush(wxColour(210, 230, 250)));
  dc.DrawCircle(9, 8, 3);
  dc.DrawLine(11, 10, 14, 13);
}

void PrintPicture(wxDC& dc) {
  Page(dc, 4, 1, 8, 5);
  dc.SetPen(wxPen(kOutline));
  dc.SetBrush(wxBrush(wxColour(190, 190, 190)));
  dc.DrawRectangle(1, 5, 14, 6);
  Page(dc, 4, 9, 8, 5);
  dc.SetPen(wxPen(wxColour(40, 160, 60)));
  dc.DrawPoint(12, 7);
}

void DrawAppIcon(wxDC& dc, int size) {
  // Every coordinate is scaled by size/16 and rounded to the nearest pixel. At 48 pixels s is 3,
  // so the page starts at (6, 3) and is 36 x 42. At 32 pixels px(1) gives a 2-pixel outline.
  const double s = size / 16.0;
  auto px = [s](double v) { return static_cast<int>(v * s + 0.5); };
  dc.SetPen(wxPen(kOutline, std::max(1, px(1))));
  dc.SetBrush(wxBrush(kPaper));
  dc.DrawRectangle(px(2), px(1), px(12), px(14));
  // The bars are filled with no pen, so they have no outline.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kAccent));
  dc.DrawRectangle(px(3), px(2), px(10), px(3));
  dc.SetBrush(wxBrush(wxColour(200, 120, 60)));
  dc.DrawRectangle(px(4), px(9), px(2), px(4));
  dc.SetBrush(wxBrush(kAccent));
  dc.DrawRectangle(px(7), px(7), px(2), px(6));
  dc.SetBrush(wxBrush(wxColour(90, 160, 90)));
  dc.DrawRectangle(px(10), px(8), px(2), px(5));
}

}  // namespace

wxBitmap LoadToolBitmap(const wxString& resourceName) {
  // Names are matched exactly and case-sensitively. Any other name gets wxNullBitmap, whose IsOk()
  // is false.
  if (resourceName == "QuorvelsFrm_NewTB") return PaintTransparent(16, 15, NewPicture);
  if (resourceName == "QuorvelsFrm_OpenTB") return PaintTransparent(16, 15, OpenPicture);
  if (resourceName == "QuorvelsFrm_SaveTB") return PaintTransparent(16, 15, SavePicture);
  if (resourceName == "QuorvelsFrm_PrewiewTB") return PaintTransparent(16, 15, PreviewPicture);
  if (resourceName == "QuorvelsFrm_PrintTB") return PaintTransparent(16, 15, PrintPicture);
  return wxNullBitmap;
}

wxIconBundle CreateAppIconBundle() {
  wxIconBundle bundle;
  // Each size is painted on its own rather than scaled from one bitmap, so edges fall on whole
  // pixels at every size.
  for (int size : {16, 32, 48, 256}) {
    wxIcon icon;
    icon.CopyFromBitmap(PaintTransparent(size, size, [size](wxDC& dc) { DrawAppIcon(dc, size); }));
    bundle.AddIcon(icon);
  }
  return bundle;
}

wxBitmap CreateHardDiskBitmap() {
  return PaintTransparent(16, 16, [](wxDC& dc) {
    dc.SetPen(wxPen(kOutline));
    dc.SetBrush(wxBrush(wxColour(200, 200, 205)));
    // A rounded grey case with a slot line and a 2 x 2 green mark at its right.
    dc.DrawRoundedRectangle(1, 4, 14, 9, 2);
    dc.SetPen(wxPen(wxColour(140, 140, 150)));
    dc.DrawLine(3, 10, 10, 10);
    dc.SetPen(wxPen(wxColour(40, 180, 60)));
    dc.SetBrush(wxBrush(wxColour(40, 180, 60)));
    dc.DrawRectangle(12, 9, 2, 2);
  });
}

wxBitmap StockBitmapOr(const wxArtID& id, const wxArtClient& client, const wxSize& size,
                       const wxBitmap& fallback) {
  wxBitmap stock = wxArtProvider::GetBitmap(id, client, size);
  // An art ID the provider does not have gives an invalid bitmap, and then the fallback is
  // returned as given.
  return stock.IsOk() ? stock : fallback;
}
