#include "model/prepared_row_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Half a huge page first: a small report takes little; the blocks after
// it are whole huge pages.
constexpr std::size_t kFirstBlock = kHugePage / 2;
constexpr std::size_t kLargestGrowth = std::size_t{64} << 20;
// Released blocks kept for the next generation, at most this many bytes:
// enough for a regenerated large report to touch no new memory, small
// enough that closing a report gives most of a very large one back.
constexpr std::size_t kKeptLimit = std::size_t{256} << 20;

struct KeptBlocks {
  std::mutex mutex;
  std::vector<std::pair<char*, std::size_t>> blocks;
  std::size_t bytes = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks;  // never destroyed: rows may outlive static destruction
  return *kept;
}

char* MapBlock(std::size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Whole huge pages: a first touch costs one fault per 2 MiB, not 512.
  madvise(block, size, MADV_HUGEPAGE);
  return static_cast<char*>(block);
}

// The smallest kept block of at least size bytes, or a new one.
char* TakeBlock(std::size_t size, std::size_t* got) {
  KeptBlocks& kept = Kept();
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    auto best = kept.blocks.end();
    for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
      if (it->second >= size && (best == kept.blocks.end() || it->second < best->second)) best = it;
    }
    if (best != kept.blocks.end()) {
      char* data = best->first;
      *got = best->second;
      kept.bytes -= best->second;
      kept.blocks.erase(best);
      return data;
    }
  }
  *got = size;
  return MapBlock(size);
}

void GiveBlock(char* data, std::size_t size) {
  KeptBlocks& kept = Kept();
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.bytes + size <= kKeptLimit) {
      kept.blocks.emplace_back(data, size);
      kept.bytes += size;
      return;
    }
  }
  munmap(data, size);
}

}  // namespace

PreparedRowArena::~PreparedRowArena() {
  for (const Block& block : blocks) GiveBlock(block.data, block.size);
}

void PreparedRowArena::NewBlock(std::size_t atLeast) {
  // Each block doubles the reserve up to a cap, so a table of any size
  // takes a few dozen blocks at most.
  std::size_t size = kFirstBlock;
  if (!blocks.empty()) size = (std::clamp(reserved, kHugePage, kLargestGrowth) + kHugePage - 1) & ~(kHugePage - 1);
  if (atLeast > size) {
    if (atLeast > SIZE_MAX - kHugePage) throw std::bad_alloc();
    size = (atLeast + kHugePage - 1) & ~(kHugePage - 1);
  }
  blocks.reserve(blocks.size() + 1);
  std::size_t got = 0;
  char* data = TakeBlock(size, &got);
  if (!data) throw std::bad_alloc();
  blocks.push_back({data, got});
  reserved += got;
  next = data;
  end = data + got;
}

void* PreparedRowArena::Allocate(std::size_t size) {
  if (size > SIZE_MAX - 7) throw std::bad_alloc();
  size = (size + 7) & ~std::size_t{7};
  // Texts may have left the next free byte unaligned.
  const std::size_t pad = (8 - reinterpret_cast<std::uintptr_t>(next) % 8) % 8;
  if (static_cast<std::size_t>(end - next) < size + pad) {
    NewBlock(size);
  } else {
    next += pad;
  }
  void* out = next;
  next += size;
  return out;
}

char* PreparedRowArena::AllocateText(std::size_t size) {
  if (static_cast<std::size_t>(end - next) < size) NewBlock(size);
  char* out = next;
  next += size;
  return out;
}

void PreparedRowArena::ReleaseKeptBlocks() {
  KeptBlocks& kept = Kept();
  std::vector<std::pair<char*, std::size_t>> blocks;
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    blocks.swap(kept.blocks);
    kept.bytes = 0;
  }
  for (const auto& block : blocks) munmap(block.first, block.second);
}

std::size_t PreparedRowArena::KeptBytes() {
  KeptBlocks& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  return kept.bytes;
}
