#pragma once
// What every chart kind shares: the division of the chart rectangle into
// title band, legend and plot, the legend, and texts shortened to a width.

#include <cstddef>
#include <cstdint>

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

inline constexpr std::int32_t kTitleBandHeight = 24;

struct ChartLayoutResult {
  wxRect plot;
  wxRect legend;  // empty when there is no legend
  std::int32_t titleHeight = 0;
};

// The widest tick label of the value axis left of the plot and of the
// secondary axis right of it, in pixels (0 where no such axis is drawn), and
// the height of a line of the font the axis titles are drawn in.
struct AxisLabelWidths {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t textHeight = 0;
};

// definition is normalised; entries is the number of legend entries. The
// fixed room beside the plot grows where the labels would not fit it.
ChartLayoutResult ChartLayout(const wxRect& rect, const ChartDefinition& definition, std::size_t entries,
                              const AxisLabelWidths& labels = {});

// How far left of the plot the value axis title is drawn, and right of it
// the secondary axis title: the fixed distance while the labels fit the fixed
// room, else clear of labels up to widest pixels.
std::int32_t ValueTitleOffset(std::int32_t widest, std::int32_t textHeight);
std::int32_t SecondaryTitleOffset(std::int32_t widest, std::int32_t textHeight);

// True for Pareto and for a visible series on the secondary axis.
bool HasSecondaryAxis(const ChartDefinition& definition);

void DrawLegend(wxDC& dc, const ChartLayoutResult& layout, const ChartDefinition& definition,
                const PreparedData& data);

// The text when it fits maxWidth in the context's font, else its longest
// start that fits with "..." after it ("..." alone when none does).
wxString EllipsizeText(const wxString& text, std::int32_t maxWidth, wxDC& dc);

}  // namespace reportchart
