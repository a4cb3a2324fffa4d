#include "engine/formula_block_cache.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kSmallest = FormulaBlockCache::kSmallestKept;

constexpr int kSmallestExponent = std::countr_zero(kSmallest);

// The size class of a block of at least kSmallest bytes: 0 for kSmallest,
// then four classes from each power of two to the next, a quarter of the
// lower one apart. *made is the size the class's blocks are made with.
int ClassOf(size_t size, size_t* made) {
  if (size <= kSmallest) {
    *made = kSmallest;
    return 0;
  }
  const int exponent = std::bit_width(size - 1) - 1;  // 2^exponent < size <= 2^(exponent + 1)
  const size_t base = size_t(1) << exponent;
  const size_t quarter = base >> 2;
  const size_t step = (size - base + quarter - 1) / quarter;  // 1 to 4
  *made = base + step * quarter;
  return 1 + (exponent - kSmallestExponent) * 4 + static_cast<int>(step) - 1;
}

size_t MadeSize(int kind) {
  if (kind == 0) return kSmallest;
  const size_t base = size_t(1) << (kSmallestExponent + (kind - 1) / 4);
  return base + static_cast<size_t>((kind - 1) % 4 + 1) * (base >> 2);
}

}  // namespace

FormulaBlockCache::~FormulaBlockCache() { Trim(0); }

void* FormulaBlockCache::Resize(void* block, size_t oldSize, size_t newSize) {
  if (block && oldSize < kSmallest && newSize < kSmallest) return std::realloc(block, newSize);
  size_t made = 0;
  const int wanted = newSize < kSmallest ? -1 : ClassOf(newSize, &made);
  if (block && oldSize >= kSmallest) {
    size_t oldMade = 0;
    if (ClassOf(oldSize, &oldMade) == wanted) return block;
  }
  void* fresh = nullptr;
  if (wanted < 0) {
    fresh = std::malloc(newSize);
  } else if (wanted < kClasses && !lists_[wanted].empty()) {
    fresh = lists_[wanted].back();
    lists_[wanted].pop_back();
    kept_ -= made;
  } else {
    fresh = std::malloc(made);
  }
  if (!block) return fresh;
  // A smaller size never fails: the block is large enough as it is.
  if (!fresh) return newSize <= oldSize ? block : nullptr;
  std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
  Free(block, oldSize);
  return fresh;
}

void FormulaBlockCache::Free(void* block, size_t size) {
  size_t made = 0;
  const int kind = size < kSmallest ? -1 : ClassOf(size, &made);
  if (kind >= 0 && kind < kClasses) {
    try {
      lists_[kind].push_back(block);
      kept_ += made;
      return;
    } catch (...) {
      // No room for its entry: the block goes back instead.
    }
  }
  std::free(block);
}

void FormulaBlockCache::Trim(size_t keep) {
  for (int kind = kClasses - 1; kind >= 0 && kept_ > keep; --kind) {
    std::vector<void*>& list = lists_[kind];
    if (list.empty()) continue;
    const size_t made = MadeSize(kind);
    while (!list.empty() && kept_ > keep) {
      std::free(list.back());
      list.pop_back();
      kept_ -= made;
    }
  }
}
