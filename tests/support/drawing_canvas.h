#pragma once
// A white memory bitmap to draw into, and pixel checks on what was drawn.

#include <cstdint>
#include <memory>
#include <ostream>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace rendertest {

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  wxMemoryDC& dc() { return *dc_; }
  // Ends drawing and gives the pixels; the canvas cannot draw afterwards.
  const wxImage& Image();

 private:
  wxBitmap bitmap_;
  std::unique_ptr<wxMemoryDC> dc_;
  wxImage image_;
};

struct Rgb {
  unsigned char r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb PixelAt(const wxImage& image, int x, int y);
bool IsWhite(const wxImage& image, int x, int y);
// Pixels inside the rectangle that are not white.
int InkInside(const wxImage& image, const wxRect& rect);
// Pixels inside the rectangle whose colours differ between the images.
int DifferingPixels(const wxImage& a, const wxImage& b, const wxRect& rect);
// The whole image.
int DifferingPixels(const wxImage& a, const wxImage& b);

// Printed by failing pixel comparisons.
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

}  // namespace rendertest
