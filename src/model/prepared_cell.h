#pragma once
// One cell of the prepared table. A large report has millions of cells, so
// a cell is 16 bytes: its text is kept as UTF-8, up to 15 bytes inside the
// cell itself and longer texts in a heap block of their own or in the block
// of the cell's row. Readers that
// need the toolkit's string decode it on demand; the exports and the
// formulas take the bytes as they are.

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
  static constexpr std::size_t kInlineBytes = 15;

  PreparedCell() noexcept { std::memset(raw, 0, sizeof raw); }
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
    const unsigned char tag = Tag();
    if (tag & kLarge) return std::string_view(LargeData(), LargeSize());
    return std::string_view(reinterpret_cast<const char*>(raw), tag & kInlineSizeMask);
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
  // Refers to valid UTF-8 bytes that the cell's row block holds (see
  // NewPreparedRow); they must outlive the cell. Short texts are copied.
  void BorrowUtf8(const char* data, std::size_t size);
  void clear() {
    Release();
    std::memset(raw, 0, sizeof raw);
  }

 private:
  static constexpr unsigned char kLarge = 0x80;
  static constexpr unsigned char kHasText = 0x40;
  static constexpr unsigned char kBorrowed = 0x20;  // large, bytes not owned
  static constexpr unsigned char kInlineSizeMask = 0x0F;

  unsigned char Tag() const { return raw[15]; }
  char* LargeData() const {
    char* data;
    std::memcpy(&data, raw, sizeof data);
    return data;
  }
  std::size_t LargeSize() const {
    std::uint32_t size;
    std::memcpy(&size, raw + 8, sizeof size);
    return size;
  }
  void Release() noexcept;
  // Room for size bytes, in the cell or on the heap, marked as text.
  char* Prepare(std::size_t size);

  bool IsBorrowed() const { return (Tag() & (kLarge | kBorrowed)) == (kLarge | kBorrowed); }
  void SetLarge(const char* block, std::size_t size, unsigned char flags);

  // Inline: bytes 0..14 and the tag. Large: the block pointer, the size as
  // 32 bits at 8, and the tag.
  alignas(8) unsigned char raw[16];
};
static_assert(sizeof(PreparedCell) == 16);

inline wxString PreparedCellText(const PreparedCell& cell) { return cell.Text(); }

// The size of a wxString's UTF-8 in the cell's form (that of DbToUtf8):
// lone surrogates and values past U+10FFFF become U+FFFD.
std::size_t PreparedUtf8Size(const wxString& text);
