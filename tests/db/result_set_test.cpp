/*
 * Checks that LegacyResultCollector packs streamed rows into a ResultSet holding all cell text in
 * one byte arena, plus an offset and a length per cell, with length -1 marking NULL. Rows go in
 * through BeginResultSet, Row and EndResultSet in that order. They are read back through CellAt,
 * IsNull and GetCellText.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/legacy_result_collector.h"
#include "db/result_set.h"

namespace {

// Length is the strlen of the text, so its UTF-8 byte count rather than its character count.
StreamCell Text(const char* text) { return StreamCell{text, static_cast<uint32_t>(std::strlen(text)), false}; }
StreamCell Null() { return StreamCell{nullptr, 0, true}; }

std::vector<ResultColumn> Columns(size_t count) {
  std::vector<ResultColumn> columns;
  for (size_t i = 0; i < count; ++i) columns.push_back({wxString::Format("c%zu", i), "TEXT"});
  return columns;
}

TEST(ResultSet, ArenaHoldsCellsAndNullsKeepTheirMarker) {
  QueryResult result;
  LegacyResultCollector collector(&result);
  wxString error;
  ASSERT_TRUE(collector.BeginResultSet(Columns(3), &error));
  const StreamCell row1[] = {Text("abc"), Null(), Text("")};
  const StreamCell row2[] = {Text("zażółć"), Text("1"), Null()};
  ASSERT_TRUE(collector.Row(row1, 3, &error));
  ASSERT_TRUE(collector.Row(row2, 3, &error));
  ASSERT_TRUE(collector.EndResultSet(-1, &error));

  ASSERT_EQ(result.sets.size(), 1u);
  const ResultSet& set = result.sets[0];
  EXPECT_EQ(set.rowCount, 2u);
  EXPECT_EQ(set.ColumnCount(), 3u);
  EXPECT_EQ(set.cells.size(), 6u);
  // Only non-null text reaches the arena: 3 bytes for "abc", none for the empty string or the
  // nulls, the UTF-8 bytes of the second row's first cell, and 1 byte for "1".
  EXPECT_EQ(set.arena.size(), 3u + std::strlen("zażółć") + 1u);
  EXPECT_EQ(set.CellAt(0, 0).offset, 0u);
  EXPECT_EQ(set.CellAt(0, 0).length, 3);
  // NULL is stored as length -1 while the empty string keeps length 0, so IsNull tells them apart
  // even though GetCellText returns an empty string for both.
  EXPECT_EQ(set.CellAt(0, 1).length, -1);
  EXPECT_EQ(set.CellAt(0, 2).length, 0);
  EXPECT_TRUE(set.IsNull(0, 1));
  EXPECT_FALSE(set.IsNull(0, 2));
  EXPECT_EQ(GetCellText(set, 0, 0), "abc");
  EXPECT_EQ(GetCellText(set, 0, 1), "");
  EXPECT_EQ(GetCellText(set, 0, 2), "");
  EXPECT_EQ(GetCellText(set, 1, 0), wxString::FromUTF8("zażółć"));
  EXPECT_EQ(GetCellText(set, 1, 1), "1");
  EXPECT_EQ(result.affected, -1);
}

TEST(ResultSet, OutOfRangeAndBrokenEntriesReadAsNullOrEmpty) {
  ResultSet empty;
  // A default set has no cells, and CellAt answers an out-of-range read with length -1 instead of
  // failing.
  EXPECT_EQ(empty.CellAt(0, 0).length, -1);
  EXPECT_EQ(GetCellText(empty, 0, 0), "");

  ResultSet set;
  set.columns = Columns(1);
  set.rowCount = 2;
  set.arena = {'o', 'k', '\xff', '\xfe'};
  // Cells are {offset, length} into the arena: {0, 2} covers "ok", and {2, 2} covers the bytes
  // 0xFF and 0xFE, which cannot occur in UTF-8.
  set.cells = {{0, 2}, {2, 2}};
  EXPECT_EQ(GetCellText(set, 0, 0), "ok");
  EXPECT_EQ(GetCellText(set, 1, 0), "");  // not UTF-8
  EXPECT_EQ(set.CellAt(2, 0).length, -1);
  EXPECT_EQ(set.CellAt(0, 1).length, -1);
  set.cells[0] = {3, 5};  // beyond the arena
  // Offset 3 plus length 5 ends at byte 8 of a 4-byte arena, so the cell reads as empty.
  EXPECT_EQ(GetCellText(set, 0, 0), "");
}

TEST(LegacyResultCollector, StatementWithoutColumnsSetsAffectedOnly) {
  QueryResult result;
  LegacyResultCollector collector(&result);
  wxString error;
  ASSERT_TRUE(collector.BeginResultSet({}, &error));
  ASSERT_TRUE(collector.EndResultSet(4, &error));
  ASSERT_TRUE(collector.BeginResultSet(Columns(1), &error));
  ASSERT_TRUE(collector.EndResultSet(-1, &error));
  // The column-less set is not kept, only its affected count 4, and the later set's -1 does not
  // overwrite it.
  EXPECT_EQ(result.sets.size(), 1u);
  EXPECT_EQ(result.affected, 4);
}

// Each row reserved exactly its own room before, so every row moved the
// whole buffer: buffering turned quadratic in the row count.
TEST(LegacyResultCollector, BuffersGrowGeometrically) {
  QueryResult result;
  LegacyResultCollector collector(&result);
  wxString error;
  ASSERT_TRUE(collector.BeginResultSet(Columns(4), &error));
  const ResultSet& set = result.sets[0];
  // Four cells a row makes 80000 cells; doubling from one cell passes that in about 17
  // reallocations, so 40 allows slack, while reserving per row would change capacity on every row.
  constexpr uint32_t kRows = 20000;
  int cellMoves = 0;
  int arenaMoves = 0;
  for (uint32_t r = 0; r < kRows; ++r) {
    const std::string number = std::to_string(r);
    const StreamCell row[] = {Text(number.c_str()), Text("ab"), Null(), Text("")};
    // Capacities are read before each Row so that any change after it counts as one reallocation.
    const size_t cellCapacity = set.cells.capacity();
    const size_t arenaCapacity = set.arena.capacity();
    ASSERT_TRUE(collector.Row(row, 4, &error)) << error;
    cellMoves += set.cells.capacity() != cellCapacity;
    arenaMoves += set.arena.capacity() != arenaCapacity;
  }
  ASSERT_TRUE(collector.EndResultSet(-1, &error));
  EXPECT_LE(cellMoves, 40);
  EXPECT_LE(arenaMoves, 40);
  ASSERT_EQ(set.rowCount, kRows);
  for (uint32_t r = 0; r < kRows; r += 997) {
    EXPECT_EQ(GetCellText(set, r, 0), wxString::Format("%u", r));
    EXPECT_EQ(GetCellText(set, r, 1), "ab");
    EXPECT_TRUE(set.IsNull(r, 2));
    EXPECT_EQ(set.CellAt(r, 3).length, 0);
  }
}

TEST(LegacyResultCollector, RefusesMalformedRows) {
  QueryResult result;
  LegacyResultCollector collector(&result);
  wxString error;
  const StreamCell one[] = {Text("a")};
  EXPECT_FALSE(collector.Row(one, 1, &error));
  EXPECT_EQ(error, "SQLite streamed row has an invalid column count.");
  ASSERT_TRUE(collector.BeginResultSet(Columns(2), &error));
  EXPECT_FALSE(collector.Row(one, 1, &error));
  EXPECT_EQ(error, "SQLite streamed row has an invalid column count.");
  EXPECT_FALSE(collector.Row(nullptr, 2, &error));
  EXPECT_EQ(error, "SQLite streamed row data is null.");
  // The data is null while the null flag is clear and the length claims 3 bytes.
  const StreamCell broken[] = {Text("a"), StreamCell{nullptr, 3, false}};
  EXPECT_FALSE(collector.Row(broken, 2, &error));
  EXPECT_EQ(error, "SQLite streamed cell data is null.");
  // Nothing remains of the refused rows, not even the valid first cell of the broken one.
  EXPECT_EQ(result.sets[0].rowCount, 0u);
  EXPECT_TRUE(result.sets[0].cells.empty());

  LegacyResultCollector noTarget(nullptr);
  EXPECT_FALSE(noTarget.BeginResultSet(Columns(1), &error));
  EXPECT_EQ(error, "SQLite result target is null.");
}

}  // namespace
