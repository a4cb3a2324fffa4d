/*
 * Draws into a white 24-bit memory bitmap and inspects its pixels afterwards. Image ends drawing
 * and caches the converted image, which the pixel helpers then read.
 */
#include "support/drawing_canvas.h"

#include <algorithm>

#include <wx/brush.h>

namespace rendertest {

Canvas::Canvas(int width, int height) : bitmap_(width, height, 24), dc_(std::make_unique<wxMemoryDC>(bitmap_)) {
  dc_->SetBackground(*wxWHITE_BRUSH);
  dc_->Clear();
}

Canvas::~Canvas() = default;

const wxImage& Canvas::Image() {
  if (dc_) {
    // The bitmap is deselected and the device context dropped before conversion, so its pixels are
    // final; later calls skip this and return the cached image.
    dc_->SelectObject(wxNullBitmap);
    dc_.reset();
    image_ = bitmap_.ConvertToImage();
  }
  return image_;
}

Rgb PixelAt(const wxImage& image, int x, int y) {
  return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

bool IsWhite(const wxImage& image, int x, int y) { return PixelAt(image, x, y) == Rgb{255, 255, 255}; }

int InkInside(const wxImage& image, const wxRect& rect) {
  // The rectangle is clipped to the image first. GetBottom is y+height-1, so a rectangle at (0,0)
  // of 4 by 3 scans rows 0 to 2 and columns 0 to 3, twelve pixels.
  const wxRect r = rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  int ink = 0;
  for (int y = r.y; y < r.GetBottom() + 1; ++y)
    for (int x = r.x; x < r.GetRight() + 1; ++x) ink += IsWhite(image, x, y) ? 0 : 1;
  return ink;
}

int DifferingPixels(const wxImage& a, const wxImage& b, const wxRect& rect) {
  const wxRect r = rect.Intersect(wxRect(0, 0, std::min(a.GetWidth(), b.GetWidth()),
                                         std::min(a.GetHeight(), b.GetHeight())));
  int differing = 0;
  for (int y = r.y; y < r.GetBottom() + 1; ++y)
    for (int x = r.x; x < r.GetRight() + 1; ++x) differing += PixelAt(a, x, y) == PixelAt(b, x, y) ? 0 : 1;
  return differing;
}

int DifferingPixels(const wxImage& a, const wxImage& b) {
  return DifferingPixels(a, b, wxRect(0, 0, a.GetWidth(), a.GetHeight()));
}

}  // namespace rendertest
