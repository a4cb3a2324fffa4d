#include "render/character_kinds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "render/text_label.h"

// A font's kinds asked so far, in pages of 256 characters (a text's
// characters lie in few of them).
struct FontKinds {
  explicit FontKinds(const wxFont& font) : coverage(font) {}

  // 0 for a character not yet asked, else its kind + 1.
  using Page = std::array<std::uint8_t, 256>;
  FontCoverage coverage;
  std::unordered_map<std::uint32_t, std::unique_ptr<Page>> pages;
  Page* lastPage = nullptr;
  std::uint32_t lastPageNumber = 0;
};

namespace {

// Fonts by FontIdentity; a thread that has seen this many starts over.
constexpr std::size_t kMaxFonts = 256;

// Shared with the walks that use them, which outlive a start over.
std::unordered_map<int, std::shared_ptr<FontKinds>>& ThreadFonts() {
  thread_local std::unordered_map<int, std::shared_ptr<FontKinds>> fonts;
  return fonts;
}

}  // namespace

CharacterKind CharacterKinds::OtherKind(wchar_t c) {
  // A line feed keeps the word's line sums as they were; the wrap measures
  // what follows it on its own.
  if (c == L'\n') return CharacterKind::kCommon;
  const auto code = static_cast<std::uint32_t>(c);
  if (code < 0x80 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return CharacterKind::kApart;
  if (!font_) {
    const wxFont& font = dc_.GetFont();
    auto& fonts = ThreadFonts();
    const int id = FontIdentity(font);
    auto known = fonts.find(id);
    if (known == fonts.end()) {
      if (fonts.size() >= kMaxFonts) fonts.clear();
      known = fonts.emplace(id, std::make_shared<FontKinds>(font)).first;
    }
    font_ = known->second;
  }
  const std::uint32_t number = code >> 8;
  FontKinds::Page* page = font_->lastPage;
  if (!page || font_->lastPageNumber != number) {
    auto& slot = font_->pages[number];
    if (!slot) slot = std::make_unique<FontKinds::Page>(FontKinds::Page{});
    page = font_->lastPage = slot.get();
    font_->lastPageNumber = number;
  }
  std::uint8_t& known = (*page)[code & 0xFF];
  if (known == 0) known = static_cast<std::uint8_t>(font_->coverage.KindOf(code)) + 1;
  return static_cast<CharacterKind>(known - 1);
}
