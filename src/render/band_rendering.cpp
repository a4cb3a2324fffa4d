// Pages and bands of a prepared layout: each element of a band gets the
// report's style and its conditional formats for the band's row, its text
// (page numbers, or the prepared cell it is bound to), and is drawn or, for
// subreports being prepared, recorded. The drawing's heartbeat beats between
// elements and before each condition of one, and a drawing that was stopped
// draws no further and leaves the stop, not a formula's error, as the
// report's last error.

#include "render/band_rendering.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <wx/brush.h>
#include <wx/pen.h>

#include "base/debug_log.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/chart_element.h"
#include "render/drawing_reach.h"
#include "render/element_drawing.h"
#include "render/measured_lines.h"
#include "render/page_drawing_control.h"
#include "render/row_look.h"
#include "run_support/generation_control.h"

namespace {

// Recorded subreports hold their own nested recordings; a bound on the depth
// keeps a malformed recording from recursing without end.
constexpr int kMaxReplayDepth = 64;

std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsFieldKind(std::int32_t kind) {
  return kind == ShapeKind::DataField || kind == ShapeKind::VarField || kind == ShapeKind::ParamField ||
         kind == ShapeKind::SumField;
}

void ReplacePagePlaceholders(wxString& text, const Quorvel& report, std::int32_t page, std::int32_t pageCount) {
  if (text.find('{') == wxString::npos) return;
  text.Replace("{GROUPPAGES}", wxString::Format("%d", report.GroupPageCount(page)));
  text.Replace("{GROUPPAGE}", wxString::Format("%d", report.GroupPageNumber(page)));
  text.Replace("{PAGE}", wxString::Format("%d", page));
  text.Replace("{PAGES}", wxString::Format("%d", pageCount));
}

// The stroke a replayed item may draw beyond its box: a line's thickness or a
// frame's border.
std::int32_t Stroke(const DragShape& shape) {
  if (shape.kind == ShapeKind::Line) return shape.value == "Vertical" ? shape.width : shape.height;
  if (shape.kind == ShapeKind::Frame) return shape.borderWidth;
  return 0;
}

// Clipping that nests: the box in force is remembered and set again.
class ClipScope {
 public:
  ClipScope(wxDC& dc, const wxRect& rect) : dc_(dc), had_(dc.GetClippingBox(previous_)) {
    dc_.SetClippingRegion(rect);
  }
  ~ClipScope() {
    dc_.DestroyClippingRegion();
    if (had_) dc_.SetClippingRegion(previous_);
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  wxDC& dc_;
  wxRect previous_;
  bool had_;
};

void Replay(wxDC& dc, const DrawingReach& reach, const PreparedSubreport& subreport, std::int64_t ox,
            std::int64_t oy, int depth) {
  if (depth > kMaxReplayDepth || subreport.width <= 0 || subreport.height <= 0) return;
  const WideRect box{ox, oy, subreport.width, subreport.height};
  wxRect shown;
  if (reach.Hold(box, &shown)) {
    ClipScope clip(dc, shown);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(shown);
  }
  for (const RecordedDrawItem& item : subreport.items) {
    if (!item.element) continue;
    const DragShape& e = *item.element;
    // A stroke from a file may be as wide as 32 bits allow.
    const std::int32_t stroke = Stroke(e);
    const std::int64_t grow = stroke > 0 ? (std::int64_t{stroke} + 1) / 2 : 0;
    wxRect clipped;
    if (!reach.Hold(WideRect{box.x - grow, box.y - grow, box.width + 2 * grow, box.height + 2 * grow}, &clipped))
      continue;  // nothing of the item can show
    ClipScope clip(dc, clipped);
    const std::int64_t x = std::int64_t(item.x) + ox;
    const std::int64_t y = std::int64_t(item.y) + oy;
    if (item.subreport) {
      Replay(dc, reach, *item.subreport, x + e.x, y + e.y, depth + 1);
    } else if (e.kind == ShapeKind::Chart) {
      DrawChartElement(dc, WideRect{x + e.x, y + e.y, e.width, e.height}, e.chart, item.chartData);
    } else {
      e.Draw(dc, Clamp32(std::int64_t(item.bandBottom) + oy), item.text, Clamp32(x), Clamp32(y));
    }
  }
}

}  // namespace

void DrawPreparedSubreport(wxDC& dc, const PreparedSubreport& subreport, std::int64_t originX,
                           std::int64_t originY) {
  Replay(dc, DrawingReach(dc), subreport, originX, originY, 0);
}

std::int32_t Quorvel::RenderPage(wxDC& dc, std::int32_t page, std::int32_t pageCount, std::int32_t xOffset,
                                 std::int32_t yOffset) {
  if (pageCount < 1) pageCount = 1;
  if (!layoutValid || !layoutCacheValid) {
    DebugLog("[Render] skipped without prepared layout");
    return yOffset;
  }
  if (page < 1 || static_cast<size_t>(page) > layoutPages.size()) return yOffset;
  std::int32_t result = yOffset;
  // Growing texts not measured on this thread are wrapped on it.
  MeasuringContextScope measuring;
  const LayoutBandVector& bands = layoutPages[static_cast<size_t>(page) - 1].bands;
  for (const LayoutBand& band : bands) {
    // A drawing stopped by its time-out or a cancel leaves the rest.
    if (IsCurrentGenerationCancelled()) break;
    const std::int32_t top = Clamp32(std::int64_t(yOffset) + band.y);
    const std::int32_t bottom = Clamp32(std::int64_t(top) + band.height);
    RenderBand(dc, band, bottom, page, pageCount, nullptr, xOffset, top);
    if (!(band.section && band.section->kind == SectionKind::PageFooter)) result = std::max(result, bottom);
  }
  // A condition that the stop ended failed for the stop, and one that ran to
  // its limit before it belongs to a page never finished: the page cut short
  // leaves the time-out's text, or no error after a cancel (its caller says
  // that).
  if (const QuorvelGenerationControl* control = CurrentGeneration(); control && control->IsCancelled())
    lastError = control->IsTimedOut() ? wxString(kGenerationTimedOutText) : wxString();
  return result;
}

std::int32_t Quorvel::RenderBand(wxDC& dc, const LayoutBand& band, std::int32_t bandBottom, std::int32_t page,
                                 std::int32_t pageCount, PreparedSubreport* recording, std::int32_t xOffset,
                                 std::int32_t yOffset) {
  if (!band.section || band.height <= 0) return yOffset;
  for (const DragShape* shape : band.section->shapes) {
    if (!shape) continue;
    // Between elements too: drawing them takes a while of its own.
    DrawingBeat();
    if (IsCurrentGenerationCancelled()) break;

    ElementLook look = LookOf(*shape);
    if (!ApplyLookOnRow(*this, *shape, band.row, LookUse::kDrawing, look)) break;

    RecordedDrawItem item;
    if (recording) {
      item.element = std::make_shared<DragShape>(*shape);
      ApplyLook(*item.element, look);
      item.x = xOffset;
      item.y = yOffset;
      item.bandBottom = bandBottom;
    }
    const std::int64_t ex = std::int64_t(xOffset) + shape->x;
    const std::int64_t ey = std::int64_t(yOffset) + shape->y;

    if (shape->kind == ShapeKind::Chart) {
      std::shared_ptr<reportchart::PreparedData> data = FindPreparedChartData(shape, band.row);
      if (recording) {
        item.chartData = std::move(data);
        recording->items.push_back(std::move(item));
      } else {
        DrawChartElement(dc, WideRect{ex, ey, shape->width, shape->height}, shape->chart, data);
      }
      continue;
    }

    if (shape->kind == ShapeKind::SubReport) {
      const auto found = subreportsByElementRow.find({shape, band.row});
      if (found == subreportsByElementRow.end() || !found->second) continue;
      if (recording) {
        item.subreport = found->second;
        recording->items.push_back(std::move(item));
      } else {
        DrawPreparedSubreport(dc, *found->second, ex, ey);
      }
      continue;
    }

    const auto bound = shapeColumns.find(shape);
    const std::int32_t column = bound == shapeColumns.end() ? -1 : bound->second;
    // The element's own value is drawn from where it is unless a page
    // placeholder changes it: a label's text may be very long.
    wxString text;
    const wxString* shown = &text;
    if (column < 0) {
      if (IsFieldKind(shape->kind)) continue;
      if (shape->value.find('{') == wxString::npos) {
        shown = &shape->value;
      } else {
        text = shape->value;
        ReplacePagePlaceholders(text, *this, page, pageCount);
      }
    } else if (rows && band.row >= 0 && band.row < rowCount && static_cast<size_t>(column) < columnNames.size() &&
               rows[band.row]) {
      text = rows[band.row][column].Text();
    }
    if (recording) {
      item.text = *shown;
      recording->items.push_back(std::move(item));
    } else {
      DrawShapeWithLook(*shape, look, dc, bandBottom, *shown, xOffset, yOffset);
    }
  }
  return Clamp32(std::int64_t(yOffset) + band.height);
}
