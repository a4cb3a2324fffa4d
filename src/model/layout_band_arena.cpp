/*
 * Hands out band memory from anonymous mappings aligned to 2 MiB huge pages. Take bumps through
 * the newest block and opens a new one when room or the limit runs out. LendBlock gives the caller
 * a fresh block whose takes begin only after StartTakesAt. Seal stops all takes and unmaps whole
 * huge pages outside each block's taken range. Memory is never freed piecemeal: the destructor
 * unmaps every block.
 */
#include "model/layout_band_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Needs kHugePage to be a power of two. 1 byte and 2 MiB both round to 2 MiB, and 2 MiB + 1 rounds
// to 4 MiB.
std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// size bytes (whole huge pages) on a huge-page boundary, so that all of the
// block can be given huge pages.
char* MapAligned(std::size_t size) {
  // One extra huge page is mapped so that an aligned start lies inside the mapping; the slack
  // before and after it is then unmapped.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  // The tail is kHugePage minus the head: a start 0.5 MiB past a boundary trims 1.5 MiB before and
  // 0.5 MiB after.
  const std::uintptr_t tail = start + size + kHugePage - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  // The result is ignored, since the advice is optional and the block works with normal pages.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(aligned);
}

}  // namespace

LayoutBandArena::LayoutBandArena(std::size_t blockBytes) : blockBytes_(Rounded(std::max(blockBytes, kHugePage))) {}

LayoutBandArena::~LayoutBandArena() {
  for (const Block& block : blocks_) munmap(block.data, block.size);
}

bool LayoutBandArena::NewBlock(std::size_t atLeast) {
  // Refuses sizes whose rounding up to a huge page would overflow.
  if (atLeast > static_cast<std::size_t>(-1) - kHugePage) return false;
  const std::size_t size = std::max(blockBytes_, Rounded(atLeast));
  char* data = MapAligned(size);
  if (!data) return false;
  // If recording the block throws, the mapping is released rather than lost.
  try {
    blocks_.push_back({data, size, 0, 0});
  } catch (...) {
    munmap(data, size);
    return false;
  }
  return true;
}

void* LayoutBandArena::Take(std::size_t bytes, std::size_t align) {
  if (sealed_ || bytes == 0) return nullptr;
  if (!blocks_.empty()) {
    Block& block = blocks_.back();
    // Rounding up like this needs align to be a power of two.
    const std::size_t start = (block.used + align - 1) & ~(align - 1);
    // The limit applies only when it lies inside the newest block. Otherwise the block's full size
    // bounds the take.
    const std::size_t end = limit_ && limit_ >= block.data && limit_ <= block.data + block.size
                                ? static_cast<std::size_t>(limit_ - block.data)
                                : block.size;
    // start <= end covers alignment pushing start past the limit. When the take does not fit, the
    // rest of the block stays unused.
    if (start <= end && end - start >= bytes) {
      block.used = start + bytes;
      return block.data + start;
    }
  }
  // The new block starts on a huge-page boundary, which meets any smaller alignment.
  if (!NewBlock(bytes)) return nullptr;
  Block& block = blocks_.back();
  block.used = bytes;
  return block.data;
}

char* LayoutBandArena::LendBlock(std::size_t size) {
  if (sealed_ || !NewBlock(size)) return nullptr;
  Block& block = blocks_.back();
  block.first = block.used = block.size;  // nothing to take until StartTakesAt
  return block.data;
}

void LayoutBandArena::StartTakesAt(char* from) {
  if (blocks_.empty()) return;
  Block& block = blocks_.back();
  // from may equal the block's end, which leaves nothing to take.
  if (from < block.data || from > block.data + block.size) return;
  block.first = block.used = static_cast<std::size_t>(from - block.data);
}

bool LayoutBandArena::Holds(const void* p) const {
  const char* c = static_cast<const char*>(p);
  for (const Block& block : blocks_)
    if (c >= block.data && c < block.data + block.size) return true;
  return false;
}

void LayoutBandArena::Seal() {
  sealed_ = true;
  limit_ = nullptr;
  // Only what was taken stays mapped, in whole huge pages.
  for (Block& block : blocks_) {
    // Keeps the range from the huge page holding first up to used rounded up, and always at least
    // one page. Example: first 3 MiB and used 5 MiB in an 8 MiB block keeps 2 to 6 MiB, after
    // which first is 1 MiB and used is 3 MiB.
    const std::size_t below = block.first & ~(kHugePage - 1);
    const std::size_t above = std::max(Rounded(block.used), below + kHugePage);
    if (above < block.size) {
      munmap(block.data + above, block.size - above);
      block.size = above;
    }
    if (below > 0) {
      munmap(block.data, below);
      block.data += below;
      block.size -= below;
      block.first -= below;
      block.used -= below;
    }
  }
}

std::size_t LayoutBandArena::UsedBytes() const {
  std::size_t used = 0;
  // A lent block counts nothing until takes start there, and the part filled by the borrower is
  // never counted.
  for (const Block& block : blocks_) used += block.used - block.first;
  return used;
}
