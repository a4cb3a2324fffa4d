#pragma once
// Aggregated chart data as the report's chart cache holds them. The chart
// subsystem builds and draws them; the report only stores and drops them.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

class DragShape;

namespace reportchart {

struct PreparedCategory {
  wxString label;
  std::vector<double> values;  // one per drawn series; a missing value reads as 0
};

// Default-constructed (empty) data draw as the definition's empty text.
struct PreparedData {
  std::vector<PreparedCategory> categories;
  std::vector<wxString> seriesNames;
  std::vector<wxColour> seriesColours;
  std::uint64_t sourceRows = 0;
  std::uint64_t byteSize = 0;  // estimate charged against the data limit
  wxString message;            // drawn instead of the chart when there are no categories
};

}  // namespace reportchart

// The chart element and the first row of its row range (-1 for a
// whole-report chart); ordered by element, then row.
struct ChartDataKey {
  const DragShape* element = nullptr;
  std::int32_t firstRow = -1;

  bool operator<(const ChartDataKey& other) const {
    return std::tie(element, firstRow) < std::tie(other.element, other.firstRow);
  }
  bool operator==(const ChartDataKey&) const = default;
};

using PreparedChartMap = std::map<ChartDataKey, std::shared_ptr<reportchart::PreparedData>>;

// Counters shown in the report's statistics.
struct QuorvelStatistics {
  std::uint64_t chartBytes = 0;  // copy of the chart cache's byte count
  std::uint64_t chartBuilds = 0;
  std::uint64_t chartCacheHits = 0;
};
