#include "canvas/window_picture.h"

#include <algorithm>

#include <cairo.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/window.h>

namespace {

// Counts the requests to repaint; user-interface thread only, like the windows.
std::uint64_t& DesignRevision() {
  static std::uint64_t revision = 1;
  return revision;
}

}  // namespace

void DesignPicturesOutOfDate() { ++DesignRevision(); }

PictureFrame PictureFrameOf(const wxWindow& window) {
  PictureFrame frame;
  frame.size = window.GetClientSize();
  frame.scale = window.GetContentScaleFactor();
  return frame;
}

namespace {

// What text on the context is drawn with: its surface's font options, under
// those set on the context itself. Owned by the caller.
cairo_font_options_t* TextOptions(cairo_t* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_t* set = cairo_font_options_create();
  cairo_surface_get_font_options(cairo_get_target(context), options);
  cairo_get_font_options(context, set);
  cairo_font_options_merge(options, set);
  cairo_font_options_destroy(set);
  return options;
}

// The options of the last window surface a picture was drawn for (null
// before one): a picture drawn for a bitmap alone, in a test or a bench,
// shows its text as the windows do.
cairo_font_options_t*& ScreenTextOptions() {
  static cairo_font_options_t* options = nullptr;
  return options;
}

}  // namespace

void UseWindowFontOptions(wxDC& picture, const wxDC& window) {
  wxGraphicsContext* from = window.GetGraphicsContext();
  wxGraphicsContext* to = picture.GetGraphicsContext();
  auto* source = from ? static_cast<cairo_t*>(from->GetNativeContext()) : nullptr;
  auto* target = to ? static_cast<cairo_t*>(to->GetNativeContext()) : nullptr;
  if (!source || !target) return;
  cairo_font_options_t*& onScreen = ScreenTextOptions();
  if (cairo_surface_get_type(cairo_get_target(source)) != CAIRO_SURFACE_TYPE_IMAGE) {
    if (onScreen) cairo_font_options_destroy(onScreen);
    onScreen = TextOptions(source);
  }
  if (!onScreen) return;
  cairo_font_options_t* own = TextOptions(target);
  // Set only where they differ: options set on a context, even equal ones,
  // lay text out otherwise than the surface's own.
  if (!cairo_font_options_equal(onScreen, own)) cairo_set_font_options(target, onScreen);
  cairo_font_options_destroy(own);
}

bool WindowPicture::IsCurrent(const PictureFrame& frame) const {
  return bitmap_.IsOk() && drawnAt_ == DesignRevision() && frame_ == frame;
}

void WindowPicture::Paint(wxDC& window, const wxRect& damaged, const PictureFrame& frame,
                          const std::function<void(wxMemoryDC&)>& draw) {
  const int width = std::max(frame.size.x, 1);
  const int height = std::max(frame.size.y, 1);
  if (!IsCurrent(frame)) {
    if (!bitmap_.IsOk() || frame != frame_) {
      bitmap_ = wxBitmap();
      // As the toolkit's own paint buffer is made: in window pixels at the
      // window's content scale.
      bitmap_.CreateScaled(width, height, -1, frame.scale);
    }
    // Before drawing: a drawing that asks for a repaint leaves the picture
    // out of date.
    drawnAt_ = DesignRevision();
    frame_ = frame;
    wxMemoryDC dc(bitmap_);
    // The window's font and colours, as a buffer over its paint context has.
    dc.CopyAttributes(window);
    draw(dc);
  }
  // Only the damaged part, a strip a few pixels wide for a fading scroll bar.
  const wxRect copied = damaged.Intersect(wxRect(0, 0, width, height));
  if (copied.IsEmpty()) return;
  // Straight from the bitmap's surface: the toolkit's Blit would first copy
  // the part into a new bitmap.
  wxGraphicsContext* target = window.GetGraphicsContext();
  if (auto* context = target ? static_cast<cairo_t*>(target->GetNativeContext()) : nullptr) {
    cairo_save(context);
    bitmap_.SetSourceSurface(context, 0, 0);
    cairo_rectangle(context, copied.x, copied.y, copied.width, copied.height);
    cairo_fill(context);
    cairo_restore(context);
    return;
  }
  wxMemoryDC source(bitmap_);
  window.Blit(copied.x, copied.y, copied.width, copied.height, &source, copied.x, copied.y);
}

void WindowPicture::Drop() {
  bitmap_ = wxBitmap();
  drawnAt_ = 0;
}
