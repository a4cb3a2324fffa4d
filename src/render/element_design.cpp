// Elements on the design page: raw values, charts, the selection frame
// and the hover edges, and the element's geometry on the page. Drawing here
// only reads the element.

#include <algorithm>
#include <cstdint>

#include <wx/pen.h>

#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "render/chart_element.h"
#include "render/drawing_reach.h"
#include "render/element_drawing.h"
#include "images/report_image.h"
#include "render/text_label.h"

namespace {

const wxColour kSelectedOutline(34, 136, 0);
const wxColour kRingOuter(174, 213, 243);
const wxColour kRingInner(105, 176, 231);
const wxColour kHandle(23, 132, 219, 140);
const wxColour kHoverCorner(255, 140, 45, 210);
const wxColour kHoverMiddle(255, 140, 45, 30);

wxPen OutlinePen(const wxColour& colour, std::int32_t width) {
  return width > 0 ? wxPen(colour, width, wxPENSTYLE_SOLID) : *wxTRANSPARENT_PEN;
}

// A stroke wider than the context draws is left out; a line keeps a
// hairline, so that it can still be found.
std::int32_t Fitting(const DrawingReach& reach, std::int32_t width) { return reach.StrokeFits(width) ? width : 0; }

wxPenCap PenCap(std::int32_t code) {
  switch (code) {
    case kLineCapRound: return wxCAP_ROUND;
    case kLineCapButt: return wxCAP_BUTT;
    default: return wxCAP_PROJECTING;
  }
}

// One ring: top and bottom rows, left and right columns.
void DrawRing(wxDC& dc, wxCoord left, wxCoord top, wxCoord right, wxCoord bottom) {
  const wxCoord w = right - left + 1;
  const wxCoord h = bottom - top + 1;
  if (w <= 0 || h <= 0) return;
  dc.DrawRectangle(left, top, w, 1);
  dc.DrawRectangle(left, bottom, w, 1);
  dc.DrawRectangle(left, top, 1, h);
  dc.DrawRectangle(right, top, 1, h);
}

// Each half of an edge fades from the corner to the middle.
void DrawHoverEdges(wxDC& dc, wxCoord left, wxCoord top, wxCoord right, wxCoord bottom) {
  const wxCoord w = right - left + 1;
  const wxCoord h = bottom - top + 1;
  if (w <= 0 || h <= 0) return;
  const wxCoord halfW = w / 2;
  const wxCoord halfH = h / 2;
  for (wxCoord y : {top, bottom}) {
    dc.GradientFillLinear(wxRect(left, y, halfW, 1), kHoverCorner, kHoverMiddle, wxRIGHT);
    dc.GradientFillLinear(wxRect(left + halfW, y, w - halfW, 1), kHoverMiddle, kHoverCorner, wxRIGHT);
  }
  for (wxCoord x : {left, right}) {
    dc.GradientFillLinear(wxRect(x, top, 1, halfH), kHoverCorner, kHoverMiddle, wxDOWN);
    dc.GradientFillLinear(wxRect(x, top + halfH, 1, h - halfH), kHoverMiddle, kHoverCorner, wxDOWN);
  }
}

// A subreport element's caption, broken after "Subreport:" when one line is
// wider than the element, so that a new element of the usual size shows
// its whole name.
wxString SubreportCaption(wxDC& dc, const wxString& name, int width) {
  const wxString line = "Subreport: " + name;
  if (dc.GetTextExtent(line).x <= width) return line;
  return "Subreport:\n" + name;
}

std::int64_t SectionCanvasTop(const DragShape& shape) {
  return shape.section ? std::int64_t{shape.section->top} + shape.section->canvasOffset : 0;
}

}  // namespace

// Far down a very tall page, or where a damaged file puts an element past
// any page, an edge is held on the page instead of wrapping round: nothing
// there is ever shown.
wxRect DragShape::GetCanvasRect() const {
  const std::int64_t top = SectionCanvasTop(*this) + y;
  const std::int32_t left = PageEdge(x);
  const std::int32_t upper = PageEdge(top);
  return wxRect(left, upper, PageEdge(std::int64_t{x} + width) - left, PageEdge(top + height) - upper);
}

wxPoint DragShape::GetPosition() const { return wxPoint(x, y); }

wxPoint DragShape::GetPagePosition() const {
  return wxPoint(x, PageEdge((section ? std::int64_t{section->top} : 0) + y));
}

void DrawSelectionFrame(wxDC& dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  const wxCoord left = x - 4;
  const wxCoord top = y - 4;
  const wxCoord right = x + width + 3;
  const wxCoord bottom = y + height + 3;
  for (int ring = 0; ring < 4; ++ring) {
    dc.SetBrush(wxBrush(ring == 0 || ring == 3 ? kRingOuter : kRingInner));
    DrawRing(dc, left + ring, top + ring, right - ring, bottom - ring);
  }
  if (width + 8 <= 3 || height + 8 <= 3) return;
  dc.SetBrush(wxBrush(kHandle));
  const wxCoord midX = left + (width + 4) / 2;
  const wxCoord midY = top + (height + 4) / 2;
  const wxPoint handles[] = {{left, top},      {right - 3, top},    {left, bottom - 3}, {right - 3, bottom - 3},
                             {midX, top},      {midX, bottom - 3},  {left, midY},       {right - 3, midY}};
  for (const wxPoint& p : handles) dc.DrawRectangle(p.x, p.y, 4, 4);
}

void DragShape::DrawDesign(wxDC& dc, wxDC& overlay, bool selected, bool hover) const {
  if (font.IsOk()) dc.SetFont(font);
  const wxColour outline = selected ? kSelectedOutline : (borderColor.IsOk() ? borderColor : *wxBLACK);
  // Everything is drawn from the rectangle, whose edges are held on the page
  // and, at the zoom, within what the context draws.
  const wxRect page = GetCanvasRect();
  const WideRect box{page.x, page.y, page.width, page.height};
  const DrawingReach reach(dc);
  const wxRect r = reach.Clamp(box);
  const wxCoord cx = r.x;
  const wxCoord cy = r.y;
  const wxCoord w = r.width;
  const wxCoord h = r.height;

  if (kind != ShapeKind::Line) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(outline, 1, wxPENSTYLE_SOLID));
    if (selected) DrawSelectionFrame(overlay, cx - 1, cy - 1, w, h);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    const wxCoord L = cx - 2, T = cy - 2, Rt = cx + w - 1, B = cy + h - 1;
    const wxRect ticks[] = {{L, T, 3, 1},      {L, T, 1, 3},      {Rt - 2, T, 3, 1}, {Rt, T, 1, 3},
                            {L, B, 3, 1},      {L, B - 2, 1, 3},  {Rt - 2, B, 3, 1}, {Rt, B - 2, 1, 3}};
    for (const wxRect& t : ticks) dc.DrawRectangle(t);
  }

  dc.SetPen(selected ? wxPen(outline, 1, wxPENSTYLE_SOLID) : *wxTRANSPARENT_PEN);
  dc.SetBrush(BackgroundBrush(backgroundColor));
  dc.SetTextForeground(textColor.IsOk() ? textColor : *wxBLACK);

  auto drawClipped = [&](const wxString& text, int alignmentFlags) {
    wxRect layout;
    if (r.width <= 0 || r.height <= 0 || !reach.HoldForAlignment(box, alignmentFlags, &layout)) return;
    dc.SetClippingRegion(r);
    DrawTextLabel(dc, text, layout, alignmentFlags);
    dc.DestroyClippingRegion();
  };

  switch (kind) {
    case ShapeKind::Label: {
      if (barcode != BarcodeType::None && DrawBarcode(dc, box, barcode, value, font, textColor)) break;
      // The lines the output prints: a typed backslash-n became a line break
      // when the text was committed, and one read from a file prints as it is.
      drawClipped(value, alignment);
      break;
    }
    case ShapeKind::DataField:
    case ShapeKind::VarField:
    case ShapeKind::ParamField:
      if (barcode != BarcodeType::None && DrawBarcode(dc, box, barcode, value, font, textColor)) break;
      drawClipped(value, alignment);
      break;
    case ShapeKind::SumField:
      drawClipped(value, alignment);
      break;
    case ShapeKind::Frame:
      dc.SetPen(OutlinePen(outline, Fitting(reach, borderWidth)));
      if (r.width > 0 && r.height > 0) dc.DrawRectangle(r);
      break;
    case ShapeKind::Line: {
      const bool vertical = value == "Vertical";
      wxPen pen(outline, Fitting(reach, std::max<std::int32_t>(0, vertical ? width : height)), wxPENSTYLE_SOLID);
      pen.SetCap(PenCap(lineCap));
      dc.SetPen(pen);
      if (vertical) {
        dc.DrawLine(cx, cy, cx, cy + h);
        dc.DrawRectangle(cx - 2, cy, 5, 5);
        dc.DrawRectangle(cx - 2, cy + h / 2 - 2, 5, 5);
        dc.DrawRectangle(cx - 2, cy + h - 5, 5, 5);
      } else {
        dc.DrawLine(cx, cy, cx + w, cy);
        dc.DrawRectangle(cx, cy - 2, 5, 5);
        dc.DrawRectangle(cx + w / 2 - 2, cy - 2, 5, 5);
        dc.DrawRectangle(cx + w - 5, cy - 2, 5, 5);
      }
      break;
    }
    case ShapeKind::Image:
      if (!DrawImageInRect(dc, r, bitmap, backgroundColor, outline, Fitting(reach, borderWidth)))
        drawClipped(name.empty() ? wxString("Image") : name, wxALIGN_CENTRE);
      break;
    case ShapeKind::SubReport:
      dc.SetPen(OutlinePen(outline, Fitting(reach, borderWidth)));
      drawClipped(SubreportCaption(dc, name, r.width), alignment);
      break;
    case ShapeKind::Chart:
      DrawChartDesign(dc, box, chart);
      break;
    default:
      break;
  }

  if (hover && kind != ShapeKind::Line) DrawHoverEdges(overlay, cx - 2, cy - 2, cx + w - 1, cy + h - 1);
}
