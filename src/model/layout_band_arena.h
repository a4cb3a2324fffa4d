#pragma once
// The memory of a large layout's band arrays: every page's bands cut from a
// few blocks in huge pages, released when the last page goes. A layout of
// 10,000 pages otherwise takes 10,000 heap blocks of fresh memory, a page
// fault for every two pages, and on a virtual machine a fault costs more
// than placing the bands.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

class LayoutBandArena {
 public:
  // Blocks of at least blockBytes (rounded to whole huge pages).
  explicit LayoutBandArena(std::size_t blockBytes);
  ~LayoutBandArena();
  LayoutBandArena(const LayoutBandArena&) = delete;
  LayoutBandArena& operator=(const LayoutBandArena&) = delete;

  // bytes aligned to align, or null when sealed or out of memory (the
  // caller then takes heap memory).
  void* Take(std::size_t bytes, std::size_t align);
  // A new block of size bytes (whole huge pages) lent to the caller, which
  // may fill its top and then let takes start at from, below the part it
  // still reads; null when out of memory. Takes stay below the limit
  // (null: none) and go on in a new block past it.
  char* LendBlock(std::size_t size);
  void StartTakesAt(char* from);
  void SetLimit(const char* limit) { limit_ = limit; }
  bool Holds(const void* p) const;
  // No more takes, so the blocks can be read from any thread; whole huge
  // pages past the last take go back.
  void Seal();
  std::size_t UsedBytes() const;

 private:
  struct Block {
    char* data;
    std::size_t size;
    std::size_t first;  // takes start here
    std::size_t used;   // and end here
  };
  bool NewBlock(std::size_t atLeast);

  std::vector<Block> blocks_;
  std::size_t blockBytes_;
  const char* limit_ = nullptr;
  bool sealed_ = false;
};

// Allocates from the arena it was given, else from the heap. A copied
// array takes heap memory, so copies never keep an arena alive; a moved
// one keeps its arena.
template <class T>
class LayoutBandAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  LayoutBandAllocator() noexcept = default;
  explicit LayoutBandAllocator(std::shared_ptr<LayoutBandArena> arena) noexcept : arena_(std::move(arena)) {}
  template <class U>
  LayoutBandAllocator(const LayoutBandAllocator<U>& other) noexcept : arena_(other.arena_) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (arena_)
      if (void* p = arena_->Take(n * sizeof(T), alignof(T))) return static_cast<T*>(p);
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept {
    if (arena_ && arena_->Holds(p)) return;  // released with the arena
    ::operator delete(p);
  }
  LayoutBandAllocator select_on_container_copy_construction() const noexcept { return LayoutBandAllocator(); }

  template <class U>
  bool operator==(const LayoutBandAllocator<U>& other) const noexcept {
    return arena_ == other.arena_;
  }
  template <class U>
  bool operator!=(const LayoutBandAllocator<U>& other) const noexcept {
    return arena_ != other.arena_;
  }

 private:
  template <class U>
  friend class LayoutBandAllocator;
  std::shared_ptr<LayoutBandArena> arena_;
};
