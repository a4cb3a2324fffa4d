// Barcodes painted over the element's rectangle from the encoders' modules.

#include <algorithm>
#include <cstdint>

#include <wx/dc.h>
#include <wx/pen.h>

#include "model/drag_shape.h"
#include "render/barcode/barcode_1d.h"
#include "render/barcode/barcode_2d.h"
#include "render/drawing_reach.h"
#include "render/element_drawing.h"
#include "render/text_label.h"

namespace {

// left + index * extent / count in 64-bit arithmetic.
wxCoord Spread(wxCoord left, std::int64_t index, std::int64_t extent, std::int64_t count) {
  return static_cast<wxCoord>(left + index * extent / count);
}

// PDF pages, printouts and the preview draw layout units (a quarter
// millimetre) through a scaled context. Module edges rounded to whole layout
// units make modules of one or two units, which scanners cannot read, so
// while the modules are drawn the context works in its device pixels and the
// rectangle is taken over in them.
class DevicePixels {
 public:
  DevicePixels(wxDC& dc, const wxRect& logical) : dc_(dc) {
    const wxCoord left = dc.LogicalToDeviceX(logical.x);
    const wxCoord top = dc.LogicalToDeviceY(logical.y);
    rect_ = wxRect(left, top, dc.LogicalToDeviceX(logical.x + logical.width) - left,
                   dc.LogicalToDeviceY(logical.y + logical.height) - top);
    dc.GetUserScale(&userX_, &userY_);
    dc.GetLogicalScale(&logicalX_, &logicalY_);
    logicalOrigin_ = dc.GetLogicalOrigin();
    deviceOrigin_ = dc.GetDeviceOrigin();
    changed_ = userX_ != 1 || userY_ != 1 || logicalX_ != 1 || logicalY_ != 1 || logicalOrigin_ != wxPoint() ||
               deviceOrigin_ != wxPoint();
    if (!changed_) return;
    dc.SetUserScale(1, 1);
    dc.SetLogicalScale(1, 1);
    dc.SetLogicalOrigin(0, 0);
    dc.SetDeviceOrigin(0, 0);
  }
  ~DevicePixels() {
    if (!changed_) return;
    dc_.SetDeviceOrigin(deviceOrigin_.x, deviceOrigin_.y);
    dc_.SetLogicalOrigin(logicalOrigin_.x, logicalOrigin_.y);
    dc_.SetLogicalScale(logicalX_, logicalY_);
    dc_.SetUserScale(userX_, userY_);
  }
  DevicePixels(const DevicePixels&) = delete;
  DevicePixels& operator=(const DevicePixels&) = delete;

  const wxRect& Rect() const { return rect_; }

 private:
  wxDC& dc_;
  wxRect rect_;
  double userX_ = 1, userY_ = 1, logicalX_ = 1, logicalY_ = 1;
  wxPoint logicalOrigin_, deviceOrigin_;
  bool changed_ = false;
};

// The part of the element's box within the context's reach, which the
// modules are spread over; false when none of it is (nothing to draw).
bool HeldArea(const wxDC& dc, const WideRect& box, wxRect* held) { return DrawingReach(dc).Hold(box, held); }

}  // namespace

bool DrawBarcode(wxDC& dc, const WideRect& rect, std::int32_t type, const wxString& text, const wxFont& font,
                 const wxColour& colour) {
  if (type == BarcodeType::DataMatrix || type == BarcodeType::QrCode)
    return DrawBarcode2D(dc, rect, type, text, colour);
  return DrawBarcode1D(dc, rect, type, text, font, colour);
}

bool DrawBarcode1D(wxDC& dc, const WideRect& box, std::int32_t type, const wxString& text, const wxFont& font,
                   const wxColour& colour) {
  wxString modules;
  wxString display;
  if (!EncodeBarcode1D(type, text, &modules, &display) || modules.empty()) return false;
  wxRect rect;
  if (!HeldArea(dc, box, &rect)) return true;
  if (font.IsOk()) dc.SetFont(font);
  // A filled rectangle covers the pixels of one outlined with a one-unit pen
  // of its colour, and the context fills much faster than it strokes.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
  dc.SetTextForeground(colour);

  wxCoord textHeight = 0;
  if (!display.empty() && rect.height > 24) textHeight = CachedTextExtent(dc, display).y + 2;
  const wxCoord barHeight = std::max<wxCoord>(1, rect.height - textHeight);
  {
    DevicePixels device(dc, wxRect(rect.x, rect.y, rect.width, barHeight));
    const wxRect& bars = device.Rect();
    // Module i spans left + i * width / n to left + (i + 1) * width / n, at
    // least one pixel; a run of dark modules covers the union of its modules'
    // spans and is drawn as one rectangle.
    const std::int64_t n = static_cast<std::int64_t>(modules.length());
    for (std::int64_t i = 0; i < n;) {
      if (modules[static_cast<size_t>(i)] != '1') {
        ++i;
        continue;
      }
      const wxCoord left = Spread(bars.x, i, bars.width, n);
      wxCoord right = left;
      for (; i < n && modules[static_cast<size_t>(i)] == '1'; ++i) {
        const wxCoord x1 = Spread(bars.x, i, bars.width, n);
        right = std::max(right, x1 + std::max<wxCoord>(1, Spread(bars.x, i + 1, bars.width, n) - x1));
      }
      dc.DrawRectangle(left, bars.y, right - left, std::max<wxCoord>(1, bars.height));
    }
  }
  if (textHeight > 0)
    DrawTextLabel(dc, display, wxRect(rect.x, rect.y + barHeight, rect.width, textHeight), wxALIGN_CENTRE_HORIZONTAL);
  return true;
}

bool DrawBarcode2D(wxDC& dc, const WideRect& box, std::int32_t type, const wxString& text, const wxColour& colour) {
  BarcodeMatrix matrix;
  bool encoded = false;
  if (type == BarcodeType::DataMatrix) encoded = EncodeDataMatrix(text, &matrix);
  if (type == BarcodeType::QrCode) encoded = EncodeQrCode(text, &matrix);
  if (!encoded || matrix.width <= 0 || matrix.height <= 0 ||
      matrix.cells.size() != static_cast<size_t>(matrix.width) * static_cast<size_t>(matrix.height))
    return false;
  wxRect rect;
  if (!HeldArea(dc, box, &rect)) return true;
  const std::int64_t quiet = type == BarcodeType::DataMatrix ? 2 : 4;
  const std::int64_t gridW = matrix.width + 2 * quiet;
  const std::int64_t gridH = matrix.height + 2 * quiet;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
  DevicePixels device(dc, rect);
  const wxRect& area = device.Rect();
  for (std::int32_t r = 0; r < matrix.height; ++r) {
    for (std::int32_t c = 0; c < matrix.width; ++c) {
      if (!matrix.cells[static_cast<size_t>(r) * static_cast<size_t>(matrix.width) + static_cast<size_t>(c)]) continue;
      const wxCoord x1 = Spread(area.x, c + quiet, area.width, gridW);
      const wxCoord y1 = Spread(area.y, r + quiet, area.height, gridH);
      const wxCoord x2 = Spread(area.x, c + quiet + 1, area.width, gridW);
      const wxCoord y2 = Spread(area.y, r + quiet + 1, area.height, gridH);
      dc.DrawRectangle(x1, y1, std::max<wxCoord>(1, x2 - x1), std::max<wxCoord>(1, y2 - y1));
    }
  }
  return true;
}
