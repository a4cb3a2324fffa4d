/*
 * Gives chart definitions their defaults and puts any definition into a consistent state.
 * Normalize first resets every out-of-range code, empty label, invalid colour and out-of-bounds
 * number to a default. Only then does it apply the rules of each chart kind, such as no stacking
 * from Pie onward, Number categories for Scatter and Histogram, and a fixed sort for Pareto,
 * Waterfall and Sparkline, and lastly it fills series ids and names and bounds the target lines.
 * The chart preparation and the data builder each call it on their own copy before reading fields.
 */
#include "chart/definition/chart_definition.h"

namespace reportchart {

namespace {

// Function-local statics are built on the first call and then shared by every caller through the
// returned reference.
const wxColour& DefaultBackgroundColour() {
    static const wxColour colour(255, 255, 255);
    return colour;
}
const wxColour& DefaultGridColour() {
    static const wxColour colour(220, 220, 220);
    return colour;
}
const wxColour& DefaultTextColour() {
    static const wxColour colour(0, 0, 0);
    return colour;
}
const wxColour& DefaultBorderColour() {
    static const wxColour colour(160, 160, 160);
    return colour;
}
const wxColour& DefaultTargetLineColour() {
    static const wxColour colour(192, 0, 0);
    return colour;
}

const wxString kDefaultDynamicOtherLabel = wxS("Other series");
const wxString kDefaultOtherLabel = wxS("Other");
const wxString kDefaultTotalLabel = wxS("Total");
const wxString kDefaultEmptyText = wxS("No data");

// Both bounds are inclusive: low and high themselves are in range.
template <typename T>
bool OutOfRange(T value, T low, T high) {
    return value < low || value > high;
}

}  // namespace

// These labels and colours are the same defaults Normalize falls back to when a field is empty or
// invalid.
ChartDefinition::ChartDefinition()
    : dynamicOtherLabel(kDefaultDynamicOtherLabel),
      otherLabel(kDefaultOtherLabel),
      valueLabelFormat(wxS("1.00")),
      waterfallTotalLabel(kDefaultTotalLabel),
      backgroundColor(DefaultBackgroundColour()),
      plotBackgroundColor(DefaultBackgroundColour()),
      gridColor(DefaultGridColour()),
      textColor(DefaultTextColour()),
      borderColor(DefaultBorderColour()),
      emptyText(kDefaultEmptyText) {}

// Member-wise: the series and target lines are copied element by element, and
// wxString/wxColour copies are independent values.
ChartDefinition::ChartDefinition(const ChartDefinition& other) = default;
ChartDefinition::ChartDefinition(ChartDefinition&& other) = default;
ChartDefinition& ChartDefinition::operator=(const ChartDefinition& other) = default;
ChartDefinition& ChartDefinition::operator=(ChartDefinition&& other) = default;
ChartDefinition::~ChartDefinition() = default;
// Compares member by member, so any differing field, drawing-only ones included, makes two
// definitions unequal.
bool ChartDefinition::operator==(const ChartDefinition& other) const = default;

void ChartDefinition::Normalize() {
    // Codes are clamped before the kind rules below, so those rules only ever see a valid type.
    if (OutOfRange<std::int32_t>(type, ChartKind::Column, ChartKind::Sparkline)) type = ChartKind::Column;
    if (OutOfRange<std::int32_t>(stacking, ChartStacking::None, ChartStacking::Percent)) stacking = ChartStacking::None;
    if (OutOfRange<std::int32_t>(scope, ChartScope::WholeReport, ChartScope::CurrentGroup)) scope = ChartScope::WholeReport;
    if (OutOfRange<std::int32_t>(sort, ChartSortOrder::SourceOrder, ChartSortOrder::ValueDescending))
        sort = ChartSortOrder::SourceOrder;
    // Out-of-range legends fall back to Bottom, not to Hidden, the lower bound.
    if (OutOfRange<std::int32_t>(legend, ChartLegendPosition::Hidden, ChartLegendPosition::Left))
        legend = ChartLegendPosition::Bottom;
    if (OutOfRange<std::int32_t>(nullPolicy, ChartNullPolicy::Skip, ChartNullPolicy::UseZero))
        nullPolicy = ChartNullPolicy::Skip;
    if (OutOfRange<std::int32_t>(categoryType, ChartCategoryType::Automatic, ChartCategoryType::Number))
        categoryType = ChartCategoryType::Automatic;
    if (OutOfRange<std::int32_t>(dateBucket, ChartDateBucket::None, ChartDateBucket::Year))
        dateBucket = ChartDateBucket::None;

    // Unsigned fields: a negative value read from a file wraps above the bound.
    if (limit == 0 || limit > kMaxCategoryLimit) limit = kDefaultCategoryLimit;
    if (dynamicSeriesLimit == 0 || dynamicSeriesLimit > kMaxDynamicSeriesLimit)
        dynamicSeriesLimit = kDefaultDynamicSeriesLimit;

    if (dynamicOtherLabel.empty()) dynamicOtherLabel = kDefaultDynamicOtherLabel;

    if (histogramBins < kMinHistogramBins) histogramBins = kMinHistogramBins;
    if (histogramBins > kMaxHistogramBins) histogramBins = kMaxHistogramBins;

    if (waterfallTotalLabel.empty()) waterfallTotalLabel = kDefaultTotalLabel;
    if (OutOfRange<std::int32_t>(sparklineStyle, SparklineStyle::Line, SparklineStyle::WinLoss))
        sparklineStyle = SparklineStyle::Line;
    if (otherLabel.empty()) otherLabel = kDefaultOtherLabel;
    if (emptyText.empty()) emptyText = kDefaultEmptyText;

    if (!backgroundColor.IsOk()) backgroundColor = DefaultBackgroundColour();
    if (!plotBackgroundColor.IsOk()) plotBackgroundColor = DefaultBackgroundColour();
    if (!gridColor.IsOk()) gridColor = DefaultGridColour();
    if (!textColor.IsOk()) textColor = DefaultTextColour();
    if (!borderColor.IsOk()) borderColor = DefaultBorderColour();

    // borderWidth is signed, so negatives are clamped to 0 rather than wrapping.
    if (borderWidth < 0) borderWidth = 0;
    if (borderWidth > kMaxBorderWidth) borderWidth = kMaxBorderWidth;

    // Relies on the order of the kind codes: every kind from Pie onward loses its stacking.
    if (type >= ChartKind::Pie) stacking = ChartStacking::None;
    if (type == ChartKind::Scatter || type == ChartKind::Histogram) categoryType = ChartCategoryType::Number;
    // These run after the sort is clamped and override the user's choice: Pareto always sorts by
    // descending value, while Waterfall and Sparkline keep source order.
    if (type == ChartKind::Pareto) sort = ChartSortOrder::ValueDescending;
    if (type == ChartKind::Waterfall || type == ChartKind::Sparkline) sort = ChartSortOrder::SourceOrder;
    if (type == ChartKind::Sparkline) legend = ChartLegendPosition::Hidden;

    // Clearing groupId means a whole-report chart carries no leftover group id.
    if (scope == ChartScope::WholeReport) groupId.clear();

    for (std::size_t i = 0; i < series.size(); ++i) {
        ChartSeries& s = series[i];
        // Numbering starts at 1: an unnamed third series without an id becomes "series_3", and its
        // name is then the same.
        if (s.id.empty()) s.id = wxString::Format(wxS("series_%lu"), static_cast<unsigned long>(i + 1));
        if (s.name.empty()) s.name = s.id;
        if (OutOfRange<std::int32_t>(s.aggregate, ChartAggregate::None, ChartAggregate::Maximum))
            s.aggregate = ChartAggregate::Sum;
        if (OutOfRange<std::int32_t>(s.render, ChartSeriesRender::Automatic, ChartSeriesRender::Area))
            s.render = ChartSeriesRender::Automatic;
        // Only Combo charts keep a secondary axis for series.
        if (type != ChartKind::Combo) s.secondaryAxis = false;
    }

    for (ChartTargetLine& line : targetLines) {
        if (!line.color.IsOk()) line.color = DefaultTargetLineColour();
        if (line.width < kMinTargetLineWidth) line.width = kMinTargetLineWidth;
        if (line.width > kMaxTargetLineWidth) line.width = kMaxTargetLineWidth;
        // Target lines keep a secondary axis only on Combo and Pareto charts.
        if (type != ChartKind::Combo && type != ChartKind::Pareto) line.secondaryAxis = false;
    }
}

wxColour DefaultSeriesColour(std::uint32_t index) {
    static const unsigned char kPalette[12][3] = {
        {68, 114, 196}, {237, 125, 49}, {165, 165, 165}, {255, 192, 0},
        {91, 155, 213}, {112, 173, 71}, {38, 68, 120},   {158, 72, 14},
        {99, 99, 99},   {153, 115, 0},  {37, 94, 145},   {67, 104, 43},
    };
    // The palette repeats every 12 indices: index 12 gives the colour of index 0.
    const unsigned char* rgb = kPalette[index % 12];
    return wxColour(rgb[0], rgb[1], rgb[2]);
}

// Kinds that draw a single series.
bool IsSingleSeriesKind(std::int32_t type) {
    switch (type) {
        case ChartKind::Pie:
        case ChartKind::Doughnut:
        case ChartKind::Histogram:
        case ChartKind::Pareto:
        case ChartKind::Waterfall:
        case ChartKind::Sparkline:
            return true;
        default:
            return false;
    }
}

}  // namespace reportchart
