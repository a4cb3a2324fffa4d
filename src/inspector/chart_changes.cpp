// Writing a changed row of the chart element page into the element and its
// chart definition. Numbers beyond their limits are clamped, not refused;
// every change ends by normalising the definition.
#include <cmath>
#include <functional>

#include "chart/definition/chart_edits.h"
#include "inspector/inspector_host.h"
#include "inspector/property_inspector.h"
#include "inspector/property_values.h"
#include "inspector/size_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"

using namespace reportchart;

namespace {

// A series row's word written into the series; other words write nothing.
void WriteSeriesRow(ChartSeries& s, const wxString& word, const wxVariant& value) {
  // The word is the row label's tail after the series number. Aggregate and render store the
  // chosen choice number through ClampToInt32, while the flags and texts are stored as given.
  if (word == "name")
    s.name = VariantText(value);
  else if (word == "value")
    s.valueExpression = VariantText(value);
  else if (word == "aggregate")
    s.aggregate = ClampToInt32(VariantNumber(value));
  else if (word == "render")
    s.render = ClampToInt32(VariantNumber(value));
  else if (word == "secondary axis")
    s.secondaryAxis = VariantFlag(value);
  else if (word == "visible")
    s.visible = VariantFlag(value);
  else if (word == "color")
    s.color = VariantColour(value);
}

}  // namespace

// Looks the row up by its full name first, then scans every property for one whose base name
// matches. The value is set only when it differs from what the row already holds, so an unchanged
// row is left alone. A row found by neither lookup is skipped.
void PropertyInspector::ShowStoredValue(const wxString& row, const wxVariant& value) {
  wxPropertyGridPage* page = GetPropertyPage();
  wxPGProperty* property = page->GetPropertyByName(row);
  // A child of a plain parent row is named after both.
  for (auto it = page->GetIterator(wxPG_ITERATE_ALL); property == nullptr && !it.AtEnd(); ++it) {
    if ((*it)->GetBaseName() == row) property = *it;
  }
  if (property != nullptr && property->GetValue() != value) property->SetValue(value);
}

// Dispatches on the row's label, which must match the label AppendChartRows gave the row, and
// writes the value into the element or its chart definition. Any row, even an unknown one, ends in
// Normalize and returns true. The one exception is a non-finite target value, which returns false.
// After Normalize the page is either rebuilt, or the Size row is shown again, or a clamped number
// row is shown again.
bool PropertyInspector::ChangeChart(const wxString& row, const wxVariant& value) {
  DragShape* e = m_currentElement;
  ChartDefinition& c = e->chart;
  Quorvel* report = m_host->GetInspectedReport();
  // With no inspected report, groups is null, and the scope and group rows below then keep their
  // fallbacks.
  QuorvelGroups* groups = report != nullptr ? report->groups : nullptr;
  // Evaluated only inside the branches that call it, so rows holding text or colours never read
  // the value as a number.
  const auto code = [&] { return ClampToInt32(VariantNumber(value)); };
  // Set by rows that change which rows the page has: chart type, data scope, pivot, and the series
  // and target-line counts.
  bool rebuild = false;
  // A number row whose value was clamped shows the stored value.
  std::function<long()> stored;

  if (row == "Name") {
    e->name = VariantText(value);
  } else if (row == "Position") {
    const wxSize pair = SizeFromVariant(value);
    e->x = pair.x;
    e->y = pair.y;
  } else if (row == "Size") {
    const wxSize pair = SizeFromVariant(value);
    e->width = ClampChartElementSide(pair.x);
    e->height = ClampChartElementSide(pair.y);
  } else if (row == "Chart type") {
    // Whether the page is rebuilt follows what SetChartType reports.
    rebuild = SetChartType(c, code());
  } else if (row == "Stacking") {
    c.stacking = code();
  } else if (row == "Data scope") {
    c.scope = code();
    // Choosing the current group picks the first group. With no groups the scope falls back to the
    // whole report, so this branch never leaves CurrentGroup without a group id.
    if (c.scope == ChartScope::CurrentGroup) {
      if (groups != nullptr && groups->GetCount() > 0)
        c.groupId = groups->groups.front().id;
      else
        c.scope = ChartScope::WholeReport;
    } else {
      // Every other scope drops the group id.
      c.groupId.clear();
    }
    // The "Chart group" row exists only for the current-group scope, so the page must be rebuilt
    // to add or remove it.
    rebuild = true;
  } else if (row == "Chart group") {
    // The position is the choice number from MakeChartGroupRow, which is an index into the groups.
    // With 3 groups, positions 0 to 2 write an id, while 3 or a negative value leaves groupId
    // unchanged.
    const std::int64_t position = VariantNumber(value);
    if (groups != nullptr && position >= 0 && position < static_cast<std::int64_t>(groups->GetCount()))
      c.groupId = groups->groups[static_cast<size_t>(position)].id;
  } else if (row == "Chart title") {
    c.title = VariantText(value);
  } else if (row == "Category expression") {
    c.categoryExpression = VariantText(value);
  } else if (row == "Category data type") {
    c.categoryType = code();
  } else if (row == "Date bucket") {
    c.dateBucket = code();
  } else if (row == "Sort categories") {
    c.sort = code();
  } else if (row == "Category limit") {
    SetChartCategoryLimit(c, VariantNumber(value));
    // The lambda runs only after Normalize below. The row therefore shows the limit as it stands
    // after both the setter and Normalize.
    stored = [&c] { return static_cast<long>(c.limit); };
  } else if (row == "Include Other") {
    c.includeOther = VariantFlag(value);
  } else if (row == "Other label") {
    c.otherLabel = VariantText(value);
  } else if (row == "Null values") {
    c.nullPolicy = code();
  } else if (row == "Legend") {
    c.legend = code();
  } else if (row == "Value labels") {
    c.valueLabels = VariantFlag(value);
  } else if (row == "Markers") {
    c.markers = VariantFlag(value);
  } else if (row == "Value format") {
    c.valueLabelFormat = VariantText(value);
  } else if (row == "Dynamic series (pivot)") {
    SetChartDynamicSeries(c, VariantFlag(value));
    rebuild = true;
  } else if (row == "Pivot expression") {
    c.pivotExpression = VariantText(value);
  } else if (row == "Dynamic series limit") {
    SetChartDynamicSeriesLimit(c, VariantNumber(value));
    stored = [&c] { return static_cast<long>(c.dynamicSeriesLimit); };
  } else if (row == "Dynamic Other series") {
    c.includeDynamicOther = VariantFlag(value);
  } else if (row == "Dynamic Other label") {
    c.dynamicOtherLabel = VariantText(value);
  } else if (row == "Histogram bins") {
    SetChartHistogramBins(c, VariantNumber(value));
    stored = [&c] { return static_cast<long>(c.histogramBins); };
  } else if (row == "Waterfall total") {
    c.waterfallTotal = VariantFlag(value);
  } else if (row == "Waterfall total label") {
    c.waterfallTotalLabel = VariantText(value);
  } else if (row == "Sparkline style") {
    c.sparklineStyle = code();
  } else if (row == "Series count") {
    // Tested before the "Series " prefix below, because "Series count" also starts with "Series ".
    // A new count adds or removes whole groups of rows, hence the rebuild.
    SetChartSeriesCount(c, VariantNumber(value));
    rebuild = true;
  } else if (row.StartsWith("Series ")) {
    size_t number = 0;
    wxString word;
    // The item number counts from 1, as the row labels do, so "Series 2 color" writes c.series[1].
    if (ParseChartItemRow(row, "Series ", c.series.size(), number, word)) WriteSeriesRow(c.series[number - 1], word, value);
  } else if (row == "Target line count") {
    // Tested before the "Target " prefix for the same reason as "Series count".
    SetChartTargetLineCount(c, VariantNumber(value));
    rebuild = true;
  } else if (row.StartsWith("Target ")) {
    size_t number = 0;
    wxString word;
    if (ParseChartItemRow(row, "Target ", c.targetLines.size(), number, word)) {
      ChartTargetLine& line = c.targetLines[number - 1];
      if (word == "label") {
        line.label = VariantText(value);
      } else if (word == "value") {
        // "nan" and "inf" read as numbers, but no chart can be drawn or
        // prepared with them: the line keeps its value.
        const double real = VariantReal(value);
        // The page is rebuilt so the row shows the line's unchanged value again. Returning here
        // also skips Normalize.
        if (!std::isfinite(real)) {
          ShowShapeProperties(e);
          return false;
        }
        line.value = real;
      } else if (word == "color") {
        line.color = VariantColour(value);
      } else if (word == "width") {
        line.width = code();
        // Captures the line by reference, so the row shows the width as stored after Normalize.
        stored = [&line] { return static_cast<long>(line.width); };
      } else if (word == "secondary axis") {
        line.secondaryAxis = VariantFlag(value);
      }
    }
  } else if (row == "Chart background") {
    c.backgroundColor = VariantColour(value);
  } else if (row == "Plot background") {
    c.plotBackgroundColor = VariantColour(value);
  } else if (row == "Grid color") {
    c.gridColor = VariantColour(value);
  } else if (row == "Chart text color") {
    c.textColor = VariantColour(value);
  } else if (row == "Chart border color") {
    c.borderColor = VariantColour(value);
  } else if (row == "Chart border width") {
    c.borderWidth = code();
    stored = [&c] { return static_cast<long>(c.borderWidth); };
  } else if (row == "Empty text") {
    c.emptyText = VariantText(value);
  } else if (row == "Value axis title") {
    c.valueAxis.title = VariantText(value);
  } else if (row == "Value axis format") {
    c.valueAxis.format = VariantText(value);
  } else if (row == "Include zero") {
    c.valueAxis.includeZero = VariantFlag(value);
  } else if (row == "Show grid") {
    c.valueAxis.grid = VariantFlag(value);
  } else if (row == "Secondary axis title") {
    c.secondaryValueAxis.title = VariantText(value);
  } else if (row == "Secondary axis format") {
    c.secondaryValueAxis.format = VariantText(value);
  } else if (row == "Secondary include zero") {
    c.secondaryValueAxis.includeZero = VariantFlag(value);
  } else if (row == "Secondary show grid") {
    c.secondaryValueAxis.grid = VariantFlag(value);
  }

  // Runs for every row, including labels that matched no branch above.
  c.Normalize();
  // A rebuild already shows every stored value, so it takes precedence over the two narrower
  // refreshes.
  if (rebuild) {
    ShowShapeProperties(e);
  } else if (row == "Size") {
    // ClampChartElementSide may have changed either side, so the Size row is shown again with the
    // stored pair.
    ShowStoredValue(row, SizeToVariant(wxSize(e->width, e->height)));
  } else if (stored) {
    ShowStoredValue(row, wxVariant(stored()));
  }
  return true;
}
