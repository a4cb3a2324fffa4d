#pragma once
// The memory of one generation's rows: a few large blocks that rows and
// their long texts are cut from, released together. A large report has
// millions of rows, and one heap block each cost both bookkeeping and, on
// a fresh process, a page fault for every few rows; blocks here ask for
// huge pages. Released blocks are kept (up to a bound) for the next
// generation, so regenerating a report reuses memory already touched.

#include <cstddef>
#include <vector>

class PreparedRowArena {
 public:
  PreparedRowArena() = default;
  ~PreparedRowArena();
  PreparedRowArena(const PreparedRowArena&) = delete;
  PreparedRowArena& operator=(const PreparedRowArena&) = delete;

  // size bytes aligned to 8; throws std::bad_alloc when there is no memory.
  void* Allocate(std::size_t size);
  // size bytes for a text, not aligned, so texts lie back to back.
  char* AllocateText(std::size_t size);
  // The bytes of the blocks taken so far.
  std::size_t ReservedBytes() const { return reserved; }

  // Frees the blocks kept for reuse (tests, and callers about to need memory).
  static void ReleaseKeptBlocks();
  static std::size_t KeptBytes();

 private:
  struct Block {
    char* data;
    std::size_t size;
  };
  void NewBlock(std::size_t atLeast);

  std::vector<Block> blocks;
  char* next = nullptr;
  char* end = nullptr;
  std::size_t reserved = 0;
};
