// Drawing of 200 chart elements of mixed kinds, each over 1,000 categories,
// into memory bitmaps with DrawChart, against the floor of drawing the same
// number of plain rectangles and texts that the charts contain, with plain
// wxDC calls into the same bitmaps, in the same run. Needs a display (run
// under Xvfb).
//   chart_bench [charts] [--rounds N] [--categories N] [--kind K] [--png file]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench_toolkit.h"

#include "chart/drawing/chart_layout.h"
#include "chart/drawing/chart_scales.h"
#include "chart/drawing/draw_chart.h"

using namespace reportchart;

namespace {

// Processor time of this thread: drawing into memory never waits, and the
// machine is shared.

constexpr int kWidth = 480;
// Every chart and every floor drawing fills the same 480 x 320 bitmap. At this height
// BarCategoryLabels takes its 10-point branch, because 320 is not below 140.
constexpr int kHeight = 320;

// One benchmark chart: the definition and data handed to DrawChart, and the counts Count derives
// from them, so that DrawFloor can draw the same number of fills and texts with plain calls.
struct Chart {
  ChartDefinition definition;
  PreparedData data;
  std::size_t rectangles = 0;  // fills the chart draws: frame, plot, swatches, bars, markers, slices
  std::size_t texts = 0;       // texts it draws: title, legend, tick and category labels, axis titles
};

// Builds the categories with one value per series from a seeded generator, so each seed gives the
// same data on every run.
PreparedData MakeData(std::size_t categories, std::size_t series, std::uint32_t seed) {
  PreparedData data;
  for (std::size_t s = 0; s < series; ++s) {
    data.seriesNames.push_back(wxString::Format("Series %zu", s + 1));
    data.seriesColours.push_back(DefaultSeriesColour(static_cast<std::uint32_t>(s)));
  }
  // Mixing the seed this way leaves no zero start: seed 0 gives x = 1.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t c = 0; c < categories; ++c) {
    PreparedCategory category;
    category.label = wxString::Format("%zu", c + 1);  // numeric, so a scatter has its X values
    for (std::size_t s = 0; s < series; ++s) {
      // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every machine.
      x = x * 1664525u + 1013904223u;
      // x % 1000 runs from 0 to 999, so the values run from 1.0 to 100.9 and are always positive.
      category.values.push_back(static_cast<double>(x % 1000) / 10.0 + 1.0);
    }
    data.categories.push_back(std::move(category));
  }
  return data;
}

// How many category labels the axes draw (every k-th, at least 50 pixels apart).
std::size_t CategoryLabels(const wxRect& plot, std::size_t n) {
  // share is pixels per category. At one pixel or more it is rounded down to whole pixels, so the
  // label step follows pixel-aligned slots.
  const double share = plot.width / static_cast<double>(n);
  const double space = share >= 1.0 ? std::floor(share) : share;
  // k is the label step. For a 400 px plot with 1,000 categories: share 0.4, k = ceil(125) = 125,
  // and (1000 + 124) / 125 = 8 labels. With 10 categories: space 40, k = 2, and 5 labels.
  const std::size_t k = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(50.0 / space)), 1);
  return (n + k - 1) / k;
}

// How many category labels a Bar chart draws (at most one per text line).
std::size_t BarCategoryLabels(const wxRect& plot, std::size_t n) {
  // A 1 x 1 bitmap is enough: the DC only measures the character height of the font chosen below.
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(kHeight < 90 ? 7 : kHeight < 140 ? 8 : 10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                    wxFONTWEIGHT_NORMAL));
  const double slot = plot.height / static_cast<double>(n);
  // k is how many category slots one text line spans. For example, with a 15 px line and a 250 px
  // plot over 1,000 categories, slot 0.25 gives k = 60 and ceil(1000 / 60) = 17 labels.
  const std::size_t k = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(dc.GetCharHeight() / slot)), 1);
  return (n + k - 1) / k;
}

// Predicts what DrawChart will draw by running the same layout, range and tick helpers on the
// chart. The 2 fills are the frame and the plot; the legend adds one swatch and one text per
// entry.
void Count(Chart& chart) {
  // Normalizes a copy, so chart.definition stays as MakeCharts built it; that unnormalized
  // definition is what DrawChart is given.
  ChartDefinition d(chart.definition);
  d.Normalize();
  const PreparedData& data = chart.data;
  const std::size_t c = data.categories.size(), s = data.seriesNames.size();
  const bool pie = d.type == ChartKind::Pie || d.type == ChartKind::Doughnut;
  // The legend lists categories for Pie and Doughnut and series for every other kind, so the
  // layout is given that count.
  const ChartLayoutResult layout = ChartLayout(wxRect(0, 0, kWidth, kHeight), d, pie ? c : s);
  // A hidden legend has no entries. A pie's legend holds at most one entry per 18 px of its height
  // plus one, and never more than there are categories.
  std::size_t legend = d.legend == ChartLegendPosition::Hidden ? 0 : pie ? std::min<std::size_t>(c, layout.legend.height / 18 + 1) : s;
  chart.rectangles = 2 + legend;
  chart.texts = (d.title.empty() ? 0 : 1) + legend;
  double min = 0, max = 1;
  switch (d.type) {
    case ChartKind::Pie:
    case ChartKind::Doughnut:
      // A Doughnut draws one fill more than a Pie of the same data.
      chart.rectangles += c + (d.type == ChartKind::Doughnut ? 1 : 0);
      return;
    case ChartKind::Sparkline:
      chart.rectangles += c;
      return;
    case ChartKind::Scatter: {
      double xMin = 0, xMax = 1;
      ScatterXRange(d, data, xMin, xMax);
      AxisRange(d, data, false, min, max);
      // Scatter has a value scale on both axes, so both X and Y ticks count as texts.
      chart.rectangles += c * s;
      chart.texts += AxisTicks(min, max).size() + AxisTicks(xMin, xMax).size();
      return;
    }
    case ChartKind::Bar:
      ValueRange(d, data, min, max);
      chart.rectangles += c * s;
      chart.texts += AxisTicks(min, max).size() + BarCategoryLabels(layout.plot, c);
      return;
    case ChartKind::Waterfall:
      WaterfallRange(d, data, min, max);
      // Waterfall draws c + 1 bars and labels c + 1 slots.
      chart.rectangles += c + 1;
      chart.texts += AxisTicks(min, max).size() + CategoryLabels(layout.plot, c + 1);
      return;
    case ChartKind::Pareto:
      AxisRange(d, data, false, min, max);
      chart.rectangles += 2 * c;  // bars and the cumulative points
      // The texts are the primary ticks, the ticks of a fixed 0-100 scale, one extra text, and the
      // category labels.
      chart.texts += AxisTicks(min, max).size() + AxisTicks(0, 100).size() + 1 + CategoryLabels(layout.plot, c);
      return;
    case ChartKind::Combo: {
      double sMin = 0, sMax = 1;
      AxisRange(d, data, false, min, max);
      // The secondary range covers the series that MakeCharts put on the secondary axis.
      AxisRange(d, data, true, sMin, sMax);
      chart.rectangles += c * s;
      chart.texts += AxisTicks(min, max).size() + AxisTicks(sMin, sMax).size() + CategoryLabels(layout.plot, c);
      return;
    }
    default:
      ValueRange(d, data, min, max);
      chart.rectangles += c * s;  // bars, or the markers of lines and areas
      chart.texts += AxisTicks(min, max).size() + CategoryLabels(layout.plot, c);
      return;
  }
}

// kind < 0: all kinds in turn; else the charts of that kind alone (for profiling).
std::vector<Chart> MakeCharts(std::size_t count, std::size_t categories, std::int32_t kind) {
  // With kind 3 and a count of 200, only i = 3, 15, ..., 195 are kept: 17 charts.
  std::vector<Chart> charts;
  for (std::size_t i = 0; i < count; ++i) {
    if (kind >= 0 && static_cast<std::int32_t>(i % 12) != kind) continue;
    Chart chart;
    ChartDefinition& d = chart.definition;
    d.type = static_cast<std::int32_t>(i % 12);
    d.title = wxString::Format("Chart %zu", i + 1);
    // Single-series kinds get one series; every other kind gets two.
    const std::size_t series = IsSingleSeriesKind(d.type) ? 1 : 2;
    for (std::size_t s = 0; s < series; ++s) {
      ChartSeries cs;
      cs.id = wxString::Format("s%zu", s + 1);
      cs.name = wxString::Format("Series %zu", s + 1);
      cs.valueExpression = "value";
      // The second series of a Combo chart is put on the secondary axis, so Count's secondary
      // range is not empty.
      if (d.type == ChartKind::Combo && s == 1) cs.secondaryAxis = true;
      d.series.push_back(cs);
    }
    // Only charts with i % 12 == 0 reach this, every second one of them. Kind 0 therefore
    // alternates between its default sparkline style and Column.
    if (i % 24 == 12) d.sparklineStyle = SparklineStyle::Column;
    // Five legend settings against twelve kinds: since 5 and 12 share no factor, every kind meets
    // every legend setting once in each 60 charts.
    d.legend = static_cast<std::int32_t>(i % 5);
    chart.data = MakeData(categories, series, static_cast<std::uint32_t>(i));
    // Runs after the data is set, because the counts read the categories and series.
    Count(chart);
    charts.push_back(std::move(chart));
  }
  return charts;
}

// Only the DrawChart call is timed. Making the DC and clearing the bitmap stay outside, as they do
// in DrawFloor. Returns total milliseconds over all charts.
double DrawCharts(const std::vector<Chart>& charts, wxBitmap& bitmap) {
  double total = 0;
  for (const Chart& chart : charts) {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const double start = ThreadCpuMs();
    DrawChart(dc, wxRect(0, 0, kWidth, kHeight), chart.definition, chart.data);
    total += ThreadCpuMs() - start;
  }
  return total;
}

// The same number of filled rectangles and texts per chart, spread over the
// bitmap, with one brush and font change per chart.
double DrawFloor(const std::vector<Chart>& charts, wxBitmap& bitmap) {
  double total = 0;
  const wxFont font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  for (const Chart& chart : charts) {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const double start = ThreadCpuMs();
    dc.SetFont(font);
    dc.SetPen(wxPen(DefaultSeriesColour(0), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(DefaultSeriesColour(0), wxBRUSHSTYLE_SOLID));
    // n is at least 1, so a chart with no counted fills does not divide by zero. With 2,002 fills,
    // slot is 416 / 2002, about 0.2 px, and each rectangle is drawn 1 px wide.
    const std::size_t n = std::max<std::size_t>(chart.rectangles, 1);
    const double slot = (kWidth - 64) / static_cast<double>(n);
    for (std::size_t r = 0; r < chart.rectangles; ++r)
      dc.DrawRectangle(54 + static_cast<int>(r * slot), 40 + static_cast<int>(r % 200), std::max(static_cast<int>(slot), 1),
                       60);
    // Texts cycle through the category labels at scattered places: x = t * 37 mod 440, y = t * 53
    // mod 306.
    for (std::size_t t = 0; t < chart.texts; ++t)
      dc.DrawText(chart.data.categories[t % chart.data.categories.size()].label, static_cast<int>(t * 37 % (kWidth - 40)),
                  static_cast<int>(t * 53 % (kHeight - 14)));
    total += ThreadCpuMs() - start;
  }
  return total;
}

}  // namespace

// An argument that is no known option is taken as the chart count, so `chart_bench 50 --rounds 5`
// draws 50 charts.
int main(int argc, char** argv) {
  std::size_t count = 200, categories = 1000;
  int rounds = 3;
  std::int32_t kind = -1;
  const char* png = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--categories") && i + 1 < argc)
      categories = static_cast<std::size_t>(std::atol(argv[++i]));
    else if (!std::strcmp(argv[i], "--kind") && i + 1 < argc)
      kind = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
      png = argv[++i];
    else
      count = static_cast<std::size_t>(std::atol(argv[i]));
  }
  if (!StartBenchToolkit(argc, argv)) return 1;
  // The PNG handler is needed only for the --png save below.
  wxInitAllImageHandlers();

  const std::vector<Chart> charts = MakeCharts(count, categories, kind);
  // No chart was made, for example with a count of 0 or a kind outside 0-11.
  if (charts.empty()) return 1;
  // After --kind filtering, count is the number actually drawn, so the per-chart figures divide by
  // it.
  count = charts.size();
  std::size_t rectangles = 0, texts = 0;
  for (const Chart& c : charts) {
    rectangles += c.rectangles;
    texts += c.texts;
  }
  wxBitmap bitmap(kWidth, kHeight, 24);
  // Each figure keeps the best round's total over all charts.
  double best = 1e300, bestFloor = 1e300;
  for (int r = 0; r < rounds; ++r) {
    best = std::min(best, DrawCharts(charts, bitmap));
    bestFloor = std::min(bestFloor, DrawFloor(charts, bitmap));
  }
  std::printf("%zu charts of %zu categories, %d x %d pixels; %zu rectangles and %zu texts in all\n", count, categories,
              kWidth, kHeight, rectangles, texts);
  std::printf("DrawChart:                  %.3f ms per chart\n", best / count);
  std::printf("floor (rectangles, texts):  %.3f ms per chart\n", bestFloor / count);
  std::printf("ratio %.2f (goal 2)\n", best / bestFloor);
  // Per kind, to see where the time goes.
  for (std::int32_t kind = 0; kind < 12; ++kind) {
    std::vector<Chart> one;
    for (const Chart& c : charts)
      if (c.definition.type == kind) one.push_back(c);
    if (one.empty()) continue;
    double k = 1e300, f = 1e300;
    for (int r = 0; r < rounds; ++r) {
      k = std::min(k, DrawCharts(one, bitmap));
      f = std::min(f, DrawFloor(one, bitmap));
    }
    std::printf("  kind %2d: %.3f ms per chart, floor %.3f, ratio %.2f\n", kind, k / one.size(), f / one.size(), k / f);
  }
  if (png) {
    // A 4 x 3 grid of the first twelve charts. Without --kind these are kinds 0 to 11, one of
    // each.
    wxBitmap shot(kWidth * 4, kHeight * 3, 24);
    {
      wxMemoryDC dc(shot);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      for (std::size_t i = 0; i < 12 && i < charts.size(); ++i)
        DrawChart(dc, wxRect(static_cast<int>(i % 4) * kWidth, static_cast<int>(i / 4) * kHeight, kWidth, kHeight),
                  charts[i].definition, charts[i].data);
    }
    shot.ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG);
  }
  wxEntryCleanup();
  return 0;
}
