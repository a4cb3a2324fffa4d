// The report's chart cache: chart data prepared from the prepared rows once
// per chart and row range, looked up by element and row when drawing.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "chart/data/chart_cache_key.h"
#include "chart/data/chart_data_builder.h"
#include "base/decimal_text.h"
#include "run_support/generation_control.h"
#include "model/drag_shape.h"
#include "model/prepared_columns.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

using reportchart::ChartDefinition;
using reportchart::PreparedData;

namespace {

// Converts settings.maxDataMiB into bytes for the limit check.
constexpr std::uint64_t kBytesPerMiB = 1048576;

// Calls f for every chart element in section order, then element order.
template <typename F>
void ForEachChart(const std::vector<QuorvelSection*>& sections, F&& f) {
  // Null sections and shapes are skipped.
  for (const QuorvelSection* section : sections) {
    if (!section) continue;
    for (const DragShape* shape : section->shapes) {
      if (shape && shape->kind == ShapeKind::Chart) f(*shape);
    }
  }
}

wxString CellText(const PreparedRow* rows, std::int32_t row, std::int32_t column) {
  // A negative column, such as that of a Count series or of a chart without a pivot, or a null
  // row, gives empty text. The row must lie within the prepared rows.
  if (column < 0 || !rows[row]) return wxString();
  return PreparedCellText(rows[row][column]);
}

// Rows a and b carry the keys of levels 0..level and these agree.
bool SameGroupRun(const PreparedGroupKeys& groupKeys, std::int32_t a, std::int32_t b, std::int32_t level) {
  const auto count = static_cast<std::int32_t>(groupKeys.size());
  if (a < 0 || b < 0 || a >= count || b >= count || level < 0) return false;
  // Levels 0..level need level + 1 keys, and a key missing on either row ends the run.
  const auto needed = static_cast<size_t>(level) + 1;
  if (groupKeys.GroupCount() < needed) return false;
  for (size_t i = 0; i < needed; ++i) {
    const auto rowA = static_cast<size_t>(a);
    const auto rowB = static_cast<size_t>(b);
    if (!groupKeys.HasKey(rowA, i) || !groupKeys.HasKey(rowB, i) || !groupKeys.SameKey(rowA, rowB, i)) return false;
  }
  return true;
}

// A usable group for a group chart: found by id, else by name, enabled and
// with an expression. Its position is the level; -1 when there is none.
std::int32_t ChartGroupLevel(const QuorvelGroups* groups, const wxString& groupId, bool requireUsable) {
  // The drawing lookup passes requireUsable false and so only needs the group to exist, while
  // preparation also demands an enabled group with an expression.
  if (!groups || groups->GetCount() == 0) return -1;
  const int index = groups->FindGroup(groupId);
  const ReportGroup* group = groups->GetGroup(index);
  if (!group) return -1;
  if (requireUsable && (!group->enabled || group->expression.empty())) return -1;
  return index;
}

// Data with no categories and only a message, drawn instead of a chart.
std::shared_ptr<PreparedData> MessageData(const wxString& message) {
  auto data = std::make_shared<PreparedData>();
  data->message = message;
  return data;
}

}  // namespace

wxString Quorvel::BuildChartsKey() const {
  // The key is the chart count followed by each chart's name and cache key, each length-prefixed,
  // so different splits of the same characters cannot collide. Drawing-only changes leave it
  // unchanged and the cached data is reused.
  unsigned long long count = 0;
  wxString parts;
  ForEachChart(sections, [&](const DragShape& shape) {
    ++count;
    parts << reportchart::LengthPrefixed(shape.name)
          << reportchart::LengthPrefixed(reportchart::MakeChartCacheKey(shape.chart));
  });
  wxString key;
  key << DecimalText(count) << '|' << parts;
  return key;
}

bool Quorvel::PrepareChartData(const GenerationSettings& settings,
                               const std::shared_ptr<QuorvelGenerationControl>& control, std::uint64_t* bytes,
                               wxString* error) {
  if (error) error->clear();
  const wxString key = BuildChartsKey();
  if (key == chartsKey) {
    ++statistics.chartCacheHits;
    return true;
  }

  std::vector<const DragShape*> charts;
  ForEachChart(sections, [&](const DragShape& shape) { charts.push_back(&shape); });
  // Bytes used by earlier stages count against the same limit as chart data.
  const std::uint64_t usedBefore = bytes ? *bytes : 0;
  const auto preparedRows = static_cast<std::uint64_t>(rowCount > 0 ? rowCount : 0);
  if (control) control->UpdateProgress(GenerationStage::PreparingCharts, 94, preparedRows, usedBefore);

  const std::uint64_t limitBytes = static_cast<std::uint64_t>(settings.maxDataMiB) * kBytesPerMiB;
  const auto cancelled = [&control] { return control && control->IsCancelled(); };
  const auto fail = [error](const wxString& message) {
    if (error) *error = message;
    return false;
  };

  PreparedChartMap prepared;
  std::uint64_t preparedBytes = 0;
  std::uint64_t done = 0;
  const auto total = static_cast<std::uint64_t>(charts.size());

  for (const DragShape* element : charts) {
    if (cancelled()) return false;

    ChartDefinition definition = element->chart;
    definition.Normalize();
    wxString chartError;
    // Validation errors become message data for that chart instead of stopping generation.
    reportchart::ValidateChart(definition, &chartError);

    std::int32_t categoryColumn = -1;
    std::int32_t pivotColumn = -1;
    std::vector<std::int32_t> valueColumns(definition.series.size(), -1);
    // A missing column is only an error when there are rows, so an empty report draws an empty
    // chart rather than a message.
    if (chartError.empty()) {
      const bool hasRows = rowCount > 0;
      categoryColumn = FindPreparedColumn(definition.categoryExpression, columnTables, columnNames, columnKinds);
      if (categoryColumn < 0 && hasRows) {
        chartError = "Category field was not found: " + definition.categoryExpression;
      }
      if (definition.dynamicSeries) {
        pivotColumn = FindPreparedColumn(definition.pivotExpression, columnTables, columnNames, columnKinds);
        if (pivotColumn < 0 && hasRows && chartError.empty()) {
          chartError = "Pivot field was not found: " + definition.pivotExpression;
        }
      }
      for (size_t i = 0; i < definition.series.size(); ++i) {
        const reportchart::ChartSeries& series = definition.series[i];
        // Count series read no value column, so their entry stays -1 and CellText gives empty
        // text.
        if (series.aggregate == reportchart::ChartAggregate::Count) continue;
        valueColumns[i] = FindPreparedColumn(series.valueExpression, columnTables, columnNames, columnKinds);
        if (valueColumns[i] < 0 && hasRows && chartError.empty()) {
          chartError = "Value field was not found: " + series.valueExpression;
        }
      }
    }

    const bool groupScope = definition.scope == reportchart::ChartScope::CurrentGroup;
    std::int32_t level = -1;
    if (chartError.empty() && groupScope) {
      level = ChartGroupLevel(groups, definition.groupId, true);
      if (level < 0) chartError = "The chart references an unavailable group.";
    }

    if (!chartError.empty()) {
      // The message is stored under the whole-report key even for group charts, where
      // FindPreparedChartData looks for it.
      prepared[ChartDataKey{element, -1}] = MessageData(chartError);
      ++done;
      continue;
    }

    // Half-open ranges of prepared rows: the whole table, or each run of
    // rows that agree on the keys of the chart's group and those above it.
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    // With rowCount 5 and groups covering rows 0-1 and 2-4, the group ranges are (0,2) and (2,5).
    // With no rows, a group chart gets no range and no data, while a whole-report chart gets one
    // empty range.
    if (!groupScope) {
      ranges.emplace_back(0, rowCount > 0 ? rowCount : 0);
    } else {
      std::int32_t first = 0;
      for (std::int32_t j = 1; j <= rowCount; ++j) {
        if (j == rowCount || !SameGroupRun(groupKeys, j - 1, j, level)) {
          ranges.emplace_back(first, j);
          first = j;
        }
      }
    }

    const bool dateCategory = definition.categoryType == reportchart::ChartCategoryType::Date ||
                              definition.dateBucket != reportchart::ChartDateBucket::None;
    const wxString chartPrefix = "Chart '" + element->name + "': ";
    std::vector<wxString> values(definition.series.size());
    for (const auto& [first, end] : ranges) {
      reportchart::ChartDataBuilder builder(definition);
      wxString message;
      for (std::int32_t row = first; row < end; ++row) {
        if (cancelled()) return false;
        wxString category = CellText(rows, row, categoryColumn);
        if (dateCategory) category = reportchart::DateBucketText(category, definition.dateBucket);
        for (size_t i = 0; i < values.size(); ++i) values[i] = CellText(rows, row, valueColumns[i]);
        const wxString& pivot = definition.dynamicSeries ? CellText(rows, row, pivotColumn) : wxString();
        // A builder failure ends the whole preparation with the chart's name in front of the
        // builder's message.
        if (!builder.AddRow(category, pivot, values, &message)) return fail(chartPrefix + message);
      }
      auto data = std::make_shared<PreparedData>();
      if (!builder.Finish(data.get(), &message)) return fail(chartPrefix + message);

      // Checking usedBefore first keeps limitBytes - usedBefore from wrapping below zero.
      if (usedBefore > limitBytes || preparedBytes + data->byteSize > limitBytes - usedBefore) {
        wxString text;
        text << "Chart data memory limit exceeded (" << DecimalText(settings.maxDataMiB) << " MiB).";
        return fail(text);
      }
      // Group data is keyed by the first row of its run, which FindPreparedChartData recovers by
      // walking back.
      prepared[ChartDataKey{element, groupScope ? first : -1}] = data;
      preparedBytes += data->byteSize;
      ++statistics.chartBuilds;
    }

    ++done;
    if (control) {
      // Integer division moves progress from 94 to 96: with 3 charts, done 1, 2 and 3 give 94, 95
      // and 96.
      const auto percent = static_cast<std::int32_t>(94 + (2 * done) / total);
      control->UpdateProgress(GenerationStage::PreparingCharts, percent, preparedRows, usedBefore + preparedBytes);
    }
  }

  // The cache and its key are replaced only after every chart succeeded; a failure or cancellation
  // keeps the previous cache, and the differing key makes the next call prepare again.
  preparedCharts = std::move(prepared);
  chartBytes = preparedBytes;
  statistics.chartBytes = preparedBytes;
  chartsKey = key;
  if (bytes) *bytes += preparedBytes;
  return true;
}

std::shared_ptr<PreparedData> Quorvel::FindPreparedChartData(const DragShape* element, std::int32_t row) const {
  if (!element || element->kind != ShapeKind::Chart) return {};
  const auto lookup = [this, element](std::int32_t first) -> std::shared_ptr<PreparedData> {
    const auto found = preparedCharts.find(ChartDataKey{element, first});
    return found == preparedCharts.end() ? nullptr : found->second;
  };
  // Charts that are not group charts have one entry, stored under -1.
  if (element->chart.scope != reportchart::ChartScope::CurrentGroup) return lookup(-1);

  std::shared_ptr<PreparedData> data;
  const std::int32_t level = ChartGroupLevel(groups, element->chart.groupId, false);
  if (level >= 0 && row >= 0 && row < rowCount) {
    while (row > 0 && SameGroupRun(groupKeys, row - 1, row, level)) --row;
    data = lookup(row);
  }
  if (data) return data;
  // A group chart whose definition failed keeps its message under the
  // whole-report key: show that message rather than an empty chart.
  data = lookup(-1);
  if (data && data->categories.empty() && !data->message.empty()) return data;
  return {};
}
