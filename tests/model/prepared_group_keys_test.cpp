/*
 * Checks PreparedGroupKeys, a table of grouping keys with one text per row and group level. Assign
 * sizes it as rows by groups, and AppendRow builds it row by row. SetKey writes a text or a cell's
 * text, and Key, KeyUtf8 and RowKeys read it back. Any position outside the table reads as an
 * empty string. SameKey compares two rows at one level, and HasKey tells a key that is present but
 * empty from one that is missing.
 */
#include "model/prepared_group_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// After Assign(3, 2), writes to row 3 or to group 2 change nothing. Group 1 is never written, yet
// HasKey is true there and SameKey treats the two empty keys as equal, so Assign makes every key
// present. The copy keeps its keys after the original is cleared.
TEST(PreparedGroupKeys, ReadsEmptyOutsideAndComparesKeys) {
  PreparedGroupKeys keys;
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(keys.Key(0, 0), "");
  keys.Assign(3, 2);
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys.GroupCount(), 2u);
  keys.SetKey(0, 0, "North");
  keys.SetKey(1, 0, "North");
  keys.SetKey(2, 0, wxString::FromUTF8("Łódź, a long region name"));
  keys.SetKey(3, 0, "outside");  // ignored
  keys.SetKey(0, 2, "outside");
  EXPECT_TRUE(keys.SameKey(0, 1, 0));
  EXPECT_FALSE(keys.SameKey(1, 2, 0));
  EXPECT_TRUE(keys.SameKey(0, 1, 1));  // both empty
  EXPECT_TRUE(keys.HasKey(0, 1));
  EXPECT_EQ(keys.Key(2, 0), wxString::FromUTF8("Łódź, a long region name"));
  EXPECT_EQ(keys.Key(3, 0), "");
  EXPECT_EQ(keys.Key(0, 2), "");

  PreparedGroupKeys copy = keys;
  keys.clear();
  EXPECT_EQ(copy.RowKeys(2), (std::vector<wxString>{wxString::FromUTF8("Łódź, a long region name"), ""}));
}

// GroupCount takes the longest appended row, here 2. A shorter row keeps only the keys it was
// given: row 0 has no key at group 1, which reads as "" but is not present.
TEST(PreparedGroupKeys, HandFilledRowsWidenToTheLongestRow) {
  PreparedGroupKeys keys;
  keys.AppendRow({"a"});
  keys.AppendRow({"b", "inner"});
  keys.AppendRow({});
  EXPECT_EQ(keys.GroupCount(), 2u);
  EXPECT_EQ(keys.RowKeys(0), (std::vector<wxString>{"a"}));
  EXPECT_EQ(keys.RowKeys(1), (std::vector<wxString>{"b", "inner"}));
  EXPECT_EQ(keys.RowKeys(2), (std::vector<wxString>{}));
  EXPECT_TRUE(keys.HasKey(1, 1));
  EXPECT_FALSE(keys.HasKey(0, 1));  // missing, though it reads empty
  EXPECT_EQ(keys.Key(0, 1), "");
}

// Equal texts compare as the same key even when a different text lies between them, as rows 0 and
// 2 do. Rewriting row 3 from "North" to "South" changes which rows match it and leaves row 2 as it
// was. A copy is unaffected by later writes to the original.
TEST(PreparedGroupKeys, RunsThatComeBackAndKeysWrittenAgain) {
  PreparedGroupKeys keys;
  keys.Assign(5, 1);
  const char* texts[] = {"North", "South", "North", "North", ""};
  for (std::size_t r = 0; r < 5; ++r) keys.SetKey(r, 0, texts[r]);
  for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(keys.Key(r, 0), texts[r]) << r;
  EXPECT_TRUE(keys.SameKey(0, 2, 0));
  EXPECT_TRUE(keys.SameKey(2, 3, 0));
  EXPECT_FALSE(keys.SameKey(1, 2, 0));
  keys.SetKey(3, 0, "South");  // written again: the old text no longer counts
  EXPECT_EQ(keys.Key(3, 0), "South");
  EXPECT_TRUE(keys.SameKey(1, 3, 0));
  EXPECT_FALSE(keys.SameKey(2, 3, 0));
  EXPECT_EQ(keys.Key(2, 0), "North");

  PreparedGroupKeys copy = keys;
  keys.SetKey(0, 0, "changed");
  EXPECT_EQ(copy.Key(0, 0), "North");
}

// A cell with no text leaves the key missing, while a cell holding the empty text gives a key that
// is present but empty. A long cell text is stored with the same UTF-8 bytes.
TEST(PreparedGroupKeys, KeysFromCells) {
  PreparedGroupKeys keys;
  keys.Assign(3, 1);
  PreparedCell longText, noText, empty;
  longText.SetText(wxString::FromUTF8("a key longer than a cell holds, ÅÃ³""dÅº"));
  empty.emplace_back();
  keys.SetKey(0, 0, longText);
  keys.SetKey(1, 0, noText);  // missing, as a hand-filled row without it
  keys.SetKey(2, 0, empty);
  EXPECT_EQ(keys.KeyUtf8(0, 0), longText.Utf8());
  EXPECT_FALSE(keys.HasKey(1, 0));
  EXPECT_EQ(keys.Key(1, 0), "");
  EXPECT_TRUE(keys.HasKey(2, 0));
  EXPECT_EQ(keys.Key(2, 0), "");
}

}  // namespace
