#pragma once
// Where each character of a Lua chunk stands, by LuaJIT's own lexer rules
// (Lua 5.1 with \z, \xXX and \u{XXX}): code, a string or a comment. Values
// are put into formulas by these rules, so a value never ends a string or
// a comment early and never becomes code.
//
// The lexer reads code points; only ASCII characters have a meaning for it,
// exactly as for LuaJIT, which reads the UTF-8 bytes of the same text.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

enum class LuaPlace : std::uint8_t {
  Code,
  ShortString,  // a quoted string, its quotes included
  LongString,   // [[...]] or [==[...]==], its brackets included
  Comment,      // -- to the line end, --[[...]], and the #! line at the start
  Broken,       // the text is no Lua: LuaJIT refuses it at or before here
};

// An escape of a short string that is still open after the last character.
enum class LuaOpenEscape : std::uint8_t {
  None,
  Optional,  // \d or \dd (more digits), \z (more white space), \ then a line end
  Required,  // \, \x, \xH, \u, \u{, \u{H...: the escape is not complete yet
};

class LuaLexer {
 public:
  // chunkStart: the text begins a chunk, so a byte-order mark and a first
  // line starting with "#" are skipped as LuaJIT's loader does (for a
  // buffer as for a file). A text that code of ours is put in front of, or
  // that is never loaded, is no chunk start.
  explicit LuaLexer(bool chunkStart = true);

  // Reads one character and tells where it stands. A character can move
  // the ones just before it: see Reclassified.
  LuaPlace Feed(std::uint32_t c);
  // How many characters before the last one it moved into its own place:
  // the first "-" of "--", the "[" and "="s of "[==[".
  size_t Reclassified() const { return reclassified; }

  // Where the lexer stands after the last character: in code (also after
  // a "-" or "[" whose meaning the next character decides), a short or
  // long string, a comment, or a broken text.
  LuaPlace Place() const;
  // Where the next character would stand, without reading it.
  LuaPlace PlaceOfNext(std::uint32_t c) const;
  // Inside a short string: the escape still open.
  LuaOpenEscape OpenEscape() const;
  // The next character would carry the open escape on (a digit after \d,
  // white space after \z, the second character of a CR LF pair).
  bool ContinuesEscape(std::uint32_t c) const;
  // The quote of the short string the lexer is in.
  std::uint32_t Quote() const { return quote; }
  // The level of the long string the lexer is in ("=" count).
  std::size_t Level() const { return level; }
  // Inside a long string, after "]" and some "=": their count, else -1. A
  // "]" next closes the string when this equals Level().
  long PartialClose() const;

 private:
  enum class State : std::uint8_t {
    Start,          // first character of a chunk
    StartAfterBom,  // after the byte-order mark at the start
    Code,
    Minus,         // code, after one "-"
    OpenBracket,   // code, after "[" and count "="
    CommentStart,  // after "--"
    CommentOpen,   // after "--[" and count "="
    LineComment,
    LongBody,   // long string or comment of level
    LongClose,  // after "]" and count "=" inside one
    String,
    Backslash,    // after "\"
    Decimal,      // after "\" and count digits (1 or 2)
    Hex,          // after "\x" and count hex digits (0 or 1)
    UnicodeOpen,  // after "\u"
    Unicode,      // after "\u{" and count hex digits, value
    SkipSpace,    // after "\z"
    LinePair,     // after "\" and a line end (in first): its pair may follow
    Broken,
  };

  LuaPlace Step(std::uint32_t c);
  LuaPlace StringCharacter(std::uint32_t c);
  LuaPlace CodeCharacter(std::uint32_t c);

  State state;
  bool comment = false;  // the long body is a comment
  std::uint32_t quote = 0;
  std::uint32_t first = 0;  // line end after a backslash
  std::size_t level = 0;
  std::size_t count = 0;
  std::uint32_t value = 0;
  std::size_t reclassified = 0;
};

// The place of every character of text (a character that opens a comment
// or a long string belongs to it, as do the quotes and brackets).
std::vector<LuaPlace> LuaPlaces(const wxString& text, bool chunkStart = true);

// A character LuaJIT reads as part of a name (bytes above 0x7F included,
// so every character past ASCII).
bool IsLuaNameCharacter(std::uint32_t c);
bool IsLuaNameStart(std::uint32_t c);
