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

}  // namespace

bool HasSecondaryAxis(const ChartDefinition& definition) {
  if (definition.type == ChartKind::Pareto) return true;
  return std::any_of(definition.series.begin(), definition.series.end(),
                     [](const ChartSeries& s) { return s.visible && s.secondaryAxis; });
}

ChartLayoutResult ChartLayout(const wxRect& rect, const ChartDefinition& definition, std::size_t entries) {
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
    default:
      plot.y += 8;
      plot.x += 54;
      plot.height -= 42;
      plot.width -= HasSecondaryAxis(definition) ? 108 : 64;
      break;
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
