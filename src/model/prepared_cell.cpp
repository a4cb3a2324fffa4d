/*
 * Encodes texts into the 8-byte PreparedCell word and manages where their bytes live. Prepare
 * chooses the storage for a given byte count: inside the word for up to 7 bytes, a heap block with
 * its size kept in the word for up to 0x1FFF bytes, or otherwise a heap block whose first 8 bytes
 * hold the size. SetUtf8 and SetText fill the room Prepare returns. Copies and moves never leave
 * two cells owning one block, and borrowed bytes become owned when copied or moved, so each cell's
 * Release frees only its own block.
 */
#include "model/prepared_cell.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/utf8_text.h"

namespace {

std::size_t EncodedSize(std::uint32_t c) {
  // For example, U+00E9 takes 2 bytes, U+20AC 3 and U+1F600 4.
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;  // a lone surrogate becomes U+FFFD, also 3
  if (c <= 0x10FFFF) return 4;
  return 3;  // U+FFFD
}

}  // namespace

std::size_t PreparedUtf8Size(const wxString& text) {
  const wxStringCharType* p = text.wx_str();
  const std::size_t n = text.length();
  std::size_t size = 0;
  // Each unit of the string is measured as one code point, the same way SetText encodes it.
  for (std::size_t i = 0; i < n; ++i) size += EncodedSize(static_cast<std::uint32_t>(p[i]));
  return size;
}

PreparedCell::PreparedCell(const PreparedCell& other) : PreparedCell() {
  // Owned and borrowed large texts both get a fresh block of their own, while an inline or empty
  // cell is copied word for word.
  if (other.Tag() & kLarge) {
    const std::string_view bytes = other.Utf8();
    SetUtf8(bytes.data(), bytes.size());
  } else {
    word = other.word;
  }
}

PreparedCell& PreparedCell::operator=(const PreparedCell& other) {
  if (this == &other) return *this;
  if (other.Tag() & kLarge) {
    const std::string_view bytes = other.Utf8();
    SetUtf8(bytes.data(), bytes.size());
  } else {
    Release();
    word = other.word;
  }
  return *this;
}

PreparedCell::PreparedCell(PreparedCell&& other) : PreparedCell() { *this = std::move(other); }

PreparedCell& PreparedCell::operator=(PreparedCell&& other) {
  if (this == &other) return *this;
  if (other.IsBorrowed()) {
    *this = other;
  } else {
    Release();
    // An owned block changes hands here, and zeroing other afterwards keeps its destructor from
    // freeing that block.
    word = other.word;
  }
  other.word = 0;
  return *this;
}

void PreparedCell::Release() noexcept {
  // The word is left as it is, and every caller overwrites it right after.
  if ((Tag() & kLarge) && !(Tag() & kBorrowed)) std::free(LargeData());
}

void PreparedCell::SetLarge(const char* block, std::size_t size, unsigned flags) {
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
  // The size takes bits 48 to 60 and the flags bits 61 to 63, so the two never overlap. For
  // example, 100 bytes at address A give A | 100 << 48, with kLarge, kHasText and any extra flags
  // on top.
  word = address | (static_cast<std::uint64_t>(size) << 48) | (static_cast<std::uint64_t>(kLarge | kHasText | flags) << 56);
}

namespace {

// The cell keeps 48 bits of an address, as user space has on this platform.
bool FitsCell(const void* block) { return (reinterpret_cast<std::uintptr_t>(block) >> 48) == 0; }

}  // namespace

void PreparedCell::BorrowUtf8(const char* data, std::size_t size) {
  // Texts that fit inline stay independent of the row, and past 0x1FFF the size would no longer
  // fit in the word.
  if (size <= kInlineBytes || size > kMaxBorrowedBytes || !FitsCell(data)) {
    SetUtf8(data, size);
    return;
  }
  Release();
  SetLarge(data, size, kBorrowed);
}

char* PreparedCell::Prepare(std::size_t size) {
  if (size <= kInlineBytes) {
    Release();
    // The old contents are zeroed along with the inline bytes, and on a little-endian word the
    // returned pointer is the first of those bytes.
    word = static_cast<std::uint64_t>(kHasText | size) << 56;
    return reinterpret_cast<char*>(&word);
  }
  // For example, 10000 bytes exceed 0x1FFF, so 10008 are allocated with the first 8 holding the
  // size, and the word's size field stays 0.
  const bool prefixed = size > kMaxBorrowedBytes;
  const std::size_t prefix = prefixed ? sizeof(std::uint64_t) : 0;
  if (size > std::numeric_limits<std::size_t>::max() - prefix) throw std::length_error("cell text too long");
  char* block = static_cast<char*>(std::malloc(size + prefix));
  if (!block) throw std::bad_alloc();
  if (!FitsCell(block)) {
    std::free(block);
    throw std::bad_alloc();
  }
  // Released only now, so a failed allocation leaves the cell as it was and
  // a source inside the old block stays readable until it is copied.
  Release();
  if (prefixed) {
    const auto size64 = static_cast<std::uint64_t>(size);
    std::memcpy(block, &size64, sizeof size64);
  }
  SetLarge(block, prefixed ? 0 : size, 0);
  return block + prefix;
}

void PreparedCell::SetUtf8(const char* data, std::size_t size) {
  if (size <= kInlineBytes) {
    // The source may be this cell's own bytes.
    char copy[kInlineBytes];
    if (size) std::memcpy(copy, data, size);
    char* out = Prepare(size);
    if (size) std::memcpy(out, copy, size);
    return;
  }
  const std::string_view old = (Tag() & kLarge) ? Utf8() : std::string_view();
  // Setting a cell to its own text does nothing.
  if (old.data() == data && old.size() == size) return;
  const bool fromOwnBlock = !old.empty() && data >= old.data() && data < old.data() + old.size();
  if (!fromOwnBlock) {
    std::memcpy(Prepare(size), data, size);
    return;
  }
  // A part of the cell's own block: copy it out before the block goes.
  std::vector<char> copy(data, data + size);
  std::memcpy(Prepare(size), copy.data(), size);
}

void PreparedCell::SetText(const wxString& text) {
  const wxStringCharType* p = text.wx_str();
  const std::size_t n = text.length();
  const std::size_t size = PreparedUtf8Size(text);
  if (size <= kInlineBytes) {
    char bytes[kInlineBytes + 4];
    char* end = bytes;
    for (std::size_t i = 0; i < n; ++i) end = DbEncodeUtf8(end, static_cast<std::uint32_t>(p[i]));
    SetUtf8(bytes, size);
    return;
  }
  char* out = Prepare(size);
  // Every unit takes at least one byte, so equal counts mean all units are ASCII and can be
  // narrowed directly.
  if (size == n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(p[i]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out = DbEncodeUtf8(out, static_cast<std::uint32_t>(p[i]));
}

wxString PreparedCell::Text() const {
  const std::string_view bytes = Utf8();
  return DbFromUtf8(bytes.data(), bytes.size());
}
