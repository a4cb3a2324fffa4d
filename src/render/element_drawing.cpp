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

void DrawElementBarcode(const DragShape& shape, const ElementLook& look, wxDC& dc, wxCoord ex, wxCoord ey,
                        const wxString& text) {
  DrawBarcode(dc, wxRect(ex, ey, shape.width, shape.height), shape.barcode, text, look.font, *wxBLACK);
}

// A growing text too long to wrap whole: its lines are wrapped and drawn
// down to the bottom of the clipping box and no further, each as tall as its
// first line that is not empty; the block is as wide as the widest of them.
void DrawGrownLongText(const DragShape& shape, const ElementLook& look, wxDC& dc, wxCoord ex, wxCoord ey,
                       const wxString& text) {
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
  std::int64_t y = std::int64_t{ey} + 1;
  std::int64_t more = lineHeight;  // the block reaches past what was walked
  // Lines aligned to the block's right edge or centre need its whole width;
  // lines from its left edge only what reaches past the box.
  const wxCoord reach = (look.alignment & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL))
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
    w = std::max(w, SpanWidth(dc, text, line, reach));
    if (y + lineHeight > top) placed.push_back({line, y});
  }
  const wxCoord h = Coord(y + more - ey - 1);
  if (w <= 0 || h <= 0) return;
  dc.SetClippingRegion(ex + 1, ey + 2, w, h);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(ex, ey, w, h);
  UseTextColour(dc, look.textColor);
  const wxRect block(ex + 1, ey + 1, w, h);
  const wxRect shown = VisibleBox(dc);
  for (const Placed& p : placed) DrawSpanLine(dc, text, p.line, block, look.alignment, shown, Coord(p.y));
  dc.DestroyClippingRegion();
}

// Labels and data fields: the text may wrap, and then the block is as large
// as the wrapped text.
void DrawTextBlock(const DragShape& shape, const ElementLook& look, wxDC& dc, wxCoord ex, wxCoord ey,
                   const wxString& text) {
  const bool dataField = shape.kind == ShapeKind::DataField;
  if (shape.canGrow && IsLongText(text)) {
    // Formatted before it is wrapped: a long text is never wrapped whole.
    wxString formatted;
    return DrawGrownLongText(shape, look, dc, ex, ey, dataField ? ShownValue(shape, text, dc, true, formatted) : text);
  }
  wxString wrapped;
  const wxString* shown = &text;
  wxCoord w = shape.width;
  wxCoord h = shape.height;
  if (shape.canGrow && !text.empty()) {
    wrapped = WrapText(text, shape.width, shape.maxLines, dc);
    shown = &wrapped;
    const wxSize extent = CachedMultiLineTextExtent(dc, wrapped);
    w = extent.x;
    h = extent.y;
  }
  if (w <= 0 || h <= 0) return;
  dc.SetClippingRegion(ex + 1, ey + 2, w, h);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(ex, ey, w, h);
  UseTextColour(dc, look.textColor);
  wxString formatted;
  if (dataField) shown = &ShownValue(shape, *shown, dc, true, formatted);
  DrawTextLabel(dc, *shown, wxRect(ex + 1, ey + 1, w, h), look.alignment);
  dc.DestroyClippingRegion();
}

// Variable, parameter and summary fields never wrap.
void DrawFieldBlock(const DragShape& shape, const ElementLook& look, wxDC& dc, wxCoord ex, wxCoord ey,
                    const wxString& text) {
  if (shape.width <= 0 || shape.height <= 0) return;
  dc.SetClippingRegion(ex, ey, shape.width, shape.height);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(ex, ey, shape.width, shape.height);
  UseTextColour(dc, look.textColor);
  wxString formatted;
  const wxString& shown = ShownValue(shape, text, dc, shape.kind != ShapeKind::SumField, formatted);
  DrawTextLabel(dc, shown, wxRect(ex + 1, ey + 1, shape.width, shape.height), look.alignment);
  dc.DestroyClippingRegion();
}

void DrawFrame(const DragShape& shape, const ElementLook& look, wxDC& dc, wxCoord ex, wxCoord ey) {
  if (shape.width <= 0 || shape.height <= 0) return;
  dc.SetPen(look.borderWidth > 0 ? wxPen(Usable(look.borderColor), look.borderWidth, wxPENSTYLE_SOLID)
                                 : *wxTRANSPARENT_PEN);
  dc.DrawRectangle(ex, ey, shape.width, shape.height);
}

void DrawLine(const DragShape& shape, wxDC& dc, std::int32_t bandBottom, std::int32_t yOffset, wxCoord ex,
              wxCoord ey) {
  const bool vertical = shape.value == "Vertical";
  const std::int32_t thickness = std::max<std::int32_t>(0, vertical ? shape.width : shape.height);
  wxPen pen(*wxBLACK, thickness, wxPENSTYLE_SOLID);
  pen.SetCap(PenCap(shape.lineCap));
  dc.SetPen(pen);
  std::int64_t e = 0;
  const std::int64_t room = std::int64_t(bandBottom) - shape.y - shape.height - yOffset;
  if (shape.extendBottom) e = room - 1;
  if (shape.moveBottom) e = room;
  if (vertical) {
    dc.DrawLine(ex, ey, ex, Coord(std::int64_t(ey) + shape.height + e));
  } else {
    const wxCoord ly = Coord(ey + e);
    dc.DrawLine(ex, ly, Coord(std::int64_t(ex) + shape.width), ly);
  }
}

void DrawImageElement(const DragShape& shape, const ElementLook& look, wxDC& dc, wxCoord ex, wxCoord ey,
                      const wxString& text) {
  dc.SetTextForeground(Usable(look.textColor));
  const wxRect r(ex, ey, shape.width, shape.height);
  if (!text.empty() && DrawImageScaled(r, look.alignment, look.backgroundColor, look.borderColor, look.borderWidth,
                                       shape.canGrow, shape.maxLines, nullptr, dc, text))
    return;
  if (DrawImageInRect(dc, r, shape.bitmap, look.backgroundColor, look.borderColor, look.borderWidth)) return;
  if (r.width <= 0 || r.height <= 0) return;
  dc.SetPen(wxPen(Usable(look.borderColor), 1, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r);
  dc.SetClippingRegion(r);
  DrawTextLabel(dc, shape.name.empty() ? wxString("Image") : shape.name, r, wxALIGN_CENTRE);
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
  const wxCoord ex = Coord(std::int64_t(xOffset) + shape.x);
  const wxCoord ey = Coord(std::int64_t(yOffset) + shape.y);
  UseBrush(dc, BackgroundBrush(look.backgroundColor));
  UseFont(dc, look.font);
  switch (shape.kind) {
    case ShapeKind::Label:
    case ShapeKind::DataField:
      if (shape.barcode != BarcodeType::None) return DrawElementBarcode(shape, look, dc, ex, ey, text);
      return DrawTextBlock(shape, look, dc, ex, ey, text);
    case ShapeKind::VarField:
    case ShapeKind::ParamField:
      if (shape.barcode != BarcodeType::None) return DrawElementBarcode(shape, look, dc, ex, ey, text);
      return DrawFieldBlock(shape, look, dc, ex, ey, text);
    case ShapeKind::SumField:
      return DrawFieldBlock(shape, look, dc, ex, ey, text);
    case ShapeKind::Frame:
      return DrawFrame(shape, look, dc, ex, ey);
    case ShapeKind::Line:
      return DrawLine(shape, dc, bandBottom, yOffset, ex, ey);
    case ShapeKind::Image:
      return DrawImageElement(shape, look, dc, ex, ey, text);
    default:
      return;  // subreports and charts are drawn by band rendering
  }
}

void DragShape::Draw(wxDC& dc, std::int32_t bandBottom, const wxString& text, std::int32_t xOffset,
                     std::int32_t yOffset) const {
  DrawShapeWithLook(*this, LookOf(*this), dc, bandBottom, text, xOffset, yOffset);
}
