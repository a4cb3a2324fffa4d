#pragma once
// The row pointers of a table being built. The array they grow in is the
// one the report takes at the end, so a large table is not held twice
// while it changes hands.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "model/prepared_data_types.h"

class WorkingRows {
 public:
  WorkingRows() = default;
  ~WorkingRows() { delete[] data; }
  WorkingRows(const WorkingRows&) = delete;
  WorkingRows& operator=(const WorkingRows&) = delete;

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  std::size_t capacity() const { return allocated; }
  PreparedRow& operator[](std::size_t i) { return data[i]; }
  const PreparedRow& operator[](std::size_t i) const { return data[i]; }
  PreparedRow* begin() { return data; }
  PreparedRow* end() { return data + count; }
  const PreparedRow* begin() const { return data; }
  const PreparedRow* end() const { return data + count; }

  // Throws std::bad_alloc, leaving the list as it was.
  void push_back(PreparedRow row) {
    if (count == allocated) Grow();
    data[count++] = row;
  }
  // Forgets the rows; their owner frees them.
  void clear() { count = 0; }

  // The array (entries past size() hold no rows), made by
  // NewPreparedRowArray's rules; the list is empty afterwards.
  PreparedRow* Release(std::size_t* capacityOut) {
    if (capacityOut) *capacityOut = allocated;
    count = allocated = 0;
    return std::exchange(data, nullptr);
  }

 private:
  void Grow() {
    // A row count always fits the report's int32.
    constexpr std::size_t kLargest = 2147483647u;
    if (allocated >= kLargest) throw std::bad_alloc();
    const std::size_t next = allocated ? std::min(allocated * 2, kLargest) : 64;
    PreparedRow* bigger = NewPreparedRowArray(next);
    if (count) std::memcpy(static_cast<void*>(bigger), data, count * sizeof(PreparedRow));
    delete[] data;
    data = bigger;
    allocated = next;
  }

  PreparedRow* data = nullptr;
  std::size_t count = 0;
  std::size_t allocated = 0;
};
