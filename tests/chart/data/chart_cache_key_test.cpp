/*
 * Tests MakeChartCacheKey, which turns a chart definition into one text key, and two helpers it
 * relies on: LengthPrefixed and DateBucketText. One test spells out the whole key for a two-series
 * definition. A table of single-field edits then checks which fields change the key. Fields that
 * shape the aggregated numbers change it: series colour, name, visibility and aggregate, limit,
 * bins, kind, pivot and series count. Legend, title, stacking, axis, render style, target lines
 * and background leave it unchanged. Date bucketing is checked on plain dates, a date-time, a
 * month-name form and texts that are not dates.
 */
#include "chart/data/chart_cache_key.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

using namespace reportchart;

// LengthPrefixed writes the character count, a colon and then the text, so "abc" becomes "3:abc"
// and an empty string becomes "0:". The third check shows the count is in characters, not UTF-8
// bytes: the six-byte input counts as 2.
TEST(LengthPrefixed, CountsCharacters) {
  EXPECT_EQ(LengthPrefixed("abc"), "3:abc");
  EXPECT_EQ(LengthPrefixed(wxString()), "0:");
  // A code point beyond U+FFFF is one character.
  EXPECT_EQ(LengthPrefixed(wxString::FromUTF8("\xC5\xBC\xF0\x9F\x98\x80")),
            wxString::FromUTF8("2:\xC5\xBC\xF0\x9F\x98\x80"));
}

// The sample has one category expression and one series with an id, a name and a value expression;
// every other field keeps its default. Both the full-key test and each edit in the table are
// measured against these defaults.
ChartDefinition SampleDefinition() {
  ChartDefinition d;
  d.categoryExpression = "sales.region";
  ChartSeries s;
  s.id = "s1";
  s.name = "Sales";
  s.valueExpression = "sales.amount";
  d.series.push_back(s);
  return d;
}

// The expected key lists the definition-level fields first, then six fields per series: id, name,
// value expression, aggregate code, visible flag and colour. Here s1 has aggregate 1 (the
// default), visible 1 and "rgb(68, 114, 196)". The hidden Count series s2 has an empty value
// expression, aggregate 2, visible 0 and "-" for a colour that was never set.
TEST(MakeChartCacheKey, ListsTheAggregationFieldsInOrder) {
  ChartDefinition d = SampleDefinition();
  d.series.front().color = wxColour(68, 114, 196);
  ChartSeries second;
  second.id = "s2";
  second.name = "Count";
  second.aggregate = ChartAggregate::Count;
  second.visible = false;
  d.series.push_back(second);
  EXPECT_EQ(MakeChartCacheKey(d),
            "0|0||sales.region|0|0|0|200|1|0|Other|0||12|1|Other series|10"
            "|s1|Sales|sales.amount|1|1|rgb(68, 114, 196)"
            "|s2|Count||2|0|-");
}

// Only red, green and blue enter the key, so two colours that differ just in alpha (128 here) map
// to the same cached data.
TEST(MakeChartCacheKey, ColourAlphaDoesNotCount) {
  ChartDefinition a = SampleDefinition();
  ChartDefinition b = SampleDefinition();
  a.series.front().color = wxColour(10, 20, 30);
  b.series.front().color = wxColour(10, 20, 30, 128);
  EXPECT_EQ(MakeChartCacheKey(a), MakeChartCacheKey(b));
}

// Each change applied to the sample definition, and whether the key follows.
struct KeyChange {
  const char* name;
  // Captureless lambdas in the table convert to this plain function pointer; each one edits a copy
  // of the sample in place.
  void (*change)(ChartDefinition&);
  bool changesKey;
};

class ChartKeyChangeTest : public ::testing::TestWithParam<KeyChange> {};

// The two keys must differ exactly when changesKey is true. A field wrongly left out of the key,
// or wrongly put in, fails its own named row.
TEST_P(ChartKeyChangeTest, KeyFollowsOnlyDataFields) {
  const ChartDefinition before = SampleDefinition();
  ChartDefinition after = before;
  GetParam().change(after);
  EXPECT_EQ(MakeChartCacheKey(before) != MakeChartCacheKey(after), GetParam().changesKey);
}

// The last argument names each instance after its KeyChange, so a failure reads like
// Fields/ChartKeyChangeTest.KeyFollowsOnlyDataFields/Legend.
INSTANTIATE_TEST_SUITE_P(
    Fields, ChartKeyChangeTest,
    ::testing::Values(
        KeyChange{"SeriesColour", [](ChartDefinition& d) { d.series[0].color = wxColour(255, 0, 0); }, true},
        KeyChange{"SeriesName", [](ChartDefinition& d) { d.series[0].name = "Revenue"; }, true},
        KeyChange{"SeriesVisible", [](ChartDefinition& d) { d.series[0].visible = false; }, true},
        KeyChange{"Aggregate", [](ChartDefinition& d) { d.series[0].aggregate = ChartAggregate::Average; }, true},
        KeyChange{"Limit", [](ChartDefinition& d) { d.limit = 5; }, true},
        KeyChange{"Bins", [](ChartDefinition& d) { d.histogramBins = 20; }, true},
        KeyChange{"Kind", [](ChartDefinition& d) { d.type = ChartKind::Pie; }, true},
        KeyChange{"Pivot", [](ChartDefinition& d) { d.pivotExpression = "sales.year"; }, true},
        KeyChange{"AddSeries", [](ChartDefinition& d) { d.series.push_back(d.series[0]); }, true},
        KeyChange{"Legend", [](ChartDefinition& d) { d.legend = ChartLegendPosition::Left; }, false},
        KeyChange{"Title", [](ChartDefinition& d) { d.title = "Other title"; }, false},
        KeyChange{"Stacking", [](ChartDefinition& d) { d.stacking = ChartStacking::Percent; }, false},
        KeyChange{"Axis", [](ChartDefinition& d) { d.valueAxis.autoMax = false; }, false},
        KeyChange{"Render", [](ChartDefinition& d) { d.series[0].render = ChartSeriesRender::Line; }, false},
        KeyChange{"TargetLine", [](ChartDefinition& d) { d.targetLines.emplace_back(); }, false},
        KeyChange{"Background", [](ChartDefinition& d) { d.backgroundColor = wxColour(0, 0, 255); }, false}),
    [](const ::testing::TestParamInfo<KeyChange>& info) { return std::string(info.param.name); });

// bucket is a plain int32 rather than the bucket type, which lets the last case pass 9, a code
// outside the named buckets.
struct BucketCase {
  const char* value;
  std::int32_t bucket;
  const char* expected;
};

// Without these overloads gtest would print a parameter as raw bytes; with them a failure shows
// the date and bucket, or the edit name.
void PrintTo(const BucketCase& c, std::ostream* os) { *os << c.value << " bucket " << c.bucket; }
void PrintTo(const KeyChange& c, std::ostream* os) { *os << c.name; }

class DateBucketTextTest : public ::testing::TestWithParam<BucketCase> {};

TEST_P(DateBucketTextTest, GroupsDates) {
  const BucketCase& c = GetParam();
  EXPECT_EQ(DateBucketText(c.value, c.bucket), wxString(c.expected)) << c.value << " bucket " << c.bucket;
}

// Quarters break after months 3, 6 and 9. April 15 and May 1 both fall in 2024-Q2, January 1 in
// Q1, September 30 in Q3 and December 31 in Q4. Day drops the time part, and "Jan 15 2024" is
// still read as a date. None, a non-date, an empty text and the unknown code 9 each return the
// input unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, DateBucketTextTest,
    ::testing::Values(BucketCase{"2024-04-15", ChartDateBucket::Quarter, "2024-Q2"},
                      BucketCase{"2024-05-01", ChartDateBucket::Quarter, "2024-Q2"},
                      BucketCase{"2024-04-15", ChartDateBucket::Month, "2024-04"},
                      BucketCase{"2024-05-01", ChartDateBucket::Month, "2024-05"},
                      BucketCase{"2024-01-01", ChartDateBucket::Quarter, "2024-Q1"},
                      BucketCase{"2024-12-31", ChartDateBucket::Quarter, "2024-Q4"},
                      BucketCase{"2024-09-30", ChartDateBucket::Quarter, "2024-Q3"},
                      BucketCase{"2024-04-15 13:45:00", ChartDateBucket::Day, "2024-04-15"},
                      BucketCase{"2024-04-15", ChartDateBucket::Year, "2024"},
                      BucketCase{"Jan 15 2024", ChartDateBucket::Month, "2024-01"},
                      BucketCase{"2024-04-15 13:45:00", ChartDateBucket::None, "2024-04-15 13:45:00"},
                      BucketCase{"not a date", ChartDateBucket::Quarter, "not a date"},
                      BucketCase{"", ChartDateBucket::Day, ""},
                      BucketCase{"2024-04-15", 9, "2024-04-15"}));

}  // namespace
