/*
 * Checks PreparedRowArena, which serves row memory from large blocks. NewPreparedRow with an arena
 * places the cells and their text block there. AdoptPreparedRowArena gives the arena to a row
 * array, so the array keeps it alive until DeletePreparedRows. When an arena is destroyed, its
 * blocks go to a pool, counted by KeptBytes, that the next arena draws from until
 * ReleaseKeptBlocks frees them. Tests that check the pool start by emptying it, since it outlives
 * any single arena.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/prepared_data_types.h"
#include "model/prepared_row_arena.h"

namespace {

// 5000 texts of up to about 730 bytes, three cells per row, fill more than one block. Each row
// starts at an address aligned for PreparedCell.
TEST(PreparedRowArena, RowsAcrossManyBlocksKeepTheirTexts) {
  PreparedRowArena::ReleaseKeptBlocks();
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back("a long text of row number " + std::to_string(i) + std::string(i % 700, 'x'));
  std::unique_ptr<PreparedRowArena> arena = std::make_unique<PreparedRowArena>();
  PreparedRow* rows = NewPreparedRowArray(texts.size());
  for (std::size_t r = 0; r < texts.size(); ++r) {
    char* bytes = nullptr;
    PreparedRow row = NewPreparedRow(*arena, 3, texts[r].size(), &bytes);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(row) % alignof(PreparedCell), 0u);
    std::memcpy(bytes, texts[r].data(), texts[r].size());
    row[0].BorrowUtf8(bytes, texts[r].size());
    row[1].SetUtf8("short", 5);
    // A text the cell owns itself, freed when the array goes.
    row[2].SetText(wxString::FromUTF8(texts[r]));
    rows[r] = row;
  }
  EXPECT_GT(arena->ReservedBytes(), std::size_t{2} << 20);  // more than one block
  // The arena moves into the array before the rows are read, so the borrowed texts stay valid once
  // the local pointer is gone. DeletePreparedRows then frees the owned texts and the arena.
  AdoptPreparedRowArena(rows, std::move(arena));
  for (std::size_t r = 0; r < texts.size(); ++r) {
    ASSERT_EQ(rows[r][0].Utf8(), texts[r]) << r;
    ASSERT_EQ(rows[r][1].Utf8(), "short");
    ASSERT_EQ(rows[r][2].Utf8(), texts[r]);
  }
  DeletePreparedRows(rows, static_cast<std::int32_t>(texts.size()));
}

// The second arena makes the same 20000 requests of 200 bytes. It reserves exactly what the first
// one left in the pool, and it drains the pool to zero.
TEST(PreparedRowArena, ReleasedBlocksServeTheNextArena) {
  PreparedRowArena::ReleaseKeptBlocks();
  std::size_t reserved = 0;
  {
    PreparedRowArena arena;
    for (int i = 0; i < 20000; ++i) arena.Allocate(200);
    reserved = arena.ReservedBytes();
  }
  EXPECT_EQ(PreparedRowArena::KeptBytes(), reserved);
  {
    PreparedRowArena arena;
    for (int i = 0; i < 20000; ++i) arena.Allocate(200);
    EXPECT_EQ(arena.ReservedBytes(), reserved);
    EXPECT_EQ(PreparedRowArena::KeptBytes(), 0u);  // all taken again, none new
  }
  PreparedRowArena::ReleaseKeptBlocks();
  EXPECT_EQ(PreparedRowArena::KeptBytes(), 0u);
}

// A 5 MiB request gets its own allocation and can be written in full. A 3-byte request made after
// it still comes back 8-byte aligned.
TEST(PreparedRowArena, AllocationLargerThanABlockGetsItsOwn) {
  PreparedRowArena arena;
  char* small = static_cast<char*>(arena.Allocate(10));
  char* big = static_cast<char*>(arena.Allocate(std::size_t{5} << 20));
  std::memset(big, 1, std::size_t{5} << 20);
  std::memset(small, 2, 10);
  EXPECT_EQ(big[(std::size_t{5} << 20) - 1], 1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(arena.Allocate(3)) % 8, 0u);
}

// One row comes from the arena and one is added by hand from the heap, and rows[2] stays null.
// Only the first two rows are passed to DeletePreparedRows. Afterwards the arena's blocks are in
// the pool.
TEST(PreparedRowArena, HeapRowsAndArenaRowsShareAnArray) {
  PreparedRowArena::ReleaseKeptBlocks();
  auto arena = std::make_unique<PreparedRowArena>();
  PreparedRow* rows = NewPreparedRowArray(3);
  rows[0] = NewPreparedRow(*arena, 1);
  rows[1] = NewPreparedRow(1);  // added by hand
  rows[0][0].SetUtf8("arena", 5);
  rows[1][0].SetUtf8("heap", 4);
  AdoptPreparedRowArena(rows, std::move(arena));
  EXPECT_EQ(rows[2], nullptr);
  EXPECT_EQ(rows[0][0].Utf8(), "arena");
  EXPECT_EQ(rows[1][0].Utf8(), "heap");
  DeletePreparedRows(rows, 2);
  EXPECT_GT(PreparedRowArena::KeptBytes(), 0u);
  PreparedRowArena::ReleaseKeptBlocks();
}

}  // namespace
