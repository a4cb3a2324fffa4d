/*
 * Works out the value ranges of each chart kind's axes from the prepared data and the normalised
 * definition, turns a range into evenly spaced ticks, and maps values to pixel rows and columns of
 * the plot. Each range function gathers finite values into an Extent and passes it to Finish,
 * which applies the axis settings and leaves min below max with both finite. DrawnSeries links a
 * drawn series position back to its definition series. IsSecondarySeries and EffectiveSeriesRender
 * use that link to choose the axis and the way each series is drawn.
 */
#include "chart/drawing/chart_scales.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/data/chart_number.h"
#include "chart/drawing/drawing_support.h"

namespace reportchart {

namespace {

// Collects the finite values that make a range.
struct Extent {
  // The ends start at plus and minus infinity, so an Extent that was given no finite value is not
  // Found, and the first Add sets both ends.
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    min = std::min(min, v);
    max = std::max(max, v);
  }
  bool Found() const { return std::isfinite(min) && std::isfinite(max); }
};

// kAllSteps falls back to 0..1 on an empty extent, takes in zero and applies fixed bounds.
// kFixedBoundsOnly applies only the fixed bounds. kNoAxis applies neither and needs no axis.
enum FinishSteps { kAllSteps, kFixedBoundsOnly, kNoAxis };

void Finish(const Extent& extent, const ChartAxis* axis, FinishSteps steps, double& min, double& max) {
  if (steps == kAllSteps && !extent.Found()) {
    min = 0.0;
    max = 1.0;
  } else {
    min = extent.min;
    max = extent.max;
  }
  if (steps == kAllSteps && axis->includeZero) {
    min = std::min(min, 0.0);
    max = std::max(max, 0.0);
  }
  // The axis is read for every step but kNoAxis, so it may be null only with kNoAxis.
  if (steps != kNoAxis) {
    if (!axis->autoMin) min = axis->min;
    if (!axis->autoMax) max = axis->max;
  }
  if (!std::isfinite(min) || !std::isfinite(max)) {
    min = 0.0;
    max = 1.0;
    return;
  }
  // Equal ends, or a fixed min above a fixed max, get a tiny width above min. For example, 50..50
  // becomes 50..50.00005 and 0..0 becomes 0..0.000001.
  if (!(min < max)) {
    max = min + std::max(std::fabs(min), 1.0) * 0.000001;
    // When min is so large that the added width is lost to rounding, min is still not below max,
    // and 0..1 is used.
    if (!(min < max) || !std::isfinite(max)) {
      min = 0.0;
      max = 1.0;
    }
  }
}

// The series of the definition behind drawn series `position`: the
// position-th visible one, or the template for dynamic series.
const ChartSeries* DrawnSeries(const ChartDefinition& definition, std::size_t position) {
  // With dynamic series, every drawn series takes its settings from the first definition series.
  if (definition.dynamicSeries) return definition.series.empty() ? nullptr : &definition.series.front();
  std::size_t seen = 0;
  for (const ChartSeries& s : definition.series) {
    if (!s.visible) continue;
    if (seen == position) return &s;
    ++seen;
  }
  return nullptr;
}

}  // namespace

// For example, width 37 gives r 7.4, m 1 and f 7.4, so the step is 10. Width 0.8 gives r 0.16, m
// 0.1 and f 1.6, so the step is 0.2.
double NiceStep(double width) {
  if (!std::isfinite(width) || width <= 0.0) return 1.0;
  const double r = width / 5.0;
  const double m = std::pow(10.0, std::floor(std::log10(r)));
  if (!std::isfinite(m) || m <= 0.0) return 1.0;  // r below the smallest normal number
  const double f = r / m;
  if (f > 5.0) return 10.0 * m;
  if (f > 2.0) return 5.0 * m;
  if (f > 1.0) return 2.0 * m;
  return m;
}

std::vector<double> AxisTicks(double min, double max) {
  std::vector<double> ticks;
  // A width beyond the double range would give a step of 1 and a thousand
  // ticks at one place.
  if (!std::isfinite(max - min)) return ticks;
  const double step = NiceStep(max - min);
  if (!std::isfinite(step) || step <= 0.0 || !std::isfinite(min) || !std::isfinite(max)) return ticks;
  // The first tick is the lowest multiple of step at or above min. A thousandth of a step of slack
  // keeps a tick at max that rounding left just above it. For example, -3..37 gives a step of 10
  // and ticks 0, 10, 20 and 30.
  const double first = std::ceil(min / step) * step;
  const double last = max + step * 0.001;
  // Multiplying instead of adding keeps a step too small for the values'
  // precision from stalling; the count bounds the rest.
  for (std::size_t k = 0; k < kMaxAxisTicks; ++k) {
    const double tick = first + static_cast<double>(k) * step;
    if (tick > last) break;
    ticks.push_back(tick);
  }
  return ticks;
}

std::int32_t ValueToY(const wxRect& plot, double value, double min, double max) {
  const double span = max - min;
  // A span that is zero, negative or not finite puts every value on the bottom row.
  if (!(span > 0.0) || !std::isfinite(span)) return plot.y + plot.height - 1;
  // For example, with plot y 10, height 100 and range 0..50, the value 25 gives offset 50 and row
  // 59, and the value 0 gives row 109.
  const double offset = std::floor((value - min) / span * plot.height + 0.5);
  return ClampPixel(plot.y + plot.height - offset - 1);
}

std::int32_t ValueToX(const wxRect& plot, double value, double min, double max) {
  const double span = max - min;
  if (!(span > 0.0) || !std::isfinite(span)) return plot.x;
  return ClampPixel(plot.x + std::floor((value - min) / span * plot.width + 0.5));
}

void ValueRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max) {
  Extent extent;
  // Positive and negative values are summed apart per category. For example, 3, -2 and 5 give
  // totals of 8 and -2. Both totals start at zero, so zero is always in range.
  if (definition.stacking == ChartStacking::Normal) {
    for (const PreparedCategory& c : data.categories) {
      double positive = 0.0, negative = 0.0;
      for (double v : c.values) {
        if (!std::isfinite(v)) continue;
        (v > 0.0 ? positive : negative) += v;
      }
      extent.Add(positive);
      extent.Add(negative);
    }
  } else if (definition.stacking == ChartStacking::Percent) {
    // Any category holding a finite value fixes the range to 0..100, whatever the values are.
    for (const PreparedCategory& c : data.categories)
      for (double v : c.values)
        if (std::isfinite(v)) {
          extent.Add(0.0);
          extent.Add(100.0);
        }
  } else {
    for (const PreparedCategory& c : data.categories)
      for (double v : c.values) extent.Add(v);
  }
  Finish(extent, &definition.valueAxis, kAllSteps, min, max);
}

void AxisRange(const ChartDefinition& definition, const PreparedData& data, bool secondary, double& min,
               double& max) {
  Extent extent;
  // Only series on the requested side count. A series past the end of a category's values is
  // skipped rather than read as zero.
  for (std::size_t i = 0; i < data.seriesNames.size(); ++i) {
    if (IsSecondarySeries(definition, i) != secondary) continue;
    for (const PreparedCategory& c : data.categories)
      if (i < c.values.size()) extent.Add(c.values[i]);
  }
  for (const ChartTargetLine& line : definition.targetLines)
    if (line.secondaryAxis == secondary) extent.Add(line.value);
  Finish(extent, secondary ? &definition.secondaryValueAxis : &definition.valueAxis, kAllSteps, min, max);
}

void ScatterXRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max) {
  Extent extent;
  for (const PreparedCategory& c : data.categories) {
    double x = 0.0;
    // Scatter x values are the category labels read as numbers. Labels that do not parse are left
    // out.
    if (ParseChartNumber(c.label, x)) extent.Add(x);
  }
  Finish(extent, &definition.categoryAxis, kAllSteps, min, max);
}

void WaterfallRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max) {
  Extent extent;
  // The range covers zero and each running total. For example, deltas 5, -8 and 4 give totals 0,
  // 5, -3 and 1, so the range is -3..5. A category without a value counts as zero.
  extent.Add(0.0);
  double total = 0.0;
  for (const PreparedCategory& c : data.categories) {
    double v = 0.0;
    if (!FirstValue(c, v) || !std::isfinite(v)) v = 0.0;
    extent.Add(total);
    total += v;
    if (!std::isfinite(total)) total -= v;  // a delta that overflows is left out
    extent.Add(total);
  }
  Finish(extent, &definition.valueAxis, kFixedBoundsOnly, min, max);
}

bool SparklineRange(const ChartDefinition& definition, const PreparedData& data, double& min, double& max) {
  Extent extent;
  bool any = false;
  for (const PreparedCategory& c : data.categories) {
    double v = 0.0;
    if (FirstValue(c, v) && std::isfinite(v)) {
      extent.Add(v);
      any = true;
    }
  }
  if (!any) return false;
  // Target lines and zero widen the range only after some value was found, so a sparkline with no
  // values returns false.
  for (const ChartTargetLine& line : definition.targetLines) extent.Add(line.value);
  extent.Add(0.0);
  Finish(extent, nullptr, kNoAxis, min, max);
  return true;
}

bool IsSecondarySeries(const ChartDefinition& definition, std::size_t position) {
  // Only Combo series can sit on the secondary axis. Pareto's percent axis is not counted here.
  if (definition.type != ChartKind::Combo) return false;
  const ChartSeries* s = DrawnSeries(definition, position);
  return s && s->secondaryAxis;
}

std::int32_t EffectiveSeriesRender(const ChartDefinition& definition, std::size_t position) {
  switch (definition.type) {
    case ChartKind::Line:
    case ChartKind::Scatter:
    case ChartKind::Sparkline:
      return ChartSeriesRender::Line;
    case ChartKind::Area:
      return ChartSeriesRender::Area;
    case ChartKind::Combo: {
      const ChartSeries* s = DrawnSeries(definition, position);
      if (s && s->render != ChartSeriesRender::Automatic) return s->render;
      // An Automatic series in a Combo is drawn as columns when it is the first drawn series, and
      // as a line otherwise.
      return position == 0 ? ChartSeriesRender::Column : ChartSeriesRender::Line;
    }
    default:
      return ChartSeriesRender::Column;
  }
}

}  // namespace reportchart
