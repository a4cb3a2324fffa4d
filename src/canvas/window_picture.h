#pragma once
// What a design window (the canvas, a ruler) last painted, kept as a bitmap.
// GTK repaints the design page by itself for nothing that changed: a window
// that covered the page goes away, a menu closes over it. Such a paint then
// copies the picture instead of drawing the report again.
//
// A picture is drawn again when anything it shows may have changed: every
// change on the design page asks one of its windows to repaint, and every
// such request (the windows' Refresh) marks all pictures out of date through
// DesignPicturesOutOfDate. All of them, not only the asking window's: a
// change made from one page can show on another (a subreport open in two
// tabs, a group renamed in the explorer), and a picture drawn once too often
// costs no more than every paint did. What the windows show besides the
// design comes the same way: the scroll position through the canvas's
// ScrollWindow, the zoom through SetZoom, the page size and a resize
// through UpdateVirtualSize, a new theme's colours through the toolkit's
// colour-change event and its font through ThemeTextWatch, and each asks for
// a repaint. Only what the
// bitmap is made for, the window's size and content scale, is compared at
// each paint: a scale change (the window moved to a screen of another
// scale) reaches the window with no request.

#include <cstdint>
#include <functional>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxMemoryDC;
class wxWindow;

// What a picture's bitmap is made for.
struct PictureFrame {
  wxSize size;         // the window's client size
  double scale = 1.0;  // its content scale factor

  bool operator==(const PictureFrame&) const = default;
};

// The frame of the window as it is now.
PictureFrame PictureFrameOf(const wxWindow& window);

// Something shown on the design page may have changed: every picture is
// drawn again at its next paint.
void DesignPicturesOutOfDate();

// Text drawn into a picture as the windows draw it. A window's surface
// hints glyphs and rounds their metrics to whole pixels, as the screen's
// settings say, and a bitmap's does not, which would move a ruler's numbers
// by a pixel: gives picture's drawing the font options of window's surface
// or, for a window that is a bitmap itself, of the last window's.
void UseWindowFontOptions(wxDC& picture, const wxDC& window);

class WindowPicture {
 public:
  // Copies the damaged part of the picture to window (whose top left is
  // the picture's), first drawing the picture again with draw, into a
  // bitmap of the frame's size, unless it IsCurrent.
  void Paint(wxDC& window, const wxRect& damaged, const PictureFrame& frame,
             const std::function<void(wxMemoryDC&)>& draw);
  // Whether Paint with this frame would only copy.
  bool IsCurrent(const PictureFrame& frame) const;
  // Frees the bitmap (a hidden window holds none).
  void Drop();

 private:
  wxBitmap bitmap_;
  PictureFrame frame_;
  std::uint64_t drawnAt_ = 0;  // the revision the picture shows; 0 before the first drawing
};
