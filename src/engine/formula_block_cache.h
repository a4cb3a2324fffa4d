#pragma once
// The blocks a formula state frees, kept for its next allocations. Building a
// text line by line frees the last text at every line, and the collector
// frees such texts in batches of megabytes: handed back to the C library,
// they go back to the system and are faulted in again a few steps later,
// which costs more than the copying itself (and far more under the
// sanitizers' allocator).

#include <cstddef>
#include <vector>

class FormulaBlockCache {
 public:
  FormulaBlockCache() = default;
  ~FormulaBlockCache();
  FormulaBlockCache(const FormulaBlockCache&) = delete;
  FormulaBlockCache& operator=(const FormulaBlockCache&) = delete;

  // realloc's contract for a block last given oldSize bytes (null: none):
  // a block of newSize bytes (not 0) holding the old one's bytes, or null
  // with the old block left as it was (never for a smaller size). A block
  // from here must come back with the size it was last given.
  void* Resize(void* block, size_t oldSize, size_t newSize);
  void Free(void* block, size_t size);
  // Gives kept blocks back to the C library, largest first, until at most
  // keep bytes are kept.
  void Trim(size_t keep);
  size_t Kept() const { return kept_; }
  // The bytes a block given size bytes holds: its class's size from
  // kSmallestKept on, the size itself below.
  static size_t HeldSize(size_t size);

  // Blocks of this size and more are made a little larger, four sizes to a
  // doubling, so that a freed one fits the next, slightly longer, text.
  static constexpr size_t kSmallestKept = 4096;

 private:
  static constexpr int kClasses = 73;  // up to 1 GiB
  std::vector<void*> lists_[kClasses];
  size_t kept_ = 0;
};
