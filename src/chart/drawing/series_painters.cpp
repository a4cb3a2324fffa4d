/*
 * Paints the chart kinds drawn against a category axis (columns and bars, lines and areas, combo
 * columns, Pareto bars with a cumulative line) and the dashed target lines, onto a wxDC inside a
 * plot rectangle, with value ranges given by the caller. Values become pixels through ValueToX and
 * ValueToY, and bar ends are clamped into the range first. Stacking painters keep separate running
 * positive and negative sums per category and go series by series, so one pen and brush serve a
 * whole series. Each label is drawn right after its shape.
 */
#include "chart/drawing/series_painters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/brush.h>
#include <wx/pen.h>

#include "chart/drawing/chart_layout.h"
#include "chart/drawing/chart_scales.h"
#include "chart/drawing/drawing_support.h"

namespace reportchart {

namespace {

const wxColour kParetoLineColour(192, 0, 0);

// Pen and brush share one colour, so a bar's 1 px outline matches its fill.
void SolidPenAndBrush(wxDC& dc, const wxColour& colour) {
  dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
}

// Labels are skipped when the bar is 18 px wide or less, or 10 px high or less, where the text
// would not fit. The text shows the value passed in, which callers give unclamped, not the bar's
// clipped length.
void LabelInBar(wxDC& dc, const ChartDefinition& definition, const wxRect& bar, double value) {
  if (!definition.valueLabels || bar.width <= 18 || bar.height <= 10) return;
  dc.SetTextForeground(definition.textColor);
  DrawTextCentred(dc, ValueLabel(definition, value), bar.x + bar.width / 2, bar.y + bar.height / 2);
}

// A bar between two values along the value axis, at `along` (left or top)
// with `thickness` across it.
wxRect BarBetween(const wxRect& plot, bool horizontal, double base, double top, double min, double max,
                  std::int32_t along, std::int32_t thickness) {
  // Both ends map to pixels and the smaller becomes the origin, so bars running below the base
  // work alike. The length is at least 1 px, so a zero value still leaves a sliver.
  if (horizontal) {
    const std::int32_t x0 = ValueToX(plot, base, min, max);
    const std::int32_t x1 = ValueToX(plot, top, min, max);
    return wxRect(std::min(x0, x1), along, std::max(std::abs(x1 - x0), 1), thickness);
  }
  const std::int32_t y0 = ValueToY(plot, base, min, max);
  const std::int32_t y1 = ValueToY(plot, top, min, max);
  return wxRect(along, std::min(y0, y1), thickness, std::max(std::abs(y1 - y0), 1));
}

// Keeps a bar end inside the axis range, so a bar past max ends at the value max.
double Clamp(double v, double min, double max) { return std::min(std::max(v, min), max); }

// The value a series adds at a category: its share under 100% stacking.
double StackValue(const ChartDefinition& definition, const PreparedCategory& category, std::size_t i) {
  // Under Percent stacking, values 3 and -1 give shares 75 and 25, both positive because shares
  // use absolute values. Every other stacking takes the raw value.
  return definition.stacking == ChartStacking::Percent ? ShareOfCategoryTotal(category, i) : ValueAt(category, i);
}

// The polygon of the points and their base points in reverse, filled in the
// lighter tint (odd-even) and outlined in the colour. It is filled in pieces
// between points: the pieces meet on whole-pixel columns, so they leave no
// seams, and the anti-aliased filler slows down badly on one long polygon.
void FillArea(wxDC& dc, const std::vector<wxPoint>& points, const std::vector<wxPoint>& bases,
              const wxColour& colour) {
  // Each piece spans up to 32 segments, that is 33 points.
  constexpr std::size_t kPiece = 32;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(AreaTint(colour), wxBRUSHSTYLE_SOLID));
  std::vector<wxPoint> piece;
  // Neighbouring pieces share an end point. With 70 points the pieces cover 0–32, 32–64 and 64–69.
  // Fewer than two points fill nothing.
  for (std::size_t start = 0; start + 1 < points.size(); start += kPiece) {
    const std::size_t end = std::min(start + kPiece, points.size() - 1);
    piece.assign(points.begin() + start, points.begin() + end + 1);
    // Appends the base points from end down to start, so the polygon runs along the top and back
    // along the bottom. The k-- > start test stops after k == start without wrapping below zero.
    for (std::size_t k = end + 1; k-- > start;) piece.push_back(bases[k]);
    dc.DrawPolygon(static_cast<int>(piece.size()), piece.data(), 0, 0, wxODDEVEN_RULE);
  }
  // The outline along the points lies under the series' wider line in the
  // same colour, which is drawn next: only the ends and the base are seen.
  std::vector<wxPoint> outline;
  outline.reserve(bases.size() + 2);
  // The outline runs from the first top point, along the base left to right, and ends at the last
  // top point. Callers must pass at least one point.
  outline.push_back(points.front());
  outline.insert(outline.end(), bases.begin(), bases.end());
  outline.push_back(points.back());
  dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
  DrawPolyline(dc, outline);
}

}  // namespace

wxColour AreaTint(const wxColour& colour) {
  // The sum is taken in int, so it cannot wrap. For example, (200, 40, 0) becomes (255, 115, 75),
  // and the result is opaque whatever the input's alpha.
  auto up = [](unsigned char c) { return static_cast<unsigned char>(std::min(c + 75, 255)); };
  return wxColour(up(colour.Red()), up(colour.Green()), up(colour.Blue()));
}

double ShareOfCategoryTotal(const PreparedCategory& category, std::size_t i) {
  // Non-finite values count as 0 in the total. A total of 0, NaN or infinity, or an index past the
  // values, returns 0 instead of dividing.
  double total = 0.0;
  for (double v : category.values)
    if (std::isfinite(v)) total += std::fabs(v);
  if (!(total > 0.0) || !std::isfinite(total) || i >= category.values.size()) return 0.0;
  const double v = category.values[i];
  return std::isfinite(v) ? std::fabs(v) * 100.0 / total : 0.0;
}

void PaintColumns(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                  bool horizontal, double min, double max) {
  const std::size_t c = data.categories.size();
  const std::size_t n = data.seriesNames.size();
  // Nothing is drawn without categories or without drawn series.
  if (c == 0 || n == 0) return;
  const bool stacked = definition.stacking != ChartStacking::None;
  // Each category gets an equal slot, and its middle 76% holds the group. For example, width 500
  // with 5 categories gives slot 100, group 76 and offset 12; with 4 unstacked series each bar is
  // 19 wide and drawn 18 thick, leaving a 1 px gap.
  const double slot = (horizontal ? plot.height : plot.width) / static_cast<double>(c);
  const double group = 0.76 * slot;
  const double offset = (slot - group) * 0.5;
  const double seriesWidth = stacked ? group : group / static_cast<double>(n);
  const std::int32_t thickness = std::max(static_cast<std::int32_t>(seriesWidth - 1), 1);
  const std::int32_t start = horizontal ? plot.y : plot.x;

  // Series by series so each keeps one pen and brush; the running sums of
  // every category carry over between series.
  std::vector<double> positive(c, 0.0), negative(c, 0.0);
  for (std::size_t s = 0; s < n; ++s) {
    SolidPenAndBrush(dc, SeriesColour(data, s));
    for (std::size_t e = 0; e < c; ++e) {
      const double v = StackValue(definition, data.categories[e], s);
      if (!std::isfinite(v)) continue;
      double base = 0.0, top = v;
      if (stacked) {
        // Positive values grow up from the positive sum and negative ones down from the negative
        // sum, so each category has two stacks from 0. Values 5, -2 and 3 give bars 0 to 5, 0 to
        // -2, and 5 to 8.
        double& sum = v >= 0.0 ? positive[e] : negative[e];
        base = sum;
        top = base + v;
        sum = top;
      }
      const std::int32_t along =
          start + static_cast<std::int32_t>(e * slot + offset + (stacked ? 0.0 : s * seriesWidth));
      const wxRect bar = BarBetween(plot, horizontal, Clamp(base, min, max), Clamp(top, min, max), min, max, along,
                                    thickness);
      dc.DrawRectangle(bar);
      if (definition.valueLabels) {
        LabelInBar(dc, definition, bar, v);
      }
    }
  }
}

void PaintLines(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                bool area, double min, double max) {
  const std::size_t c = data.categories.size();
  const std::size_t n = data.seriesNames.size();
  if (c == 0 || n == 0) return;
  const bool stacked = definition.stacking != ChartStacking::None;
  std::vector<double> positive(c, 0.0), negative(c, 0.0);
  std::vector<wxPoint> points, bases;
  std::vector<double> values;
  points.reserve(c);
  bases.reserve(c);
  for (std::size_t s = 0; s < n; ++s) {
    points.clear();
    bases.clear();
    values.clear();
    for (std::size_t e = 0; e < c; ++e) {
      const double v = StackValue(definition, data.categories[e], s);
      if (!std::isfinite(v)) continue;  // no point for a value that is no number
      double base = 0.0;
      if (stacked) {
        double& sum = v >= 0.0 ? positive[e] : negative[e];
        base = sum;
        // A stacked line plots at the running sum and keeps the sum before it as the area's base.
        // Unstacked lines use base 0.
        sum += v;
      }
      // Categories spread from the plot's left to its right pixel column. With width 401 and 5
      // categories, x steps by 100 from plot.x; a single category sits in the middle.
      const std::int32_t x = plot.x + (c == 1 ? plot.width / 2
                                              : static_cast<std::int32_t>((plot.width - 1) * static_cast<double>(e) /
                                                                          static_cast<double>(c - 1)));
      points.emplace_back(x, ValueToY(plot, base + v, min, max));
      bases.emplace_back(x, ValueToY(plot, base, min, max));
      values.push_back(v);
    }
    const wxColour colour = SeriesColour(data, s);
    // The area goes first, so the 2 px line and markers lie over it. One point makes no area.
    if (area && points.size() >= 2) {
      FillArea(dc, points, bases, colour);
    }
    dc.SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
    DrawPolyline(dc, points);
    if (definition.markers) {
      dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
      FillDots(dc, points, 6);
    }
    if (definition.valueLabels) {
      dc.SetTextForeground(definition.textColor);
      for (std::size_t k = 0; k < points.size(); ++k) {
        const wxString label = ValueLabel(definition, values[k]);
        const wxSize size = dc.GetTextExtent(label);
        // Each label is centred 3 px above its point. values[k] pairs with points[k] because both
        // skip the same non-numbers.
        dc.DrawText(label, points[k].x - size.x / 2, points[k].y - size.y - 3);
      }
    }
  }
}

// Source rows and message are kept so the one-series result can pass through the same painters. An
// index past the series gives an empty name, and each category keeps only value i, which reads 0
// when missing.
PreparedData SingleSeriesData(const PreparedData& data, std::size_t i) {
  PreparedData single;
  single.sourceRows = data.sourceRows;
  single.message = data.message;
  single.seriesNames.push_back(i < data.seriesNames.size() ? data.seriesNames[i] : wxString());
  single.seriesColours.push_back(SeriesColour(data, i));
  single.categories.reserve(data.categories.size());
  for (const PreparedCategory& c : data.categories) single.categories.push_back({c.label, {ValueAt(c, i)}});
  return single;
}

void PaintComboColumns(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                       double min, double max, double secondaryMin, double secondaryMax) {
  const std::size_t c = data.categories.size();
  std::vector<std::size_t> columns;
  // Only series whose effective render is Column share the group, so series drawn another way take
  // no room from it.
  for (std::size_t j = 0; j < data.seriesNames.size(); ++j)
    if (EffectiveSeriesRender(definition, j) == ChartSeriesRender::Column) columns.push_back(j);
  if (columns.empty() || c == 0) return;
  const double slot = plot.width / static_cast<double>(c);
  const double group = 0.76 * slot;
  const double columnWidth = group / static_cast<double>(columns.size());
  const std::int32_t thickness = std::max(static_cast<std::int32_t>(columnWidth - 1), 1);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::size_t j = columns[k];
    // Each series maps against its own axis range. Its bars rise from 0 clamped into that range,
    // so with a range of 10 to 50 they rise from 10.
    const bool secondary = IsSecondarySeries(definition, j);
    const double lo = secondary ? secondaryMin : min;
    const double hi = secondary ? secondaryMax : max;
    SolidPenAndBrush(dc, SeriesColour(data, j));
    const double base = Clamp(0.0, lo, hi);
    for (std::size_t p = 0; p < c; ++p) {
      const double v = ValueAt(data.categories[p], j);
      if (!std::isfinite(v)) continue;
      const std::int32_t left =
          plot.x + static_cast<std::int32_t>(p * slot + (slot - group) * 0.5 + k * columnWidth);
      const wxRect bar = BarBetween(plot, false, base, Clamp(v, lo, hi), lo, hi, left, thickness);
      dc.DrawRectangle(bar);
      LabelInBar(dc, definition, bar, v);
    }
  }
}

void PaintPareto(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                 double min, double max) {
  ChartDefinition bars(definition);
  // Stacking is turned off on a copy, so Pareto bars stand side by side whatever the definition
  // says.
  bars.stacking = ChartStacking::None;
  PaintColumns(dc, plot, bars, data, false, min, max);

  const std::size_t c = data.categories.size();
  double total = 0.0;
  // Only finite positive first values count. Any other category adds nothing, and its point
  // repeats the previous cumulative height.
  for (const PreparedCategory& category : data.categories) {
    double v = 0.0;
    if (FirstValue(category, v) && v > 0.0 && std::isfinite(v)) total += v;
  }
  if (!(total > 0.0) || !std::isfinite(total)) return;
  std::vector<wxPoint> points;
  points.reserve(c);
  double cumulative = 0.0;
  for (std::size_t i = 0; i < c; ++i) {
    double v = 0.0;
    if (FirstValue(data.categories[i], v) && v > 0.0 && std::isfinite(v)) cumulative += v;
    // Points sit at the middle of each category's slot, where the centred column group lies.
    const std::int32_t x = plot.x + static_cast<std::int32_t>((i + 0.5) * plot.width / static_cast<double>(c));
    // The line maps against a fixed 0–100 scale, not the bar range. Values 4, 3 and 3 give 40, 70
    // and 100, ending at the top.
    points.emplace_back(x, ValueToY(plot, cumulative * 100.0 / total, 0.0, 100.0));
  }
  dc.SetPen(wxPen(kParetoLineColour, 2, wxPENSTYLE_SOLID));
  DrawPolyline(dc, points);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kParetoLineColour, wxBRUSHSTYLE_SOLID));
  FillDots(dc, points, 6);
}

void DrawTargetLines(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double min, double max,
                     double secondaryMin, double secondaryMax) {
  for (const ChartTargetLine& line : definition.targetLines) {
    const double lo = line.secondaryAxis ? secondaryMin : min;
    const double hi = line.secondaryAxis ? secondaryMax : max;
    // Lines outside their axis range are skipped, and so is a NaN value, which fails both
    // comparisons.
    if (!(line.value >= lo && line.value <= hi)) continue;
    const std::int32_t y = ValueToY(plot, line.value, lo, hi);
    dc.SetPen(wxPen(line.color, line.width, wxPENSTYLE_SHORT_DASH));
    dc.DrawLine(plot.x, y, plot.x + plot.width - 1, y);
    if (!line.label.empty()) {
      // The label is shortened to the plot width less 8 px, but never below 30 px. It is set 4 px
      // in from the plot's right edge, 2 px above the line.
      const wxString label = EllipsizeText(line.label, std::max(plot.width - 8, 30), dc);
      const wxSize size = dc.GetTextExtent(label);
      dc.SetTextForeground(line.color);
      dc.DrawText(label, plot.x + plot.width - size.x - 4, y - size.y - 2);
    }
  }
}

void DrawBarTargetLines(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, double min, double max) {
  for (const ChartTargetLine& line : definition.targetLines) {
    // Horizontal bars have only one value axis, so lines on the secondary axis are skipped.
    if (line.secondaryAxis || !(line.value >= min && line.value <= max)) continue;
    const std::int32_t x = ValueToX(plot, line.value, min, max);
    dc.SetPen(wxPen(line.color, line.width, wxPENSTYLE_SHORT_DASH));
    dc.DrawLine(x, plot.y, x, plot.y + plot.height - 1);
    if (!line.label.empty()) {
      const wxString label = EllipsizeText(line.label, std::max(plot.height - 6, 30), dc);
      const wxSize size = dc.GetTextExtent(label);
      dc.SetTextForeground(line.color);
      // The text is turned 90 degrees to run along the line. Its unrotated height sets the offset
      // across and its width sets the offset along.
      dc.DrawRotatedText(label, x + size.y + 2, plot.y + size.x + 3, 90);
    }
  }
}

}  // namespace reportchart
