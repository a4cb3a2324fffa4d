#include "model/prepared_group_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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

}  // namespace
