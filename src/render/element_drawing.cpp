// Run-time drawing of one element in its final look: formatted and wrapped
// text, frames, lines, images and barcodes.

#include "render/element_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/hashmap.h>
#include <wx/pen.h>

#include "base/date_format.h"
#include "base/number_format.h"
#include "model/drag_shape.h"
#include "images/report_image.h"
#include "render/drawing_reach.h"
#include "render/fitted_line.h"
#include "render/line_breaks.h"
#include "render/long_text.h"
#include "render/measured_lines.h"
#include "render/text_label.h"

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

// The rows of a band that a growing block may draw on: below its bottom
// lies the next band. False when none is left.
bool WithinBand(wxRect& box, std::int32_t bandTop, std::int32_t bandBottom) {
  const std::int64_t top = std::max<std::int64_t>(box.GetTop(), bandTop);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{box.GetBottom()} + 1, bandBottom);
  if (bottom <= top) return false;
  box.y = static_cast<int>(top);
  box.height = static_cast<int>(bottom - top);
  return true;
}

std::vector<TextSpan> SplitAtLineFeeds(const wxString& text) {
  std::vector<TextSpan> lines;
  for (std::size_t at = 0;;) {
    std::size_t end = text.find('\n', at);
    if (end == wxString::npos) end = text.length();
    lines.push_back(TextSpan{at, end, false});
    if (end >= text.length()) break;
    at = end + 1;
  }
  return lines;
}

wxString JoinedLines(const wxString& text, const std::vector<TextSpan>& lines) {
  wxString joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += SpanText(text, lines[i]);
  }
  return joined;
}

// A line of a growing text drawn fitted to its box (fitted_line.h).
struct FittedLine {
  std::size_t index = 0;
  wxString text;
  LineFit fit;
};

// The width a line of a growing text is drawn within: its box's, or for a
// single word the layout found wider than the box, what the layout measured.
// A line of more than one word was only taken when it fitted.
double FittingWidth(const DragShape& shape, wxDC& dc, const wxString& line) {
  const TextSpan words = WordsOf(line);
  const wchar_t* data = line.wc_str();
  if (std::find(data + words.begin, data + words.end, L' ') != data + words.end) return shape.width;
  return std::max<double>(shape.width, WidthAsMeasured(line, dc.GetFont()));
}

// Where a line width wide begins in rect, placed as DrawSpanLine places it.
double AlignedLeft(const wxRect& rect, int alignment, double width) {
  if (alignment & wxALIGN_RIGHT) return rect.GetRight() + 1 - width;
  if (alignment & wxALIGN_CENTRE_HORIZONTAL) return (rect.GetLeft() + rect.GetRight() + 1 - width) / 2;
  return rect.GetLeft();
}

// A growing text shows the lines its band was measured for, whatever the
// context's scale (measured_lines.h), each no wider there than its box,
// each a measured line height below the one before, and nothing past its
// band. A long text's lines are drawn only down to the bottom of the
// clipping box, and its block is as wide as the widest of the lines down to
// there; a short one's as its widest line.
void DrawGrownText(const DragShape& shape, const ElementLook& look, wxDC& dc, const DrawingReach& reach,
                   std::int64_t ex, std::int64_t ey, std::int32_t bandTop, std::int32_t bandBottom,
                   const wxString& text) {
  if (ex > reach.right() || ey > reach.bottom()) return;
  const wxRect visible = VisibleBox(dc);
  if (visible.IsEmpty()) return;
  const std::int64_t lowest = std::min<std::int64_t>(std::int64_t{visible.GetBottom()} + 1, bandBottom);
  const std::int64_t top = ey + 1;
  if (lowest <= top) return;
  const std::shared_ptr<const MeasuredLines> measured =
      LinesAsMeasured(text, shape.width, shape.maxLines, dc.GetFont(), lowest - top);
  if (!measured || measured->lines.empty()) return;
  // A field's value is formatted as it is shown, after the wrap.
  const wxString* source = &text;
  const std::vector<TextSpan>* lines = &measured->lines;
  wxString formatted;
  std::vector<TextSpan> formattedLines;
  if (shape.kind == ShapeKind::DataField && (FormatsDate(shape, true) || FormatsNumber(shape))) {
    formatted = JoinedLines(text, measured->lines);
    FormatValue(shape, formatted, dc, true);
    formattedLines = SplitAtLineFeeds(formatted);
    source = &formatted;
    lines = &formattedLines;
  }
  const std::int64_t lineHeight = measured->lineHeight;
  const std::int64_t count = static_cast<std::int64_t>(lines->size());
  const std::int64_t h = count * lineHeight + (measured->complete ? 0 : lineHeight);
  // Lines aligned to the block's right edge or centre need its whole width;
  // lines from its left edge only what reaches past the box.
  const wxCoord needed = (look.alignment & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL))
                             ? std::numeric_limits<wxCoord>::max()
                             : Coord(std::int64_t{visible.GetRight()} - ex);
  const std::int64_t reaching = std::min<std::int64_t>(count, (lowest - top + lineHeight - 1) / lineHeight);
  const std::int64_t widthLines = IsLongText(*source) ? reaching : count;
  wxCoord w = 0;
  std::vector<FittedLine> fitted;  // in the order of the lines
  for (std::int64_t i = 0; i < widthLines; ++i) {
    const TextSpan& line = (*lines)[static_cast<std::size_t>(i)];
    if (line.empty()) continue;
    wxCoord width = SpanWidth(dc, *source, line, needed);
    // Only a line wider than its box is measured again, drawn fitted.
    if (width > shape.width && line.length() <= kWholeTextLength) {
      FittedLine f{static_cast<std::size_t>(i), SpanText(*source, line), {}};
      f.fit = FitLine(dc, f.text, width, FittingWidth(shape, dc, f.text));
      if (f.fit.Fitted()) {
        width = static_cast<wxCoord>(std::ceil(f.fit.width));
        fitted.push_back(std::move(f));
      }
    }
    w = std::max(w, width);
  }
  TextPlaces places;
  if (!PlaceText(reach, ex, ey, w, h, look.alignment, &places)) return;
  if (!WithinBand(places.clip, bandTop, bandBottom)) return;
  dc.SetClippingRegion(places.clip);
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (WithinBand(places.background, bandTop, bandBottom)) dc.DrawRectangle(places.background);
  UseTextColour(dc, look.textColor);
  const wxRect shown = VisibleBox(dc);
  if (places.text) {
    // A line a line height above or below the box may still reach into it.
    const std::int64_t from = std::max<std::int64_t>(0, (std::int64_t{shown.GetTop()} - top) / lineHeight - 1);
    auto next = fitted.begin();
    for (std::int64_t i = from; i < count; ++i) {
      const std::int64_t y = top + i * lineHeight;
      if (y > std::int64_t{shown.GetBottom()} + lineHeight) break;
      while (next != fitted.end() && next->index < static_cast<std::size_t>(i)) ++next;
      if (next != fitted.end() && next->index == static_cast<std::size_t>(i)) {
        DrawFittedLine(dc, next->text, next->fit, AlignedLeft(places.layout, look.alignment, next->fit.width),
                       Coord(y));
        continue;
      }
      DrawSpanLine(dc, *source, (*lines)[static_cast<std::size_t>(i)], places.layout, look.alignment, shown,
                   Coord(y));
    }
  }
  dc.DestroyClippingRegion();
}

// Labels and data fields: a growing one shows its measured lines; any other
// text is laid out in the element's box.
void DrawTextBlock(const DragShape& shape, const ElementLook& look, wxDC& dc, const DrawingReach& reach,
                   std::int64_t ex, std::int64_t ey, std::int32_t bandTop, std::int32_t bandBottom,
                   const wxString& given) {
  // Wrapped, measured and drawn by the same breaks as the section measured it.
  wxString storage;
  const wxString& text = WithLineFeeds(given, storage);
  if (shape.canGrow && !text.empty()) return DrawGrownText(shape, look, dc, reach, ex, ey, bandTop, bandBottom, text);
  TextPlaces places;
  if (!PlaceText(reach, ex, ey, shape.width, shape.height, look.alignment, &places)) return;
  dc.SetClippingRegion(places.clip);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(places.background);
  UseTextColour(dc, look.textColor);
  wxString formatted;
  const wxString& shown =
      shape.kind == ShapeKind::DataField ? ShownValue(shape, text, dc, true, formatted) : text;
  if (places.text) DrawTextLabel(dc, shown, places.layout, look.alignment);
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
      return DrawTextBlock(shape, look, dc, reach, ex, ey, yOffset, bandBottom, text);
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
