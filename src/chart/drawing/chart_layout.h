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

// definition is normalised; entries is the number of legend entries.
ChartLayoutResult ChartLayout(const wxRect& rect, const ChartDefinition& definition, std::size_t entries);

// True for Pareto and for a visible series on the secondary axis.
bool HasSecondaryAxis(const ChartDefinition& definition);

void DrawLegend(wxDC& dc, const ChartLayoutResult& layout, const ChartDefinition& definition,
                const PreparedData& data);

// The text when it fits maxWidth in the context's font, else its longest
// start that fits with "..." after it ("..." alone when none does).
wxString EllipsizeText(const wxString& text, std::int32_t maxWidth, wxDC& dc);

}  // namespace reportchart
