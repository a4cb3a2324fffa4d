// The chart element page: the element's name and geometry, the chart kind
// and its data settings, one group of rows per series and per target line,
// and the chart's colours, texts and value axes. Rows that matter only for
// some kinds are shown only for those.
#include <initializer_list>

#include <wx/propgrid/advprops.h>

#include "chart/definition/chart_definition.h"
#include "inspector/property_inspector.h"
#include "inspector/real_number_property.h"
#include "inspector/size_property.h"
#include "inspector/whole_number_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"

using namespace reportchart;

namespace {

// Keeps the order of the literal list, so each text's position is the number its choice stands
// for.
wxArrayString Texts(std::initializer_list<const char*> texts) {
  wxArrayString list;
  for (const char* text : texts) list.Add(text);
  return list;
}

// Combo and Pareto are the only kinds for which target lines get a secondary-axis row and the page
// gets the secondary axis rows.
bool ShowsSecondaryAxis(std::int32_t type) { return type == ChartKind::Combo || type == ChartKind::Pareto; }

// One choice per group, by position; no choice selected when no group has
// the chart's group id (the last one wins when several have it).
wxPGProperty* MakeChartGroupRow(const QuorvelGroups& groups, const wxString& groupId) {
  wxPGChoices choices;
  int selected = -1;
  for (size_t i = 0; i < groups.groups.size(); ++i) {
    const ReportGroup& group = groups.groups[i];
    // Each choice's number is the group's position, which is exactly what ChangeChart's "Chart
    // group" branch reads back as an index. A group without a name is listed by its id.
    choices.Add(group.name.empty() ? group.id : group.name, static_cast<int>(i));
    if (group.id == groupId) selected = static_cast<int>(i);
  }
  // The row is built with choice 0 and then marked unspecified, so a missing group id does not
  // appear to select the first group.
  auto* row = new wxEnumProperty("Chart group", wxPG_LABEL, choices, selected < 0 ? 0 : selected);
  if (selected < 0) row->SetValueToUnspecified();
  return row;
}

}  // namespace

// Appends the chart rows in a fixed order. Rows that concern only some chart kinds are added only
// for those kinds. Every label has to match a string tested in ChangeChart, and the per-item
// labels have to match the prefixes parsed there.
void PropertyInspector::AppendChartRows(DragShape* element, Quorvel* report) {
  wxPropertyGridPage* page = GetPropertyPage();
  ChartDefinition& c = element->chart;
  // Normalizing first means the rows show the same values that ChangeChart's refreshes would show
  // after an edit.
  c.Normalize();
  const std::int32_t kind = c.type;

  auto text = [&](const wxString& label, const wxString& value) {
    page->Append(new wxStringProperty(label, wxPG_LABEL, value));
  };
  auto number = [&](const wxString& label, long value) {
    page->Append(new WholeNumberProperty(label, wxPG_LABEL, value));
  };
  auto flag = [&](const wxString& label, bool value) { page->Append(new wxBoolProperty(label, wxPG_LABEL, value)); };
  auto colour = [&](const wxString& label, const wxColour& value) {
    page->Append(new wxColourProperty(label, wxPG_LABEL, value));
  };
  auto choice = [&](const wxString& label, std::initializer_list<const char*> texts, std::int32_t value) {
    // The stored number picks the choice, so each list's order must match the codes that
    // ChangeChart writes back through code().
    page->Append(MakeEnumProperty(label, Texts(texts), value));
  };

  text("Name", element->name);
  page->Append(new wxSizeProperty("Position", wxPG_LABEL, wxSize(element->x, element->y), "x", "y"));
  page->Append(new wxSizeProperty("Size", wxPG_LABEL, wxSize(element->width, element->height), "width", "height"));
  choice("Chart type",
         {"Column", "Bar", "Line", "Area", "Pie", "Doughnut", "Combo", "Scatter", "Histogram", "Pareto", "Waterfall",
          "Sparkline"},
         kind);
  choice("Stacking", {"None", "Normal", "100%"}, c.stacking);
  choice("Data scope", {"Whole report", "Current group"}, c.scope);
  // The group row appears only when the scope is the current group and the report has a groups
  // object.
  if (c.scope == ChartScope::CurrentGroup && report != nullptr && report->groups != nullptr)
    page->Append(MakeChartGroupRow(*report->groups, c.groupId));
  text("Chart title", c.title);
  text("Category expression", c.categoryExpression);
  choice("Category data type", {"Automatic", "Text", "Date", "Number"}, c.categoryType);
  choice("Date bucket", {"None", "Day", "Month", "Quarter", "Year"}, c.dateBucket);
  choice("Sort categories",
         {"Source order", "Category ascending", "Category descending", "Value ascending", "Value descending"}, c.sort);
  number("Category limit", static_cast<long>(c.limit));
  flag("Include Other", c.includeOther);
  text("Other label", c.otherLabel);
  choice("Null values", {"Skip", "Use zero"}, c.nullPolicy);
  choice("Legend", {"Hidden", "Top", "Right", "Bottom", "Left"}, c.legend);
  flag("Value labels", c.valueLabels);
  flag("Markers", c.markers);
  text("Value format", c.valueLabelFormat);
  flag("Dynamic series (pivot)", c.dynamicSeries);
  text("Pivot expression", c.pivotExpression);
  number("Dynamic series limit", static_cast<long>(c.dynamicSeriesLimit));
  flag("Dynamic Other series", c.includeDynamicOther);
  text("Dynamic Other label", c.dynamicOtherLabel);
  if (kind == ChartKind::Histogram) number("Histogram bins", static_cast<long>(c.histogramBins));
  if (kind == ChartKind::Waterfall) {
    flag("Waterfall total", c.waterfallTotal);
    text("Waterfall total label", c.waterfallTotalLabel);
  }
  if (kind == ChartKind::Sparkline) choice("Sparkline style", {"Line", "Column", "Win/loss"}, c.sparklineStyle);

  // Editing this count rebuilds the page, which regenerates the group of rows below.
  number("Series count", static_cast<long>(c.series.size()));
  for (size_t i = 0; i < c.series.size(); ++i) {
    const ChartSeries& s = c.series[i];
    // The labels number items from 1, e.g. "Series 1 name", and ChangeChart turns that number back
    // into an index by subtracting 1.
    const wxString prefix = wxString::Format("Series %u ", static_cast<unsigned>(i + 1));
    text(prefix + "name", s.name);
    text(prefix + "value", s.valueExpression);
    choice(prefix + "aggregate", {"None", "Sum", "Count", "Average", "Minimum", "Maximum"}, s.aggregate);
    if (kind == ChartKind::Combo) {
      choice(prefix + "render", {"Automatic", "Column", "Line", "Area"}, s.render);
      flag(prefix + "secondary axis", s.secondaryAxis);
    }
    flag(prefix + "visible", s.visible);
    // A series without a valid colour shows the default colour for its position; for example,
    // series 3 shows DefaultSeriesColour(2). The stored colour stays unset until the row is
    // edited.
    colour(prefix + "color", s.color.IsOk() ? s.color : DefaultSeriesColour(static_cast<std::uint32_t>(i)));
  }

  number("Target line count", static_cast<long>(c.targetLines.size()));
  for (size_t i = 0; i < c.targetLines.size(); ++i) {
    const ChartTargetLine& line = c.targetLines[i];
    const wxString prefix = wxString::Format("Target %u ", static_cast<unsigned>(i + 1));
    text(prefix + "label", line.label);
    // The value is a real number. ChangeChart refuses "nan" and "inf" for it.
    page->Append(new RealNumberProperty(prefix + "value", wxPG_LABEL, line.value));
    colour(prefix + "color", line.color);
    number(prefix + "width", line.width);
    if (ShowsSecondaryAxis(kind)) flag(prefix + "secondary axis", line.secondaryAxis);
  }

  // The rows appended after this category fall under "Chart appearance".
  page->Append(new wxPropertyCategory("Chart appearance"));
  colour("Chart background", c.backgroundColor);
  colour("Plot background", c.plotBackgroundColor);
  colour("Grid color", c.gridColor);
  colour("Chart text color", c.textColor);
  colour("Chart border color", c.borderColor);
  number("Chart border width", c.borderWidth);
  text("Empty text", c.emptyText);
  text("Value axis title", c.valueAxis.title);
  text("Value axis format", c.valueAxis.format);
  flag("Include zero", c.valueAxis.includeZero);
  flag("Show grid", c.valueAxis.grid);
  if (ShowsSecondaryAxis(kind)) {
    text("Secondary axis title", c.secondaryValueAxis.title);
    text("Secondary axis format", c.secondaryValueAxis.format);
    flag("Secondary include zero", c.secondaryValueAxis.includeZero);
    flag("Secondary show grid", c.secondaryValueAxis.grid);
  }
}
