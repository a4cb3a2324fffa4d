#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "model/prepared_data_types.h"

namespace {

// Before the cells: their count, so the block can be taken apart again.
struct alignas(16) RowHeader {
  std::size_t cellCount;
};

constexpr std::size_t kMaxBytes = std::numeric_limits<std::size_t>::max();

}  // namespace

PreparedRow NewPreparedRow(std::size_t columnCount, std::size_t textBytes, char** texts) {
  if (columnCount > (kMaxBytes - sizeof(RowHeader)) / sizeof(PreparedCell)) throw std::bad_alloc();
  const std::size_t cellBytes = sizeof(RowHeader) + columnCount * sizeof(PreparedCell);
  if (textBytes > kMaxBytes - cellBytes) throw std::bad_alloc();
  void* block = std::malloc(cellBytes + textBytes);
  if (!block) throw std::bad_alloc();
  auto* header = new (block) RowHeader{columnCount};
  auto* cells = reinterpret_cast<PreparedCell*>(header + 1);
  for (std::size_t c = 0; c < columnCount; ++c) new (cells + c) PreparedCell();
  if (texts) *texts = static_cast<char*>(block) + cellBytes;
  return cells;
}

void DeletePreparedRow(PreparedRow row) {
  if (!row) return;
  RowHeader* header = reinterpret_cast<RowHeader*>(row) - 1;
  for (std::size_t c = 0; c < header->cellCount; ++c) row[c].~PreparedCell();
  std::free(header);
}
