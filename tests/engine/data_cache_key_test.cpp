/*
 * Checks the text that identifies a report's cached data. AppendKeyPart writes a part as its
 * length in UTF-16 units, a colon and the part itself, and AppendKeyNumber writes an integer's
 * decimal text as one such part. Quorvel::BuildDataCacheKey chains these parts for the server
 * type, connection string, SQL, parameters, variables, summaries, groups and the row and size
 * limits of the GenerationSettings. The parameterized cases show which edits of the report or the
 * settings must change the key and which must leave it alone.
 */
#include "engine/data_cache_key.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {

// Decodes the UTF-8 literals below, which hold letters outside ASCII, into wxString.
wxString U8(const char* text) { return wxString::FromUTF8(text); }

// part is the text to append, and key is what the key must gain after its existing prefix.
struct PartCase {
  const char* part;  // UTF-8
  const char* key;   // UTF-8
};

class KeyPartTest : public testing::TestWithParam<PartCase> {};

TEST_P(KeyPartTest, LengthInUtf16UnitsColonAndPart) {
  // Starting from a non-empty key shows that the part is appended, not written over the key.
  wxString key = "x";
  AppendKeyPart(key, U8(GetParam().part));
  EXPECT_EQ(key, "x" + U8(GetParam().key));
}

// An empty part still writes 0:. A part that already looks like a key, 3:abc, is counted whole as
// 5 units, so the length prefix marks where each part ends.
INSTANTIATE_TEST_SUITE_P(Parts, KeyPartTest,
                         testing::Values(PartCase{"", "0:"}, PartCase{"abc", "3:abc"},
                                         PartCase{"3:abc", "5:3:abc"},
                                         // Polish letters are one unit each.
                                         PartCase{"zażółć", "6:zażółć"},
                                         // Above U+FFFF: a surrogate pair, two units.
                                         PartCase{"a\xF0\x9F\x98\x80" "b", "4:a\xF0\x9F\x98\x80" "b"},
                                         PartCase{"\xE2\x82\xAC", "1:\xE2\x82\xAC"}));

struct NumberCase {
  std::int64_t number;
  const char* key;
};

class KeyNumberTest : public testing::TestWithParam<NumberCase> {};

// The tests run under a comma-decimal locale; numbers must not show it.
TEST_P(KeyNumberTest, DecimalTextAsOnePart) {
  wxString key;
  // The key starts empty, so it must hold exactly the length of the decimal text, sign included,
  // and that text. INT64_MIN is a minus sign and 19 digits, which makes 20 units.
  AppendKeyNumber(key, GetParam().number);
  EXPECT_EQ(key, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Numbers, KeyNumberTest,
                         testing::Values(NumberCase{0, "1:0"}, NumberCase{-5, "2:-5"},
                                         NumberCase{5000000, "7:5000000"},
                                         NumberCase{1234567890123LL, "13:1234567890123"},
                                         NumberCase{INT64_MIN, "20:-9223372036854775808"}));

TEST(Utf16LengthTest, CountsSurrogatePairsAsTwo) {
  EXPECT_EQ(Utf16Length(wxString()), 0u);
  // Two four-byte UTF-8 sequences decode to two surrogate pairs, which is four units. A two-byte
  // sequence is one unit.
  EXPECT_EQ(Utf16Length(U8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80")), 4u);
  EXPECT_EQ(Utf16Length(U8("\xC5\x82")), 1u);
}

// Its 31 characters give the 31: prefix in the expected keys.
const char kSqlite[] = "Data Source=/tmp/a.db;Version=3";

// One of everything the key covers.
void FillReport(Quorvel& report) {
  report.SetConnectionString(kSqlite);
  report.sql = "SELECT a FROM t";
  report.parameters->Add("city", "Kraków", "t.city");
  // The current value differs from the default, so both appear as separate parts of the key.
  report.parameters->SetCurrentValue(0, "Łódź");
  report.variables->Add("twice", "return {$t.a} * 2");
  report.summaries->Add("total", "t.a", kSummarySum, kSummaryScopeGroup, "g1");
  ReportGroup group;
  group.id = "g1";
  group.name = "By a";
  group.expression = "{$t.a}";
  report.groups->AddGroup(group);
}

TEST(DataCacheKeyTest, WritesEveryPartInOrder) {
  Quorvel report("r");
  FillReport(report);
  GenerationSettings settings;
  // These limits differ from the defaults, so the last two parts show that the settings are read.
  settings.maxRows = 1000;
  settings.maxDataMiB = 64;

  // Each section starts with a count part and then lists the fields of each entry. A parameter
  // gives its name, default value, current value and filter. A variable gives its name, formula,
  // current formula and one more empty part. A summary gives its name, field, type, scope and
  // group id. A group gives its id, expression and enabled flag, and the group name By a does not
  // appear.
  const wxString expected = U8(
      "6:SQLite"
      "31:Data Source=/tmp/a.db;Version=3"
      "15:SELECT a FROM t"
      "1:1" "4:city" "6:Kraków" "4:Łódź" "6:t.city"
      "1:1" "5:twice" "17:return {$t.a} * 2" "17:return {$t.a} * 2" "0:"
      "1:1" "5:total" "3:t.a" "1:0" "1:1" "2:g1"
      "1:1" "2:g1" "6:{$t.a}" "1:1"
      "4:1000" "2:64");
  EXPECT_EQ(report.BuildDataCacheKey(settings), expected);
}

TEST(DataCacheKeyTest, EmptyReportAndMissingTablesGiveZeroCounts) {
  Quorvel report("r");
  const wxString empty = report.BuildDataCacheKey(GenerationSettings{});
  // Read as parts, this is an empty server type, connection and SQL, then four 1:0 counts for the
  // four tables, then the default limits 500000 and 256.
  EXPECT_EQ(empty, "0:0:0:1:01:01:01:06:5000003:256");
  report.ReleaseContent();  // the four tables become null
  // A missing table writes the same zero count as an empty one, so the key is identical.
  EXPECT_EQ(report.BuildDataCacheKey(GenerationSettings{}), empty);
}

TEST(DataCacheKeyTest, ListsShorterThanTheCountGiveEmptyParts) {
  Quorvel report("r");
  // Only the names lists gain an entry, so the count follows names and the absent entries of the
  // other lists become empty parts.
  report.parameters->names.Add("p");
  report.summaries->names.Add("s");
  const wxString key = report.BuildDataCacheKey(GenerationSettings{});
  // This reads as count 1, name p, and then an empty value, current value and filter.
  EXPECT_TRUE(key.Contains("1:11:p0:0:0:")) << key;
  // This reads as count 1, name s, an empty field, type 0 and scope 0 as numbers, and an empty
  // group id.
  EXPECT_TRUE(key.Contains("1:11:s0:1:01:00:")) << key;
}

// The per-type connection string and SQL win over the main ones.
TEST(DataCacheKeyTest, UsesTheTextsForTheMainServerType) {
  Quorvel report("r");
  report.connectionString = kSqlite;
  report.connectionStringByServerType["sqlite"] = "Data Source=/tmp/b.db;Version=3";
  report.sql = "SELECT 1";
  report.sqlByServerType["SQLite"] = "SELECT 2";
  const wxString key = report.BuildDataCacheKey(GenerationSettings{});
  // The expected prefix holds b.db's 31 units and SELECT 2's 8 units in place of the main texts.
  EXPECT_TRUE(key.StartsWith("6:SQLite31:Data Source=/tmp/b.db;Version=38:SELECT 2")) << key;
}

// name names the generated test, change edits the filled report or its settings, and keyChanges
// says whether the key must differ afterwards.
struct ChangeCase {
  const char* name;
  std::function<void(Quorvel&, GenerationSettings&)> change;
  bool keyChanges;
};

class KeyChangeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(KeyChangeTest, KeyFollowsWhatTheDataDependOn) {
  Quorvel report("r");
  FillReport(report);
  GenerationSettings settings;
  const wxString before = report.BuildDataCacheKey(settings);
  GetParam().change(report, settings);
  // Only whether the key differs is checked, not its new text.
  EXPECT_EQ(report.BuildDataCacheKey(settings) != before, GetParam().keyChanges);
}

// Editing the timeout, the batch size, the report or group name, a margin or a page break must
// keep the key. Editing the limits, the query texts and the fields seen in the expected key must
// change it.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeyChangeTest,
    testing::Values(
        ChangeCase{"timeout", [](Quorvel&, GenerationSettings& s) { s.timeoutSeconds = 5; }, false},
        ChangeCase{"batchRows", [](Quorvel&, GenerationSettings& s) { s.batchRows = 7; }, false},
        ChangeCase{"reportName", [](Quorvel& r, GenerationSettings&) { r.name = "other"; }, false},
        ChangeCase{"margin", [](Quorvel& r, GenerationSettings&) { r.marginTop = 30; }, false},
        ChangeCase{"groupName", [](Quorvel& r, GenerationSettings&) { r.groups->groups[0].name = "x"; }, false},
        ChangeCase{"groupPageBreak",
                   [](Quorvel& r, GenerationSettings&) { r.groups->groups[0].pageBreakBefore = true; }, false},
        ChangeCase{"maxRows", [](Quorvel&, GenerationSettings& s) { s.maxRows = 10; }, true},
        ChangeCase{"maxDataMiB", [](Quorvel&, GenerationSettings& s) { s.maxDataMiB = 1; }, true},
        ChangeCase{"sql", [](Quorvel& r, GenerationSettings&) { r.sql = "SELECT b FROM t"; }, true},
        ChangeCase{"connection",
                   [](Quorvel& r, GenerationSettings&) { r.SetConnectionString("Data Source=/tmp/c.db;Version=3"); },
                   true},
        ChangeCase{"parameterCurrentValue",
                   [](Quorvel& r, GenerationSettings&) { r.parameters->SetCurrentValue(0, "Gdańsk"); }, true},
        ChangeCase{"parameterFilter", [](Quorvel& r, GenerationSettings&) { r.parameters->filters[0] = "t.x"; },
                   true},
        ChangeCase{"variableCurrentFormula",
                   [](Quorvel& r, GenerationSettings&) { r.variables->SetCurrentValue(0, "return 1"); }, true},
        ChangeCase{"summaryType", [](Quorvel& r, GenerationSettings&) { r.summaries->types[0] = kSummaryCount; },
                   true},
        ChangeCase{"summaryScope",
                   [](Quorvel& r, GenerationSettings&) { r.summaries->scopes[0] = kSummaryScopeReport; }, true},
        ChangeCase{"summaryGroup", [](Quorvel& r, GenerationSettings&) { r.summaries->groupIds[0] = "g2"; }, true},
        ChangeCase{"groupExpression",
                   [](Quorvel& r, GenerationSettings&) { r.groups->groups[0].expression = "{$t.b}"; }, true},
        ChangeCase{"groupEnabled", [](Quorvel& r, GenerationSettings&) { r.groups->groups[0].enabled = false; },
                   true},
        // The same characters split differently between two parts.
        ChangeCase{"partBoundary",
                   [](Quorvel& r, GenerationSettings&) {
                     // city with Kraków and cityK with raków join to the same characters, but the
                     // prefixes 4: and 6: become 5: and 5:, so the key differs.
                     r.parameters->names[0] = "cityK";
                     r.parameters->values[0] = U8("raków");
                   },
                   true}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
