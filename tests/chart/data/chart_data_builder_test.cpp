/*
 * Tests ChartDataBuilder and ValueAccumulator. AddRow takes one row at a time (a category text, a
 * pivot text and one value text per series), and Finish turns what was gathered into PreparedData.
 * ValueAccumulator keeps the running numbers behind one aggregate cell. A table of BuilderCase
 * rows drives one test through Build, which feeds every row and checks that each call succeeds and
 * clears its message, then compares categories, values and series names in order. Separate tests
 * cover colours, byte sizes, the dynamic-series and category limits, a null output, the normalised
 * copy of the definition, and the accumulator on its own.
 */
#include "chart/data/chart_data_builder.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace reportchart;

// The id doubles as the display name, which is what the cases compare against seriesNames.
ChartSeries Series(const char* id, std::int32_t aggregate = ChartAggregate::Sum, bool visible = true) {
  ChartSeries s;
  s.id = id;
  s.name = id;
  s.valueExpression = "v";
  s.aggregate = aggregate;
  s.visible = visible;
  return s;
}

ChartDefinition OneSeries(std::int32_t aggregate = ChartAggregate::Sum) {
  ChartDefinition d;
  d.categoryExpression = "c";
  d.series.push_back(Series("S", aggregate));
  return d;
}

// The single series becomes a template, repeated once for each distinct pivot text. limit caps how
// many pivot series there are. includeOther decides whether pivots beyond the cap merge into one
// "Other series" or make AddRow fail (see DynamicLimitWithoutOtherFails).
ChartDefinition Dynamic(std::uint32_t limit, bool includeOther) {
  ChartDefinition d = OneSeries();
  d.dynamicSeries = true;
  d.pivotExpression = "p";
  d.dynamicSeriesLimit = limit;
  d.includeDynamicOther = includeOther;
  return d;
}

// values holds one text per series, in series order. A shorter or empty list still creates the
// category, as the empty rows in the Skip and Count cases show.
struct Row {
  const char* category;
  const char* pivot;
  std::vector<const char*> values;
};

struct Category {
  const char* label;
  std::vector<double> values;
};

struct BuilderCase {
  const char* name;
  // Each instance gets a fresh definition from this function, so no case can change another's
  // definition.
  ChartDefinition (*definition)();
  std::vector<Row> rows;
  std::vector<Category> expected;
  std::vector<const char*> seriesNames;
};

void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.name; }

// Both message and data.message start as "stale". The checks therefore prove that AddRow and
// Finish clear them on success rather than leaving them untouched.
PreparedData Build(const ChartDefinition& definition, const std::vector<Row>& rows) {
  ChartDataBuilder builder(definition);
  wxString message = "stale";
  for (const Row& row : rows) {
    std::vector<wxString> values;
    for (const char* v : row.values) values.push_back(wxString::FromUTF8(v));
    EXPECT_TRUE(builder.AddRow(wxString::FromUTF8(row.category), wxString::FromUTF8(row.pivot), values, &message))
        << message;
    EXPECT_TRUE(message.empty());
  }
  PreparedData data;
  data.message = "stale";
  EXPECT_TRUE(builder.Finish(&data, &message)) << message;
  EXPECT_EQ(data.sourceRows, rows.size());
  EXPECT_TRUE(data.message.empty());
  return data;
}

class ChartDataBuilderTest : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(ChartDataBuilderTest, AggregatesRows) {
  const BuilderCase& c = GetParam();
  const PreparedData data = Build(c.definition(), c.rows);
  std::vector<std::string> names;
  for (const wxString& n : data.seriesNames) names.push_back(n.utf8_string());
  EXPECT_EQ(names, std::vector<std::string>(c.seriesNames.begin(), c.seriesNames.end()));
  // There must be one colour for each drawn series name, including the pivot series of dynamic
  // charts.
  EXPECT_EQ(data.seriesColours.size(), data.seriesNames.size());
  ASSERT_EQ(data.categories.size(), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(data.categories[i].label, wxString::FromUTF8(c.expected[i].label)) << "category " << i;
    ASSERT_EQ(data.categories[i].values.size(), c.expected[i].values.size()) << "category " << i;
    for (size_t v = 0; v < c.expected[i].values.size(); ++v) {
      EXPECT_DOUBLE_EQ(data.categories[i].values[v], c.expected[i].values[v]) << "category " << i << " value " << v;
    }
  }
}

// With no sort order, categories keep their first appearance: B, A, B gives B = 1 + 3 = 4, then A
// = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartDataBuilderTest,
    ::testing::Values(
        BuilderCase{"SourceOrderIsFirstAppearance", [] { return OneSeries(); },
                    {{"B", "", {"1"}}, {"A", "", {"2"}}, {"B", "", {"3"}}},
                    {{"B", {4}}, {"A", {2}}},
                    {"S"}},
        BuilderCase{"CategoryAscending",
                    [] {
                      // CategoryAscending reorders the same rows to A = 2, B = 4.
                      auto d = OneSeries();
                      d.sort = ChartSortOrder::CategoryAscending;
                      return d;
                    },
                    {{"B", "", {"1"}}, {"A", "", {"2"}}, {"B", "", {"3"}}},
                    {{"A", {2}}, {"B", {4}}},
                    {"S"}},
        BuilderCase{"LetterCaseMakesTwoCategoriesThatSortAsEquals",
                    [] {
                      // Labels that differ only in letter case stay separate categories but
                      // compare equal when sorted. So "a" and "A" keep their arrival order, and
                      // both come before "B".
                      auto d = OneSeries();
                      d.sort = ChartSortOrder::CategoryAscending;
                      return d;
                    },
                    {{"a", "", {"1"}}, {"B", "", {"2"}}, {"A", "", {"3"}}},
                    {{"a", {1}}, {"A", {3}}, {"B", {2}}},
                    {"S"}},
        BuilderCase{"NonAsciiLettersFoldForSorting",
                    [] {
                      // Folding makes the two leading letters compare equal, so the following "a"
                      // and "b" decide the order.
                      auto d = OneSeries();
                      d.sort = ChartSortOrder::CategoryAscending;
                      return d;
                    },
                    {{"\xC5\xBB" "b", "", {"1"}}, {"\xC5\xBC" "a", "", {"2"}}},
                    {{"\xC5\xBC" "a", {2}}, {"\xC5\xBB" "b", {1}}},
                    {"S"}},
        BuilderCase{"NumberCategoriesSortNumerically",
                    [] {
                      // Number categories compare by value, here descending: 100, 10, 9.
                      auto d = OneSeries();
                      d.sort = ChartSortOrder::CategoryDescending;
                      d.categoryType = ChartCategoryType::Number;
                      return d;
                    },
                    {{"9", "", {"1"}}, {"100", "", {"2"}}, {"10", "", {"3"}}},
                    {{"100", {2}}, {"10", {3}}, {"9", {1}}},
                    {"S"}},
        BuilderCase{"TextCategoriesSortAsText",
                    [] {
                      // Text categories compare character by character, which gives "10" < "100" <
                      // "9".
                      auto d = OneSeries();
                      d.sort = ChartSortOrder::CategoryAscending;
                      d.categoryType = ChartCategoryType::Text;
                      return d;
                    },
                    {{"9", "", {"1"}}, {"100", "", {"2"}}, {"10", "", {"3"}}},
                    {{"10", {3}}, {"100", {2}}, {"9", {1}}},
                    {"S"}},
        BuilderCase{"SkipLeavesOutEmptyCategoriesAndUnreadableValues",
                    [] { return OneSeries(ChartAggregate::Average); },
                    {{"  ", "", {"5"}}, {" A ", "", {"abc"}}, {"A", "", {"4"}}, {"B", "", {}}},
                    {{"A", {4}}, {"B", {0}}},
                    {"S"}},
        BuilderCase{"UseZeroCountsEmptyCategoriesAndUnreadableValues",
                    [] {
                      // Under the default Skip policy, the blank category "  " and the unreadable
                      // value "abc" drop out, and " A " trims to A. UseZero instead files a blank
                      // category under "(empty)" and counts unreadable or missing values as 0. A
                      // therefore averages (0 + 4 + 0) / 3 = 4/3.
                      auto d = OneSeries(ChartAggregate::Average);
                      d.nullPolicy = ChartNullPolicy::UseZero;
                      return d;
                    },
                    {{"", "", {"5"}}, {"A", "", {"abc"}}, {"A", "", {"4"}}, {"A", "", {}}},
                    {{"(empty)", {5}}, {"A", {4.0 / 3.0}}},
                    {"S"}},
        BuilderCase{"ValuesInLocalForms",
                    [] { return OneSeries(); },
                    {{"A", "", {"1 234,5"}}, {"A", "", {"1.234,5"}}, {"A", "", {"1,234.5"}}, {"A", "", {"12,5"}},
                     {"A", "", {"inf"}}, {"A", "", {"1e999"}}},
                    {{"A", {3716.0}}},
                    {"S"}},
        BuilderCase{"EveryAggregateOverTheSameRows",
                    [] {
                      // In the case above, spaces, dots and commas all act as group marks around
                      // 1234.5, and "12,5" reads as 12.5. "inf" and "1e999" are refused, so the
                      // sum is 3 × 1234.5 + 12.5 = 3716.
                      ChartDefinition d;
                      d.categoryExpression = "c";
                      // For X the readable values are 2 and 4 plus one blank row. None keeps the
                      // last readable value, 4. Sum is 6 and Average is 3. Count counts all three
                      // rows, blanks included. Minimum is 2 and Maximum is 4. Y's "x" gives 0 for
                      // every aggregate except Count, which still counts the row as 1.
                      for (auto [id, aggregate] :
                           {std::pair{"None", ChartAggregate::None}, std::pair{"Sum", ChartAggregate::Sum},
                            std::pair{"Count", ChartAggregate::Count}, std::pair{"Average", ChartAggregate::Average},
                            std::pair{"Minimum", ChartAggregate::Minimum},
                            std::pair{"Maximum", ChartAggregate::Maximum}}) {
                        d.series.push_back(Series(id, aggregate));
                      }
                      return d;
                    },
                    {{"X", "", {"2", "2", "", "2", "2", "2"}},
                     {"X", "", {"4", "4", "", "4", "4", "4"}},
                     {"X", "", {"", "", "", "", "", ""}},
                     {"Y", "", {"x", "x", "x", "x", "x", "x"}}},
                    {{"X", {4, 6, 3, 3, 2, 4}}, {"Y", {0, 0, 1, 0, 0, 0}}},
                    {"None", "Sum", "Count", "Average", "Minimum", "Maximum"}},
        BuilderCase{"NegativeValuesKeepMinimumAndMaximum",
                    [] {
                      // Minimum and Maximum start from the first value, not from zero. Otherwise
                      // all-negative rows could not give -7 and -5.
                      ChartDefinition d;
                      d.categoryExpression = "c";
                      d.series.push_back(Series("Min", ChartAggregate::Minimum));
                      d.series.push_back(Series("Max", ChartAggregate::Maximum));
                      return d;
                    },
                    {{"X", "", {"-5", "-5"}}, {"X", "", {"-7", "-7"}}, {"X", "", {"-6", "-6"}}},
                    {{"X", {-7, -5}}},
                    {"Min", "Max"}},
        BuilderCase{"LimitMergesTheRestIntoOther",
                    [] {
                      // Limit 2 keeps A and B, and merges C + D = 3 + 4 = 7 into "Other".
                      auto d = OneSeries();
                      d.limit = 2;
                      return d;
                    },
                    {{"A", "", {"1"}}, {"B", "", {"2"}}, {"C", "", {"3"}}, {"D", "", {"4"}}},
                    {{"A", {1}}, {"B", {2}}, {"Other", {7}}},
                    {"S"}},
        BuilderCase{"OtherAveragesTheMergedRows",
                    [] {
                      // Other merges the accumulators themselves: (3 + 3 + 6) / 3 = 4. Averaging
                      // the averages of C (3) and D (6) would have given 4.5. The category is
                      // labelled with the custom "Rest".
                      auto d = OneSeries(ChartAggregate::Average);
                      d.limit = 2;
                      d.otherLabel = "Rest";
                      return d;
                    },
                    {{"A", "", {"1"}}, {"B", "", {"2"}}, {"C", "", {"3"}}, {"C", "", {"3"}}, {"D", "", {"6"}}},
                    {{"A", {1}}, {"B", {2}}, {"Rest", {4}}},
                    {"S"}},
        BuilderCase{"LimitWithoutOtherDropsTheRest",
                    [] {
                      // With includeOther off, the categories past the limit (C and D) are dropped
                      // entirely.
                      auto d = OneSeries();
                      d.limit = 2;
                      d.includeOther = false;
                      return d;
                    },
                    {{"A", "", {"1"}}, {"B", "", {"2"}}, {"C", "", {"3"}}, {"D", "", {"4"}}},
                    {{"A", {1}}, {"B", {2}}},
                    {"S"}},
        BuilderCase{"LimitReachedExactlyHasNoOther",
                    [] {
                      // Exactly limit categories produce no Other entry at all, not even an empty
                      // one.
                      auto d = OneSeries();
                      d.limit = 2;
                      return d;
                    },
                    {{"A", "", {"1"}}, {"B", "", {"2"}}},
                    {{"A", {1}}, {"B", {2}}},
                    {"S"}},
        BuilderCase{"LimitAppliesAfterSorting",
                    [] {
                      // Sorting comes first, so B 5 and D 4 are kept; A 1 + C 3 = 4 then go to
                      // Other.
                      auto d = OneSeries();
                      d.limit = 2;
                      d.sort = ChartSortOrder::ValueDescending;
                      return d;
                    },
                    {{"A", "", {"1"}}, {"B", "", {"5"}}, {"C", "", {"3"}}, {"D", "", {"4"}}},
                    {{"B", {5}}, {"D", {4}}, {"Other", {4}}},
                    {"S"}},
        BuilderCase{"DynamicSeriesOverflowIntoOther", [] { return Dynamic(3, true); },
                    {{"X", "P", {"1"}}, {"X", "Q", {"2"}}, {"X", "R", {"3"}}, {"X", "S", {"4"}}},
                    {{"X", {1, 2, 7}}},
                    {"P", "Q", "Other series"}},
        BuilderCase{"DynamicSeriesAddedLaterReachEarlierCategories", [] { return Dynamic(12, true); },
                    {{"X", "P", {"1"}}, {"Y", "Q", {"2"}}, {"X", " Q ", {"3"}}},
                    {{"X", {1, 3}}, {"Y", {0, 2}}},
                    {"P", "Q"}},
        BuilderCase{"DynamicEmptyPivotSkipsTheRow", [] { return Dynamic(12, true); },
                    {{"X", "", {"1"}}, {"Y", "P", {"2"}}},
                    {{"Y", {2}}},
                    {"P"}},
        BuilderCase{"DynamicEmptyPivotUnderUseZero",
                    [] {
                      // The cases above show three rules. A dynamic limit of 3 holds P, Q and a
                      // merged "Other series" (3 + 4 = 7). A pivot that first appears later fills
                      // 0 into earlier categories. " Q " trims to Q. Under Skip an empty pivot
                      // drops the row; UseZero here files it as an "(empty)" series and reads
                      // "bad" as 0 for P.
                      auto d = Dynamic(12, true);
                      d.nullPolicy = ChartNullPolicy::UseZero;
                      return d;
                    },
                    {{"X", "", {"1"}}, {"X", "P", {"bad"}}},
                    {{"X", {1, 0}}},
                    {"(empty)", "P"}},
        BuilderCase{"DynamicInvisibleTemplateDrawsNoSeries",
                    [] {
                      // An invisible template yields no series, yet the category X remains with an
                      // empty value list.
                      auto d = Dynamic(12, true);
                      d.series[0].visible = false;
                      return d;
                    },
                    {{"X", "P", {"1"}}},
                    {{"X", {}}},
                    {}},
        BuilderCase{"DynamicCountTemplate",
                    [] {
                      // A Count template counts rows per pivot without any value texts: P twice, Q
                      // once.
                      auto d = Dynamic(12, true);
                      d.series[0].aggregate = ChartAggregate::Count;
                      return d;
                    },
                    {{"X", "P", {}}, {"X", "P", {}}, {"X", "Q", {}}},
                    {{"X", {2, 1}}},
                    {"P", "Q"}},
        BuilderCase{"HistogramPutsMinimumFirstAndMaximumLast",
                    [] {
                      // Numeric categories become ten equal bins between the minimum 0 and the
                      // maximum 100. The maximum falls into the last bin, not a bin of its own. 55
                      // lands in 50.00-60.00 with its value 2, and "ten" is left out.
                      auto d = OneSeries();
                      d.type = ChartKind::Histogram;
                      return d;
                    },
                    {{"0", "", {"1"}}, {"100", "", {"1"}}, {"55", "", {"2"}}, {"ten", "", {"9"}}},
                    {{"0.00-10.00", {1}}, {"10.00-20.00", {0}}, {"20.00-30.00", {0}}, {"30.00-40.00", {0}},
                     {"40.00-50.00", {0}}, {"50.00-60.00", {2}}, {"60.00-70.00", {0}}, {"70.00-80.00", {0}},
                     {"80.00-90.00", {0}}, {"90.00-100.00", {1}}},
                    {"S"}},
        BuilderCase{"HistogramOfOneValueFillsTheFirstBin",
                    [] {
                      // With one distinct value the range is zero, so the bins span 5 to 6 in
                      // steps of 0.5. Both rows count into the first bin.
                      auto d = OneSeries(ChartAggregate::Count);
                      d.type = ChartKind::Histogram;
                      d.histogramBins = 2;
                      return d;
                    },
                    {{"5", "", {}}, {"5", "", {}}},
                    {{"5.00-5.50", {2}}, {"5.50-6.00", {0}}},
                    {"S"}},
        BuilderCase{"HistogramWithoutNumbersIsEmpty",
                    [] {
                      // Without any numeric category there are no bins, though the series name is
                      // still reported.
                      auto d = OneSeries();
                      d.type = ChartKind::Histogram;
                      return d;
                    },
                    {{"north", "", {"1"}}, {"south", "", {"2"}}},
                    {},
                    {"S"}},
        BuilderCase{"SortByValueUsesTheFirstVisibleSeries",
                    [] {
                      // The hidden first series does not set the order. Shown's values 1, 50 and
                      // 10 sort the categories as B, C, A, and only Shown's values appear.
                      ChartDefinition d;
                      d.categoryExpression = "c";
                      d.series.push_back(Series("Hidden", ChartAggregate::Sum, false));
                      d.series.push_back(Series("Shown"));
                      d.sort = ChartSortOrder::ValueDescending;
                      return d;
                    },
                    {{"A", "", {"100", "1"}}, {"B", "", {"1", "50"}}, {"C", "", {"50", "10"}}},
                    {{"B", {50}}, {"C", {10}}, {"A", {1}}},
                    {"Shown"}},
        BuilderCase{"SortByValueAscendingKeepsTiesInOrder",
                    [] {
                      // Ties keep arrival order: A and C both hold 3, and A stays ahead.
                      auto d = OneSeries();
                      d.sort = ChartSortOrder::ValueAscending;
                      return d;
                    },
                    {{"A", "", {"3"}}, {"B", "", {"1"}}, {"C", "", {"3"}}, {"D", "", {"2"}}},
                    {{"B", {1}}, {"D", {2}}, {"A", {3}}, {"C", {3}}},
                    {"S"}}),
    [](const ::testing::TestParamInfo<BuilderCase>& info) { return std::string(info.param.name); });

// The hidden "a" is dropped from colours and values. Default colours are picked by position among
// the visible series (0 and 2), while "c" keeps its own colour.
TEST(ChartDataBuilder, ColoursFollowVisiblePositions) {
  ChartDefinition d;
  d.categoryExpression = "c";
  d.series.push_back(Series("a", ChartAggregate::Sum, false));
  d.series.push_back(Series("b"));
  d.series.push_back(Series("c"));
  d.series.back().color = wxColour(1, 2, 3);
  d.series.push_back(Series("d"));
  const PreparedData data = Build(d, {{"X", "", {"1", "2", "3", "4"}}});
  ASSERT_EQ(data.seriesColours.size(), 3u);
  EXPECT_EQ(data.seriesColours[0], DefaultSeriesColour(0));
  EXPECT_EQ(data.seriesColours[1], wxColour(1, 2, 3));
  EXPECT_EQ(data.seriesColours[2], DefaultSeriesColour(2));
  ASSERT_EQ(data.categories.size(), 1u);
  EXPECT_EQ(data.categories[0].values, (std::vector<double>{2, 3, 4}));
}

// Pivot series have no colour of their own, so they take default colours in pivot order.
TEST(ChartDataBuilder, DynamicColoursUseThePalette) {
  const PreparedData data = Build(Dynamic(12, true), {{"X", "P", {"1"}}, {"X", "Q", {"1"}}});
  EXPECT_EQ(data.seriesColours, (std::vector<wxColour>{DefaultSeriesColour(0), DefaultSeriesColour(1)}));
}

// Labels and names count 2 bytes per character and values 8 each. With labels "A" and "BB" and the
// name "Sales", this gives 88 + 54 + 56 + 62 = 260. With no rows only the base and the name "S"
// remain: 88 + 2 + 52 = 142.
TEST(ChartDataBuilder, ByteSizeCountsLabelsValuesAndNames) {
  ChartDefinition d = OneSeries();
  d.series[0].name = "Sales";
  const PreparedData data = Build(d, {{"A", "", {"1"}}, {"BB", "", {"2"}}});
  EXPECT_EQ(data.byteSize, 88u + (2 * 1 + 8 + 44) + (2 * 2 + 8 + 44) + (2 * 5 + 52));
  EXPECT_EQ(Build(OneSeries(), {}).byteSize, 88u + 2 + 52);
}

// P and Q fill the dynamic limit of 2. A known pivot P in a new category still passes, but the
// third pivot R fails with a message.
TEST(ChartDataBuilder, DynamicLimitWithoutOtherFails) {
  ChartDataBuilder builder(Dynamic(2, false));
  wxString message;
  EXPECT_TRUE(builder.AddRow("X", "P", {"1"}, &message));
  EXPECT_TRUE(builder.AddRow("X", "Q", {"1"}, &message));
  EXPECT_TRUE(builder.AddRow("Y", "P", {"1"}, &message));
  EXPECT_FALSE(builder.AddRow("X", "R", {"1"}, &message));
  EXPECT_EQ(message, "Chart dynamic series limit exceeded.");
}

// Ten thousand distinct labels, c0 to c9999, are accepted; the next new label is refused.
TEST(ChartDataBuilder, CategoryHardLimit) {
  ChartDefinition d = OneSeries();
  d.limit = 10000;
  ChartDataBuilder builder(d);
  wxString message;
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(builder.AddRow(wxString::Format("c%d", i), "", {"1"}, &message));
  // Known categories still take rows; only a new one fails.
  EXPECT_TRUE(builder.AddRow("c17", "", {"1"}, &message));
  EXPECT_FALSE(builder.AddRow("c10000", "", {"1"}, &message));
  EXPECT_EQ(message, "Chart category hard limit exceeded.");
}

// Finish refuses a null output, both with and without a message pointer.
TEST(ChartDataBuilder, FinishNeedsAnOutput) {
  ChartDataBuilder builder(OneSeries());
  wxString message;
  EXPECT_FALSE(builder.Finish(nullptr, &message));
  EXPECT_EQ(message, "Chart output is null.");
  EXPECT_FALSE(builder.Finish(nullptr, nullptr));
}

// The builder keeps its own normalised copy: a zero limit becomes 200 and an empty Other label
// becomes "Other", while the caller's definition keeps 0.
TEST(ChartDataBuilder, WorksOnANormalisedCopy) {
  ChartDefinition d = OneSeries();
  d.limit = 0;  // normalised to 200
  d.otherLabel.clear();
  ChartDataBuilder builder(d);
  EXPECT_EQ(builder.Definition().limit, 200u);
  EXPECT_EQ(builder.Definition().otherLabel, "Other");
  EXPECT_EQ(d.limit, 0u);
}

TEST(ValueAccumulator, AddMergeAndResult) {
  ValueAccumulator empty;
  // An accumulator that has seen nothing gives 0 for every code from 0 to 6.
  for (std::int32_t aggregate = 0; aggregate <= 6; ++aggregate) EXPECT_EQ(empty.Result(aggregate), 0.0);

  // Infinity and NaN are ignored, so count is 2 and the average is (2 + 4) / 2 = 3. The unknown
  // code 99 falls back to the sum, 6.
  ValueAccumulator a;
  a.Add(2);
  a.Add(std::numeric_limits<double>::infinity());
  a.Add(std::nan(""));
  a.Add(4);
  EXPECT_EQ(a.count, 2u);
  EXPECT_EQ(a.Result(ChartAggregate::Average), 3.0);
  EXPECT_EQ(a.Result(99), 6.0);  // unknown codes give the sum

  ValueAccumulator b;
  b.Add(-1);
  // Merging b's -1 gives sum 5, count 3, minimum -1 and maximum 4. None gives -1, the value that
  // arrived last through the merge.
  ValueAccumulator merged = a;
  merged.Merge(b);
  EXPECT_EQ(merged.Result(ChartAggregate::Sum), 5.0);
  EXPECT_EQ(merged.Result(ChartAggregate::Count), 3.0);
  EXPECT_EQ(merged.Result(ChartAggregate::Minimum), -1.0);
  EXPECT_EQ(merged.Result(ChartAggregate::Maximum), 4.0);
  EXPECT_EQ(merged.Result(ChartAggregate::None), -1.0);

  // Merging into an empty accumulator takes the other side's minimum -1 rather than keeping 0.
  // Merging an empty one leaves the count at 3.
  ValueAccumulator fromEmpty;
  fromEmpty.Merge(b);
  EXPECT_EQ(fromEmpty.Result(ChartAggregate::Minimum), -1.0);
  merged.Merge(ValueAccumulator());
  EXPECT_EQ(merged.Result(ChartAggregate::Count), 3.0);
}

}  // namespace
