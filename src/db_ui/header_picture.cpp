#include "db_ui/header_picture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/graphics.h>

namespace {

constexpr int kPictureWidth = 2880;
constexpr int kPictureHeight = 368;

unsigned char Mix(int a, int b, double t) { return static_cast<unsigned char>(std::lround(a + (b - a) * t)); }

}  // namespace

wxImage MakeConnectHeaderPicture() {
  wxImage image(kPictureWidth, kPictureHeight, false);
  if (!image.IsOk()) return image;
  // A left-to-right gradient that settles into one colour, so the fill to the
  // right of a narrow scaled copy matches its last column.
  unsigned char* rgb = image.GetData();
  for (int x = 0; x < kPictureWidth; ++x) {
    const double t = std::min(1.0, x / (kPictureWidth * 0.6));
    const unsigned char r = Mix(14, 30, t), g = Mix(40, 86, t), b = Mix(82, 140, t);
    for (int y = 0; y < kPictureHeight; ++y) {
      // A faint vertical shade keeps the band from looking flat.
      const double shade = 1.0 - 0.12 * y / kPictureHeight;
      unsigned char* p = rgb + (static_cast<size_t>(y) * kPictureWidth + x) * 3;
      p[0] = static_cast<unsigned char>(r * shade);
      p[1] = static_cast<unsigned char>(g * shade);
      p[2] = static_cast<unsigned char>(b * shade);
    }
  }
  // The right edge is one colour top to bottom: the painter fills with the
  // pixel of the middle row.
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = kPictureWidth - 8; x < kPictureWidth; ++x) {
      unsigned char* p = rgb + (static_cast<size_t>(y) * kPictureWidth + x) * 3;
      p[0] = 30 * 94 / 100;
      p[1] = 86 * 94 / 100;
      p[2] = 140 * 94 / 100;
    }

  wxBitmap bitmap(image);
  {
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
      // A stack of three discs: the database emblem, left of the header text.
      const double cx = 170, w = 240, h = 56, top = 48, step = 72;
      const wxColour light(220, 234, 250), edge(120, 170, 220);
      gc->SetPen(wxPen(edge, 6));
      for (int i = 2; i >= 0; --i) {
        const double y = top + i * step;
        wxGraphicsPath body = gc->CreatePath();
        body.MoveToPoint(cx, y + h / 2);
        body.AddLineToPoint(cx, y + h / 2 + step);
        body.AddArc(cx + w / 2, y + h / 2 + step, w / 2, M_PI, 0, false);
        body.AddLineToPoint(cx + w, y + h / 2);
        body.CloseSubpath();
        gc->SetBrush(wxBrush(wxColour(170, 200, 235)));
        gc->DrawPath(body);
        gc->SetBrush(wxBrush(light));
        gc->DrawEllipse(cx, y, w, h);
      }
      // A thin rule under the text area.
      gc->SetPen(wxPen(wxColour(90, 150, 210), 4));
      gc->StrokeLine(740, 300, 2700, 300);
    }
    dc.SelectObject(wxNullBitmap);
  }
  return bitmap.ConvertToImage();
}

void PaintConnectHeader(wxDC& dc, const wxImage& picture, wxImage& scaled, const wxSize& client,
                        const wxString& headerText) {
  dc.SetBackground(wxBrush(wxColour(30, 86, 140)));
  dc.Clear();
  const int width = client.GetWidth();
  const int height = client.GetHeight();
  if (picture.IsOk() && width > 0 && height > 0 && picture.GetHeight() > 0) {
    const int scaledWidth = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(picture.GetWidth()) * height / picture.GetHeight())));
    if (!scaled.IsOk() || scaled.GetHeight() != height || scaled.GetWidth() != scaledWidth)
      scaled = picture.Scale(scaledWidth, height, wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(scaled), 0, 0, true);
    if (scaledWidth < width) {
      const int y = height / 2;
      const wxColour fill(scaled.GetRed(scaledWidth - 1, y), scaled.GetGreen(scaledWidth - 1, y),
                          scaled.GetBlue(scaledWidth - 1, y));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(fill));
      dc.DrawRectangle(scaledWidth, 0, width - scaledWidth, height);
    }
  }
  dc.SetFont(wxFontInfo(16).FaceName("Segoe UI").Bold());
  dc.SetTextForeground(*wxWHITE);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(headerText, 170, 15);
}
