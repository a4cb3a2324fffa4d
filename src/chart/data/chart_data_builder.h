#pragma once
// Aggregation of the rows of one row range into the data one chart draws.

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "chart/definition/chart_definition.h"
#include "model/prepared_chart_types.h"

namespace reportchart {

// Values of one category and series slot.
struct ValueAccumulator {
  double sum = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double last = 0.0;
  std::uint64_t count = 0;
  bool hasValue = false;

  // Infinite and NaN values are ignored.
  void Add(double value);
  void Merge(const ValueAccumulator& other);
  // 0 without values; the aggregate code picks last, count, average,
  // minimum, maximum or (any other code) the sum.
  double Result(std::int32_t aggregate) const;
};

struct BuilderCategory {
  wxString label;
  std::vector<ValueAccumulator> slots;
};

// Most categories one chart range may hold.
inline constexpr std::size_t kMaxChartCategories = 10000;

// One builder per chart and row range: AddRow for every row in order, then
// Finish once.
class ChartDataBuilder {
 public:
  // Works on its own normalised copy of the definition.
  explicit ChartDataBuilder(const ChartDefinition& definition);

  // values holds one text per series in series order and may be shorter.
  // False stops the preparation; *message says why.
  bool AddRow(const wxString& category, const wxString& pivot, const std::vector<wxString>& values,
              wxString* message);
  // The dynamic series slot of a pivot text; -1 (with success) when the row
  // is to be left out.
  bool ResolveDynamicSeries(const wxString& pivot, std::int32_t* slot, wxString* message);
  bool Finish(PreparedData* output, wxString* message);

  const ChartDefinition& Definition() const { return definition; }

 private:
  std::size_t SlotCount() const;
  std::int32_t TemplateAggregate() const;
  void FinishHistogram(PreparedData& output) const;
  void FinishCategories(PreparedData& output) const;
  // Category values as written: per visible series or per dynamic slot.
  std::vector<double> CategoryValues(const std::vector<ValueAccumulator>& slots) const;
  std::vector<std::size_t> SortedOrder() const;

  ChartDefinition definition;
  std::vector<BuilderCategory> categories;
  std::map<wxString, std::size_t> categoryIndex;
  std::vector<wxString> dynamicNames;
  std::map<wxString, std::size_t> dynamicIndex;
  std::uint64_t rowCount = 0;
};

}  // namespace reportchart
