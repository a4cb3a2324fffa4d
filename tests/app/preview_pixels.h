#pragma once
// What a preview's canvas shows of its page, drawn into a bitmap (GTK cannot
// read a window's pixels back).

#include <functional>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/print.h>

#include "app/report_preview_page.h"

namespace apptest {

inline int PixelsShown(ReportPreviewPage* page, const std::function<bool(int r, int g, int b)>& colour) {
  wxPreviewCanvas* canvas = page->GetCanvas();
  const wxSize size = canvas->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    page->GetPreview()->PaintPage(canvas, dc);
  }
  const wxImage image = bitmap.ConvertToImage();
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (colour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))) ++count;
    }
  }
  return count;
}

inline bool Red(int r, int g, int b) { return r > 200 && g < 80 && b < 80; }

}  // namespace apptest
