#include "chart/drawing/native_paths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <wx/math.h>

#include "chart/drawing/drawing_support.h"

namespace reportchart {

std::unique_ptr<NativePaths> NativePaths::For(wxDC& dc) {
  wxGraphicsContext* gc = GraphicsOf(dc);
  if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return nullptr;
  auto* cairo = static_cast<cairo_t*>(gc->GetNativeContext());
  if (!cairo || cairo_status(cairo) != CAIRO_STATUS_SUCCESS) return nullptr;
  return std::unique_ptr<NativePaths>(new NativePaths(*gc, cairo));
}

NativePaths::NativePaths(wxGraphicsContext& gc, cairo_t* cairo) : gc_(gc), cairo_(cairo), empty_(gc.CreatePath()) {}

void NativePaths::CircleSector(std::int32_t cx, std::int32_t cy, std::int32_t r, double startDegrees,
                               double endDegrees) {
  // The same steps and numbers as the toolkit's sector: the origin moved to
  // the centre, the angles negated (y grows downwards), the half-pixel offset
  // a pen of odd width gets, the fill and then the arc alone stroked.
  const double from = wxDegToRad(-startDegrees);
  const double to = wxDegToRad(-endDegrees);
  const bool offset = gc_.ShouldOffset();
  cairo_save(cairo_);
  cairo_translate(cairo_, cx, cy);
  if (offset) cairo_translate(cairo_, 0.5, 0.5);
  cairo_new_path(cairo_);
  cairo_move_to(cairo_, 0, 0);
  cairo_arc_negative(cairo_, 0, 0, r, from, to);
  cairo_line_to(cairo_, 0, 0);
  gc_.FillPath(empty_, wxODDEVEN_RULE);
  cairo_new_path(cairo_);
  cairo_arc_negative(cairo_, 0, 0, r, from, to);
  gc_.StrokePath(empty_);
  cairo_new_path(cairo_);
  cairo_restore(cairo_);
}

void NativePaths::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const bool offset = gc_.ShouldOffset();
  cairo_save(cairo_);
  if (offset) cairo_translate(cairo_, 0.5, 0.5);
  cairo_new_path(cairo_);
  cairo_move_to(cairo_, x1, y1);
  cairo_line_to(cairo_, x2, y2);
  gc_.StrokePath(empty_);
  cairo_new_path(cairo_);
  cairo_restore(cairo_);
}

bool NativePaths::Stamp(const wxGraphicsBitmap& bitmap, const std::vector<wxPoint>& at) {
  // Each copy through cairo is a whole composite call for a few pixels. Over
  // an image in memory, without a transform and inside a clip of whole-pixel
  // rectangles, the same "over" is worked out here with the arithmetic
  // pixman uses, so the pixels come out the same.
  auto* stamp = static_cast<cairo_surface_t*>(bitmap.GetNativeBitmap());
  cairo_surface_t* target = cairo_get_group_target(cairo_);
  if (!stamp || !target || cairo_surface_get_type(stamp) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(stamp) != CAIRO_FORMAT_ARGB32 ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_get_operator(cairo_) != CAIRO_OPERATOR_OVER)
    return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cairo_, &m);
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0 || ox != 0 || oy != 0 || sx != 1 ||
      sy != 1)
    return false;

  struct Box {
    std::int32_t x0, y0, x1, y1;
  };
  std::vector<Box> clip;
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cairo_);
  const bool whole = list->status == CAIRO_STATUS_SUCCESS;
  if (whole)
    for (int k = 0; k < list->num_rectangles; ++k) {
      const cairo_rectangle_t& r = list->rectangles[k];
      if (r.x != std::floor(r.x) || r.y != std::floor(r.y) || r.width != std::floor(r.width) ||
          r.height != std::floor(r.height)) {
        clip.clear();
        break;
      }
      clip.push_back({static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y),
                      static_cast<std::int32_t>(r.x + r.width), static_cast<std::int32_t>(r.y + r.height)});
    }
  cairo_rectangle_list_destroy(list);
  // Only a clip known as whole-pixel rectangles: without one (or with any
  // other) cairo draws.
  if (!whole || clip.empty()) return false;

  cairo_surface_flush(stamp);
  cairo_surface_flush(target);
  const unsigned char* from = cairo_image_surface_get_data(stamp);
  unsigned char* to = cairo_image_surface_get_data(target);
  if (!from || !to) return false;
  const std::int32_t sw = cairo_image_surface_get_width(stamp), sh = cairo_image_surface_get_height(stamp);
  const std::int32_t sstride = cairo_image_surface_get_stride(stamp);
  const std::int32_t tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  const std::int32_t tstride = cairo_image_surface_get_stride(target);
  for (Box& b : clip) {
    b.x0 = std::max(b.x0, 0);
    b.y0 = std::max(b.y0, 0);
    b.x1 = std::min(b.x1, tw);
    b.y1 = std::min(b.y1, th);
  }
  // pixman's UN8x4_MUL_UN8_ADD_UN8x4: every channel times (255 - source
  // alpha) / 255 rounded, plus the source channel, saturated.
  auto over = [](std::uint32_t s, std::uint32_t d) {
    const std::uint32_t ia = 255 - (s >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      std::uint32_t t = ((d >> shift) & 0xff) * ia + 0x80;
      t = ((t + (t >> 8)) >> 8) + ((s >> shift) & 0xff);
      out |= std::min<std::uint32_t>(t, 255) << shift;
    }
    return out;
  };
  std::int32_t dirtyX0 = tw, dirtyY0 = th, dirtyX1 = 0, dirtyY1 = 0;
  for (const wxPoint& p : at) {
    for (const Box& b : clip) {
      // Clip rectangles do not overlap, so every pixel is laid at most once.
      const std::int32_t x0 = std::max(p.x, b.x0), x1 = std::min(p.x + sw, b.x1);
      const std::int32_t y0 = std::max(p.y, b.y0), y1 = std::min(p.y + sh, b.y1);
      if (x0 >= x1 || y0 >= y1) continue;
      dirtyX0 = std::min(dirtyX0, x0);
      dirtyY0 = std::min(dirtyY0, y0);
      dirtyX1 = std::max(dirtyX1, x1);
      dirtyY1 = std::max(dirtyY1, y1);
      for (std::int32_t y = y0; y < y1; ++y) {
        const auto* srow = reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y - p.y) * sstride);
        auto* trow = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y) * tstride);
        for (std::int32_t x = x0; x < x1; ++x) {
          const std::uint32_t s = srow[x - p.x];
          if (s == 0) continue;
          trow[x] = (s >> 24) == 255 ? s : over(s, trow[x]);
        }
      }
    }
  }
  if (dirtyX0 < dirtyX1) cairo_surface_mark_dirty_rectangle(target, dirtyX0, dirtyY0, dirtyX1 - dirtyX0, dirtyY1 - dirtyY0);
  return true;
}

}  // namespace reportchart
