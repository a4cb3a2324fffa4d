/*
 * Allocates and frees prepared rows as single blocks. Each block holds an 8-byte RowHeader, then
 * the zeroed cells, then optional text bytes, and comes either from malloc or from a
 * PreparedRowArena. Callers see only the cell pointer; DeletePreparedRow steps back one header to
 * read the cell count and whether to free the block. A process-wide registry, keyed by the row
 * array's pointer, ties each arena to a row array. DeletePreparedRows uses it to free the rows,
 * then the array by delete[], then the adopted arena, in that order.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "model/prepared_data_types.h"
#include "model/prepared_row_arena.h"

namespace {

// Before the cells: their count, so the block can be taken apart again,
// and whether the block belongs to an arena (freed with it, not alone).
struct alignas(8) RowHeader {
  // A uint32 count, which is why RowBytes refuses more columns than uint32 can hold.
  std::uint32_t cellCount;
  std::uint32_t inArena;
};
// The header is 8 bytes and cells need at most 8-byte alignment, so cells placed right after the
// header are aligned whenever the block is.
static_assert(sizeof(RowHeader) == 8 && alignof(PreparedCell) <= 8);

// The arenas of row arrays, by array: a row array stays a plain array
// (its owners may free one without rows by delete[]).
struct ArenaRegistry {
  std::mutex mutex;
  std::unordered_map<PreparedRow*, std::unique_ptr<PreparedRowArena>> arenas;
};

ArenaRegistry& Arenas() {
  static ArenaRegistry* registry = new ArenaRegistry;  // never destroyed: reports may outlive statics
  return *registry;
}

constexpr std::size_t kMaxBytes = std::numeric_limits<std::size_t>::max();

// Puts the header-plus-cells size in *cellBytes and returns that size plus textBytes. For example,
// 3 columns and 10 text bytes give 8 + 3 * sizeof(PreparedCell), then + 10. It throws bad_alloc
// when adding textBytes would overflow size_t.
std::size_t RowBytes(std::size_t columnCount, std::size_t textBytes, std::size_t* cellBytes) {
  if (columnCount > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  *cellBytes = sizeof(RowHeader) + columnCount * sizeof(PreparedCell);
  if (textBytes > kMaxBytes - *cellBytes) throw std::bad_alloc();
  return *cellBytes + textBytes;
}

PreparedRow PlaceRow(void* block, std::size_t columnCount, std::size_t cellBytes, bool inArena, char** texts) {
  auto* header = new (block) RowHeader{static_cast<std::uint32_t>(columnCount), inArena ? 1u : 0u};
  auto* cells = reinterpret_cast<PreparedCell*>(header + 1);
  // An empty cell is all zero bytes.
  std::memset(static_cast<void*>(cells), 0, columnCount * sizeof(PreparedCell));
  // The text area begins right after the last cell.
  if (texts) *texts = static_cast<char*>(block) + cellBytes;
  return cells;
}

}  // namespace

PreparedRow NewPreparedRow(std::size_t columnCount, std::size_t textBytes, char** texts) {
  std::size_t cellBytes = 0;
  const std::size_t bytes = RowBytes(columnCount, textBytes, &cellBytes);
  void* block = std::malloc(bytes);
  // malloc reports failure with null, so the failure is turned into the bad_alloc the header
  // promises.
  if (!block) throw std::bad_alloc();
  return PlaceRow(block, columnCount, cellBytes, false, texts);
}

PreparedRow NewPreparedRow(PreparedRowArena& arena, std::size_t columnCount, std::size_t textBytes, char** texts) {
  std::size_t cellBytes = 0;
  const std::size_t bytes = RowBytes(columnCount, textBytes, &cellBytes);
  return PlaceRow(arena.Allocate(bytes), columnCount, cellBytes, true, texts);
}

void DeletePreparedRow(PreparedRow row) {
  if (!row) return;
  RowHeader* header = reinterpret_cast<RowHeader*>(row) - 1;
  // Each cell's destructor runs here. An arena row's memory stays in place until its arena is
  // destroyed.
  for (std::uint32_t c = 0; c < header->cellCount; ++c) row[c].~PreparedCell();
  if (!header->inArena) std::free(header);
}

void AdoptPreparedRowArena(PreparedRow* rows, std::unique_ptr<PreparedRowArena> arena) {
  if (!rows || !arena) return;
  std::unique_ptr<PreparedRowArena> old;
  ArenaRegistry& registry = Arenas();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::unique_ptr<PreparedRowArena>& slot = registry.arenas[rows];
  // A second arena adopted for the same array replaces the first. The old one sits in a local
  // declared before the lock, so it is destroyed after the mutex is released.
  old = std::move(slot);
  slot = std::move(arena);
}

void DeletePreparedRows(PreparedRow* rows, std::int32_t rowCount) {
  if (!rows) return;
  // Rows are destroyed first, while the arena holding their blocks still exists.
  for (std::int32_t i = 0; i < rowCount; ++i) DeletePreparedRow(rows[i]);
  std::unique_ptr<PreparedRowArena> arena;
  {
    ArenaRegistry& registry = Arenas();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.arenas.find(rows);
    if (found != registry.arenas.end()) {
      // The arena leaves the registry under the lock. Its destructor runs when the function
      // returns, after delete[] and outside the lock.
      arena = std::move(found->second);
      registry.arenas.erase(found);
    }
  }
  delete[] rows;
}
