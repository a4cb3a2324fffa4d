/*
 * Classifies Lua text one code point at a time as code, short string, long string, comment or
 * broken, as a state machine whose state, pending "=" count, quote and long level live in the
 * lexer object. Feed clears the reclassified count and hands the character to Step, which switches
 * on the state and shares the CodeCharacter and StringCharacter transitions. Place, OpenEscape,
 * ContinuesEscape and PartialClose only read the state, and PlaceOfNext runs Feed on a copy.
 * LuaPlaces feeds a whole wxString and, when a character reports Reclassified, rewrites that many
 * earlier entries to its place.
 */
#include "engine/lua_lexer.h"

namespace {

bool IsDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(std::uint32_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Assumes c is already a hex digit: OR-ing 0x20 lowers an upper-case letter, so 'B' (0x42) becomes
// 'b' (0x62) and gives 11.
std::uint32_t HexValue(std::uint32_t c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
bool IsLineEnd(std::uint32_t c) { return c == '\n' || c == '\r'; }
// LuaJIT's white space: the ASCII controls 9 to 13 and the space.
bool IsSpace(std::uint32_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// Only the very first character of a chunk, in State::Start, is compared against it.
constexpr std::uint32_t kByteOrderMark = 0xFEFF;

}  // namespace

// Every code point from 0x80 up counts, matching LuaJIT's treatment of each UTF-8 byte as a name
// byte.
bool IsLuaNameStart(std::uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IsLuaNameCharacter(std::uint32_t c) { return IsLuaNameStart(c) || IsDigit(c); }

// Without a chunk start the lexer begins in Code, so neither a byte-order mark nor a "#" line is
// skipped.
LuaLexer::LuaLexer(bool chunkStart) : state(chunkStart ? State::Start : State::Code) {}

// Cleared first so that Reclassified reports only what the character just read moved.
LuaPlace LuaLexer::Feed(std::uint32_t c) {
  reclassified = 0;
  return Step(c);
}

// Stepping a copy leaves this lexer's state as it was.
LuaPlace LuaLexer::PlaceOfNext(std::uint32_t c) const {
  LuaLexer copy = *this;
  return copy.Feed(c);
}

// Minus and OpenBracket report Code because the pending "-" or "[" stays code until the next
// character decides.
LuaPlace LuaLexer::Place() const {
  switch (state) {
    case State::Start:
    case State::StartAfterBom:
    case State::Code:
    case State::Minus:
    case State::OpenBracket:
      return LuaPlace::Code;
    case State::CommentStart:
    case State::CommentOpen:
    case State::LineComment:
      return LuaPlace::Comment;
    case State::LongBody:
    case State::LongClose:
      return comment ? LuaPlace::Comment : LuaPlace::LongString;
    case State::Broken:
      return LuaPlace::Broken;
    // The default covers String and every escape state, all inside a short string.
    default:
      return LuaPlace::ShortString;
  }
}

LuaOpenEscape LuaLexer::OpenEscape() const {
  switch (state) {
    case State::Backslash:
    case State::Hex:
    case State::UnicodeOpen:
    case State::Unicode:
      return LuaOpenEscape::Required;
    case State::Decimal:
    case State::SkipSpace:
    case State::LinePair:
      return LuaOpenEscape::Optional;
    default:
      return LuaOpenEscape::None;
  }
}

bool LuaLexer::ContinuesEscape(std::uint32_t c) const {
  switch (state) {
    case State::Decimal: return IsDigit(c);
    case State::SkipSpace: return IsSpace(c);
    // A backslash with "\r\n" or "\n\r" makes one line end, but "\n\n" makes two, hence the test
    // against first.
    case State::LinePair: return IsLineEnd(c) && c != first;
    default: return false;
  }
}

// count holds the "=" run only in LongClose; other states use it for other counts, so -1 is
// returned.
long LuaLexer::PartialClose() const { return state == State::LongClose ? static_cast<long>(count) : -1; }

LuaPlace LuaLexer::CodeCharacter(std::uint32_t c) {
  if (c == '\'' || c == '"') {
    state = State::String;
    quote = c;
    return LuaPlace::ShortString;
  }
  if (c == '-') {
    state = State::Minus;
  } else if (c == '[') {
    state = State::OpenBracket;
    count = 0;
  } else {
    state = State::Code;
  }
  return LuaPlace::Code;
}

LuaPlace LuaLexer::StringCharacter(std::uint32_t c) {
  state = State::String;
  // The closing quote is still reported as ShortString; only the character after it is code.
  if (c == quote) {
    state = State::Code;
  } else if (c == '\\') {
    state = State::Backslash;
  } else if (IsLineEnd(c)) {
    // A raw line end leaves the string unfinished.
    state = State::Broken;
    return LuaPlace::Broken;
  }
  return LuaPlace::ShortString;
}

LuaPlace LuaLexer::Step(std::uint32_t c) {
  // Taken before the switch because LongClose clears comment on the final "]", which must still
  // belong to the comment.
  const LuaPlace longPlace = comment ? LuaPlace::Comment : LuaPlace::LongString;
  switch (state) {
    case State::Start:
      state = State::StartAfterBom;
      // The mark is placed outside code, then control falls through so the next character is read
      // as at StartAfterBom.
      if (c == kByteOrderMark) return LuaPlace::Comment;
      [[fallthrough]];
    case State::StartAfterBom:
      if (c == '#') {
        // The loader skips a first line such as #!/usr/bin/lua.
        state = State::LineComment;
        return LuaPlace::Comment;
      }
      return CodeCharacter(c);
    case State::Code:
      return CodeCharacter(c);
    case State::Minus:
      if (c == '-') {
        state = State::CommentStart;
        // Moves the first "-", already placed as code, into the comment.
        reclassified = 1;
        return LuaPlace::Comment;
      }
      return CodeCharacter(c);
    case State::OpenBracket:
      if (c == '=') {
        ++count;
        return LuaPlace::Code;
      }
      if (c == '[') {
        state = State::LongBody;
        comment = false;
        level = count;
        // Covers the opening "[" and every "=": for "[==[" the last "[" moves 3 earlier
        // characters.
        reclassified = count + 1;
        return LuaPlace::LongString;
      }
      // A lone "[" followed by anything else was plain code, so c is read as code.
      if (count > 0) {
        state = State::Broken;  // "[=" without a second "[": an invalid delimiter
        return LuaPlace::Broken;
      }
      return CodeCharacter(c);
    case State::CommentStart:
      if (c == '[') {
        state = State::CommentOpen;
        count = 0;
        return LuaPlace::Comment;
      }
      state = State::LineComment;
      // Re-reading c in LineComment lets a line end right after "--" end the comment at once.
      return Step(c);
    case State::CommentOpen:
      if (c == '=') {
        ++count;
        return LuaPlace::Comment;
      }
      if (c == '[') {
        state = State::LongBody;
        comment = true;
        level = count;
        return LuaPlace::Comment;
      }
      state = State::LineComment;
      return Step(c);
    case State::LineComment:
      if (IsLineEnd(c)) {
        state = State::Code;
        // The line end that ends a comment is itself placed as code.
        return LuaPlace::Code;
      }
      return LuaPlace::Comment;
    case State::LongBody:
      if (c == ']') {
        state = State::LongClose;
        count = 0;
      }
      return longPlace;
    case State::LongClose:
      if (c == '=') {
        ++count;
      } else if (c == ']') {
        if (count == level) {
          state = State::Code;
          comment = false;
        } else {
          // For level 1, "]]=]" closes: the second "]" restarts the count at 0, "=" makes 1, and
          // the last "]" matches the level.
          count = 0;  // this "]" may begin the closing bracket
        }
      } else {
        state = State::LongBody;
      }
      return longPlace;
    case State::String:
      return StringCharacter(c);
    case State::Backslash:
      switch (c) {
        case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v':
        case '\\': case '"': case '\'':
          state = State::String;
          break;
        case 'x':
          state = State::Hex;
          count = 0;
          break;
        case 'u':
          state = State::UnicodeOpen;
          break;
        case 'z':
          state = State::SkipSpace;
          break;
        // The line end is kept so that only its opposite is taken as the second half of a pair.
        case '\n': case '\r':
          state = State::LinePair;
          first = c;
          break;
        default:
          // A digit starts a decimal escape of up to three digits; any other character is an
          // invalid escape.
          if (!IsDigit(c)) {
            state = State::Broken;
            return LuaPlace::Broken;
          }
          state = State::Decimal;
          count = 1;
          value = c - '0';
      }
      return LuaPlace::ShortString;
    case State::Decimal:
      // With fewer than three digits the escape simply ends and c is an ordinary string character.
      if (!IsDigit(c)) return StringCharacter(c);
      value = value * 10 + (c - '0');
      // "\255" returns to String at the third digit, while "\256" reaches 256 and breaks.
      if (++count == 3) {
        if (value > 255) {
          state = State::Broken;
          return LuaPlace::Broken;
        }
        state = State::String;
      }
      return LuaPlace::ShortString;
    case State::Hex:
      if (!IsHexDigit(c)) {
        state = State::Broken;
        return LuaPlace::Broken;
      }
      // Exactly two hex digits complete "\x".
      if (++count == 2) state = State::String;
      return LuaPlace::ShortString;
    case State::UnicodeOpen:
      if (c != '{') {
        state = State::Broken;
        return LuaPlace::Broken;
      }
      state = State::Unicode;
      count = 0;
      value = 0;
      return LuaPlace::ShortString;
    case State::Unicode:
      // The brace closes only after at least one digit and never on a surrogate from 0xD800 to
      // 0xDFFF.
      if (c == '}' && count > 0 && !(value >= 0xD800 && value < 0xE000)) {
        state = State::String;
        return LuaPlace::ShortString;
      }
      if (!IsHexDigit(c)) {
        state = State::Broken;
        return LuaPlace::Broken;
      }
      value = (value << 4) | HexValue(c);
      ++count;
      if (value >= 0x110000) {
        state = State::Broken;
        return LuaPlace::Broken;
      }
      return LuaPlace::ShortString;
    case State::SkipSpace:
      if (IsSpace(c)) return LuaPlace::ShortString;
      return StringCharacter(c);
    case State::LinePair:
      if (IsLineEnd(c) && c != first) {
        state = State::String;
        return LuaPlace::ShortString;
      }
      return StringCharacter(c);
    case State::Broken:
      return LuaPlace::Broken;
  }
  return LuaPlace::Broken;
}

std::vector<LuaPlace> LuaPlaces(const wxString& text, bool chunkStart) {
  // One entry per code point, filled in the order the iterator yields them.
  std::vector<LuaPlace> places(text.length());
  LuaLexer lexer(chunkStart);
  size_t i = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++i) {
    const LuaPlace place = lexer.Feed(static_cast<std::uint32_t>((*it).GetValue()));
    // k <= i keeps the rewrite inside the text: for "x[=[", the last "[" (i = 3) sets entries 2
    // and 1 to LongString.
    for (size_t k = 1; k <= lexer.Reclassified() && k <= i; ++k) places[i - k] = place;
    places[i] = place;
  }
  return places;
}
