#include "engine/formula_block_cache.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kSmallest = FormulaBlockCache::kSmallestKept;

constexpr int kSmallestExponent = std::countr_zero(kSmallest);

// The size a class's blocks are made with: kSmallest for class 0, then four
// classes from each power of two to the next, a quarter of the lower one
// apart.
size_t MadeSize(int kind) {
  if (kind == 0) return kSmallest;
  const size_t base = size_t(1) << (kSmallestExponent + (kind - 1) / 4);
  return base + static_cast<size_t>((kind - 1) % 4 + 1) * (base >> 2);
}

// The class of a block of at least kSmallest bytes: the first whose blocks
// hold it.
int ClassOf(size_t size) {
  if (size <= kSmallest) return 0;
  const int exponent = std::bit_width(size - 1) - 1;  // 2^exponent < size <= 2^(exponent + 1)
  // This class and the next three make 1.25, 1.5, 1.75 and 2 times 2^exponent.
  int kind = 1 + (exponent - kSmallestExponent) * 4;
  while (MadeSize(kind) < size) ++kind;
  return kind;
}

}  // namespace

FormulaBlockCache::~FormulaBlockCache() { Trim(0); }

size_t FormulaBlockCache::HeldSize(size_t size) { return size < kSmallest ? size : MadeSize(ClassOf(size)); }

void* FormulaBlockCache::Resize(void* block, size_t oldSize, size_t newSize) {
  if (block && oldSize < kSmallest && newSize < kSmallest) return std::realloc(block, newSize);
  const int wanted = newSize < kSmallest ? -1 : ClassOf(newSize);
  if (block && oldSize >= kSmallest && ClassOf(oldSize) == wanted) return block;
  void* fresh = nullptr;
  if (wanted < 0) {
    fresh = std::malloc(newSize);
  } else if (wanted < kClasses && !lists_[wanted].empty()) {
    fresh = lists_[wanted].back();
    lists_[wanted].pop_back();
    kept_ -= MadeSize(wanted);
  } else {
    fresh = std::malloc(MadeSize(wanted));
  }
  if (!block) return fresh;
  // A smaller size never fails: the block is large enough as it is.
  if (!fresh) return newSize <= oldSize ? block : nullptr;
  std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
  Free(block, oldSize);
  return fresh;
}

void FormulaBlockCache::Free(void* block, size_t size) {
  const int kind = size < kSmallest ? -1 : ClassOf(size);
  if (kind >= 0 && kind < kClasses) {
    try {
      lists_[kind].push_back(block);
      kept_ += MadeSize(kind);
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
