#include "engine/formula_block_cache.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void Fill(void* block, size_t size, unsigned char seed) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void* block, size_t size, unsigned char seed) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

// A block keeps its bytes whichever way a resize moves it between small and
// kept sizes and between size classes, and holds all of its new size (the
// sanitizers' run sees a write past it).
TEST(FormulaBlockCache, ResizeKeepsTheBytes) {
  const size_t sizes[] = {100,  4095, 4096, 4097, 5000, 5100, 8192, 8193, 300000, 2500000,
                          2400000, 65536, 4096, 4095, 10, 70000, 1};
  FormulaBlockCache cache;
  size_t size = 16;
  void* block = cache.Resize(nullptr, 0, size);
  ASSERT_NE(block, nullptr);
  Fill(block, size, 1);
  unsigned char seed = 1;
  for (size_t next : sizes) {
    block = cache.Resize(block, size, next);
    ASSERT_NE(block, nullptr) << next;
    EXPECT_TRUE(Holds(block, size < next ? size : next, seed)) << size << " to " << next;
    size = next;
    Fill(block, size, ++seed);
  }
  cache.Free(block, size);
}

// A freed block of a kept size is made again for the next size of its class,
// small blocks go straight back, and Trim bounds what is kept.
TEST(FormulaBlockCache, FreedBlocksServeTheirClass) {
  FormulaBlockCache cache;
  void* text = cache.Resize(nullptr, 0, 100000);
  ASSERT_NE(text, nullptr);
  cache.Free(text, 100000);
  EXPECT_GE(cache.Kept(), 100000u);
  void* longer = cache.Resize(nullptr, 0, 100200);
  EXPECT_EQ(longer, text);
  EXPECT_EQ(cache.Kept(), 0u);
  // Within its class a block grows where it is.
  EXPECT_EQ(cache.Resize(longer, 100200, 100400), longer);

  void* small = cache.Resize(nullptr, 0, FormulaBlockCache::kSmallestKept - 1);
  ASSERT_NE(small, nullptr);
  cache.Free(small, FormulaBlockCache::kSmallestKept - 1);
  EXPECT_EQ(cache.Kept(), 0u);

  void* other = cache.Resize(nullptr, 0, 3000000);
  ASSERT_NE(other, nullptr);
  cache.Free(longer, 100400);
  cache.Free(other, 3000000);
  const size_t both = cache.Kept();
  EXPECT_GE(both, 3100400u);
  cache.Trim(both - 1);  // the largest goes first
  EXPECT_LT(cache.Kept(), 3000000u);
  EXPECT_GE(cache.Kept(), 100400u);
  cache.Trim(0);
  EXPECT_EQ(cache.Kept(), 0u);
}

// A block is held in its class's size, four sizes to a doubling from the
// smallest kept size on, and a smaller one in the size asked for: a freed
// block is kept as that many bytes.
TEST(FormulaBlockCache, BlocksAreHeldInTheirClassSize) {
  constexpr size_t kMiB = size_t{1} << 20;
  const struct {
    size_t size, held;
  } cases[] = {{1, 1},
               {4095, 4095},
               {4096, 4096},
               {4097, 5120},
               {5120, 5120},
               {5121, 6144},
               {8192, 8192},
               {8193, 10240},
               {kMiB, kMiB},
               {kMiB + 1, kMiB + kMiB / 4},
               {kMiB + kMiB / 4 + 1, kMiB + kMiB / 2},
               {2 * kMiB - 1, 2 * kMiB}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormulaBlockCache::HeldSize(c.size), c.held) << c.size;
    FormulaBlockCache cache;
    void* block = cache.Resize(nullptr, 0, c.size);
    ASSERT_NE(block, nullptr);
    cache.Free(block, c.size);
    EXPECT_EQ(cache.Kept(), c.size < FormulaBlockCache::kSmallestKept ? 0 : c.held) << c.size;
  }
}

}  // namespace
