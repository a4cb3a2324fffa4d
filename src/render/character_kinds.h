#pragma once
// The kinds of a text's characters in the context's font (font_coverage.h),
// each asked of the text engine once per character and font and kept per
// thread: the wrap looks at every character of every word it sums.

#include <memory>

#include <wx/dc.h>

#include "render/font_coverage.h"

struct FontKinds;

class CharacterKinds {
 public:
  // The context's font is looked up at the first character that is not
  // printable ASCII.
  explicit CharacterKinds(wxDC& dc) : dc_(dc) {}

  CharacterKind Of(wchar_t c) {
    if (c >= 0x20 && c < 0x7F) return AsciiKind(c);
    return OtherKind(c);
  }

 private:
  static CharacterKind AsciiKind(wchar_t c) {
    const wchar_t lower = c | 0x20;
    return lower >= L'a' && lower <= L'z' ? CharacterKind::kLatin : CharacterKind::kCommon;
  }
  CharacterKind OtherKind(wchar_t c);

  wxDC& dc_;
  std::shared_ptr<FontKinds> font_;
};
