#pragma once
// What the canvas's menu icons share: their colours and a 16 x 16 image with
// a transparent background to paint on, so the edges blend with the menu.

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace menuicon {

inline const wxColour kBlue(0x2E, 0x7D, 0xFF);
inline const wxColour kDarkBlue(0x1B, 0x4F, 0xB3);
inline const wxColour kGrey(0x60, 0x60, 0x60);
inline const wxColour kPaper(0xFF, 0xFF, 0xFF);
inline const wxColour kRed(0xD3, 0x2F, 0x2F);
inline const wxColour kYellow(0xF2, 0xB7, 0x05);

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

}  // namespace menuicon
