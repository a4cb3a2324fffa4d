// Every chart kind drawn into a 400 x 300 bitmap, checked by sampling
// pixels well inside the shapes a fault would change.
#include "chart/drawing/draw_chart.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcps.h>
#include <wx/dcprint.h>
#include <wx/filename.h>
#include <wx/prntbase.h>

#include "chart/drawing/chart_axes.h"
#include "chart/drawing/chart_layout.h"
#include "chart/drawing/chart_scales.h"
#include "chart/drawing/sample_data.h"
#include "chart/drawing/series_painters.h"
#include "chart/drawing/shape_painters.h"
#include "support/drawing_canvas.h"

namespace reportchart {
namespace {

using rendertest::Canvas;
using rendertest::InkInside;
using rendertest::IsWhite;
using rendertest::PixelAt;
using rendertest::Rgb;

// The same size as the canvas that Draw uses, so the chart fills the whole bitmap.
const wxRect kChart(0, 0, 400, 300);

Rgb ToRgb(const wxColour& c) { return Rgb{c.Red(), c.Green(), c.Blue()}; }
const Rgb kFirst = ToRgb(DefaultSeriesColour(0));
const Rgb kSecond = ToRgb(DefaultSeriesColour(1));
const Rgb kThird = ToRgb(DefaultSeriesColour(2));

// The legend is hidden and the grid is off, so the plot holds only series ink and axes, and
// sampled pixels are unambiguous.
ChartDefinition Chart(std::int32_t type, std::size_t series = 1) {
  ChartDefinition d;
  d.type = type;
  d.legend = ChartLegendPosition::Hidden;
  d.valueAxis.grid = false;
  d.categoryExpression = "category";
  for (std::size_t i = 0; i < series; ++i) {
    ChartSeries s;
    s.id = wxString::Format("s%zu", i + 1);
    s.valueExpression = "value";
    d.series.push_back(s);
  }
  return d;
}

// Categories "1", "2", ... with one row of values each.
PreparedData Data(const std::vector<std::vector<double>>& rows, std::size_t series = 1) {
  PreparedData data;
  for (std::size_t i = 0; i < series; ++i) {
    data.seriesNames.push_back(wxString::Format("Series %zu", i + 1));
    // Series colours come from the default palette, so the drawn colours equal kFirst, kSecond and
    // kThird.
    data.seriesColours.push_back(DefaultSeriesColour(static_cast<std::uint32_t>(i)));
  }
  for (std::size_t r = 0; r < rows.size(); ++r) data.categories.push_back({wxString::Format("%zu", r + 1), rows[r]});
  return data;
}

// The canvas is always 400 x 300, even when rect is smaller, so pixels outside the chart's
// rectangle can be checked. A false result from DrawChart fails the calling test.
wxImage Draw(const ChartDefinition& definition, const PreparedData& data, const wxRect& rect = kChart) {
  Canvas canvas(400, 300);
  EXPECT_TRUE(DrawChart(canvas.dc(), rect, definition, data));
  return canvas.Image();
}

ChartDefinition Normalised(ChartDefinition d) {
  d.Normalize();
  return d;
}

// The same layout the drawing computes, rebuilt for sampling. The entry count is the number of
// series, or of categories for the pie legend.
wxRect PlotOf(const ChartDefinition& definition, std::size_t entries = 1) {
  return ChartLayout(kChart, Normalised(definition), entries).plot;
}

// Pixels of one colour from (x, y) on in one direction.
int RunLength(const wxImage& image, int x, int y, int dx, int dy, const Rgb& colour) {
  // Counts the starting pixel too, and stops at the image edge or at the first pixel of another
  // colour.
  int n = 0;
  while (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() && PixelAt(image, x, y) == colour) {
    ++n;
    x += dx;
    y += dy;
  }
  return n;
}

TEST(DrawChart, ColumnsInOrderAndProportion) {
  const ChartDefinition d = Chart(ChartKind::Column);
  const wxImage image = Draw(d, Data({{10}, {20}, {40}}));
  const wxRect plot = PlotOf(d);
  // One slot per category; each column is centred in its slot.
  const double slot = plot.width / 3.0;
  const int bottom = plot.y + plot.height - 1;
  std::vector<int> heights;
  for (int e = 0; e < 3; ++e) {
    const int cx = plot.x + static_cast<int>((e + 0.5) * slot);
    // The run starts two rows above the plot's bottom row and those two are added back, so ink
    // along the bottom edge cannot cut it short. For values 10, 20 and 40 the heights should be a
    // quarter, a half and all of the plot.
    heights.push_back(RunLength(image, cx, bottom - 2, 0, -1, kFirst) + 2);
    if (e < 2) {
      EXPECT_TRUE(IsWhite(image, cx, plot.y + 2)) << "above column " << e;
    }
  }
  EXPECT_NEAR(heights[2], plot.height, 3);  // the largest value reaches the top
  EXPECT_NEAR(heights[1], heights[2] / 2.0, 3);
  EXPECT_NEAR(heights[0], heights[2] / 4.0, 3);
}

TEST(DrawChart, BarsRunFromTheLeftInCategoryOrder) {
  const ChartDefinition d = Chart(ChartKind::Bar);
  const wxImage image = Draw(d, Data({{30}, {10}, {20}}));
  const wxRect plot = PlotOf(d);
  const double slot = plot.height / 3.0;
  std::vector<int> widths;
  for (int e = 0; e < 3; ++e) {
    // Category 0 is the top bar. Widths for 30, 10 and 20 should be the full plot, a third and two
    // thirds.
    const int cy = plot.y + static_cast<int>((e + 0.5) * slot);
    widths.push_back(RunLength(image, plot.x + 2, cy, 1, 0, kFirst) + 2);
  }
  EXPECT_NEAR(widths[0], plot.width, 3);
  EXPECT_NEAR(widths[1], widths[0] / 3.0, 3);
  EXPECT_NEAR(widths[2], widths[0] * 2.0 / 3.0, 3);
}

TEST(DrawChart, SeriesSideBySideAndStacked) {
  ChartDefinition d = Chart(ChartKind::Column, 2);
  const PreparedData data = Data({{2, 3}}, 2);
  {
    const wxImage image = Draw(d, data);
    const wxRect plot = PlotOf(d, 2);
    // The two side-by-side columns share 0.76 of the slot, which is the whole plot here, centred.
    // Each series takes one half, sampled at the quarter and three-quarter points.
    const double group = 0.76 * plot.width;
    const int left = plot.x + static_cast<int>((plot.width - group) * 0.5);
    const int low = ValueToY(plot, 1, 0, 3);
    EXPECT_EQ(PixelAt(image, left + static_cast<int>(group / 4), low), kFirst);
    EXPECT_EQ(PixelAt(image, left + static_cast<int>(group * 3 / 4), low), kSecond);
    // The first column is 2 high on the 0..3 axis, so 2.5 above it is white.
    EXPECT_TRUE(IsWhite(image, left + static_cast<int>(group / 4), ValueToY(plot, 2.5, 0, 3)));
  }
  d.stacking = ChartStacking::Normal;
  {
    const wxImage image = Draw(d, data);
    const wxRect plot = PlotOf(d, 2);
    const int cx = plot.x + plot.width / 2;
    // Stacked, 2 and 3 fill 0..2 and 2..5 on a 0..5 axis: 1 falls in the first and 3.5 in the
    // second.
    EXPECT_EQ(PixelAt(image, cx, ValueToY(plot, 1, 0, 5)), kFirst);
    EXPECT_EQ(PixelAt(image, cx, ValueToY(plot, 3.5, 0, 5)), kSecond);
  }
  d.stacking = ChartStacking::Percent;
  {
    const wxImage image = Draw(d, Data({{1, -3}}, 2));  // shares 25 and 75 of the absolute values
    const wxRect plot = PlotOf(d, 2);
    const int cx = plot.x + plot.width / 2;
    // Percent uses absolute values: 1 and -3 become 25% and 75%, filling 0..25 and 25..100.
    EXPECT_EQ(PixelAt(image, cx, ValueToY(plot, 20, 0, 100)), kFirst);
    EXPECT_EQ(PixelAt(image, cx, ValueToY(plot, 30, 0, 100)), kSecond);
    EXPECT_EQ(PixelAt(image, cx, ValueToY(plot, 95, 0, 100)), kSecond);
  }
}

TEST(DrawChart, LinePointsAndAreaFill) {
  ChartDefinition d = Chart(ChartKind::Line);
  const PreparedData data = Data({{10}, {30}, {20}});
  const wxRect plot = PlotOf(d);
  // Points spread from the left edge to the right edge, so the three points sit at 0, (width - 1)
  // / 2 and width - 1.
  auto pointX = [&](int e) { return plot.x + static_cast<int>((plot.width - 1) * e / 2.0); };
  const wxImage line = Draw(d, data);
  for (int e = 0; e < 3; ++e)
    EXPECT_EQ(PixelAt(line, pointX(e), ValueToY(plot, data.categories[e].values[0], 0, 30)), kFirst) << e;
  // At the middle point the line is at 30. A line chart leaves 10 below it white; an area chart
  // fills it with the tint.
  EXPECT_TRUE(IsWhite(line, pointX(1), ValueToY(plot, 10, 0, 30)));  // below the line nothing

  d.type = ChartKind::Area;
  const wxImage area = Draw(d, data);
  EXPECT_EQ(PixelAt(area, pointX(1), ValueToY(plot, 10, 0, 30)), ToRgb(AreaTint(DefaultSeriesColour(0))));
  // Thirty pixels right of the peak, the line has fallen below 29, so that pixel is above the
  // area.
  EXPECT_TRUE(IsWhite(area, pointX(1) + 30, ValueToY(plot, 29, 0, 30)));  // above the line nothing
}

// The pixel at an angle clockwise from 12 o'clock, at a share of the radius.
Rgb AtAngle(const wxImage& image, const wxRect& plot, double degrees, double share) {
  // Angles run clockwise from 12 o'clock: sin moves right and cos moves up. For example, 90
  // degrees at share 0.6 with r 100 is (cx + 60, cy).
  const int r = std::min(plot.width, plot.height) / 2;
  const double a = degrees * std::numbers::pi / 180.0;
  const int cx = plot.x + plot.width / 2, cy = plot.y + plot.height / 2;
  return PixelAt(image, cx + static_cast<int>(std::lround(share * r * std::sin(a))),
                 cy - static_cast<int>(std::lround(share * r * std::cos(a))));
}

TEST(DrawChart, PieSlicesClockwiseFromTheTop) {
  const ChartDefinition d = Chart(ChartKind::Pie);
  const wxRect plot = PlotOf(d);
  // Values 1, 1 and 2 of 4 fill 0-90, 90-180 and 180-360 degrees.
  const wxImage pie = Draw(d, Data({{1}, {1}, {2}}));
  EXPECT_EQ(AtAngle(pie, plot, 45, 0.6), kFirst);
  EXPECT_EQ(AtAngle(pie, plot, 135, 0.6), kSecond);
  EXPECT_EQ(AtAngle(pie, plot, 200, 0.6), kThird);
  EXPECT_EQ(AtAngle(pie, plot, 340, 0.6), kThird);
  EXPECT_TRUE(IsWhite(pie, plot.x + 2, plot.y + 2));  // outside the circle

  // A category of 0 gets no slice; the next one keeps its own palette colour.
  const wxImage gap = Draw(d, Data({{1}, {0}, {2}}));
  // With 1, 0 and 2 of 3, the first fills 0-120 degrees and the third fills 120-360 degrees in its
  // own colour.
  EXPECT_EQ(AtAngle(gap, plot, 60, 0.6), kFirst);
  EXPECT_EQ(AtAngle(gap, plot, 180, 0.6), kThird);

  // A share too small to move the angle draws nothing, not a whole circle
  // over the slices before it.
  const wxImage thin = Draw(d, Data({{1}, {1e-18}, {1}}));
  // The middle slice adds nothing, so the first fills 0-180 degrees and the third fills 180-360
  // degrees.
  EXPECT_EQ(AtAngle(thin, plot, 90, 0.6), kFirst);
  EXPECT_EQ(AtAngle(thin, plot, 270, 0.6), kThird);

  // One category covers the whole circle.
  const wxImage whole = Draw(d, Data({{5}, {-1}}));
  // The negative value gets no slice, so 5 alone is the whole circle.
  for (double a : {10.0, 100.0, 190.0, 280.0}) EXPECT_EQ(AtAngle(whole, plot, a, 0.8), kFirst) << a;
}

TEST(DrawChart, DoughnutHoleInThePlotBackground) {
  ChartDefinition d = Chart(ChartKind::Doughnut);
  d.plotBackgroundColor = wxColour(250, 240, 200);
  const wxRect plot = PlotOf(d);
  // 1 and 3 of 4 split the ring at 90 degrees. Shares 0 and 0.3 fall in the hole, and 0.75 falls
  // on the ring.
  const wxImage image = Draw(d, Data({{1}, {3}}));
  const Rgb hole{250, 240, 200};
  EXPECT_EQ(AtAngle(image, plot, 0, 0.0), hole);
  EXPECT_EQ(AtAngle(image, plot, 45, 0.3), hole);
  EXPECT_EQ(AtAngle(image, plot, 45, 0.75), kFirst);
  EXPECT_EQ(AtAngle(image, plot, 200, 0.75), kSecond);
  EXPECT_EQ(AtAngle(image, plot, 200, 0.3), hole);
}

TEST(DrawChart, WaterfallRisesFallsAndTotal) {
  const ChartDefinition d = Chart(ChartKind::Waterfall);
  const wxImage image = Draw(d, Data({{10}, {-4}, {6}}));
  const wxRect plot = PlotOf(d);
  // Four slots: one per category, plus the total bar at the end.
  const double slot = plot.width / 4.0;
  struct Bar {
    double from, to;
    Rgb colour;
  } bars[] = {{0, 10, ToRgb(kWaterfallRiseColour)},
              {10, 6, ToRgb(kWaterfallFallColour)},
              {6, 12, ToRgb(kWaterfallRiseColour)},
              {0, 12, ToRgb(kWaterfallTotalColour)}};
  for (int i = 0; i < 4; ++i) {
    const int cx = plot.x + static_cast<int>((i + 0.5) * slot);
    // Each bar is sampled halfway between its start and end total, on the 0..12 axis.
    const int y = (ValueToY(plot, bars[i].from, 0, 12) + ValueToY(plot, bars[i].to, 0, 12)) / 2;
    EXPECT_EQ(PixelAt(image, cx, y), bars[i].colour) << "bar " << i;
  }
  // The fall floats between 6 and 10.
  const int fallX = plot.x + static_cast<int>(1.5 * slot);
  EXPECT_TRUE(IsWhite(image, fallX, ValueToY(plot, 11, 0, 12)));
  EXPECT_TRUE(IsWhite(image, fallX, ValueToY(plot, 3, 0, 12)));
}

TEST(DrawChart, ParetoCumulativeLine) {
  const ChartDefinition d = Chart(ChartKind::Pareto);
  const wxImage image = Draw(d, Data({{50}, {30}, {20}}));
  const wxRect plot = PlotOf(d);
  // 54 pixels are kept on each side: the value axis on the left and the percentage axis on the
  // right.
  EXPECT_EQ(plot.width, 400 - 54 - 54);  // room for the percentage axis
  const double shares[] = {50, 80, 100};
  // 50, 30 and 20 of 100 accumulate to 50%, 80% and 100%; the dark red line passes each slot
  // centre at that share.
  for (int i = 0; i < 3; ++i) {
    const int x = plot.x + static_cast<int>((i + 0.5) * plot.width / 3.0);
    EXPECT_EQ(PixelAt(image, x, ValueToY(plot, shares[i], 0, 100)), (Rgb{192, 0, 0})) << i;
  }
  // The bars stand on the primary range 0..50.
  EXPECT_EQ(PixelAt(image, plot.x + static_cast<int>(1.5 * plot.width / 3.0), ValueToY(plot, 15, 0, 50)), kFirst);
  // 30 lies above the third bar, whose top is 20.
  EXPECT_TRUE(IsWhite(image, plot.x + static_cast<int>(2.5 * plot.width / 3.0) + 15, ValueToY(plot, 30, 0, 50)));
}

TEST(DrawChart, ComboColumnsThenLines) {
  const ChartDefinition d = Chart(ChartKind::Combo, 3);
  ChartDefinition columns = d;
  // Series 1 switches from the default Line to Column, so two column series share each group and
  // only series 2 is a line.
  columns.series[1].render = ChartSeriesRender::Column;
  const PreparedData data = Data({{10, 20, 15}, {10, 20, 15}}, 3);
  const wxImage image = Draw(columns, data);
  const wxRect plot = PlotOf(columns, 3);
  // Two slots; the group is 0.76 of a slot and each column is half of the group. The axis runs
  // 0..20.
  const double slot = plot.width / 2.0, group = 0.76 * slot, width = group / 2;
  const int left = plot.x + static_cast<int>((slot - group) * 0.5);
  EXPECT_EQ(PixelAt(image, left + static_cast<int>(width / 2), ValueToY(plot, 5, 0, 20)), kFirst);
  EXPECT_EQ(PixelAt(image, left + static_cast<int>(width * 1.5), ValueToY(plot, 5, 0, 20)), kSecond);
  // The line's point lies over the columns.
  EXPECT_EQ(PixelAt(image, plot.x, ValueToY(plot, 15, 0, 20)), kThird);
  EXPECT_EQ(PixelAt(image, plot.x + plot.width - 1, ValueToY(plot, 15, 0, 20)), kThird);
}

// X comes from the labels 1, 2 and 3 on a 0..3 axis, and y from the values on 0..9.
TEST(DrawChart, ScatterPointsAtNumericCategories) {
  ChartDefinition d = Chart(ChartKind::Scatter);
  PreparedData data = Data({{1}, {4}, {9}});  // x 1, 2, 3
  const wxRect plot = PlotOf(d);
  const wxImage image = Draw(d, data);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(PixelAt(image, ValueToX(plot, i + 1, 0, 3), ValueToY(plot, data.categories[i].values[0], 0, 9)), kFirst);
  // Prefixed labels no longer parse as numbers, so no point is drawn and no pixel has the series
  // colour.
  for (auto& c : data.categories) c.label = "x" + c.label;
  const wxImage axesOnly = Draw(d, data);
  int coloured = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) coloured += PixelAt(axesOnly, x, y) == kFirst ? 1 : 0;
  EXPECT_EQ(coloured, 0);
}

TEST(DrawChart, SparklineWinLossBarsOfEqualHeight) {
  ChartDefinition d = Chart(ChartKind::Sparkline);
  d.sparklineStyle = SparklineStyle::WinLoss;
  const wxImage image = Draw(d, Data({{5}, {-1}, {0}}));
  const wxRect plot = PlotOf(d);
  // Win and loss bars run a third of the plot height up or down from the middle row.
  const int middle = plot.y + plot.height / 2, third = plot.height / 3;
  const double slot = plot.width / 3.0;
  const Rgb red = ToRgb(kSparklineNegativeColour);
  auto at = [&](int e, int y) { return PixelAt(image, plot.x + static_cast<int>((e + 0.5) * slot), y); };
  // The zero value at slot 2 is drawn as a win, upward in the series colour.
  EXPECT_EQ(at(0, middle - third / 2), kFirst);
  EXPECT_EQ(at(1, middle + third / 2), red);
  EXPECT_EQ(at(2, middle - third / 2), kFirst);
  EXPECT_TRUE(IsWhite(image, plot.x + static_cast<int>(1.5 * slot), middle - third / 2));
  const int up = RunLength(image, plot.x + static_cast<int>(0.5 * slot), middle - 1, 0, -1, kFirst);
  const int down = RunLength(image, plot.x + static_cast<int>(1.5 * slot), middle, 0, 1, red);
  // Up and down bars match in height within a pixel, whatever the size of the value.
  EXPECT_NEAR(up, down, 1);
  EXPECT_NEAR(up, third, 1);
}

TEST(DrawChart, TargetLineWidensTheValueAxis) {
  ChartDefinition d = Chart(ChartKind::Column);
  ChartTargetLine line;
  line.value = 150;
  line.label = "Goal";
  d.targetLines.push_back(line);
  const wxImage image = Draw(d, Data({{100}}));
  const wxRect plot = PlotOf(d);
  const int bottom = plot.y + plot.height - 1;
  const int height = RunLength(image, plot.x + plot.width / 2, bottom - 2, 0, -1, kFirst) + 2;
  // The line at 150 stretches the axis to 0..150, so the 100 column is two thirds of the plot.
  EXPECT_NEAR(height, plot.height * 100.0 / 150.0, 3);
}

TEST(DrawChart, EmptyTextOrMessageWithoutCategories) {
  ChartDefinition d = Chart(ChartKind::Column);
  d.backgroundColor = wxColour(230, 230, 255);
  d.title = "Sales";
  const wxImage empty = Draw(d, PreparedData());
  // A 200 x 24 band across the middle of the chart under the title, where the centred text falls.
  const wxRect middle(100, 24 + 138 - 12, 200, 24);  // centred below the title band
  EXPECT_GT(InkInside(empty, middle), 10);
  EXPECT_EQ(PixelAt(empty, 200, 60), (Rgb{230, 230, 255}));  // no plot area
  EXPECT_EQ(PixelAt(empty, 200, 250), (Rgb{230, 230, 255}));
  PreparedData failed;
  failed.message = "Category field was not found: sales.region";
  const wxImage message = Draw(d, failed);
  // The failure message replaces the default empty text but leaves the title band untouched.
  EXPECT_GT(rendertest::DifferingPixels(empty, message, middle), 20);
  EXPECT_EQ(rendertest::DifferingPixels(empty, message, wxRect(0, 0, 400, 24)), 0);  // the same title
}

TEST(DrawChart, FontSizeFollowsTheHeight) {
  // A taller chart writes its empty text larger.
  auto inkOf = [](int height) {
    Canvas canvas(400, 300);
    ChartDefinition d = Chart(ChartKind::Column);
    d.borderWidth = 0;
    DrawChart(canvas.dc(), wxRect(0, 0, 400, height), d, PreparedData());
    return InkInside(canvas.Image(), wxRect(0, 0, 400, height));
  };
  const int small = inkOf(80), medium = inkOf(100), large = inkOf(200);
  EXPECT_LT(small, medium);
  EXPECT_LT(medium, large);
}

TEST(DrawChart, BorderWidthZeroStillFillsTheBackground) {
  ChartDefinition d = Chart(ChartKind::Column);
  d.borderWidth = 0;
  d.backgroundColor = wxColour(200, 255, 200);
  const wxImage image = Draw(d, PreparedData(), wxRect(10, 10, 200, 100));
  // The background reaches both corner pixels of the rectangle, (10, 10) and (209, 109).
  EXPECT_EQ(PixelAt(image, 10, 10), (Rgb{200, 255, 200}));
  EXPECT_EQ(PixelAt(image, 209, 109), (Rgb{200, 255, 200}));
  d.borderWidth = 3;
  d.borderColor = wxColour(0, 0, 128);
  // A 3-pixel border covers the rectangle's left column.
  EXPECT_EQ(PixelAt(Draw(d, PreparedData(), wxRect(10, 10, 200, 100)), 10, 50), (Rgb{0, 0, 128}));
}

TEST(DrawChart, LegendSwatchesMatchTheSlices) {
  ChartDefinition d = Chart(ChartKind::Pie);
  d.legend = ChartLegendPosition::Right;
  const wxImage image = Draw(d, Data({{1}, {0}, {2}}));
  const ChartLayoutResult layout = ChartLayout(kChart, Normalised(d), 3);
  // Entries: the first and third category, 18 pixels apart.
  EXPECT_EQ(PixelAt(image, layout.legend.x + 10, layout.legend.y + 12), kFirst);
  EXPECT_EQ(PixelAt(image, layout.legend.x + 10, layout.legend.y + 30), kThird);
  EXPECT_TRUE(IsWhite(image, layout.legend.x + 10, layout.legend.y + 48));
}

TEST(DrawChart, BottomLegendWrapsLongEntriesToNewRows) {
  ChartDefinition d = Chart(ChartKind::Column, 3);
  d.legend = ChartLegendPosition::Bottom;
  PreparedData data = Data({{1, 2, 3}}, 3);
  data.seriesNames[0] = wxString(wxUniChar('W'), 80);  // shortened to the row
  const wxImage image = Draw(d, data);
  const ChartLayoutResult layout = ChartLayout(kChart, Normalised(d), 3);
  // The bottom legend takes the lowest 44 rows. The 80-character name fills its own row, pushing
  // the second series onto the next.
  ASSERT_EQ(layout.legend, wxRect(0, 256, 400, 44));
  EXPECT_EQ(PixelAt(image, 10, 268), kFirst);         // row 1, swatch at (5, 263)
  EXPECT_EQ(PixelAt(image, 10, 286), kSecond);        // row 2, 18 lower
  EXPECT_GT(InkInside(image, wxRect(21, 258, 370, 14)), 100);  // the shortened name...
  EXPECT_EQ(InkInside(image, wxRect(396, 258, 3, 14)), 0);     // ...ends before the frame
}

// 89 gives a 25-pixel plot and a column of floor(19.0) - 1 = 18 pixels: no label. 91 gives 27
// pixels and floor(20.52) - 1 = 19: a label.
TEST(DrawChart, ValueLabelsOnlyInColumnsWiderThan18) {
  ChartDefinition plain = Chart(ChartKind::Column);
  ChartDefinition labelled = plain;
  labelled.valueLabels = true;
  // One column: its width is the whole part of 0.76 of the plot width, less 1;
  // the plot is 64 narrower than the chart.
  for (const auto& [width, label] : {std::pair{89, false}, std::pair{91, true}}) {
    const wxRect rect(0, 0, width, 300);
    const int differing =
        rendertest::DifferingPixels(Draw(plain, Data({{5}}), rect), Draw(labelled, Data({{5}}), rect));
    if (label)
      EXPECT_GT(differing, 5) << width;
    else
      EXPECT_EQ(differing, 0) << width;
  }
}

// Values cycle 1..7 so every column has ink.
PreparedData ManyCategories(std::size_t n) {
  std::vector<std::vector<double>> rows;
  for (std::size_t i = 0; i < n; ++i) rows.push_back({double(i % 7 + 1)});
  return Data(rows);
}

// The longest run of blank pixels along a line of the image.
int LongestBlankRun(const wxImage& image, wxPoint from, int dx, int dy, int steps, int thickness) {
  int best = 0, run = 0;
  for (int s = 0; s < steps; ++s, from.x += dx, from.y += dy) {
    const wxRect across = dx ? wxRect(from.x, from.y, 1, thickness) : wxRect(from.x, from.y, thickness, 1);
    // The run is reset by any ink in the thickness-wide slice at this step.
    run = InkInside(image, across) == 0 ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST(DrawChart, CategoryLabelsOfManyCategoriesStayApart) {
  const ChartDefinition column = Chart(ChartKind::Column);
  const wxRect plot = PlotOf(column);
  const wxImage columns = Draw(column, ManyCategories(1000));
  // Labels about 50 pixels apart, not 50 categories (17 pixels) apart.
  EXPECT_GE(LongestBlankRun(columns, wxPoint(plot.x, plot.y + plot.height + 4), 1, 0, plot.width, 12), 15);

  const ChartDefinition bar = Chart(ChartKind::Bar);
  const wxRect barPlot = PlotOf(bar);
  const wxImage bars = Draw(bar, ManyCategories(1000));
  // One label per text line at most, so blank rows stay between them.
  EXPECT_GE(LongestBlankRun(bars, wxPoint(barPlot.x - 40, barPlot.y), 0, 1, barPlot.height, 34), 2);
  // Less than half of the strip is inked, so labels are thinned out rather than all drawn on top
  // of each other.
  EXPECT_LT(InkInside(bars, wxRect(barPlot.x - 40, barPlot.y, 34, barPlot.height)), 34 * barPlot.height / 2);
}

TEST(DrawChart, ManyMarkersSitOnTheirPoints) {
  // Past a few dozen points the markers are copied from one drawn dot.
  ChartDefinition d = Chart(ChartKind::Line);
  // 100 points at 5 with a peak of 10 at index 50; the axis is 0..10, so 5 is mid-height.
  std::vector<std::vector<double>> rows(100, std::vector<double>{5});
  rows[50][0] = 10;
  const PreparedData data = Data(rows);
  const wxRect plot = PlotOf(d);
  // Point 20 sits at (width - 1) * 20 / 99, as the line spreads its points edge to edge.
  const int x = plot.x + static_cast<int>((plot.width - 1) * 20 / 99.0);
  const int y = ValueToY(plot, 5, 0, 10);
  const wxImage marked = Draw(d, data);
  d.markers = false;
  const wxImage plain = Draw(d, data);
  // Rows inside the 6 x 6 dot (from y - 3 to y + 3) and off the 2-wide line.
  for (int dy : {-2, 1}) {
    EXPECT_EQ(PixelAt(marked, x, y + dy), kFirst) << dy;
    EXPECT_TRUE(IsWhite(plain, x, y + dy)) << dy;
  }
  // Five rows off the point lies outside the dot, so the marker is no taller than drawn.
  EXPECT_TRUE(IsWhite(marked, x, y + 5));
  EXPECT_TRUE(IsWhite(marked, x, y - 5));
  // The peak's marker is centred on it.
  const int peakX = plot.x + static_cast<int>((plot.width - 1) * 50 / 99.0);
  const int peakY = ValueToY(plot, 10, 0, 10);
  EXPECT_EQ(PixelAt(marked, peakX, peakY - 2), kFirst);
  EXPECT_EQ(PixelAt(marked, peakX - 2, peakY), kFirst);
  EXPECT_EQ(PixelAt(marked, peakX + 1, peakY), kFirst);
  // The marker spans both sides of the peak's pixel and ends before 5 pixels to the right.
  EXPECT_TRUE(IsWhite(marked, peakX + 5, peakY));
}

TEST(DrawChart, DesignSampleDataShowsFourCategories) {
  ChartDefinition d = Chart(ChartKind::Column);
  const wxImage image = Draw(d, MakeSampleData(d));
  const wxRect plot = PlotOf(d);
  // The sample values; the axis runs to their maximum, 18.
  const double values[] = {12, 18, 9, 15};
  for (int e = 0; e < 4; ++e) {
    const int cx = plot.x + static_cast<int>((e + 0.5) * plot.width / 4.0);
    EXPECT_EQ(PixelAt(image, cx, ValueToY(plot, values[e] - 1, 0, 18)), kFirst) << e;
    // The tallest column reaches the top, so there is no pixel above it to test.
    if (values[e] < 18) {
      EXPECT_TRUE(IsWhite(image, cx, ValueToY(plot, values[e] + 1, 0, 18))) << e;
    }
  }
}

TEST(EllipsizeText, ShortensToTheWidth) {
  Canvas canvas(10, 10);
  wxDC& dc = canvas.dc();
  dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  EXPECT_EQ(EllipsizeText("Short", 200, dc), "Short");
  const wxString shortened = EllipsizeText("A rather long series name", 60, dc);
  EXPECT_TRUE(shortened.EndsWith("..."));
  EXPECT_LE(dc.GetTextExtent(shortened).x, 60);
  // Adding one more character before the ellipsis would no longer fit, so the longest fitting
  // prefix is kept.
  EXPECT_GT(dc.GetTextExtent(shortened.Left(shortened.length() - 3) + "x...").x, 60 - 1);
  // With no room even for the ellipsis, "..." alone is returned.
  EXPECT_EQ(EllipsizeText("Anything", 2, dc), "...");
  // A 500000-character text must still shorten to fit in reasonable time.
  const wxString huge(wxUniChar('W'), 500000);
  const wxString cut = EllipsizeText(huge, 100, dc);
  EXPECT_TRUE(cut.EndsWith("..."));
  EXPECT_LE(dc.GetTextExtent(cut).x, 100);
}

TEST(DrawChart, EmptyRectangleDrawsNothing) {
  Canvas canvas(50, 50);
  // A zero width or a negative height returns false and leaves the canvas untouched.
  EXPECT_FALSE(DrawChart(canvas.dc(), wxRect(10, 10, 0, 20), Chart(ChartKind::Column), Data({{1}})));
  EXPECT_FALSE(DrawChart(canvas.dc(), wxRect(10, 10, 20, -5), Chart(ChartKind::Column), Data({{1}})));
  EXPECT_EQ(InkInside(canvas.Image(), wxRect(0, 0, 50, 50)), 0);
  wxMemoryDC unusable;  // no bitmap to draw into
  // A context with no target returns false.
  EXPECT_FALSE(DrawChart(unusable, wxRect(0, 0, 40, 40), Chart(ChartKind::Column), Data({{1}})));
}

TEST(DrawChart, LeavesTheContextAsFound) {
  Canvas canvas(400, 300);
  wxDC& dc = canvas.dc();
  const wxPen pen(wxColour(10, 20, 30), 3, wxPENSTYLE_DOT);
  const wxBrush brush(wxColour(40, 50, 60), wxBRUSHSTYLE_CROSSDIAG_HATCH);
  const wxFont font(13, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD);
  dc.SetPen(pen);
  dc.SetBrush(brush);
  dc.SetFont(font);
  dc.SetTextForeground(wxColour(70, 80, 90));
  // The caller's clip leaves only 10..389 by 10..209 drawable.
  dc.SetClippingRegion(wxRect(10, 10, 380, 200));
  ChartDefinition d = Chart(ChartKind::Combo, 2);
  d.title = "Title";
  d.legend = ChartLegendPosition::Bottom;
  d.valueLabels = true;
  d.backgroundColor = wxColour(200, 200, 255);
  EXPECT_TRUE(DrawChart(dc, wxRect(0, 0, 300, 280), d, MakeSampleData(d)));
  EXPECT_EQ(dc.GetPen().GetColour(), pen.GetColour());
  EXPECT_EQ(dc.GetPen().GetWidth(), 3);
  EXPECT_EQ(dc.GetPen().GetStyle(), wxPENSTYLE_DOT);
  EXPECT_EQ(dc.GetBrush().GetColour(), brush.GetColour());
  EXPECT_EQ(dc.GetBrush().GetStyle(), wxBRUSHSTYLE_CROSSDIAG_HATCH);
  EXPECT_EQ(dc.GetFont(), font);
  EXPECT_EQ(dc.GetTextForeground(), wxColour(70, 80, 90));
  wxRect box;
  ASSERT_TRUE(dc.GetClippingBox(box));
  // The caller's clipping box comes back exactly as set.
  EXPECT_EQ(box, wxRect(10, 10, 380, 200));
  // The caller's clipping held while the chart was drawn, and still holds.
  dc.SetBrush(*wxRED_BRUSH);
  dc.DrawRectangle(0, 0, 400, 300);
  dc.DestroyClippingRegion();
  const wxImage image = canvas.Image();
  // (150, 250) is inside the chart rectangle but outside the clip; it stays white, so the chart
  // obeyed the caller's clip.
  EXPECT_TRUE(IsWhite(image, 5, 5));
  EXPECT_TRUE(IsWhite(image, 150, 250));
  // The red fill drawn after the chart is clipped the same way, so the clip is still in force.
  EXPECT_EQ(PixelAt(image, 150, 100), (Rgb{255, 0, 0}));
}

TEST(DrawChart, DrawsOnlyInsideItsRectangle) {
  ChartDefinition d = Chart(ChartKind::Bar, 2);
  // A 300-character title and a 1000-character label would overflow the 200 x 150 rectangle if
  // they were not clipped or shortened.
  d.title = wxString(wxUniChar('M'), 300);
  d.legend = ChartLegendPosition::Left;
  d.backgroundColor = wxColour(200, 200, 255);
  PreparedData data = Data({{5, -3}, {7, 2}}, 2);
  data.categories[0].label = wxString(wxUniChar('L'), 1000);
  const wxImage image = Draw(d, data, wxRect(50, 40, 200, 150));
  // The four strips around the rectangle (50, 40, 200, 150) must have no ink.
  EXPECT_EQ(InkInside(image, wxRect(0, 0, 400, 40)), 0);
  EXPECT_EQ(InkInside(image, wxRect(0, 0, 50, 300)), 0);
  EXPECT_EQ(InkInside(image, wxRect(250, 0, 150, 300)), 0);
  EXPECT_EQ(InkInside(image, wxRect(0, 190, 400, 110)), 0);
  // Two pixels inside the top-left corner shows the background.
  EXPECT_EQ(PixelAt(image, 52, 42), (Rgb{200, 200, 255}));
}

// The design page draws scrolled and zoomed, through a buffer that a
// smooth context shares: the chart and its legend clip to their own
// rectangles whatever the origin and scale, and leave no clip behind.
TEST(DrawChart, DrawsWholeThroughAScrolledAndZoomedContext) {
  ChartDefinition d = Chart(ChartKind::Column);
  d.backgroundColor = wxColour(200, 200, 255);
  d.plotBackgroundColor = wxColour(200, 200, 255);
  d.title.clear();
  d.legend = ChartLegendPosition::Bottom;
  const struct {
    wxPoint origin;
    double scale;
    bool buffered;
  } cases[] = {{{0, 0}, 1.0, false},   {{-300, 0}, 1.0, false}, {{-500, -300}, 2.0, false},
               {{-300, 0}, 1.0, true}, {{0, -200}, 1.0, true},  {{-500, -300}, 2.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << " scale " << c.scale
                                    << (c.buffered ? " buffered" : ""));
    wxBitmap target(400, 300, 24);
    wxMemoryDC window(target);
    window.SetBackground(*wxWHITE_BRUSH);
    window.Clear();
    {
      std::unique_ptr<wxBufferedDC> buffer;
      std::unique_ptr<wxGCDC> smooth;
      wxDC* dc = &window;
      if (c.buffered) {
        buffer = std::make_unique<wxBufferedDC>(&window, wxSize(400, 300));
        buffer->SetBackground(*wxWHITE_BRUSH);
        buffer->Clear();
        smooth = std::make_unique<wxGCDC>(*buffer);
        dc = buffer.get();
      }
      // The smooth context exists only when buffered; it gets the same origin and scale as the
      // buffer.
      for (wxDC* each : {dc, static_cast<wxDC*>(smooth.get())}) {
        if (!each) continue;
        each->SetDeviceOrigin(c.origin.x, c.origin.y);
        each->SetUserScale(c.scale, c.scale);
      }
      // The chart covers the whole bitmap.
      const wxRect rect(static_cast<int>(-c.origin.x / c.scale), static_cast<int>(-c.origin.y / c.scale),
                        static_cast<int>(400 / c.scale), static_cast<int>(300 / c.scale));
      ASSERT_TRUE(DrawChart(*dc, rect, d, Data({{1}, {2}})));
      // Drawing after the chart is not clipped by it.
      const int mark = static_cast<int>(10 / c.scale);
      dc->SetPen(*wxTRANSPARENT_PEN);
      dc->SetBrush(*wxBLACK_BRUSH);
      dc->DrawRectangle(rect.GetRight() + 1 - mark, rect.y, mark, mark);
    }
    // The bitmap has to be deselected from the memory context before it is converted.
    window.SelectObject(wxNullBitmap);
    const wxImage image = target.ConvertToImage();
    EXPECT_EQ(PixelAt(image, 3, 3), (Rgb{200, 200, 255}));
    EXPECT_EQ(PixelAt(image, 3, 296), (Rgb{200, 200, 255}));
    EXPECT_EQ(PixelAt(image, 395, 4), (Rgb{0, 0, 0}));
    int left = 0, right = 0;
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 300; ++y)
        if (PixelAt(image, x, y) == kFirst) ++(x >= 200 ? right : left);
    EXPECT_GT(left, 100) << "the first column and the legend swatch";
    EXPECT_GT(right, 100) << "the second column";
  }
}

// The first and last column with ink inside the rectangle, or -1, -1.
std::pair<int, int> InkColumns(const wxImage& image, const wxRect& rect) {
  int first = -1, last = -1;
  for (int x = rect.x; x < rect.x + rect.width; ++x)
    for (int y = rect.y; y < rect.y + rect.height; ++y)
      if (!IsWhite(image, x, y)) {
        if (first < 0) first = x;
        last = x;
        // A column counts once its first inked pixel is found.
        break;
      }
  return {first, last};
}

// A column inked from top + 40 to bottom - 60 of the chart: a vertical axis line.
bool IsAxisColumn(const wxImage& image, const wxRect& chart, int x) {
  // Leaves 40 rows at the top and 60 at the bottom unchecked, so titles and labels do not hide the
  // axis.
  for (int y = chart.y + 40; y < chart.y + chart.height - 60; ++y)
    if (IsWhite(image, x, y)) return false;
  return true;
}

// The width of the widest tick label as the chart's font (10 points at
// this height) writes it.
int WidestLabel(const wxString& format, double min, double max) {
  // A 10-point font, as the chart uses at this height.
  Canvas canvas(10, 10);
  canvas.dc().SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  return WidestTickLabel(canvas.dc(), format, min, max);
}

ChartDefinition Borderless(ChartDefinition d) {
  // With no border and white backgrounds, every non-white pixel is chart ink.
  d.borderWidth = 0;
  d.backgroundColor = *wxWHITE;
  d.plotBackgroundColor = *wxWHITE;
  return d;
}

// A column with no ink from the chart's top to its bottom.
bool IsBlankColumn(const wxImage& image, const wxRect& chart, int x) {
  return InkInside(image, wxRect(x, chart.y, 1, chart.height)) == 0;
}

bool AnyBlankColumn(const wxImage& image, const wxRect& chart, int from, int to) {
  for (int x = from; x < to; ++x)
    if (IsBlankColumn(image, chart, x)) return true;
  return false;
}

TEST(DrawChart, WideValueLabelsStayWhollyInsideTheChart) {
  const wxRect chart(20, 10, 360, 280);
  // The widest label of the 0..1800000 range, written with two decimals, measured as the chart
  // would draw it.
  const int widest = WidestLabel("1.00", 0.0, 1800000.0);
  for (const char* title : {"", "Amount"}) {
    SCOPED_TRACE(title);
    ChartDefinition d = Borderless(Chart(ChartKind::Column));
    d.valueAxis.format = "1.00";
    d.valueAxis.title = title;
    const wxImage image = Draw(d, Data({{1200000}, {1500000}, {1800000}}), chart);
    const int middle = chart.y + chart.height / 2;
    int bars = chart.x;
    while (bars < chart.x + chart.width && PixelAt(image, bars, middle) != kFirst) ++bars;
    int axis = bars;
    while (axis > chart.x && !IsAxisColumn(image, chart, axis)) --axis;
    ASSERT_GT(axis, chart.x);
    const auto [left, right] = InkColumns(image, wxRect(chart.x, chart.y, axis - chart.x, chart.height));
    ASSERT_GE(left, 0);
    // Ink left of the axis starts inside the chart and ends before the axis.
    EXPECT_GE(left, chart.x + 1);
    EXPECT_LT(right, axis);
    EXPECT_GT(bars, axis);
    // Not cut: the widest label's ink spans its width, ending 5 pixels
    // left of the axis; a title stands apart from it.
    EXPECT_GE(axis - 5 - left, widest - 3);
    if (*title) {
      EXPECT_TRUE(AnyBlankColumn(image, chart, left + 1, axis - 5 - widest));
    }
  }
}

TEST(DrawChart, WideSecondaryLabelsStayWhollyInsideTheChart) {
  const wxRect chart(20, 10, 360, 280);
  const int end = chart.x + chart.width;
  const int widest = WidestLabel("1.00", 0.0, 1800000.0);
  for (const char* title : {"", "Share"}) {
    SCOPED_TRACE(title);
    ChartDefinition d = Borderless(Chart(ChartKind::Combo, 2));
    d.series[1].secondaryAxis = true;
    d.secondaryValueAxis.format = "1.00";
    d.secondaryValueAxis.title = title;
    const wxImage image = Draw(d, Data({{10, 1200000}, {20, 1800000}}, 2), chart);
    // Walks left from the chart's right edge to the secondary axis line.
    int axis = end - 1;
    while (axis > chart.x && !IsAxisColumn(image, chart, axis)) --axis;
    ASSERT_GT(axis, chart.x + chart.width / 2);
    const auto [left, right] = InkColumns(image, wxRect(axis + 1, chart.y, end - axis - 1, chart.height));
    ASSERT_GE(right, 0);
    EXPECT_LE(right, end - 2);
    // Secondary labels start 4 pixels right of the axis and must span the widest label's width,
    // less 3.
    EXPECT_GE(right - (axis + 4), widest - 3);
    if (*title) {
      // With a title, some column between the labels and the title stays blank.
      EXPECT_TRUE(AnyBlankColumn(image, chart, axis + 4 + widest + 1, right));
    }
  }
}

TEST(DrawChart, LabelsThatFitKeepTheFixedRoom) {
  ChartDefinition column = Normalised(Chart(ChartKind::Column));
  column.valueAxis.format = "1.00";
  const AxisLabelWidths small{WidestLabel("1.00", 0.0, 40.0), 0};
  // Labels of 0..40 fit in the fixed 54-pixel room, so the plot starts at x 54 and spans 336
  // pixels.
  EXPECT_EQ(ChartLayout(kChart, column, 1, small).plot, wxRect(54, 8, 336, 258));
  ChartDefinition combo = Chart(ChartKind::Combo, 2);
  combo.series[1].secondaryAxis = true;
  combo = Normalised(combo);
  const AxisLabelWidths both{WidestLabel(combo.valueAxis.format, 0.0, 40.0),
                             WidestLabel(combo.secondaryValueAxis.format, 0.0, 40.0)};
  // A right-hand axis takes the same 54 pixels: 400 - 54 - 54 = 292.
  EXPECT_EQ(ChartLayout(kChart, combo, 2, both).plot, wxRect(54, 8, 292, 258));
  const ChartDefinition pareto = Normalised(Chart(ChartKind::Pareto));
  const AxisLabelWidths percent{WidestLabel(pareto.valueAxis.format, 0.0, 40.0), WidestLabel("0", 0.0, 100.0)};
  EXPECT_EQ(ChartLayout(kChart, pareto, 1, percent).plot, wxRect(54, 8, 292, 258));
  // Drawn, the value axis line stands where the fixed room puts the plot.
  const wxImage image = Draw(Borderless(column), Data({{40}}));
  // The drawn axis line stands at x 54, exactly, and not one pixel to the left.
  EXPECT_TRUE(IsAxisColumn(image, kChart, 54));
  EXPECT_FALSE(IsAxisColumn(image, kChart, 53));
}

TEST(DrawChart, PrinterContextWithoutGraphicsContext) {
  // The PostScript printer has no cairo surface: the chart draws on it directly.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / wxString::Format("chart_%d.ps", int(getpid())).ToStdString();
  // Selects the native printing classes, so wxPrinterDC writes PostScript to the file.
  wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
  wxPrintData print;
  print.SetFilename(file.string());
  print.SetPrintMode(wxPRINT_MODE_FILE);
  {
    wxPrinterDC dc(print);
    ASSERT_TRUE(dc.IsOk());
    ASSERT_TRUE(dc.StartDoc("chart"));
    dc.StartPage();
    ChartDefinition d = Chart(ChartKind::Doughnut);
    d.title = "Printed";
    d.valueLabels = true;
    EXPECT_TRUE(DrawChart(dc, wxRect(20, 20, 400, 300), d, MakeSampleData(d)));
    dc.EndPage();
    dc.EndDoc();
  }
  // More than 1000 bytes is taken as evidence that the page was drawn.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::filesystem::remove(file);
}

// Bad input of every kind: each is drawn, and nothing crashes or hangs.
struct BadInput {
  // Shown in failure messages.
  const char* name;
  // Changes the default two-series definition and three-row data into one kind of bad input.
  void (*setUp)(ChartDefinition&, PreparedData&);
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const BadInput kBadInputs[] = {
    {"out-of-range settings",
     [](ChartDefinition& d, PreparedData&) {
       // Raw values outside the settings' enumerations.
       d.stacking = 9;
       d.legend = -4;
       d.borderWidth = 5000;
       d.sparklineStyle = 77;
       // The largest 32-bit bin count.
       d.histogramBins = 0xFFFFFFFF;
       d.limit = 0;
       d.valueLabels = true;
       ChartTargetLine line;
       line.width = 1000;
       line.value = kNaN;
       d.targetLines.push_back(line);
       line.value = -kInf;
       d.targetLines.push_back(line);
     }},
    {"not numbers", [](ChartDefinition& d, PreparedData& data) {
       d.valueLabels = true;
       // Rows mix NaN and infinities; the fourth row has one value for two series.
       data.categories = {{"1", {kNaN, 1}}, {"2", {kInf, -kInf}}, {"3", {4, kNaN}}, {"4", {-kInf}}};
     }},
    {"minimum above maximum", [](ChartDefinition& d, PreparedData&) {
       // Each axis is fixed with its minimum above its maximum.
       for (ChartAxis* axis : {&d.valueAxis, &d.secondaryValueAxis, &d.categoryAxis}) {
         axis->autoMin = axis->autoMax = false;
         axis->min = 100;
         axis->max = -100;
       }
     }},
    {"no series", [](ChartDefinition& d, PreparedData& data) {
       // The definition and data keep their categories but lose all series.
       d.series.clear();
       data.seriesNames.clear();
       data.seriesColours.clear();
     }},
    {"huge labels", [](ChartDefinition& d, PreparedData& data) {
       // 200000 copies of a non-ASCII letter, used for every title, label, name and target line.
       const wxString huge(wxUniChar(0x00C5), 200000);
       d.title = huge;
       d.valueAxis.title = d.categoryAxis.title = d.secondaryValueAxis.title = huge;
       d.legend = ChartLegendPosition::Top;
       for (auto& c : data.categories) c.label = huge;
       for (auto& n : data.seriesNames) n = huge;
       ChartTargetLine line;
       line.label = huge;
       line.value = 1;
       d.targetLines.push_back(line);
     }},
    {"huge range", [](ChartDefinition& d, PreparedData& data) {
       d.valueLabels = true;
       // Mixed signs near the double limit, whose sums and spans overflow.
       data.categories = {{"1e308", {1e308, -1e308}}, {"-1e308", {-1e308, 1e308}}, {"0", {1e300, 5}}};
     }},
    {"values beyond a fixed range", [](ChartDefinition& d, PreparedData& data) {
       d.valueAxis.autoMin = d.valueAxis.autoMax = false;
       d.valueAxis.min = 0.5;
       d.valueAxis.max = 0.6;
       // Values far outside the fixed 0.5..0.6 axis.
       data.categories = {{"1", {1e9, -1e9}}, {"2", {-3, 7}}};
     }},
    {"missing values", [](ChartDefinition&, PreparedData& data) {
       // Rows with no values, and no series colours.
       data.categories = {{"1", {}}, {"2", {3}}, {"3", {}}};
       data.seriesColours.clear();
     }},
};

class BadInputTest : public ::testing::TestWithParam<std::int32_t> {};

// The parameter is the chart type. Every bad input starts from a fresh two-series chart with three
// rows.
TEST_P(BadInputTest, EveryCaseDrawsSafely) {
  for (const BadInput& bad : kBadInputs) {
    ChartDefinition d = Chart(GetParam(), 2);
    PreparedData data = Data({{3, 4}, {5, -2}, {1, 1}}, 2);
    bad.setUp(d, data);
    Canvas canvas(400, 300);
    EXPECT_TRUE(DrawChart(canvas.dc(), kChart, d, data)) << bad.name;
    // Something must still be drawn, at least the background or a message.
    EXPECT_GT(InkInside(canvas.Image(), kChart), 0) << bad.name;
  }
}

// Runs the bad inputs for chart type values 0 to 11.
INSTANTIATE_TEST_SUITE_P(AllKinds, BadInputTest, ::testing::Range(0, 12));

}  // namespace
}  // namespace reportchart
