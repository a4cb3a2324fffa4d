/*
 * Paints pie and doughnut, scatter, waterfall and sparkline charts. Pie sectors and waterfall
 * connectors go through NativePaths when the context draws through cairo, and through plain wxDC
 * calls otherwise. The waterfall keeps its bar and connector pens in WaterfallInk, made once on
 * the graphics context. Pie, waterfall and sparkline read only each category's first value, while
 * scatter parses each category label as its x value.
 */
#include "chart/drawing/shape_painters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "chart/data/chart_number.h"
#include "chart/drawing/chart_scales.h"
#include "chart/drawing/drawing_support.h"
#include "chart/drawing/native_paths.h"

namespace reportchart {

namespace {

// The first value when it is a finite number, else 0.
double FirstFiniteOrZero(const PreparedCategory& category) {
  double v = 0.0;
  return FirstValue(category, v) && std::isfinite(v) ? v : 0.0;
}

// Only finite positive first values make slices; zero, negative, missing or non-numeric ones leave
// none.
bool SliceValue(const PreparedCategory& category, double& v) {
  return FirstValue(category, v) && std::isfinite(v) && v > 0.0;
}

// The waterfall's pens and brushes, made once on the graphics context when
// there is one: the context makes a new pen for every pen it is given, and a
// waterfall changes pen twice a bar. The wxDC keeps a pen of the same width.
class WaterfallInk {
 public:
  WaterfallInk(wxDC& dc, const wxColour& border) : dc_(dc), gc_(GraphicsOf(dc)), border_(border) {
    dc_.SetPen(wxPen(kWaterfallRiseColour, 1, wxPENSTYLE_SOLID));
    // Without a graphics context the pens and brushes stay empty, and Connector and Bar then set
    // fresh wxDC pens each time.
    if (!gc_) return;
    dotted_ = gc_->CreatePen(wxPen(border, 1, wxPENSTYLE_DOT));
    for (std::size_t k = 0; k < 3; ++k) {
      pens_[k] = gc_->CreatePen(wxPen(Colour(k), 1, wxPENSTYLE_SOLID));
      brushes_[k] = gc_->CreateBrush(wxBrush(Colour(k), wxBRUSHSTYLE_SOLID));
    }
  }
  ~WaterfallInk() {
    // Bar set pens and brushes on the context behind the wxDC, so the last bar's colours are set
    // back on the wxDC to match. Nothing is done when no bar was drawn or there is no context.
    if (!gc_ || last_ >= 3) return;
    dc_.SetPen(wxPen(Colour(last_), 1, wxPENSTYLE_SOLID));
    dc_.SetBrush(wxBrush(Colour(last_), wxBRUSHSTYLE_SOLID));
  }
  WaterfallInk(const WaterfallInk&) = delete;
  WaterfallInk& operator=(const WaterfallInk&) = delete;

  void Connector() {
    if (gc_)
      gc_->SetPen(dotted_);
    else
      dc_.SetPen(wxPen(border_, 1, wxPENSTYLE_DOT));
  }
  // k: 0 rise, 1 fall, 2 total.
  void Bar(std::size_t k) {
    last_ = k;
    if (gc_) {
      gc_->SetPen(pens_[k]);
      gc_->SetBrush(brushes_[k]);
      return;
    }
    dc_.SetPen(wxPen(Colour(k), 1, wxPENSTYLE_SOLID));
    dc_.SetBrush(wxBrush(Colour(k), wxBRUSHSTYLE_SOLID));
  }

 private:
  static const wxColour& Colour(std::size_t k) {
    // 0 gives the rise colour, 1 the fall colour, and any other index the total colour.
    return k == 0 ? kWaterfallRiseColour : k == 1 ? kWaterfallFallColour : kWaterfallTotalColour;
  }
  wxDC& dc_;
  wxGraphicsContext* gc_;
  wxColour border_;
  wxGraphicsPen dotted_;
  wxGraphicsPen pens_[3];
  wxGraphicsBrush brushes_[3];
  // 3 means no bar has been drawn yet.
  std::size_t last_ = 3;
};

}  // namespace

void PaintPie(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data) {
  double total = 0.0;
  for (const PreparedCategory& c : data.categories) {
    double v = 0.0;
    if (SliceValue(c, v)) total += v;
  }
  if (!(total > 0.0) || !std::isfinite(total)) return;
  // The radius is half the shorter side, at least 1. For example, a 300 by 200 plot gives r = 100,
  // centred in the plot.
  const std::int32_t r = std::max(std::min(plot.width, plot.height) / 2, 1);
  const std::int32_t cx = plot.x + plot.width / 2;
  const std::int32_t cy = plot.y + plot.height / 2;
  const double twoPi = 2.0 * std::numbers::pi;

  // Angles run clockwise from 12 o'clock here.
  struct Slice {
    std::size_t category;
    double start, sweep;
  };
  std::vector<Slice> slices;
  double start = 0.0;
  for (std::size_t i = 0; i < data.categories.size(); ++i) {
    double v = 0.0;
    if (!SliceValue(data.categories[i], v)) continue;
    // Sweeps are in radians, in proportion to the value. Values 1 and 3 give sweeps pi/2 and
    // 3pi/2, and the second starts at pi/2.
    const double sweep = twoPi * v / total;
    slices.push_back({i, start, sweep});
    start += sweep;
  }
  // The toolkit counts degrees counter-clockwise from 3 o'clock.
  dc.SetPen(wxPen(definition.backgroundColor, 1, wxPENSTYLE_SOLID));
  const std::unique_ptr<NativePaths> native = NativePaths::For(dc);
  for (const Slice& slice : slices) {
    dc.SetBrush(wxBrush(DefaultSeriesColour(static_cast<std::uint32_t>(slice.category % 12)), wxBRUSHSTYLE_SOLID));
    // A slice within 1e-9 radian of a full turn is drawn as a whole circle instead of a sector.
    if (slice.sweep >= twoPi - 1e-9) {
      dc.DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
      continue;
    }
    // Clockwise radians from 12 o'clock become counter-clockwise degrees from 3 o'clock, so the
    // slice's end gives the smaller angle. A slice starting at 0 with sweep pi/2 runs from 0 to 90
    // degrees.
    const double from = 90.0 - (slice.start + slice.sweep) * 180.0 / std::numbers::pi;
    const double to = 90.0 - slice.start * 180.0 / std::numbers::pi;
    // A slice too thin to move the angle is not seen; the toolkit would take
    // equal angles for a whole circle and cover the pie with it.
    if (!(from < to)) continue;
    if (native)
      native->CircleSector(cx, cy, r, from, to);
    else
      dc.DrawEllipticArc(cx - r, cy - r, 2 * r, 2 * r, from, to);
  }
  struct Label {
    double middle;
    double value;
  };
  std::vector<Label> labels;
  // Only slices wider than 0.08 radian get a label, placed at 68% of the radius on the middle
  // angle. Sine gives x and minus cosine gives y because angles run clockwise from 12 o'clock.
  if (definition.valueLabels)
    for (const Slice& slice : slices)
      if (slice.sweep > 0.08)
        labels.push_back({slice.start + slice.sweep / 2.0, FirstFiniteOrZero(data.categories[slice.category])});
  if (!labels.empty()) {
    dc.SetTextForeground(definition.textColor);
    const std::int32_t reach = r * 68 / 100;
    for (const Label& label : labels)
      DrawTextCentred(dc, ValueLabel(definition, label.value),
                      cx + static_cast<std::int32_t>(std::lround(reach * std::sin(label.middle))),
                      cy - static_cast<std::int32_t>(std::lround(reach * std::cos(label.middle))));
  }
  if (definition.type == ChartKind::Doughnut) {
    // The doughnut hole is a disc of 45% of the radius in the plot background colour, painted last
    // over slices and labels.
    const std::int32_t hole = r * 45 / 100;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(definition.plotBackgroundColor, wxBRUSHSTYLE_SOLID));
    dc.DrawEllipse(cx - hole, cy - hole, 2 * hole, 2 * hole);
  }
}

void PaintScatter(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                  double xMin, double xMax, double yMin, double yMax) {
  if (data.seriesNames.empty()) return;
  // Category labels are read once, not once per series.
  std::vector<double> xs(data.categories.size(), 0.0);
  std::vector<bool> numeric(data.categories.size(), false);
  // A category whose label does not parse as a number has no x, and its points are left out of
  // every series.
  for (std::size_t e = 0; e < data.categories.size(); ++e) numeric[e] = ParseChartNumber(data.categories[e].label, xs[e]);
  std::vector<wxPoint> points;
  // Markers double the dot diameter from 4 to 8.
  const std::int32_t dot = definition.markers ? 8 : 4;
  for (std::size_t i = 0; i < data.seriesNames.size(); ++i) {
    points.clear();
    for (std::size_t e = 0; e < data.categories.size(); ++e) {
      const PreparedCategory& c = data.categories[e];
      if (!numeric[e] || i >= c.values.size() || !std::isfinite(c.values[i])) continue;
      points.emplace_back(ValueToX(plot, xs[e], xMin, xMax), ValueToY(plot, c.values[i], yMin, yMax));
    }
    const wxColour colour = SeriesColour(data, i);
    dc.SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
    // Points join in category order, not sorted by x.
    DrawPolyline(dc, points);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    FillDots(dc, points, dot);
  }
}

void PaintWaterfall(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                    double min, double max) {
  const std::size_t categories = data.categories.size();
  // The total bar, when enabled, takes one more slot after the categories.
  const std::size_t n = categories + (definition.waterfallTotal ? 1 : 0);
  if (n == 0) return;
  const double slot = plot.width / static_cast<double>(n);
  // Bars fill 68% of the slot, centred. A slot of 50 gives bars 34 wide, starting 8 px in.
  const std::int32_t width = std::max(static_cast<std::int32_t>(0.68 * slot), 1);
  const double offset = (slot - 0.68 * slot) * 0.5;
  double total = 0.0;
  // This tracks the previous bar's end level, where the next connector is drawn; it starts at
  // value 0.
  std::int32_t previousLevel = ValueToY(plot, 0.0, min, max);
  const std::unique_ptr<NativePaths> native = NativePaths::For(dc);
  WaterfallInk ink(dc, definition.borderColor);
  for (std::size_t i = 0; i < n; ++i) {
    const bool isTotal = i == categories;
    // The total bar runs from 0 to the running total and labels that total. A category bar runs
    // from the running total by its value and labels the value alone.
    double from = 0.0, to = total, label = total;
    std::size_t colour = 2;  // the total's
    if (!isTotal) {
      double v = FirstFiniteOrZero(data.categories[i]);
      if (!std::isfinite(total + v)) v = 0.0;  // a delta that overflows is left out
      from = total;
      to = total + v;
      label = v;
      // Zero counts as a rise; negatives are falls.
      colour = v >= 0.0 ? 0 : 1;
    }
    const std::int32_t left = plot.x + static_cast<std::int32_t>(offset + i * slot);
    const std::int32_t y0 = ValueToY(plot, from, min, max);
    const std::int32_t y1 = ValueToY(plot, to, min, max);
    const wxRect bar(left, std::min(y0, y1), width, std::max(std::abs(y1 - y0), 1));
    // Connectors join each category bar to the end level of the one before, except the first bar.
    // The total bar gets none.
    if (!isTotal && i > 0) {
      ink.Connector();
      // The connector starts 16% of a slot before this slot, which is the previous bar's right
      // edge, and runs to this bar's left.
      const std::int32_t from = plot.x + static_cast<std::int32_t>(i * slot - 0.16 * slot);
      if (native)
        native->Line(from, previousLevel, left, previousLevel);
      else
        dc.DrawLine(from, previousLevel, left, previousLevel);
    }
    // The bar colours are set after the dotted connector pen, so each rectangle gets its own
    // colour.
    ink.Bar(colour);
    dc.DrawRectangle(bar);
    if (definition.valueLabels) {
      dc.SetTextForeground(definition.textColor);
      DrawTextCentred(dc, ValueLabel(definition, label), bar.x + bar.width / 2, bar.y + bar.height / 2);
    }
    if (!isTotal) {
      // Only category bars move the running total and the connector level.
      total = to;
      previousLevel = y1;
    }
  }
}

void PaintSparkline(wxDC& dc, const wxRect& plot, const ChartDefinition& definition, const PreparedData& data,
                    double min, double max) {
  const std::size_t c = data.categories.size();
  if (c == 0 || data.seriesNames.empty()) return;
  // Uses the first series' colour, or a fixed colour when none is set.
  const wxColour colour = data.seriesColours.empty() || !data.seriesColours.front().IsOk()
                              ? wxColour(68, 114, 196)
                              : data.seriesColours.front();
  if (definition.sparklineStyle == SparklineStyle::Line) {
    std::vector<wxPoint> points;
    points.reserve(c);
    for (std::size_t e = 0; e < c; ++e) {
      double v = 0.0;
      // A missing first value plots as 0; only non-numbers are left out.
      if (!FirstValue(data.categories[e], v)) v = 0.0;
      if (!std::isfinite(v)) continue;
      const std::int32_t x = plot.x + (c == 1 ? plot.width / 2
                                              : static_cast<std::int32_t>((plot.width - 1) * static_cast<double>(e) /
                                                                          static_cast<double>(c - 1)));
      points.emplace_back(x, ValueToY(plot, v, min, max));
    }
    if (points.empty()) return;
    dc.SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
    DrawPolyline(dc, points);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    // A 4 px dot marks the first point and a 6 px dot the last.
    dc.DrawEllipse(points.front().x - 2, points.front().y - 2, 4, 4);
    dc.DrawEllipse(points.back().x - 3, points.back().y - 3, 6, 6);
    return;
  }
  const double slot = plot.width / static_cast<double>(c);
  // Columns take 64% of the slot, starting 18% in, so they sit centred.
  const std::int32_t width = std::max(static_cast<std::int32_t>(0.64 * slot), 1);
  const std::int32_t middle = plot.y + plot.height / 2;
  const std::int32_t third = plot.height / 3;
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (std::size_t e = 0; e < c; ++e) {
    double v = 0.0;
    if (!FirstValue(data.categories[e], v)) v = 0.0;
    if (!std::isfinite(v)) continue;
    const std::int32_t left = plot.x + static_cast<std::int32_t>(e * slot + 0.18 * slot);
    std::int32_t top = 0, height = 0;
    // Win/loss bars ignore size: each is a third of the plot height, above the middle for 0 and
    // up, and below it for negatives.
    if (definition.sparklineStyle == SparklineStyle::WinLoss) {
      top = v >= 0.0 ? middle - third : middle;
      height = third;
    } else {
      const std::int32_t y0 = ValueToY(plot, 0.0, min, max);
      const std::int32_t y1 = ValueToY(plot, v, min, max);
      top = std::min(y0, y1);
      height = std::abs(y1 - y0);
    }
    dc.SetBrush(wxBrush(v >= 0.0 ? colour : kSparklineNegativeColour, wxBRUSHSTYLE_SOLID));
    // Bars are at least 2 px tall, so a zero still shows.
    dc.DrawRectangle(left, top, width, std::max(height, 2));
  }
}

}  // namespace reportchart
