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
  for (std::size_t i = 0; i < n; ++i) size += EncodedSize(static_cast<std::uint32_t>(p[i]));
  return size;
}

PreparedCell::PreparedCell(const PreparedCell& other) : PreparedCell() {
  if (other.Tag() & kLarge) {
    const std::string_view bytes = other.Utf8();
    SetUtf8(bytes.data(), bytes.size());
  } else {
    std::memcpy(raw, other.raw, sizeof raw);
  }
}

PreparedCell& PreparedCell::operator=(const PreparedCell& other) {
  if (this == &other) return *this;
  if (other.Tag() & kLarge) {
    const std::string_view bytes = other.Utf8();
    SetUtf8(bytes.data(), bytes.size());
  } else {
    Release();
    std::memcpy(raw, other.raw, sizeof raw);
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
    std::memcpy(raw, other.raw, sizeof raw);
  }
  std::memset(other.raw, 0, sizeof other.raw);
  return *this;
}

void PreparedCell::Release() noexcept {
  if ((Tag() & kLarge) && !(Tag() & kBorrowed)) std::free(LargeData());
}

void PreparedCell::SetLarge(const char* block, std::size_t size, unsigned char flags) {
  const auto size32 = static_cast<std::uint32_t>(size);
  std::memset(raw, 0, sizeof raw);
  std::memcpy(raw, &block, sizeof block);
  std::memcpy(raw + 8, &size32, sizeof size32);
  raw[15] = static_cast<unsigned char>(kLarge | kHasText | flags);
}

void PreparedCell::BorrowUtf8(const char* data, std::size_t size) {
  if (size <= kInlineBytes || size > std::numeric_limits<std::uint32_t>::max()) {
    SetUtf8(data, size);
    return;
  }
  Release();
  SetLarge(data, size, kBorrowed);
}

char* PreparedCell::Prepare(std::size_t size) {
  if (size <= kInlineBytes) {
    Release();
    std::memset(raw, 0, sizeof raw);
    raw[15] = static_cast<unsigned char>(kHasText | size);
    return reinterpret_cast<char*>(raw);
  }
  if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("cell text too long");
  char* block = static_cast<char*>(std::malloc(size));
  if (!block) throw std::bad_alloc();
  // Released only now, so a failed allocation leaves the cell as it was and
  // a source inside the old block stays readable until it is copied.
  Release();
  SetLarge(block, size, 0);
  return block;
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
  if ((Tag() & kLarge) && data == LargeData() && size == LargeSize()) return;
  const char* const oldBlock = (Tag() & kLarge) ? LargeData() : nullptr;
  const bool fromOwnBlock = oldBlock && data >= oldBlock && data < oldBlock + LargeSize();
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
