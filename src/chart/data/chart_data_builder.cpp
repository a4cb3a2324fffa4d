/*
 * Collects one chart's rows into categories, each holding one ValueAccumulator per series slot,
 * and turns them into PreparedData. A slot is either a definition series or, with dynamic series,
 * one pivot value, and pivot values get slots in the order they are first seen. AddRow trims the
 * category text, finds or creates its category in first-seen order, and adds each visible series'
 * parsed value to its slot. Finish writes the series names and colours. It then either bins
 * numeric category labels into a histogram, or sorts the categories, cuts them to the limit and
 * may merge the rest into one extra category. Every AddRow must come before the single Finish,
 * because Finish reads the state the rows built up.
 */
#include "chart/data/chart_data_builder.h"

#include <algorithm>
#include <cmath>

#include "chart/data/chart_number.h"
#include "model/text_case.h"

namespace reportchart {

namespace {

// Replaces a blank category or pivot text only under Use zero; under the other null policies such
// rows are left out.
const wxString kEmptyLabel = "(empty)";

// Only these six ASCII characters count, so no-break spaces survive trimming here, unlike the
// blanks ParseChartNumber drops.
bool IsAsciiWhite(wxUniChar::value_type v) {
  return v == ' ' || v == '\t' || v == '\n' || v == '\r' || v == '\v' || v == '\f';
}

wxString TrimmedText(const wxString& text) {
  size_t begin = 0;
  size_t end = text.length();
  while (begin < end && IsAsciiWhite(text[begin].GetValue())) ++begin;
  while (end > begin && IsAsciiWhite(text[end - 1].GetValue())) --end;
  // When nothing was trimmed, the text itself is returned and no substring is built.
  if (begin == 0 && end == text.length()) return text;
  return text.substr(begin, end - begin);
}

// Lets every caller pass a null message pointer.
void SetMessage(wxString* message, const wxString& text) {
  if (message) *message = text;
}

}  // namespace

// Each finite value raises count and sum. The first one also seeds minimum and maximum, so their
// 0.0 defaults never take part: values -3 and -1 give maximum -1, not 0.
void ValueAccumulator::Add(double value) {
  if (!std::isfinite(value)) return;
  if (!hasValue) {
    minimum = value;
    maximum = value;
    hasValue = true;
  }
  ++count;
  last = value;
  if (value < minimum) minimum = value;
  if (value > maximum) maximum = value;
  sum += value;
}

// An empty other changes nothing, and an empty this becomes a copy of other. Otherwise sums and
// counts add, extremes widen, and last takes other's last, so merging in row order keeps the
// latest value.
void ValueAccumulator::Merge(const ValueAccumulator& other) {
  if (!other.hasValue) return;
  if (!hasValue) {
    *this = other;
    return;
  }
  sum += other.sum;
  count += other.count;
  minimum = std::min(minimum, other.minimum);
  maximum = std::max(maximum, other.maximum);
  last = other.last;
}

// hasValue is only set together with a count of at least one, so Average never divides by zero;
// sum 10 over count 4 gives 2.5.
double ValueAccumulator::Result(std::int32_t aggregate) const {
  if (!hasValue) return 0.0;
  switch (aggregate) {
    case ChartAggregate::None:
      return last;
    case ChartAggregate::Count:
      return static_cast<double>(count);
    case ChartAggregate::Average:
      return sum / static_cast<double>(count);
    case ChartAggregate::Minimum:
      return minimum;
    case ChartAggregate::Maximum:
      return maximum;
    default:
      return sum;
  }
}

// Normalize runs on the copy, so later code can rely on in-range codes, a non-zero
// dynamicSeriesLimit and clamped histogramBins.
ChartDataBuilder::ChartDataBuilder(const ChartDefinition& source) : definition(source) { definition.Normalize(); }

std::size_t ChartDataBuilder::SlotCount() const {
  // With dynamic series the count grows as new pivot names appear; otherwise it is fixed by the
  // definition.
  return definition.dynamicSeries ? dynamicNames.size() : definition.series.size();
}

std::int32_t ChartDataBuilder::TemplateAggregate() const {
  // Every dynamic slot uses the first series' aggregate; Sum stands in when there is no series at
  // all.
  return definition.series.empty() ? static_cast<std::int32_t>(ChartAggregate::Sum)
                                   : definition.series.front().aggregate;
}

bool ChartDataBuilder::ResolveDynamicSeries(const wxString& pivot, std::int32_t* slot, wxString* message) {
  if (message) message->clear();
  std::int32_t found = -1;
  wxString name = TrimmedText(pivot);
  // A blank pivot leaves the row out unless Use zero is set, in which case it becomes its own
  // "(empty)" series.
  if (name.empty()) {
    if (definition.nullPolicy != ChartNullPolicy::UseZero) {
      if (slot) *slot = -1;
      return true;
    }
    name = kEmptyLabel;
  }
  auto known = dynamicIndex.find(name);
  if (known == dynamicIndex.end()) {
    // With an Other series, ordinary names may take limit - 1 slots so that one slot stays for
    // Other: limit 5 allows 4 named series plus Other, and limit 1 sends every name to Other.
    const std::size_t limit = definition.dynamicSeriesLimit;
    std::size_t ordinary = limit;
    if (definition.includeDynamicOther) ordinary = limit < 2 ? 0 : limit - 1;
    if (dynamicNames.size() >= ordinary) {
      if (!definition.includeDynamicOther) {
        SetMessage(message, "Chart dynamic series limit exceeded.");
        return false;
      }
      // All further new names share the Other slot; it is looked up here and created below if it
      // does not exist yet.
      name = definition.dynamicOtherLabel;
      known = dynamicIndex.find(name);
    }
  }
  if (known != dynamicIndex.end()) {
    found = static_cast<std::int32_t>(known->second);
  } else {
    // Counts every slot, Other included, against dynamicSeriesLimit before a new one is added.
    if (dynamicNames.size() >= definition.dynamicSeriesLimit) {
      SetMessage(message, "Chart dynamic series hard limit exceeded.");
      return false;
    }
    found = static_cast<std::int32_t>(dynamicNames.size());
    dynamicIndex.emplace(name, dynamicNames.size());
    dynamicNames.push_back(name);
    // Existing categories get the new slot appended so that slot indices stay aligned; categories
    // created later get SlotCount() slots at once.
    for (BuilderCategory& category : categories) category.slots.emplace_back();
  }
  if (slot) *slot = found;
  return true;
}

bool ChartDataBuilder::AddRow(const wxString& categoryText, const wxString& pivot,
                              const std::vector<wxString>& values, wxString* message) {
  if (message) message->clear();
  // Counts every row passed in, including those left out for blank category or pivot texts.
  ++rowCount;
  const bool useZero = definition.nullPolicy == ChartNullPolicy::UseZero;

  wxString label = TrimmedText(categoryText);
  if (label.empty()) {
    if (!useZero) return true;
    label = kEmptyLabel;
  }

  // The pivot is resolved before the category lookup, so a row left out for its pivot creates no
  // category, and a limit failure stops the row before anything is added.
  std::int32_t dynamicSlot = -1;
  if (definition.dynamicSeries) {
    if (!ResolveDynamicSeries(pivot, &dynamicSlot, message)) return false;
    if (dynamicSlot < 0) return true;
  }

  std::size_t position = 0;
  const auto known = categoryIndex.find(label);
  if (known != categoryIndex.end()) {
    position = known->second;
  } else {
    // Only new labels are checked; rows for known categories still go through once 10000
    // categories exist.
    if (categories.size() >= kMaxChartCategories) {
      SetMessage(message, "Chart category hard limit exceeded.");
      return false;
    }
    position = categories.size();
    categoryIndex.emplace(label, position);
    categories.push_back(BuilderCategory{label, std::vector<ValueAccumulator>(SlotCount())});
  }
  std::vector<ValueAccumulator>& slots = categories[position].slots;

  // Adds the series' value: 1 for Count, else the number read from the text;
  // an unreadable one counts as 0 only under Use zero.
  const auto addValue = [&](ValueAccumulator& target, std::int32_t aggregate, std::size_t valueIndex) {
    if (aggregate == ChartAggregate::Count) {
      target.Add(1.0);
      return;
    }
    // A value is missing when valueIndex is past the end of values; like an unreadable text it is
    // skipped, or counted as 0 under Use zero.
    double number = 0.0;
    if (valueIndex < values.size() && ParseChartNumber(values[valueIndex], number)) {
      target.Add(number);
    } else if (useZero) {
      target.Add(0.0);
    }
  };

  if (definition.dynamicSeries) {
    // Only the first series is read, always from value text 0, into the slot of the row's pivot
    // name.
    if (!definition.series.empty() && definition.series.front().visible) {
      addValue(slots[static_cast<std::size_t>(dynamicSlot)], definition.series.front().aggregate, 0);
    }
    return true;
  }
  // Series i reads values[i]; a hidden series leaves its slot empty, which later yields 0.
  for (std::size_t i = 0; i < definition.series.size(); ++i) {
    const ChartSeries& series = definition.series[i];
    if (series.visible) addValue(slots[i], series.aggregate, i);
  }
  return true;
}

// Dynamic series give one value per slot, all with the template aggregate, or nothing when the
// first series is hidden. Otherwise there is one value per visible series, and 0 where slots is
// shorter than the series list.
std::vector<double> ChartDataBuilder::CategoryValues(const std::vector<ValueAccumulator>& slots) const {
  std::vector<double> values;
  if (definition.dynamicSeries) {
    if (definition.series.empty() || !definition.series.front().visible) return values;
    const std::int32_t aggregate = TemplateAggregate();
    values.reserve(slots.size());
    for (const ValueAccumulator& slot : slots) values.push_back(slot.Result(aggregate));
    return values;
  }
  for (std::size_t i = 0; i < definition.series.size(); ++i) {
    const ChartSeries& series = definition.series[i];
    if (!series.visible) continue;
    values.push_back(i < slots.size() ? slots[i].Result(series.aggregate) : 0.0);
  }
  return values;
}

// Returns indices into categories in drawing order; source order is the identity.
std::vector<std::size_t> ChartDataBuilder::SortedOrder() const {
  std::vector<std::size_t> order(categories.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::int32_t sort = definition.sort;
  if (sort == ChartSortOrder::SourceOrder) return order;

  if (sort == ChartSortOrder::CategoryAscending || sort == ChartSortOrder::CategoryDescending) {
    struct Key {
      wxString folded;
      double number = 0.0;
      bool isNumber = false;
    };
    const bool numeric = definition.categoryType == ChartCategoryType::Number;
    // Folded labels and numbers are computed once per category rather than on every comparison;
    // numbers are only parsed for Number categories.
    std::vector<Key> keys(categories.size());
    for (std::size_t i = 0; i < categories.size(); ++i) {
      keys[i].folded = quorvelmodel::FoldCase(categories[i].label);
      if (numeric) keys[i].isNumber = ParseChartNumber(categories[i].label, keys[i].number);
    }
    // Negative when a sorts before b in ascending order.
    const auto compare = [&keys](std::size_t a, std::size_t b) -> int {
      const Key& ka = keys[a];
      const Key& kb = keys[b];
      // Two parsed, differing numbers compare numerically, so "9" sorts before "10". Otherwise the
      // folded texts decide, for example "1.0" against "1", or text against a number.
      if (ka.isNumber && kb.isNumber && ka.number != kb.number) return ka.number < kb.number ? -1 : 1;
      return ka.folded.compare(kb.folded);
    };
    const bool ascending = sort == ChartSortOrder::CategoryAscending;
    // The stable sort keeps first-seen order among categories that compare equal.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int c = compare(a, b);
      return ascending ? c < 0 : c > 0;
    });
    return order;
  }

  // By value: the first visible series (slot 0 for dynamic series).
  std::int32_t slot = -1;
  std::int32_t aggregate = ChartAggregate::Sum;
  if (definition.dynamicSeries) {
    // Slot 0 is the first pivot name seen.
    slot = 0;
    aggregate = TemplateAggregate();
  } else {
    for (std::size_t i = 0; i < definition.series.size(); ++i) {
      if (!definition.series[i].visible) continue;
      slot = static_cast<std::int32_t>(i);
      aggregate = definition.series[i].aggregate;
      break;
    }
  }
  // Keys stay 0 when no visible series exists (slot -1), so the stable sort leaves source order
  // unchanged.
  std::vector<double> keys(categories.size(), 0.0);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    const auto& slots = categories[i].slots;
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size()) {
      keys[i] = slots[static_cast<std::size_t>(slot)].Result(aggregate);
    }
  }
  const bool ascending = sort == ChartSortOrder::ValueAscending;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
  });
  return order;
}

// Only categories whose label parses as a number become samples. Each sample is weighted by its
// first slot's result under the template aggregate.
void ChartDataBuilder::FinishHistogram(PreparedData& output) const {
  struct Sample {
    double x;
    double weight;
  };
  const std::int32_t aggregate = TemplateAggregate();
  std::vector<Sample> samples;
  samples.reserve(categories.size());
  for (const BuilderCategory& category : categories) {
    double x = 0.0;
    if (!ParseChartNumber(category.label, x)) continue;
    const double weight = category.slots.empty() ? 0.0 : category.slots.front().Result(aggregate);
    samples.push_back({x, weight});
  }
  if (samples.empty()) return;

  double lowest = samples.front().x;
  double highest = samples.front().x;
  for (const Sample& sample : samples) {
    lowest = std::min(lowest, sample.x);
    highest = std::max(highest, sample.x);
  }
  const std::uint32_t bins = definition.histogramBins;
  // With all samples equal, the width becomes 1 / bins and every sample lands in bin 0: x 5 with 4
  // bins gives 5.00-5.25 up to 5.75-6.00.
  const bool spread = highest > lowest;
  const double width = (spread ? highest - lowest : 1.0) / static_cast<double>(bins);
  std::vector<double> weights(bins, 0.0);
  for (const Sample& sample : samples) {
    std::uint32_t bin = 0;
    if (spread) {
      // Lowest 0, highest 10, 4 bins: the width is 2.5, x 2.5 gives position 1, and x 10 gives
      // position 4, which is clamped into bin 3.
      const double position = std::floor((sample.x - lowest) / width);
      // NaN (a span beyond the double range) goes first, the maximum last.
      if (!(position > 0.0)) {
        bin = 0;
      } else if (position >= static_cast<double>(bins - 1)) {
        bin = bins - 1;
      } else {
        bin = static_cast<std::uint32_t>(position);
      }
    }
    weights[bin] += sample.weight;
  }
  output.categories.reserve(bins);
  // Every bin becomes a category, empty ones included, labelled with its bounds at two decimals
  // and the user's thousands separator.
  for (std::uint32_t i = 0; i < bins; ++i) {
    const double lo = lowest + static_cast<double>(i) * width;
    const double hi = lo + width;
    PreparedCategory category;
    category.label = FormatLikeSample("0.00", lo) + "-" + FormatLikeSample("0.00", hi);
    category.values.push_back(weights[i]);
    output.categories.push_back(std::move(category));
  }
}

void ChartDataBuilder::FinishCategories(PreparedData& output) const {
  const std::vector<std::size_t> order = SortedOrder();
  const std::size_t limit = definition.limit;
  // Limit 10 over 12 categories shows the first 10 in sorted order and, with includeOther, merges
  // the remaining 2.
  const std::size_t shown = std::min(limit, order.size());
  output.categories.reserve(shown + 1);
  for (std::size_t i = 0; i < shown; ++i) {
    const BuilderCategory& source = categories[order[i]];
    output.categories.push_back(PreparedCategory{source.label, CategoryValues(source.slots)});
  }
  if (!definition.includeOther || order.size() <= limit) return;
  // Merging accumulators slot by slot, not results, makes the extra category's aggregate cover all
  // its raw values; an Average is then the mean of every row, not the mean of the category
  // averages.
  std::vector<ValueAccumulator> merged(SlotCount());
  for (std::size_t i = shown; i < order.size(); ++i) {
    const auto& slots = categories[order[i]].slots;
    for (std::size_t s = 0; s < merged.size() && s < slots.size(); ++s) merged[s].Merge(slots[s]);
  }
  output.categories.push_back(PreparedCategory{definition.otherLabel, CategoryValues(merged)});
}

bool ChartDataBuilder::Finish(PreparedData* output, wxString* message) {
  if (message) message->clear();
  if (!output) {
    SetMessage(message, "Chart output is null.");
    return false;
  }
  *output = PreparedData();
  output->sourceRows = rowCount;

  if (definition.dynamicSeries) {
    if (!definition.series.empty() && definition.series.front().visible) {
      for (std::size_t i = 0; i < dynamicNames.size(); ++i) {
        output->seriesNames.push_back(dynamicNames[i]);
        // Dynamic series have no colour of their own and take the palette colour of their slot
        // index.
        output->seriesColours.push_back(DefaultSeriesColour(static_cast<std::uint32_t>(i)));
      }
    }
  } else {
    std::uint32_t visibleIndex = 0;
    for (const ChartSeries& series : definition.series) {
      if (!series.visible) continue;
      output->seriesNames.push_back(series.name);
      // Palette colours are numbered by visible position, so hiding a series shifts the defaults
      // of the ones after it.
      output->seriesColours.push_back(series.color.IsOk() ? series.color : DefaultSeriesColour(visibleIndex));
      ++visibleIndex;
    }
  }

  if (definition.type == ChartKind::Histogram) {
    FinishHistogram(*output);
  } else {
    FinishCategories(*output);
  }

  // An estimate, not a measurement: 88 plus, per category, 2 bytes per label character, 8 per
  // value and 44, plus, per series name, 2 per character and 52. One category "A" with one value
  // and one series "S" gives 88 + 54 + 54 = 196.
  std::uint64_t size = 88;
  for (const PreparedCategory& category : output->categories) {
    size += 2 * static_cast<std::uint64_t>(category.label.length()) + 8 * category.values.size() + 44;
  }
  for (const wxString& name : output->seriesNames) size += 2 * static_cast<std::uint64_t>(name.length()) + 52;
  output->byteSize = size;
  return true;
}

}  // namespace reportchart
