/*
 * Draws a whole chart. DrawChart normalises a copy of the definition, saves the context state and
 * wraps the context in an anti-aliased one where it can. It then draws the frame, background and
 * title, and then either the empty text or the plot. DrawPlot first lays out the plot and legend,
 * with MeasureAxisLabels widening the side room to fit the widest tick labels. It then chooses,
 * per chart kind, the ranges, axes, painter and target lines. MeasureAxisLabels must compute the
 * same ranges that DrawPlot draws with, so a change to a kind's range belongs in both switches.
 */
#include "chart/drawing/draw_chart.h"

#include <cmath>
#include <memory>

#include <wx/brush.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/dcprint.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "chart/drawing/chart_axes.h"
#include "chart/drawing/chart_layout.h"
#include "chart/drawing/chart_scales.h"
#include "chart/drawing/dc_state_saver.h"
#include "chart/drawing/drawing_support.h"
#include "chart/drawing/series_painters.h"
#include "chart/drawing/shape_painters.h"

namespace reportchart {

namespace {

// The Pareto chart's cumulative share axis, 0 to 100.
constexpr const char* kParetoPercentFormat = "0";

// An anti-aliased context over the given one, or null when the toolkit
// cannot make one for it (a context without a cairo surface, such as the
// PostScript printer's).
std::unique_ptr<wxGCDC> MakeSmoothContext(wxDC& dc) {
  if (!dc.GetImpl() || !dc.GetImpl()->GetCairoContext()) return nullptr;
  // The class is asked first: wxDynamicCast casts before it checks.
  wxGraphicsContext* gc = nullptr;
  if (dc.IsKindOf(wxCLASSINFO(wxPrinterDC)))
    gc = wxGraphicsContext::Create(static_cast<wxPrinterDC&>(dc));
  else if (dc.IsKindOf(wxCLASSINFO(wxMemoryDC)))
    gc = wxGraphicsContext::Create(static_cast<wxMemoryDC&>(dc));
  else if (dc.IsKindOf(wxCLASSINFO(wxWindowDC)))
    gc = wxGraphicsContext::Create(static_cast<wxWindowDC&>(dc));
  // A context of any other class leaves gc null, and drawing goes to the plain context.
  if (!gc) return nullptr;
  auto smooth = std::make_unique<wxGCDC>(gc);
  // If the wrapper reports that it is not usable, it is dropped and the caller draws on the plain
  // context.
  if (!smooth->IsOk()) return nullptr;
  return smooth;
}

void DrawCentredIn(wxDC& dc, const wxString& text, const wxRect& box) {
  // Leaves four pixels of margin on each side. A box narrower than 8 pixels gives a width of 0.
  const wxString shown = EllipsizeText(text, std::max(box.width - 8, 0), dc);
  DrawTextCentred(dc, shown, box.x + box.width / 2, box.y + box.height / 2);
}

bool UsesSecondaryAxis(const ChartDefinition& definition, const PreparedData& data) {
  // The right-hand axis is drawn when any Combo series sits on it or any target line refers to it.
  for (std::size_t i = 0; i < data.seriesNames.size(); ++i)
    if (IsSecondarySeries(definition, i)) return true;
  for (const ChartTargetLine& line : definition.targetLines)
    if (line.secondaryAxis) return true;
  return false;
}

// Primary target lines stretch an automatic end of the range to reach them, while fixed ends stay.
// For example, 0..50 with a line at 70 and an automatic max becomes 0..70.
void WidenByTargetLines(const ChartDefinition& definition, double& min, double& max) {
  for (const ChartTargetLine& line : definition.targetLines) {
    if (line.secondaryAxis || !std::isfinite(line.value)) continue;
    if (definition.valueAxis.autoMin && line.value <= min) min = line.value;
    if (definition.valueAxis.autoMax && line.value >= max) max = line.value;
  }
}

void PaintCombo(wxDC& dc, const wxRect& plot, const ChartDefinition& chart, const PreparedData& data, double min,
                double max, double secondaryMin, double secondaryMax) {
  // Lines and areas are painted one series at a time from an unstacked copy of the definition.
  ChartDefinition flat(chart);
  flat.stacking = ChartStacking::None;
  auto paintSingle = [&](std::int32_t render) {
    for (std::size_t i = 0; i < data.seriesNames.size(); ++i) {
      if (EffectiveSeriesRender(chart, i) != render) continue;
      const bool secondary = IsSecondarySeries(chart, i);
      PaintLines(dc, plot, flat, SingleSeriesData(data, i), render == ChartSeriesRender::Area,
                 secondary ? secondaryMin : min, secondary ? secondaryMax : max);
    }
  };
  // The order sets the layering: areas at the back, columns over them and lines on top.
  paintSingle(ChartSeriesRender::Area);
  PaintComboColumns(dc, plot, chart, data, min, max, secondaryMin, secondaryMax);
  paintSingle(ChartSeriesRender::Line);
}

// The widest tick labels of the value axes beside the plot, over the same
// ranges the axes below are drawn with.
AxisLabelWidths MeasureAxisLabels(wxDC& dc, const ChartDefinition& chart, const PreparedData& data) {
  AxisLabelWidths widths;
  widths.textHeight = dc.GetCharHeight();
  double min = 0.0, max = 1.0;
  switch (chart.type) {
    // These kinds get no side room for value labels, so both widths stay 0.
    case ChartKind::Sparkline:
    case ChartKind::Pie:
    case ChartKind::Doughnut:
    case ChartKind::Bar:
      return widths;
    // These cases use the same ranges as the matching cases in DrawPlot.
    case ChartKind::Scatter:
    case ChartKind::Combo:
    case ChartKind::Pareto:
      AxisRange(chart, data, false, min, max);
      break;
    case ChartKind::Waterfall:
      WaterfallRange(chart, data, min, max);
      break;
    default:
      ValueRange(chart, data, min, max);
      // Widening by target lines here, as DrawPlot does, keeps the measured labels equal to the
      // drawn ticks.
      WidenByTargetLines(chart, min, max);
      break;
  }
  widths.left = WidestTickLabel(dc, chart.valueAxis.format, min, max);
  // A right-hand width is measured only where a right-hand axis is drawn: a Combo that uses the
  // secondary axis, or Pareto's fixed 0..100 axis.
  if (chart.type == ChartKind::Combo && UsesSecondaryAxis(chart, data)) {
    double secondaryMin = 0.0, secondaryMax = 1.0;
    AxisRange(chart, data, true, secondaryMin, secondaryMax);
    widths.right = WidestTickLabel(dc, chart.secondaryValueAxis.format, secondaryMin, secondaryMax);
  } else if (chart.type == ChartKind::Pareto) {
    widths.right = WidestTickLabel(dc, kParetoPercentFormat, 0.0, 100.0);
  }
  return widths;
}

void DrawPlot(wxDC& dc, const wxRect& rect, const ChartDefinition& chart, const PreparedData& data) {
  const bool pie = chart.type == ChartKind::Pie || chart.type == ChartKind::Doughnut;
  // Pie and doughnut legends list categories, while other kinds list series.
  const ChartLayoutResult layout = ChartLayout(rect, chart, pie ? data.categories.size() : data.seriesNames.size(),
                                               MeasureAxisLabels(dc, chart, data));
  // The plot background is filled first, without an outline, so the legend, axes and series land
  // on top of it.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(chart.plotBackgroundColor, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(layout.plot);
  DrawLegend(dc, layout, chart, data);
  const wxRect& plot = layout.plot;

  double min = 0.0, max = 1.0;
  switch (chart.type) {
    case ChartKind::Sparkline:
      // A sparkline without values draws nothing beyond the background.
      if (!SparklineRange(chart, data, min, max)) return;
      PaintSparkline(dc, plot, chart, data, min, max);
      DrawTargetLines(dc, plot, chart, min, max, 0.0, 1.0);
      return;
    case ChartKind::Pie:
    case ChartKind::Doughnut:
      PaintPie(dc, plot, chart, data);
      return;
    case ChartKind::Scatter: {
      double xMin = 0.0, xMax = 1.0;
      ScatterXRange(chart, data, xMin, xMax);
      AxisRange(chart, data, false, min, max);
      DrawScatterAxes(dc, plot, chart, xMin, xMax, min, max);
      PaintScatter(dc, plot, chart, data, xMin, xMax, min, max);
      DrawTargetLines(dc, plot, chart, min, max, 0.0, 1.0);
      return;
    }
    case ChartKind::Combo: {
      double secondaryMin = 0.0, secondaryMax = 1.0;
      AxisRange(chart, data, false, min, max);
      // The secondary range is computed even when that axis is not drawn, because PaintCombo and
      // DrawTargetLines take it.
      AxisRange(chart, data, true, secondaryMin, secondaryMax);
      DrawAxes(dc, plot, chart, data, min, max);
      if (UsesSecondaryAxis(chart, data)) DrawSecondaryAxis(dc, plot, chart, secondaryMin, secondaryMax);
      PaintCombo(dc, plot, chart, data, min, max, secondaryMin, secondaryMax);
      DrawTargetLines(dc, plot, chart, min, max, secondaryMin, secondaryMax);
      return;
    }
    case ChartKind::Pareto: {
      AxisRange(chart, data, false, min, max);
      DrawAxes(dc, plot, chart, data, min, max);
      // A copy carries the percent format and a default title, so the primary axis and the painter
      // keep the chart's own settings.
      ChartDefinition percent(chart);
      percent.secondaryValueAxis.format = kParetoPercentFormat;
      if (percent.secondaryValueAxis.title.empty()) percent.secondaryValueAxis.title = "Cumulative %";
      DrawSecondaryAxis(dc, plot, percent, 0.0, 100.0);
      PaintPareto(dc, plot, chart, data, min, max);
      DrawTargetLines(dc, plot, chart, min, max, 0.0, 100.0);
      return;
    }
    case ChartKind::Waterfall: {
      WaterfallRange(chart, data, min, max);
      // With a total, one more label follows the data, giving the total bar a slot on the category
      // axis.
      if (chart.waterfallTotal) {
        // The axes only read the labels.
        PreparedData labels;
        labels.categories.reserve(data.categories.size() + 1);
        for (const PreparedCategory& c : data.categories) labels.categories.push_back({c.label, {}});
        labels.categories.push_back({chart.waterfallTotalLabel, {}});
        DrawAxes(dc, plot, chart, labels, min, max);
      } else {
        DrawAxes(dc, plot, chart, data, min, max);
      }
      PaintWaterfall(dc, plot, chart, data, min, max);
      DrawTargetLines(dc, plot, chart, min, max, 0.0, 1.0);
      return;
    }
    default: {
      ValueRange(chart, data, min, max);
      WidenByTargetLines(chart, min, max);
      // Bar charts have their own axes and target-line drawing, and PaintColumns is told to draw
      // bars.
      const bool bar = chart.type == ChartKind::Bar;
      if (bar)
        DrawBarAxes(dc, plot, chart, data, min, max);
      else
        DrawAxes(dc, plot, chart, data, min, max);
      if (chart.type == ChartKind::Line || chart.type == ChartKind::Area)
        PaintLines(dc, plot, chart, data, chart.type == ChartKind::Area, min, max);
      else
        PaintColumns(dc, plot, chart, data, bar, min, max);
      if (bar)
        DrawBarTargetLines(dc, plot, chart, min, max);
      else
        DrawTargetLines(dc, plot, chart, min, max, 0.0, 1.0);
      return;
    }
  }
}

}  // namespace

bool DrawChart(wxDC& dc, const wxRect& rect, const ChartDefinition& definition, const PreparedData& data) {
  if (rect.width <= 0 || rect.height <= 0) return false;
  if (!dc.IsOk()) return false;  // a memory context without a bitmap, for one
  // The copy is normalised, so the caller's definition is left unchanged.
  ChartDefinition chart(definition);
  chart.Normalize();
  // The state is saved on the plain context and is put back when DrawChart returns, after the
  // smooth context is gone.
  DcStateSaver state(dc);
  std::unique_ptr<wxGCDC> smooth = MakeSmoothContext(dc);
  wxDC& out = smooth ? static_cast<wxDC&>(*smooth) : dc;
  {
    // The font size follows the rectangle height: 7 pt below 90 px, 8 pt below 140 px and 10 pt
    // otherwise. For example, a height of 120 gives 8 pt.
    const std::int32_t points = rect.height < 90 ? 7 : rect.height < 140 ? 8 : 10;
    out.SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // The inner block ends the clip while the smooth context still exists, because the ClipSaver
    // pops that context's graphics state.
    ClipSaver clip(out, rect);
    out.SetPen(chart.borderWidth > 0 ? wxPen(chart.borderColor, chart.borderWidth, wxPENSTYLE_SOLID)
                                     : *wxTRANSPARENT_PEN);
    out.SetBrush(wxBrush(chart.backgroundColor, wxBRUSHSTYLE_SOLID));
    out.DrawRectangle(rect);
    const std::int32_t titleHeight = chart.title.empty() ? 0 : kTitleBandHeight;
    out.SetTextForeground(chart.textColor);
    if (titleHeight > 0) DrawCentredIn(out, chart.title, wxRect(rect.x, rect.y, rect.width, titleHeight));
    if (data.categories.empty()) {
      out.SetTextForeground(chart.textColor);
      // The data's own message takes precedence over the definition's empty text.
      DrawCentredIn(out, data.message.empty() ? chart.emptyText : data.message,
                    wxRect(rect.x, rect.y + titleHeight, rect.width, rect.height - titleHeight));
    } else {
      DrawPlot(out, rect, chart, data);
    }
  }
  // The smooth context is destroyed before the state saver restores the plain context.
  smooth.reset();
  return true;
}

}  // namespace reportchart
