#pragma once
// Keeps a drawing context's font, pen, brush and text colour and puts them
// back when it goes out of scope, so that a chart leaves its caller's
// context as it found it.

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>

class wxGraphicsContext;

namespace reportchart {

class DcStateSaver {
 public:
  explicit DcStateSaver(wxDC& dc);
  ~DcStateSaver();
  DcStateSaver(const DcStateSaver&) = delete;
  DcStateSaver& operator=(const DcStateSaver&) = delete;

 private:
  wxDC& dc_;
  wxFont font_;
  wxPen pen_;
  wxBrush brush_;
  wxColour text_;
};

// Clips to a rectangle (intersected with any clipping in force) and puts
// the previous clipping back when it goes out of scope. On a smooth
// context the clip is kept by the graphics context itself: the toolkit's
// own record of a context made over another one knows nothing of that
// one's origin and scale, and would put back a clip cut to the bitmap's
// size counted from the wrong corner.
class ClipSaver {
 public:
  ClipSaver(wxDC& dc, const wxRect& rect);
  ~ClipSaver();
  ClipSaver(const ClipSaver&) = delete;
  ClipSaver& operator=(const ClipSaver&) = delete;

 private:
  wxDC& dc_;
  wxGraphicsContext* graphics_ = nullptr;
  wxRect previous_;
  bool hadClip_ = false;
};

}  // namespace reportchart
