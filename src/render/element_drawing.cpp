// Run-time drawing of one element in its final look: formatted and wrapped
// text, frames, lines, images and barcodes.

#include "render/element_drawing.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include <wx/hashmap.h>
#include <wx/pen.h>

#include "base/date_format.h"
#include "base/number_format.h"
#include "model/drag_shape.h"
#include "images/report_image.h"
#include "render/drawing_reach.h"
#include "render/line_breaks.h"
#include "render/long_text.h"
#include "render/text_label.h"
#include "render/text_wrap.h"

namespace {

// Far outside any page, and far from overflowing the toolkit's coordinates.
constexpr std::int64_t kCoordLimit = 1 << 29;

wxCoord Coord(std::int64_t value) { return static_cast<wxCoord>(std::clamp(value, -kCoordLimit, kCoordLimit)); }

const wxColour& Usable(const wxColour& colour) { return colour.IsOk() ? colour : *wxBLACK; }

wxPenCap PenCap(std::int32_t code) {
  switch (code) {
    case kLineCapRound: return wxCAP_ROUND;
    case kLineCapButt: return wxCAP_BUTT;
    default: return wxCAP_PROJECTING;
  }
}

// The graphics context makes a new font object for every font or text
// colour it is given; most elements repeat the previous element's.
void UseFont(wxDC& dc, const wxFont& font) {
  if (font.IsOk() && !SameFont(dc.GetFont(), font)) dc.SetFont(font);
}

void UseTextColour(wxDC& dc, const wxColour& colour) {
  const wxColour& usable = Usable(colour);
  if (dc.GetTextForeground() != usable) dc.SetTextForeground(usable);
}

void UseBrush(wxDC& dc, const wxBrush& brush) {
  if (!(dc.GetBrush() == brush)) dc.SetBrush(brush);
}

// Reading a date text costs tens of microseconds and the same dates recur
// row after row, so each thread remembers the texts it formatted.
wxString FormattedDate(const wxString& text, const wxString& pattern) {
  if (IsLongText(text)) return FormatDateByPattern(text, pattern);  // no copies kept of it
  thread_local std::unordered_map<wxString, wxString, wxStringHash, wxStringEqual> memo;
  wxString key = pattern;
  key += wxUniChar(0);
  key += text;
  const auto found = memo.find(key);
  if (found != memo.end()) return found->second;
  if (memo.size() >= 4096) memo.clear();
  return memo.emplace(std::move(key), FormatDateByPattern(text, pattern)).first->second;
}

bool FormatsDate(const DragShape& shape, bool dates) {
  return dates && shape.valueType == 3 && !shape.dateFormat.empty();
}

bool FormatsNumber(const DragShape& shape) {
  return (shape.valueType == 1 || shape.valueType == 2) && !shape.decimalPoint.empty();
}

// Dates for the field kinds that have them, then number patterns measured
// in the font now selected, which is the look's.
void FormatValue(const DragShape& shape, wxString& text, wxDC& dc, bool dates) {
  if (FormatsDate(shape, dates)) text = FormattedDate(text, shape.dateFormat);
  if (!FormatsNumber(shape)) return;
  const NumberDisplayFormat format{shape.decimalPoint, shape.decimalSeparator, shape.thousandsSeparator,
                                   shape.width};
  FormatNumberForDisplay(text, shape.valueType == 1, format, [&dc, &shape](const wxString& candidate) {
    return TextWidthUpTo(dc, candidate, shape.width);
  });
}

// The text as the element shows it: formatted when its kind and value type
// ask for it, else the text itself, not copied.
const wxString& ShownValue(const DragShape& shape, const wxString& text, wxDC& dc, bool dates, wxString& formatted) {
  if (!FormatsDate(shape, dates) && !FormatsNumber(shape)) return text;
  formatted = text;
  FormatValue(shape, formatted, dc, dates);
  return formatted;
}

void DrawElementBarcode(const DragShape& shape, const ElementLook& look, wxDC& dc, std::int64_t ex, std::int64_t ey,
                        const wxString& text) {
  DrawBarcode(dc, WideRect{ex, ey, shape.width, shape.height}, shape.barcode, text, look.font, *wxBLACK);
}

// Where a text block at (ex, ey) draws: its background, its clipping a unit
// and two in, and the box a unit in that its text is laid out in.
struct TextPlaces {
  wxRect background;
  wxRect clip;
  wxRect layout;
  bool text = false;  // the text's anchor lies within reach
};

// False when nothing of the block shows.
bool PlaceText(const DrawingReach& reach, std::int64_t ex, std::int64_t ey, std::int64_t w, std::int64_t h,
               int alignment, TextPlaces* places) {
  if (!reach.Hold(WideRect{ex, ey, w, h}, &places->background)) return false;
  if (!reach.Hold(WideRect{ex + 1, ey + 2, w, h}, &places->clip)) return false;
  places->text = reach.HoldForAlignment(WideRect{ex + 1, ey + 1, w, h}, alignment, &places->layout);
  return true;
}

// A growing text too long to wrap whole: its lines are wrapped and drawn
// down to the bottom of the clipping box and no further, each as tall as its
// first line that is not empty; the block is as wide as the widest of them.
void DrawGrownLongText(const DragShape& shape, const ElementLook& look, wxDC& dc, const DrawingReach& reach,
                       std::int64_t ex, std::int64_t ey, const wxString& text) {
  if (ex > reach.right() || ey > reach.bottom()) return;
  TextSpan line;
  wxCoord lineHeight = 0;
  {
    ShownLines lines(text, shape.width, shape.maxLines, dc);
    while (lineHeight == 0 && lines.Next(line)) {
      if (!line.empty()) lineHeight = LongTextLineHeight(dc, text, line);
    }
  }
  const wxRect visible = VisibleBox(dc);
  if (lineHeight == 0 || visible.IsEmpty()) return;
  struct Placed {
    TextSpan line;
    std::int64_t y;
  };
  std::vector<Placed> placed;
  const std::int64_t top = std::int64_t{visible.GetTop()} - lineHeight;
  const std::int64_t bottom = std::int64_t{visible.GetBottom()} + 1 + lineHeight;
  std::int64_t y = ey + 1;
  std::int64_t more = lineHeight;  // the block reaches past what was walked
  // Lines aligned to the block's right edge or centre need its whole width;
  // lines from its left edge only what reaches past the box.
  const wxCoord needed = (look.alignment & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL))
                            ? std::numeric_limits<wxCoord>::max()
                            : Coord(std::int64_t{visible.GetRight()} - ex);
  wxCoord w = 0;
  ShownLines lines(text, shape.width, shape.maxLines, dc);
  for (; y < bottom; y += lineHeight) {
    if (!lines.Next(line)) {
      more = 0;
      break;
    }
    if (line.empty()) continue;
    w = std::max(w, SpanWidth(dc, text, line, needed));
    if (y + lineHeight > top) placed.push_back({line, y});
  }
  TextPlaces places;
  if (!PlaceText(reach, ex, ey, w, y + more - ey - 1, look.alignment, &places)) return;
  dc.SetClippingRegion(places.clip);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(places.background);
  UseTextColour(dc, look.textColor);
  const wxRect shown = VisibleBox(dc);
  if (places.text) {
    for (const Placed& p : placed) DrawSpanLine(dc, text, p.line, places.layout, look.alignment, shown, Coord(p.y));
  }
  dc.DestroyClippingRegion();
}

// Labels and data fields: the text may wrap, and then the block is as large
// as the wrapped text.
void DrawTextBlock(const DragShape& shape, const ElementLook& look, wxDC& dc, const DrawingReach& reach,
                   std::int64_t ex, std::int64_t ey, const wxString& given) {
  // Wrapped, measured and drawn by the same breaks as the section measured it.
  wxString storage;
  const wxString& text = WithLineFeeds(given, storage);
  const bool dataField = shape.kind == ShapeKind::DataField;
  if (shape.canGrow && IsLongText(text)) {
    // Formatted before it is wrapped: a long text is never wrapped whole.
    wxString formatted;
    return DrawGrownLongText(shape, look, dc, reach, ex, ey,
                             dataField ? ShownValue(shape, text, dc, true, formatted) : text);
  }
  wxString wrapped;
  const wxString* shown = &text;
  wxCoord w = shape.width;
  wxCoord h = shape.height;
  if (shape.canGrow && !text.empty()) {
    // Nothing of a block that starts past the reach shows, however it wraps.
    if (ex > reach.right() || ey > reach.bottom()) return;
    wrapped = WrapText(text, shape.width, shape.maxLines, dc);
    shown = &wrapped;
    const wxSize extent = CachedMultiLineTextExtent(dc, wrapped);
    w = extent.x;
    h = extent.y;
  }
  TextPlaces places;
  if (!PlaceText(reach, ex, ey, w, h, look.alignment, &places)) return;
  dc.SetClippingRegion(places.clip);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(places.background);
  UseTextColour(dc, look.textColor);
  wxString formatted;
  if (dataField) shown = &ShownValue(shape, *shown, dc, true, formatted);
  if (places.text) DrawTextLabel(dc, *shown, places.layout, look.alignment);
  dc.DestroyClippingRegion();
}

// Variable, parameter and summary fields never wrap.
void DrawFieldBlock(const DragShape& shape, const ElementLook& look, wxDC& dc, const DrawingReach& reach,
                    std::int64_t ex, std::int64_t ey, const wxString& text) {
  wxRect box;
  if (!reach.Hold(WideRect{ex, ey, shape.width, shape.height}, &box)) return;
  dc.SetClippingRegion(box);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(box);
  UseTextColour(dc, look.textColor);
  wxString formatted;
  const wxString& shown = ShownValue(shape, text, dc, shape.kind != ShapeKind::SumField, formatted);
  wxRect layout;
  if (reach.HoldForAlignment(WideRect{ex + 1, ey + 1, shape.width, shape.height}, look.alignment, &layout))
    DrawTextLabel(dc, shown, layout, look.alignment);
  dc.DestroyClippingRegion();
}

void DrawFrame(const DragShape& shape, const ElementLook& look, wxDC& dc, const DrawingReach& reach,
               std::int64_t ex, std::int64_t ey) {
  wxRect box;
  if (!reach.Hold(WideRect{ex, ey, shape.width, shape.height}, &box)) return;
  dc.SetPen(look.borderWidth > 0 && reach.StrokeFits(look.borderWidth)
                ? wxPen(Usable(look.borderColor), look.borderWidth, wxPENSTYLE_SOLID)
                : *wxTRANSPARENT_PEN);
  dc.DrawRectangle(box);
}

void DrawLine(const DragShape& shape, wxDC& dc, const DrawingReach& reach, std::int32_t bandBottom,
              std::int32_t yOffset, std::int64_t ex, std::int64_t ey) {
  const bool vertical = shape.value == "Vertical";
  std::int64_t e = 0;
  const std::int64_t room = std::int64_t(bandBottom) - shape.y - shape.height - yOffset;
  if (shape.extendBottom) e = room - 1;
  if (shape.moveBottom) e = room;
  wxPoint from;
  wxPoint to;
  const bool shows = vertical ? reach.HoldLine(ex, ey, ex, ey + shape.height + e, &from, &to)
                              : reach.HoldLine(ex, ey + e, ex + shape.width, ey + e, &from, &to);
  if (!shows) return;
  const std::int32_t thickness = std::max<std::int32_t>(0, vertical ? shape.width : shape.height);
  if (!reach.StrokeFits(thickness)) return;
  wxPen pen(*wxBLACK, thickness, wxPENSTYLE_SOLID);
  pen.SetCap(PenCap(shape.lineCap));
  dc.SetPen(pen);
  dc.DrawLine(from, to);
}

void DrawImageElement(const DragShape& shape, const ElementLook& look, wxDC& dc, const DrawingReach& reach,
                      std::int64_t ex, std::int64_t ey, const wxString& text) {
  wxRect r;
  if (!reach.Hold(WideRect{ex, ey, shape.width, shape.height}, &r)) return;
  dc.SetTextForeground(Usable(look.textColor));
  const std::int32_t border = reach.StrokeFits(look.borderWidth) ? look.borderWidth : 0;
  const wxRect limit = reach.Bounds();
  if (!text.empty() && DrawImageScaled(r, look.alignment, look.backgroundColor, look.borderColor, border,
                                       shape.canGrow, shape.maxLines, nullptr, dc, text, &limit))
    return;
  if (DrawImageInRect(dc, r, shape.bitmap, look.backgroundColor, look.borderColor, border)) return;
  dc.SetPen(wxPen(Usable(look.borderColor), 1, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r);
  wxRect caption;
  if (!reach.HoldForAlignment(WideRect{ex, ey, shape.width, shape.height}, wxALIGN_CENTRE, &caption)) return;
  dc.SetClippingRegion(r);
  DrawTextLabel(dc, shape.name.empty() ? wxString("Image") : shape.name, caption, wxALIGN_CENTRE);
  dc.DestroyClippingRegion();
}

}  // namespace

wxBrush BackgroundBrush(const wxColour& colour) {
  if (!colour.IsOk() || (colour.Red() == 0 && colour.Green() == 0 && colour.Blue() == 0 && colour.Alpha() == 0))
    return *wxTRANSPARENT_BRUSH;
  return wxBrush(colour, wxBRUSHSTYLE_SOLID);
}

void DrawShapeWithLook(const DragShape& shape, const ElementLook& look, wxDC& dc, std::int32_t bandBottom,
                       const wxString& text, std::int32_t xOffset, std::int32_t yOffset) {
  const std::int64_t ex = std::int64_t(xOffset) + shape.x;
  const std::int64_t ey = std::int64_t(yOffset) + shape.y;
  const DrawingReach reach(dc);
  UseBrush(dc, BackgroundBrush(look.backgroundColor));
  UseFont(dc, look.font);
  switch (shape.kind) {
    case ShapeKind::Label:
    case ShapeKind::DataField:
      if (shape.barcode != BarcodeType::None) return DrawElementBarcode(shape, look, dc, ex, ey, text);
      return DrawTextBlock(shape, look, dc, reach, ex, ey, text);
    case ShapeKind::VarField:
    case ShapeKind::ParamField:
      if (shape.barcode != BarcodeType::None) return DrawElementBarcode(shape, look, dc, ex, ey, text);
      return DrawFieldBlock(shape, look, dc, reach, ex, ey, text);
    case ShapeKind::SumField:
      return DrawFieldBlock(shape, look, dc, reach, ex, ey, text);
    case ShapeKind::Frame:
      return DrawFrame(shape, look, dc, reach, ex, ey);
    case ShapeKind::Line:
      return DrawLine(shape, dc, reach, bandBottom, yOffset, ex, ey);
    case ShapeKind::Image:
      return DrawImageElement(shape, look, dc, reach, ex, ey, text);
    default:
      return;  // subreports and charts are drawn by band rendering
  }
}

void DragShape::Draw(wxDC& dc, std::int32_t bandBottom, const wxString& text, std::int32_t xOffset,
                     std::int32_t yOffset) const {
  DrawShapeWithLook(*this, LookOf(*this), dc, bandBottom, text, xOffset, yOffset);
}
