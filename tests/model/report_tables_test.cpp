/*
 * Tests the report's table-like containers: ReportGroup defaults, id making, uniqueness, lookup
 * and reordering in QuorvelGroups, and the parallel arrays behind parameters, variables and
 * summaries. MakeGroupId builds a base id from a wished id or a name, and AddGroup adds a numeric
 * suffix until the id is free. Id lookups are exact, while name lookups fold case, also for
 * non-ASCII letters and under the C locale. The parameter, variable and summary classes keep
 * several arrays indexed together, so Add and Remove must keep them the same length.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

#include "model/report_tables.h"

namespace {

// Converting from UTF-8 keeps non-ASCII literals independent of the locale's default conversion.
wxString U8(const char* text) { return wxString::FromUTF8(text); }

ReportGroup Group(const char* id, const char* name) {
  ReportGroup group;
  group.id = U8(id);
  group.name = U8(name);
  return group;
}

std::vector<wxString> Ids(const QuorvelGroups& groups) {
  std::vector<wxString> ids;
  for (const ReportGroup& g : groups.groups) ids.push_back(g.id);
  return ids;
}

TEST(ReportGroup, DefaultsMatchANewGroup) {
  const ReportGroup group;
  EXPECT_TRUE(group.id.empty() && group.name.empty() && group.expression.empty());
  EXPECT_TRUE(group.enabled);
  EXPECT_FALSE(group.repeatHeader || group.pageBreakBefore || group.pageBreakAfter || group.keepTogether);
  EXPECT_EQ(group.orphanRows, 1);
}

struct IdCase {
  const char* wishedId;
  const char* name;
  const char* expected;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << "'" << c.wishedId << "' '" << c.name << "'"; }

class MakeGroupIdFromText : public ::testing::TestWithParam<IdCase> {};

TEST_P(MakeGroupIdFromText, BuildsTheBaseId) {
  const QuorvelGroups groups;
  EXPECT_EQ(groups.MakeGroupId(U8(GetParam().wishedId), U8(GetParam().name)), U8(GetParam().expected));
}

// Names are lowercased and each run of other characters becomes one "_", with runs at the ends
// dropped: "2024: Q1!" gives "2024_q1". When nothing remains, as with " - -- ", the id is "group".
// In "Łódź Zone" the leading "Łó" goes and "ź " becomes "_", giving "d_zone".
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeGroupIdFromText,
    ::testing::Values(IdCase{"", "Sales by Region", "sales_by_region"}, IdCase{"", " - -- ", "group"},
                      IdCase{"", "", "group"}, IdCase{"", "2024: Q1!", "2024_q1"},
                      IdCase{"", "--Leading dashes", "leading_dashes"},
                      // Accented letters are not id characters: a run of them is one "_".
                      IdCase{"", "Łódź Zone", "d_zone"}, IdCase{"", "Straße", "stra_e"},
                      // A given id is only trimmed.
                      IdCase{"  North  ", "ignored", "North"}, IdCase{"\tA b-C!\n", "", "A b-C!"}));

// Suffixes start at 2, and a name that differs only in case still collides after lowercasing. The
// wished id " g " is trimmed before the check, so it becomes "g_2", while "North" and "north" are
// kept apart.
TEST(QuorvelGroups, AddGroupMakesIdsUnique) {
  QuorvelGroups groups;
  EXPECT_EQ(groups.AddGroup(Group("", "Sales by Region")), "sales_by_region");
  EXPECT_EQ(groups.AddGroup(Group("", "Sales by Region")), "sales_by_region_2");
  EXPECT_EQ(groups.AddGroup(Group("", "sales BY region")), "sales_by_region_3");
  EXPECT_EQ(groups.AddGroup(Group("g", "")), "g");
  EXPECT_EQ(groups.AddGroup(Group(" g ", "")), "g_2");
  EXPECT_EQ(groups.AddGroup(Group("North", "")), "North");
  EXPECT_EQ(groups.AddGroup(Group("north", "")), "north");  // ids compare exactly
  ASSERT_EQ(groups.GetCount(), 7u);
  EXPECT_EQ(groups.groups.back().id, "north");
}

// "x_2" is taken, so the second "x" skips that suffix and becomes "x_3".
TEST(QuorvelGroups, AddGroupSkipsASuffixAlreadyTaken) {
  QuorvelGroups groups;
  groups.AddGroup(Group("x_2", ""));
  groups.AddGroup(Group("x", ""));
  EXPECT_EQ(groups.AddGroup(Group("x", "")), "x_3");
}

// Only the id is derived, "Customer" giving "customer"; every other field is stored as given.
TEST(QuorvelGroups, AddGroupCopiesEveryField) {
  QuorvelGroups groups;
  ReportGroup group = Group("", "Customer");
  group.expression = "{$o.customer}";
  group.enabled = false;
  group.keepTogether = true;
  group.orphanRows = 7;
  groups.AddGroup(group);
  const ReportGroup* stored = groups.GetGroup(0);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->id, "customer");
  EXPECT_EQ(stored->expression, "{$o.customer}");
  EXPECT_FALSE(stored->enabled);
  EXPECT_TRUE(stored->keepTogether);
  EXPECT_EQ(stored->orphanRows, 7);
}

// IndexOfName ignores case, including Ł against ł. FindGroup tries ids first: "North" is group 0's
// id, and "north" is no id, so it falls back to a name match with group 1.
TEST(QuorvelGroups, LookupsByIdNameAndKey) {
  QuorvelGroups groups;
  groups.AddGroup(Group("North", "North region"));
  groups.AddGroup(Group("second", "North"));
  groups.AddGroup(Group("pl", "ŁÓDŹ i okolice"));
  EXPECT_EQ(groups.IndexOfId("North"), 0);
  EXPECT_EQ(groups.IndexOfId("north"), -1);
  EXPECT_EQ(groups.IndexOfName("NORTH REGION"), 0);
  EXPECT_EQ(groups.IndexOfName(U8("łódź I OKOLICE")), 2);
  EXPECT_EQ(groups.IndexOfName("nowhere"), -1);
  // An id match wins over a name match.
  EXPECT_EQ(groups.FindGroup("North"), 0);
  EXPECT_EQ(groups.FindGroup("north"), 1);
  EXPECT_EQ(groups.FindGroup("missing"), -1);
}

// Name lookups fold non-ASCII letters the same under the plain C locale.
TEST(QuorvelGroups, IndexOfNameDoesNotDependOnTheCLocale) {
  QuorvelGroups groups;
  groups.AddGroup(Group("pl", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
  groups.AddGroup(Group("ru", "Москва"));
  // setlocale's result is copied into a string because a later call may reuse its buffer; the
  // locale is restored before any check.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  const int polish = groups.IndexOfName(U8("zażółć gęślą jaźń"));
  const int russian = groups.IndexOfName(U8("МОСКВА"));
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_EQ(polish, 0);
  EXPECT_EQ(russian, 1);
}

// Negative indexes and indexes past the end both give null.
TEST(QuorvelGroups, GetGroupOutsideTheRangeIsNull) {
  QuorvelGroups groups;
  groups.AddGroup(Group("a", ""));
  EXPECT_NE(groups.GetGroup(0), nullptr);
  EXPECT_EQ(groups.GetGroup(1), nullptr);
  EXPECT_EQ(groups.GetGroup(-1), nullptr);
}

struct MoveCase {
  int from;
  int to;
  bool ok;
  std::vector<const char*> expected;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.from << " to " << c.to; }

class MoveGroupCases : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveGroupCases, MovesTheRecordToTheTargetIndex) {
  QuorvelGroups groups;
  for (const char* id : {"A", "B", "C"}) groups.AddGroup(Group(id, id));
  EXPECT_EQ(groups.MoveGroup(GetParam().from, GetParam().to), GetParam().ok);
  std::vector<wxString> expected;
  for (const char* id : GetParam().expected) expected.push_back(id);
  EXPECT_EQ(Ids(groups), expected);
}

// A move takes the record out and inserts it at the target index: 0 to 2 gives B, C, A. Moving to
// the same index succeeds with no change. A target equal to the count or any negative index fails
// and leaves the order untouched.
INSTANTIATE_TEST_SUITE_P(Cases, MoveGroupCases,
                         ::testing::Values(MoveCase{0, 2, true, {"B", "C", "A"}}, MoveCase{2, 0, true, {"C", "A", "B"}},
                                           MoveCase{0, 1, true, {"B", "A", "C"}}, MoveCase{1, 1, true, {"A", "B", "C"}},
                                           MoveCase{1, 3, false, {"A", "B", "C"}},
                                           MoveCase{-1, 0, false, {"A", "B", "C"}},
                                           MoveCase{0, -1, false, {"A", "B", "C"}}));

// Add seeds the current value with the default; SetCurrentValue changes only the current value.
TEST(QuorvelParameters, AddKeepsTheArraysParallelAndStartsTheCurrentValue) {
  QuorvelParameters parameters;
  parameters.Add("year", "2024", "o.year");
  parameters.Add("city", "", "");
  ASSERT_EQ(parameters.GetCount(), 2u);
  EXPECT_EQ(parameters.values.GetCount(), 2u);
  EXPECT_EQ(parameters.filters.GetCount(), 2u);
  EXPECT_EQ(parameters.currentValues.GetCount(), 2u);
  EXPECT_EQ(parameters.GetValue(0), "2024");
  EXPECT_EQ(parameters.GetFilter(0), "o.year");
  EXPECT_EQ(parameters.GetCurrentValue(0), "2024");
  parameters.SetCurrentValue(0, "2025");
  EXPECT_EQ(parameters.GetCurrentValue(0), "2025");
  EXPECT_EQ(parameters.GetValue(0), "2024");
}

// Duplicate names are allowed, and IndexOf returns the first.
TEST(QuorvelParameters, IndexOfIsCaseSensitive) {
  QuorvelParameters parameters;
  parameters.Add("year", "1", "");
  parameters.Add("year", "2", "");
  EXPECT_EQ(parameters.IndexOf("year"), 0);
  EXPECT_EQ(parameters.IndexOf("Year"), -1);
}

// Removing index 0 shifts the other entry down in every array; an index out of range returns
// false.
TEST(QuorvelParameters, RemoveTakesTheEntryFromEveryArray) {
  QuorvelParameters parameters;
  parameters.Add("a", "1", "fa");
  parameters.Add("b", "2", "fb");
  EXPECT_TRUE(parameters.Remove(0));
  EXPECT_FALSE(parameters.Remove(5));
  ASSERT_EQ(parameters.GetCount(), 1u);
  EXPECT_EQ(parameters.GetValue(0), "2");
  EXPECT_EQ(parameters.GetFilter(0), "fb");
  EXPECT_EQ(parameters.GetCurrentValue(0), "2");
}

// For variables the filter slot always reads empty and the current value is held in
// currentFormulas.
TEST(QuorvelVariables, TheThirdArrayStaysEmpty) {
  QuorvelVariables variables;
  variables.Add("total", "return 1");
  variables.Add("other", "return 2");
  EXPECT_TRUE(variables.unused.IsEmpty());
  EXPECT_EQ(variables.GetFilter(1), "");
  EXPECT_EQ(variables.GetValue(1), "return 2");
  EXPECT_EQ(variables.GetCurrentValue(1), "return 2");
  variables.SetCurrentValue(1, "return 3");
  EXPECT_EQ(variables.currentFormulas[1], "return 3");
  EXPECT_EQ(variables.IndexOf("Total"), -1);
  EXPECT_TRUE(variables.Remove(0));
  EXPECT_EQ(variables.IndexOf("other"), 0);
  EXPECT_TRUE(variables.unused.IsEmpty());
}

// Entries added straight to names and sources have no type, scope or group id, and reading those
// gives 0 or "". Remove copes with the shorter arrays, and after both removals all of them are
// empty.
TEST(QuorvelSummaries, ShortAttributeArraysReadAsDefaults) {
  QuorvelSummaries summaries;
  summaries.Add("total", "{$o.amount}", kSummaryCount, kSummaryScopeGroup, "g");
  summaries.names.Add("loose");  // written by hand, without attributes
  summaries.sources.Add("x");
  EXPECT_EQ(summaries.IndexOf("total"), 0);
  EXPECT_EQ(summaries.GetValue(0), "{$o.amount}");
  EXPECT_EQ(summaries.GetType(0), kSummaryCount);
  EXPECT_EQ(summaries.GetScope(0), kSummaryScopeGroup);
  EXPECT_EQ(summaries.GetGroupId(0), "g");
  EXPECT_EQ(summaries.GetType(1), 0);
  EXPECT_EQ(summaries.GetScope(1), 0);
  EXPECT_EQ(summaries.GetGroupId(1), "");
  EXPECT_TRUE(summaries.Remove(1));
  EXPECT_TRUE(summaries.Remove(0));
  EXPECT_EQ(summaries.GetCount(), 0u);
  EXPECT_TRUE(summaries.types.empty() && summaries.scopes.empty() && summaries.groupIds.IsEmpty());
}

}  // namespace
