/*
 * Draws the axis decorations around a plot rectangle that is already laid out. DrawAxes puts
 * values up the left and categories along the bottom, DrawBarAxes swaps the two, and
 * DrawScatterAxes makes both axes numeric; DrawSecondaryAxis adds the right edge. Tick positions
 * come from AxisTicks with ValueToY or ValueToX, labels from FormatLikeSample, and long text is
 * cut by EllipsizeText. WidestTickLabel measures labels with the same format, so the titles,
 * placed through ValueTitleOffset and SecondaryTitleOffset, match the room ChartLayout reserved.
 * Each function sets its own pens and text colour.
 */
#include "chart/drawing/chart_axes.h"

#include <algorithm>
#include <cmath>

#include <wx/pen.h>

#include "chart/data/chart_number.h"
#include "chart/drawing/chart_layout.h"
#include "chart/drawing/chart_scales.h"

namespace reportchart {

namespace {

// Bottom is the first row below the plot, where labels start. BottomRow and RightColumn are its
// last pixels, so axis lines stay inside the plot.
std::int32_t Bottom(const wxRect& plot) { return plot.y + plot.height; }
std::int32_t BottomRow(const wxRect& plot) { return plot.y + plot.height - 1; }
std::int32_t RightColumn(const wxRect& plot) { return plot.x + plot.width - 1; }

void AxisPen(wxDC& dc, const ChartDefinition& definition) { dc.SetPen(wxPen(definition.borderColor, 1, wxPENSTYLE_SOLID)); }
void GridPen(wxDC& dc, const ChartDefinition& definition) { dc.SetPen(wxPen(definition.gridColor, 1, wxPENSTYLE_DOT)); }

void LeftAndBottomLines(wxDC& dc, const wxRect& plot, const ChartDefinition& definition) {
  AxisPen(dc, definition);
  dc.DrawLine(plot.x, plot.y, plot.x, BottomRow(plot));
  dc.DrawLine(plot.x, BottomRow(plot), RightColumn(plot), BottomRow(plot));
}

// Ticks, grid and labels of a vertical value axis at the plot's left edge.
void ValueTicksLeft(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double min, double max) {
  for (double tick : AxisTicks(min, max)) {
    const std::int32_t y = ValueToY(plot, tick, min, max);
    if (definition.valueAxis.grid) {
      GridPen(dc, definition);
      dc.DrawLine(plot.x, y, RightColumn(plot), y);
    }
    const wxString label = FormatLikeSample(definition.valueAxis.format, tick);
    const wxSize size = dc.GetTextExtent(label);
    dc.DrawText(label, plot.x - size.x - 5, y - size.y / 2);
  }
}

void CentredUnder(wxDC& dc, const wxString& text, std::int32_t cx, std::int32_t y) {
  dc.DrawText(text, cx - dc.GetTextExtent(text).x / 2, y);
}

void TitleUnder(wxDC& dc, const wxRect& plot, const wxString& title) {
  // The title sits 21 pixels below the plot, under the category labels at 4. Its width is at least
  // 30, so a tiny plot still shows a few characters.
  if (!title.empty()) CentredUnder(dc, EllipsizeText(title, std::max(plot.width, 30), dc), plot.x + plot.width / 2, Bottom(plot) + 21);
}

void TitleUpwards(wxDC& dc, const wxRect& plot, const wxString& title, std::int32_t x) {
  if (title.empty()) return;
  const wxString shown = EllipsizeText(title, std::max(plot.height, 30), dc);
  const std::int32_t tw = dc.GetTextExtent(shown).x;
  // Turned 90 degrees, the text reads upwards from its start point. Starting half its width below
  // the centre centres it: plot y 10, height 200 and text width 80 start at 150 and end at 70.
  dc.DrawRotatedText(shown, x, plot.y + (plot.height + tw) / 2, 90);
}

}  // namespace

// Must use the same format and range as the drawn ticks, or the title would overlap or drift from
// the labels.
std::int32_t WidestTickLabel(wxDC& dc, const wxString& format, double min, double max) {
  std::int32_t widest = 0;
  for (double tick : AxisTicks(min, max)) widest = std::max(widest, dc.GetTextExtent(FormatLikeSample(format, tick)).x);
  return widest;
}

void DrawAxes(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
              double min, double max) {
  LeftAndBottomLines(dc, plot, definition);
  dc.SetTextForeground(definition.textColor);
  ValueTicksLeft(dc, plot, definition, min, max);

  const std::size_t n = data.categories.size();
  if (n > 0) {
    // The whole pixels per category; below one pixel the real share, or
    // raising it to 1 would put the labels 50 categories, not 50 pixels, apart.
    const double share = plot.width / static_cast<double>(n);
    const double space = share >= 1.0 ? std::floor(share) : share;
    // Every k-th category is labelled, about 50 pixels apart. Width 400 with 20 categories gives
    // space 20, k 3 and room 56; with 1000 categories, share 0.4 and k 125.
    const std::size_t k = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(50.0 / space)), 1);
    // The cap of 1e6 keeps the product within int32 before the cast, and room never falls below
    // 30.
    const std::int32_t room = std::max<std::int32_t>(static_cast<std::int32_t>(std::min(space * k, 1e6)) - 4, 30);
    for (std::size_t i = 0; i < n; i += k) {
      // The centre of category i's slot, worked in double so that i times width cannot overflow
      // int32.
      const std::int32_t cx = plot.x + static_cast<std::int32_t>((i + 0.5) * plot.width / n);
      CentredUnder(dc, EllipsizeText(data.categories[i].label, room, dc), cx, Bottom(plot) + 4);
    }
  }
  TitleUnder(dc, plot, definition.categoryAxis.title);
  if (!definition.valueAxis.title.empty()) {
    const std::int32_t widest = WidestTickLabel(dc, definition.valueAxis.format, min, max);
    TitleUpwards(dc, plot, definition.valueAxis.title, plot.x - ValueTitleOffset(widest, dc.GetCharHeight()));
  }
}

// The Bar layout leaves a fixed 72-pixel left margin, so category labels are cut to 64 pixels and
// the category title sits 66 pixels left of the plot.
void DrawBarAxes(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                 double min, double max) {
  AxisPen(dc, definition);
  dc.DrawLine(plot.x, BottomRow(plot), RightColumn(plot), BottomRow(plot));
  dc.SetTextForeground(definition.textColor);
  for (double tick : AxisTicks(min, max)) {
    const std::int32_t x = ValueToX(plot, tick, min, max);
    if (definition.valueAxis.grid) {
      GridPen(dc, definition);
      dc.DrawLine(x, plot.y, x, BottomRow(plot));
    }
    CentredUnder(dc, FormatLikeSample(definition.valueAxis.format, tick), x, Bottom(plot) + 4);
  }
  const std::size_t n = data.categories.size();
  // Every category while their labels fit one above the other; more would
  // only be drawn over each other, so then every k-th.
  const double slot = n > 0 ? plot.height / static_cast<double>(n) : 1.0;
  // E.g. a character height of 15 with 100 categories in 300 pixels gives slot 3 and k 5, so every
  // fifth label is drawn.
  const std::size_t k = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(dc.GetCharHeight() / slot)), 1);
  // With no categories the loop does not run, so the division by n is never reached.
  for (std::size_t i = 0; i < n; i += k) {
    const wxString label = EllipsizeText(data.categories[i].label, 64, dc);
    const wxSize size = dc.GetTextExtent(label);
    const std::int32_t cy = plot.y + static_cast<std::int32_t>((i + 0.5) * plot.height / n);
    dc.DrawText(label, plot.x - size.x - 5, cy - size.y / 2);
  }
  TitleUnder(dc, plot, definition.valueAxis.title);
  TitleUpwards(dc, plot, definition.categoryAxis.title, plot.x - 66);
}

// Unlike the left axis it draws no grid lines; labels start 4 pixels right of the plot, the gap
// RightRoomNeeded reserves.
void DrawSecondaryAxis(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double min, double max) {
  AxisPen(dc, definition);
  dc.DrawLine(RightColumn(plot), plot.y, RightColumn(plot), BottomRow(plot));
  dc.SetTextForeground(definition.textColor);
  for (double tick : AxisTicks(min, max)) {
    const std::int32_t y = ValueToY(plot, tick, min, max);
    const wxString label = FormatLikeSample(definition.secondaryValueAxis.format, tick);
    dc.DrawText(label, plot.x + plot.width + 4, y - dc.GetTextExtent(label).y / 2);
  }
  const wxString& title = definition.secondaryValueAxis.title;
  if (!title.empty()) {
    const wxString shown = EllipsizeText(title, std::max(plot.height, 30), dc);
    const std::int32_t tw = dc.GetTextExtent(shown).x;
    const std::int32_t offset =
        SecondaryTitleOffset(WidestTickLabel(dc, definition.secondaryValueAxis.format, min, max), dc.GetCharHeight());
    // Turned 270 degrees, the text reads downwards, so it starts half its width above the centre:
    // plot y 10, height 200 and text width 80 start at 70.
    dc.DrawRotatedText(shown, plot.x + plot.width + offset, plot.y + (plot.height - tw) / 2, 270);
  }
}

// X is numeric here, so the bottom labels are tick values in the category axis format rather than
// category labels. The left side reuses the value axis drawing, grid included.
void DrawScatterAxes(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double xMin, double xMax,
                     double yMin, double yMax) {
  LeftAndBottomLines(dc, plot, definition);
  dc.SetTextForeground(definition.textColor);
  ValueTicksLeft(dc, plot, definition, yMin, yMax);
  for (double tick : AxisTicks(xMin, xMax))
    CentredUnder(dc, FormatLikeSample(definition.categoryAxis.format, tick), ValueToX(plot, tick, xMin, xMax),
                 Bottom(plot) + 4);
  TitleUnder(dc, plot, definition.categoryAxis.title);
  if (!definition.valueAxis.title.empty()) {
    const std::int32_t widest = WidestTickLabel(dc, definition.valueAxis.format, yMin, yMax);
    TitleUpwards(dc, plot, definition.valueAxis.title, plot.x - ValueTitleOffset(widest, dc.GetCharHeight()));
  }
}

}  // namespace reportchart
