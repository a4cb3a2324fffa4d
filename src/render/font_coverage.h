#pragma once
// What the text engine does with a character in a font, as far as the wrap
// needs it: whether the character is drawn from the font's own face in a
// script laid out letter by letter from left to right, so that a word
// holding it measures alone what it adds to a line. This is the only part
// of the wrap that asks the toolkit's text engine (Pango) itself.

#include <cstdint>
#include <memory>

#include <wx/font.h>

// How a character takes part in a line's sum of words. The engine lays a
// line out in runs of one script; punctuation, digits and symbols join the
// run of the letters around them.
enum class CharacterKind : std::uint8_t {
  kApart,  // measured with its line: another face, a tab, a mark, a joined or right-to-left script
  kCommon,
  kLatin,
  kGreek,
  kCyrillic,
};

// One font's answers, asked of the engine on the calling thread (the engine
// keeps its fonts per thread).
class FontCoverage {
 public:
  explicit FontCoverage(const wxFont& font);
  ~FontCoverage();
  FontCoverage(const FontCoverage&) = delete;
  FontCoverage& operator=(const FontCoverage&) = delete;

  // A character that is not printable ASCII (the caller knows those).
  CharacterKind KindOf(char32_t c);

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};
