#include "chart/drawing/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/brush.h>
#include <wx/pen.h>

#include "chart/drawing/dc_state_saver.h"
#include "chart/drawing/drawing_support.h"

namespace reportchart {

namespace {

// Shrinks one side pair by margin each; a side shorter than twice the
// margin collapses to nothing around its centre.
void ShrinkSpan(std::int32_t& start, std::int32_t& length, std::int32_t margin) {
  if (length < 2 * margin) {
    start += length / 2;
    length = 0;
  } else {
    start += margin;
    length -= 2 * margin;
  }
}

bool IsPieKind(std::int32_t type) { return type == ChartKind::Pie || type == ChartKind::Doughnut; }

struct LegendEntry {
  wxString text;
  wxColour colour;
};

std::vector<LegendEntry> LegendEntries(const ChartDefinition& definition, const PreparedData& data) {
  std::vector<LegendEntry> entries;
  if (IsPieKind(definition.type)) {
    for (std::size_t i = 0; i < data.categories.size(); ++i) {
      double v = 0.0;
      if (FirstValue(data.categories[i], v) && v > 0.0 && std::isfinite(v))
        entries.push_back({data.categories[i].label, DefaultSeriesColour(static_cast<std::uint32_t>(i % 12))});
    }
  } else {
    for (std::size_t i = 0; i < data.seriesNames.size(); ++i) entries.push_back({data.seriesNames[i], SeriesColour(data, i)});
  }
  return entries;
}

// The fixed room beside the plot for the value axis labels, and for the
// secondary axis labels.
constexpr std::int32_t kLeftRoom = 54;
constexpr std::int32_t kSecondaryRoom = 54;

// Room beside the plot that labels up to widest pixels, and a title beyond
// them, need to stay inside the chart: labels end 5 (left) or start 4
// (right) pixels from the plot; the titles reach their offset.
std::int32_t LeftRoomNeeded(const ChartDefinition& definition, const AxisLabelWidths& labels) {
  if (labels.left <= 0) return 0;
  const std::int32_t room = labels.left + 5 + 1;
  return definition.valueAxis.title.empty() ? room
                                            : std::max(room, ValueTitleOffset(labels.left, labels.textHeight) + 1);
}

std::int32_t RightRoomNeeded(const ChartDefinition& definition, const AxisLabelWidths& labels) {
  if (labels.right <= 0) return 0;
  const std::int32_t room = labels.right + 4 + 1;
  // A Pareto chart always titles its percentage axis.
  const bool titled = definition.type == ChartKind::Pareto || !definition.secondaryValueAxis.title.empty();
  return titled ? std::max(room, SecondaryTitleOffset(labels.right, labels.textHeight) + 1) : room;
}

}  // namespace

// The title reads upwards from its offset to the right, so it ends a line
// height further; the secondary one reads downwards and ends at its offset.
std::int32_t ValueTitleOffset(std::int32_t widest, std::int32_t textHeight) {
  return widest + 5 + 1 <= kLeftRoom ? 48 : widest + 5 + 2 + textHeight;
}

std::int32_t SecondaryTitleOffset(std::int32_t widest, std::int32_t textHeight) {
  return widest + 4 + 1 <= kSecondaryRoom ? 41 : widest + 4 + 2 + textHeight;
}

bool HasSecondaryAxis(const ChartDefinition& definition) {
  if (definition.type == ChartKind::Pareto) return true;
  return std::any_of(definition.series.begin(), definition.series.end(),
                     [](const ChartSeries& s) { return s.visible && s.secondaryAxis; });
}

ChartLayoutResult ChartLayout(const wxRect& rect, const ChartDefinition& definition, std::size_t entries,
                              const AxisLabelWidths& labels) {
  ChartLayoutResult result;
  wxRect plot = rect;
  result.titleHeight = definition.title.empty() ? 0 : kTitleBandHeight;
  plot.y += result.titleHeight;
  plot.height -= result.titleHeight;

  if (definition.legend != ChartLegendPosition::Hidden && entries > 0) {
    const std::int32_t h = plot.height;
    switch (definition.legend) {
      case ChartLegendPosition::Top:
      case ChartLegendPosition::Bottom: {
        std::int32_t band = std::max(h / 3, 26);
        if (band >= 45) band = 44;
        if (definition.legend == ChartLegendPosition::Top) {
          result.legend = wxRect(plot.x, plot.y, plot.width, band);
          plot.y += band;
        } else {
          result.legend = wxRect(plot.x, plot.y + plot.height - band, plot.width, band);
        }
        plot.height -= band;
        break;
      }
      case ChartLegendPosition::Right:
      case ChartLegendPosition::Left: {
        const std::int32_t width = std::min(std::max(rect.width / 4, 90), rect.width / 2);
        if (definition.legend == ChartLegendPosition::Right) {
          result.legend = wxRect(plot.x + plot.width - width, plot.y, width, plot.height);
        } else {
          result.legend = wxRect(plot.x, plot.y, width, plot.height);
          plot.x += width;
        }
        plot.width -= width;
        break;
      }
      default:
        break;
    }
  }

  switch (definition.type) {
    case ChartKind::Pie:
    case ChartKind::Doughnut:
      plot.Deflate(8, 8);
      break;
    case ChartKind::Sparkline:
      ShrinkSpan(plot.x, plot.width, 5);
      ShrinkSpan(plot.y, plot.height, 5);
      break;
    case ChartKind::Bar:
      plot.y += 8;
      plot.x += 72;
      plot.width -= 82;
      plot.height -= 34;
      break;
    default: {
      const std::int32_t left = kLeftRoom;
      const std::int32_t right = HasSecondaryAxis(definition) ? kSecondaryRoom : 10;
      plot.y += 8;
      plot.x += left;
      plot.height -= 42;
      plot.width -= left + right;
      // Wider labels take more room, as long as a pixel of plot is left.
      std::int32_t moreLeft = std::max(LeftRoomNeeded(definition, labels) - left, 0);
      std::int32_t moreRight = std::max(RightRoomNeeded(definition, labels) - right, 0);
      moreLeft = std::min(moreLeft, std::max(plot.width - 1, 0));
      moreRight = std::min(moreRight, std::max(plot.width - 1 - moreLeft, 0));
      plot.x += moreLeft;
      plot.width -= moreLeft + moreRight;
      break;
    }
  }
  if (plot.width <= 0) plot.width = 1;
  if (plot.height <= 0) plot.height = 1;
  result.plot = plot;
  return result;
}

void DrawLegend(wxDC& dc, const ChartLayoutResult& layout, const ChartDefinition& definition,
                const PreparedData& data) {
  const wxRect& legend = layout.legend;
  if (legend.width <= 0 || legend.height <= 0) return;
  ClipSaver clip(dc, legend);
  const bool rows = definition.legend == ChartLegendPosition::Top || definition.legend == ChartLegendPosition::Bottom;
  const std::int32_t left = legend.x;
  std::int32_t x = left + 5;
  std::int32_t y = legend.y + 4;
  for (const LegendEntry& entry : LegendEntries(definition, data)) {
    // Entries below the legend would be clipped away; measuring them only costs.
    if (y > legend.y + legend.height) break;
    if (rows) {
      // A text with more characters than the legend has pixels cannot fit.
      const std::int32_t full = entry.text.length() > static_cast<std::size_t>(legend.width) + 16
                                    ? legend.width
                                    : dc.GetTextExtent(entry.text).x;
      if (left + legend.width - 1 < full + x + 30 && x > left + 5) {
        y += 18;
        x = left + 5;
        if (y > legend.y + legend.height) break;
      }
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(entry.colour, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, y + 3, 11, 11);
    const std::int32_t room = rows ? std::max(left + legend.width - x - 21, 30) : legend.width - 28;
    const wxString shown = EllipsizeText(entry.text, room, dc);
    dc.SetTextForeground(definition.textColor);
    dc.DrawText(shown, x + 16, y);
    if (rows)
      x += dc.GetTextExtent(shown).x + 32;
    else
      y += 18;
  }
}

wxString EllipsizeText(const wxString& text, std::int32_t maxWidth, wxDC& dc) {
  // A text far longer than the width in pixels cannot fit; measuring all of
  // it would cost time proportional to its length for nothing.
  const std::size_t cap = static_cast<std::size_t>(std::max(maxWidth, 0)) + 16;
  if (text.length() <= cap && dc.GetTextExtent(text).x <= maxWidth) return text;
  const wxString dots = "...";
  // The longest start that fits with the dots: widths grow with the length,
  // so a search over the length finds what removing one character at a time
  // would.
  std::size_t lo = 0;
  std::size_t hi = std::min(text.length() - (text.length() > 0 ? 1 : 0), cap);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (dc.GetTextExtent(text.Left(mid) + dots).x <= maxWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  return text.Left(lo) + dots;
}

}  // namespace reportchart
