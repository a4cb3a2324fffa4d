// The settings of a chart element: a plain value record held by every report
// element, with its normalisation and validation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

namespace reportchart {

// Codes stored in the i32 fields below. Each lives in its own namespace so the
// values compare directly with the stored integers.
namespace ChartKind {
enum Value : std::int32_t {
    Column = 0,
    Bar = 1,
    Line = 2,
    Area = 3,
    Pie = 4,
    Doughnut = 5,
    Combo = 6,
    Scatter = 7,
    Histogram = 8,
    Pareto = 9,
    Waterfall = 10,
    Sparkline = 11,
};
}

namespace ChartStacking {
enum Value : std::int32_t { None = 0, Normal = 1, Percent = 2 };
}

namespace ChartScope {
enum Value : std::int32_t { WholeReport = 0, CurrentGroup = 1 };
}

namespace ChartCategoryType {
enum Value : std::int32_t { Automatic = 0, Text = 1, Date = 2, Number = 3 };
}

namespace ChartDateBucket {
enum Value : std::int32_t { None = 0, Day = 1, Month = 2, Quarter = 3, Year = 4 };
}

namespace ChartSortOrder {
enum Value : std::int32_t {
    SourceOrder = 0,
    CategoryAscending = 1,
    CategoryDescending = 2,
    ValueAscending = 3,
    ValueDescending = 4,
};
}

namespace ChartNullPolicy {
enum Value : std::int32_t { Skip = 0, UseZero = 1 };
}

namespace ChartLegendPosition {
enum Value : std::int32_t { Hidden = 0, Top = 1, Right = 2, Bottom = 3, Left = 4 };
}

namespace ChartAggregate {
enum Value : std::int32_t { None = 0, Sum = 1, Count = 2, Average = 3, Minimum = 4, Maximum = 5 };
}

namespace ChartSeriesRender {
enum Value : std::int32_t { Automatic = 0, Column = 1, Line = 2, Area = 3 };
}

namespace SparklineStyle {
enum Value : std::int32_t { Line = 0, Column = 1, WinLoss = 2 };
}

// Bounds shared by normalisation, validation and the editors.
inline constexpr std::size_t kMaxChartSeries = 32;
inline constexpr std::uint32_t kDefaultCategoryLimit = 200;
inline constexpr std::uint32_t kMaxCategoryLimit = 10000;
inline constexpr std::uint32_t kDefaultDynamicSeriesLimit = 12;
inline constexpr std::uint32_t kMaxDynamicSeriesLimit = 32;
inline constexpr std::uint32_t kDefaultHistogramBins = 10;
inline constexpr std::uint32_t kMinHistogramBins = 2;
inline constexpr std::uint32_t kMaxHistogramBins = 100;
inline constexpr std::int32_t kMaxBorderWidth = 20;
inline constexpr std::int32_t kMinTargetLineWidth = 1;
inline constexpr std::int32_t kMaxTargetLineWidth = 10;

struct ChartSeries {
    wxString id;
    wxString name;
    wxString valueExpression;
    std::int32_t aggregate = ChartAggregate::Sum;
    std::int32_t render = ChartSeriesRender::Automatic;
    bool secondaryAxis = false;
    wxColour color;  // not set (invalid): a palette colour is used when drawn
    bool visible = true;

    bool operator==(const ChartSeries&) const = default;
};

struct ChartAxis {
    wxString title;
    wxString format;
    bool autoMin = true;
    bool autoMax = true;
    double min = 0.0;
    double max = 0.0;
    bool includeZero = true;
    bool grid = true;

    bool operator==(const ChartAxis&) const = default;
};

struct ChartTargetLine {
    wxString label;
    double value = 0.0;
    wxColour color;  // not set becomes (192, 0, 0) on normalisation
    std::int32_t width = 1;
    bool secondaryAxis = false;

    bool operator==(const ChartTargetLine&) const = default;
};

struct ChartDefinition {
    ChartDefinition();
    ChartDefinition(const ChartDefinition& other);
    ChartDefinition& operator=(const ChartDefinition& other);
    ChartDefinition(ChartDefinition&& other);
    ChartDefinition& operator=(ChartDefinition&& other);
    ~ChartDefinition();

    // Repairs the definition in place: out-of-range codes and limits, empty
    // labels and series ids, unset colours, and kind-specific overrides.
    void Normalize();

    // Field by field; unset colours compare equal to each other only.
    bool operator==(const ChartDefinition&) const;

    std::int32_t type = ChartKind::Column;
    std::int32_t stacking = ChartStacking::None;
    std::int32_t scope = ChartScope::WholeReport;
    wxString groupId;
    wxString title;
    wxString categoryExpression;
    std::int32_t categoryType = ChartCategoryType::Automatic;
    std::int32_t dateBucket = ChartDateBucket::None;
    std::vector<ChartSeries> series;
    bool dynamicSeries = false;
    wxString pivotExpression;
    std::uint32_t dynamicSeriesLimit = kDefaultDynamicSeriesLimit;
    bool includeDynamicOther = true;
    wxString dynamicOtherLabel;
    std::int32_t sort = ChartSortOrder::SourceOrder;
    std::uint32_t limit = kDefaultCategoryLimit;
    bool includeOther = true;
    wxString otherLabel;
    std::int32_t nullPolicy = ChartNullPolicy::Skip;
    std::int32_t legend = ChartLegendPosition::Bottom;
    bool valueLabels = false;
    bool markers = true;
    wxString valueLabelFormat;
    ChartAxis categoryAxis;
    ChartAxis valueAxis;
    ChartAxis secondaryValueAxis;
    std::uint32_t histogramBins = kDefaultHistogramBins;
    bool waterfallTotal = true;
    wxString waterfallTotalLabel;
    std::int32_t sparklineStyle = SparklineStyle::Line;
    std::vector<ChartTargetLine> targetLines;
    wxColour backgroundColor;
    wxColour plotBackgroundColor;
    wxColour gridColor;
    wxColour textColor;
    wxColour borderColor;
    std::int32_t borderWidth = 1;
    wxString emptyText;
};

// Palette colour for a series without a colour of its own: entry index % 12.
wxColour DefaultSeriesColour(std::uint32_t index);

// True when the kind draws exactly one series (Pie, Doughnut, Histogram,
// Pareto, Waterfall, Sparkline).
bool IsSingleSeriesKind(std::int32_t type);

// Decides whether a normalised definition can be aggregated. Empties *message
// first when given; on false it holds the first reason.
bool ValidateChart(const ChartDefinition& definition, wxString* message);

}  // namespace reportchart
