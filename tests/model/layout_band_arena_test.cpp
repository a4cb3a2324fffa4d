// The arena of a large layout's band arrays and the allocator over it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/layout_band_arena.h"
#include "model/layout_types.h"

namespace {

LayoutBand Band(std::int32_t row) {
  LayoutBand band;
  band.row = row;
  band.y = row * 10;
  band.height = 10;
  return band;
}

TEST(LayoutBandArena, TakesAlignedMemoryAcrossBlocksUntilSealed) {
  LayoutBandArena arena(1);
  void* a = arena.Take(3, 1);
  void* b = arena.Take(64, 32);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 32, 0u);
  // Larger than a block: a block of its own.
  void* big = arena.Take(std::size_t{5} << 20, 8);
  ASSERT_NE(big, nullptr);
  static_cast<char*>(big)[(std::size_t{5} << 20) - 1] = 1;
  EXPECT_TRUE(arena.Holds(a));
  EXPECT_TRUE(arena.Holds(big));
  int local = 0;
  EXPECT_FALSE(arena.Holds(&local));
  EXPECT_EQ(arena.UsedBytes(), (std::size_t{5} << 20) + 64 + 32);
  arena.Seal();
  EXPECT_EQ(arena.Take(8, 8), nullptr);
  EXPECT_TRUE(arena.Holds(b));
}

TEST(LayoutBandAllocator, GrowingPastASealedArenaMovesToTheHeap) {
  auto arena = std::make_shared<LayoutBandArena>(1);
  LayoutBandVector bands{LayoutBandAllocator<LayoutBand>(arena)};
  for (std::int32_t r = 0; r < 4; ++r) bands.push_back(Band(r));
  EXPECT_TRUE(arena->Holds(bands.data()));
  arena->Seal();
  for (std::int32_t r = 4; r < 1000; ++r) bands.push_back(Band(r));
  EXPECT_FALSE(arena->Holds(bands.data()));
  for (std::int32_t r = 0; r < 1000; ++r) ASSERT_EQ(bands[static_cast<size_t>(r)].y, r * 10);
}

// The arena's blocks are unmapped with it: a page that still pointed into
// them would fault when read.
TEST(LayoutBandAllocator, CopiesOwnTheirBandsAndMovesKeepTheArena) {
  std::vector<LayoutPage> copied, moved;
  {
    auto arena = std::make_shared<LayoutBandArena>(1);
    std::vector<LayoutPage> pages;
    for (std::int32_t p = 0; p < 100; ++p) {
      LayoutPage page{LayoutBandVector(LayoutBandAllocator<LayoutBand>(arena))};
      for (std::int32_t r = 0; r < 50; ++r) page.bands.push_back(Band(p * 50 + r));
      pages.push_back(std::move(page));
    }
    arena->Seal();
    ASSERT_TRUE(arena->Holds(pages.front().bands.data()));
    copied = pages;
    EXPECT_FALSE(arena->Holds(copied.front().bands.data()));
    moved = std::move(pages);
    pages.clear();
  }
  // The copy keeps nothing of the arena; the moved pages keep it alive.
  moved.erase(moved.begin() + 1, moved.end());
  for (std::int32_t p = 0; p < 100; ++p)
    for (std::int32_t r = 0; r < 50; ++r)
      ASSERT_EQ(copied[static_cast<size_t>(p)].bands[static_cast<size_t>(r)].row, p * 50 + r);
  copied = moved;  // copy-assigned: the target keeps its own allocator
  moved.clear();
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].bands.back().row, 49);
}

}  // namespace
