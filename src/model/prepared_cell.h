#pragma once
// One cell of the prepared table. A large report has millions of cells, so
// a cell is 8 bytes: its text is kept as UTF-8, up to 7 bytes inside the
// cell itself and longer texts in a heap block of their own or in the
// block of the cell's row or its generation. Readers that need the
// toolkit's string decode it on demand; the exports and the formulas take
// the bytes as they are.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <wx/string.h>

// A cell holds one text or none: only the first text given counts, and a
// cell without text reads as the empty text. A database NULL is stored as
// the empty text. The bytes are always valid UTF-8; a code point UTF-8
// cannot carry (a lone surrogate) is stored as U+FFFD.
class PreparedCell {
 public:
  static constexpr std::size_t kInlineBytes = 7;
  // The longest text a cell can borrow (its size is kept in the cell).
  static constexpr std::size_t kMaxBorrowedBytes = 0x1FFF;

  PreparedCell() noexcept : word(0) {}
  ~PreparedCell() { Release(); }
  PreparedCell(const PreparedCell& other);
  PreparedCell& operator=(const PreparedCell& other);
  // A cell whose bytes lie in its row's block is copied instead, so the
  // new cell never depends on that row.
  PreparedCell(PreparedCell&& other);
  PreparedCell& operator=(PreparedCell&& other);

  bool empty() const { return !(Tag() & kHasText); }
  std::size_t size() const { return empty() ? 0 : 1; }
  // The text, decoded; the empty text for a cell without one.
  wxString Text() const;
  std::string_view Utf8() const {
    const unsigned tag = Tag();
    if (!(tag & kLarge)) return std::string_view(reinterpret_cast<const char*>(&word), tag & kInlineSizeMask);
    const char* data = LargeData();
    const std::size_t size = static_cast<std::size_t>((word >> 48) & kMaxBorrowedBytes);
    if (size) return std::string_view(data, size);
    // A long owned text keeps its size in front of its bytes.
    std::uint64_t prefixed;
    std::memcpy(&prefixed, data, sizeof prefixed);
    return std::string_view(data + sizeof prefixed, static_cast<std::size_t>(prefixed));
  }

  // Only the first text given counts; later ones are ignored.
  void push_back(const wxString& text) {
    if (empty()) SetText(text);
  }
  void emplace_back() {  // the empty text
    if (empty()) SetUtf8(nullptr, 0);
  }
  // Replace the text, whatever the cell held. SetUtf8 takes bytes that are
  // valid UTF-8 (the caller checked them); both throw std::bad_alloc when
  // a long text finds no memory, leaving the cell as it was.
  void SetText(const wxString& text);
  void SetUtf8(const char* data, std::size_t size);
  // Refers to valid UTF-8 bytes that the cell's row block (see
  // NewPreparedRow) or the arena of its rows holds; they must outlive the
  // cell. Short texts, and texts past kMaxBorrowedBytes, are copied.
  void BorrowUtf8(const char* data, std::size_t size);
  void clear() {
    Release();
    word = 0;
  }

 private:
  // The tag is the top byte.
  static constexpr unsigned kLarge = 0x80;
  static constexpr unsigned kHasText = 0x40;
  static constexpr unsigned kBorrowed = 0x20;  // large, bytes not owned
  static constexpr unsigned kInlineSizeMask = 0x07;
  static constexpr std::uint64_t kPointerMask = (std::uint64_t{1} << 48) - 1;

  unsigned Tag() const { return static_cast<unsigned>(word >> 56); }
  char* LargeData() const { return reinterpret_cast<char*>(static_cast<std::uintptr_t>(word & kPointerMask)); }
  void Release() noexcept;
  // Room for size bytes, in the cell or on the heap, marked as text.
  char* Prepare(std::size_t size);

  bool IsBorrowed() const { return (Tag() & (kLarge | kBorrowed)) == (kLarge | kBorrowed); }
  // A large text at block; size 0 when the block starts with the size.
  void SetLarge(const char* block, std::size_t size, unsigned flags);

  // Inline: bytes 0..6 and the tag (flags and size). Large: the block
  // address in the low 48 bits, then 13 bits of size, then the flags.
  std::uint64_t word;
};
static_assert(sizeof(PreparedCell) == 8);
static_assert(std::endian::native == std::endian::little, "inline bytes come first in the word");

inline wxString PreparedCellText(const PreparedCell& cell) { return cell.Text(); }

// The size of a wxString's UTF-8 in the cell's form (that of DbToUtf8):
// lone surrogates and values past U+10FFFF become U+FFFD.
std::size_t PreparedUtf8Size(const wxString& text);
