/*
 * Implements string.find, string.match, string.gmatch and string.gsub after the Lua 5.1 matcher,
 * charging their work to ChargeFormulaWork through a Meter. Each entry point builds a MatchState
 * over the subject, calls Match at successive start positions after resetting level and depth,
 * pushes captures or builds the replacement, and calls Settle before returning so the uncharged
 * remainder is paid. Match walks the pattern iteratively where no backtracking is needed and
 * recurses through the capture and expansion helpers, which raise "pattern too complex" past
 * kMaxDepth nesting. find switches to PlainFind when asked for a plain search or when the pattern
 * has no special character.
 */
#include "engine/lua_patterns.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/formula_library.h"
#include "engine/formula_sandbox.h"

// Plain C structures only below: a Lua error raised here unwinds through
// these frames.
namespace {

// The capture that would fill the 33rd slot raises "too many captures".
constexpr int kMaxCaptures = 32;
// Nested matcher calls (LuaJIT's limit, "pattern too complex").
constexpr int kMaxDepth = 200;
// A closed capture stores its byte length, never negative, so these two values mark an open
// capture and a position capture "()".
constexpr std::ptrdiff_t kCapUnfinished = -1;
constexpr std::ptrdiff_t kCapPosition = -2;
// Steps charged to the limit at once.
constexpr std::uint32_t kChargeBatch = 1024;

// Turns a possibly signed char into 0 to 255 so that bytes above 0x7F compare correctly in ranges
// and classes.
inline int Byte(char c) { return static_cast<unsigned char>(c); }
inline bool IsDigitByte(int c) { return c >= '0' && c <= '9'; }

// Work of one library call: one unit per matcher step, and copied or
// compared bytes at kFormulaBytesPerInstruction per unit.
struct Meter {
  // steps holds matcher steps not yet charged, below kChargeBatch; bytes holds copied or compared
  // bytes not yet turned into units.
  lua_State* L;
  std::uint32_t steps;
  std::uint64_t bytes;
};

// Charges in batches: once 1024 steps build up, 1024 units are charged and the count restarts at
// zero.
inline void Step(Meter* meter, std::uint32_t n = 1) {
  meter->steps += n;
  if (meter->steps >= kChargeBatch) {
    const std::uint32_t steps = meter->steps;
    meter->steps = 0;
    ChargeFormulaWork(meter->L, steps);
  }
}

// Charges whole units and carries the remainder: with bytes at 5 units plus 3 bytes, 5 units are
// charged and 3 bytes stay.
inline void Bytes(Meter* meter, std::uint64_t n) {
  meter->bytes += n;
  if (meter->bytes >= kChargeBatch * kFormulaBytesPerInstruction) {
    const std::uint64_t units = meter->bytes / kFormulaBytesPerInstruction;
    meter->bytes %= kFormulaBytesPerInstruction;
    ChargeFormulaWork(meter->L, units);
  }
}

// Charges what is left at the end of a call.
inline void Settle(Meter* meter) {
  // Bytes short of one unit's worth are dropped here, not rounded up.
  const std::uint64_t units = meter->steps + meter->bytes / kFormulaBytesPerInstruction;
  meter->steps = 0;
  meter->bytes = 0;
  if (units) ChargeFormulaWork(meter->L, units);
}

struct Capture {
  const char* init;
  std::ptrdiff_t len;
};

struct MatchState {
  Meter meter;
  const char* srcInit;  // a Lua string: a NUL follows srcEnd
  const char* srcEnd;
  // level counts the captures opened so far; depth counts nested Match calls.
  int level;
  int depth;
  Capture capture[kMaxCaptures];
};

// The capture array is left unset; only entries below level are ever read.
void InitState(MatchState* ms, lua_State* L, const char* s, size_t length) {
  ms->meter = Meter{L, 0, 0};
  ms->srcInit = s;
  ms->srcEnd = s + length;
  ms->level = 0;
  ms->depth = 0;
}

// LuaJIT's character classes: ASCII only, whatever the C locale.
bool MatchClass(int c, int cl) {
  bool res;
  // An upper-case class letter is the complement of its lower-case one, applied by the final line:
  // %D matches what %d does not.
  const int lower = (cl >= 'A' && cl <= 'Z') ? cl + 32 : cl;
  const bool isUpper = c >= 'A' && c <= 'Z';
  const bool isLower = c >= 'a' && c <= 'z';
  const bool isDigit = IsDigitByte(c);
  switch (lower) {
    case 'a': res = isUpper || isLower; break;
    case 'c': res = c < 32 || c == 127; break;
    case 'd': res = isDigit; break;
    case 'l': res = isLower; break;
    case 'p': res = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126); break;
    case 's': res = c == ' ' || (c >= 9 && c <= 13); break;
    case 'u': res = isUpper; break;
    case 'w': res = isUpper || isLower || isDigit; break;
    case 'x': res = isDigit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); break;
    case 'z': res = c == 0; break;
    // A class letter not listed, or any other character after "%", matches only itself, so "%." is
    // a literal dot.
    default: return cl == c;
  }
  return (cl >= 'a' && cl <= 'z') ? res : !res;
}

const char* ClassEnd(MatchState* ms, const char* p) {
  // Returns the pattern just past one single-character item; inside "[...]" the loop reads a
  // character before testing for "]", so a "]" right after "[" or "[^" is a member.
  switch (*p++) {
    case '%':
      if (*p == '\0') luaL_error(ms->meter.L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      do {
        Step(&ms->meter);
        if (*p == '\0') luaL_error(ms->meter.L, "malformed pattern (missing ']')");
        if (*(p++) == '%' && *p != '\0') p++;  // an escape such as %]
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

// p points at "[", ec at the closing "]".
bool MatchBracketClass(MatchState* ms, int c, const char* p, const char* ec) {
  bool sig = true;
  // After "^", sig is false and inverts every result.
  if (p[1] == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    Step(&ms->meter);
    if (*p == '%') {
      p++;
      if (MatchClass(c, Byte(*p))) return sig;
    } else if (p[1] == '-' && p + 2 < ec) {
      p += 2;
      if (Byte(p[-2]) <= c && c <= Byte(*p)) return sig;
    } else if (Byte(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

// ep points just past the item, so for a bracket ep - 1 is its "]".
bool SingleMatch(MatchState* ms, int c, const char* p, const char* ep) {
  switch (*p) {
    case '.': return true;
    case '%': return MatchClass(c, Byte(p[1]));
    case '[': return MatchBracketClass(ms, c, p, ep - 1);
    default: return Byte(*p) == c;
  }
}

const char* Match(MatchState* ms, const char* s, const char* p);

const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
  // Returns one past the closer that balances the opener at s, or null when the subject ends
  // first; with equal delimiters the first test wins, so the second one closes.
  if (*p == '\0' || p[1] == '\0') luaL_error(ms->meter.L, "unbalanced pattern");
  if (*s != *p) return nullptr;
  const char b = *p;
  const char e = p[1];
  int cont = 1;
  while (++s < ms->srcEnd) {
    Step(&ms->meter);
    if (*s == e) {
      if (--cont == 0) return s + 1;
    } else if (*s == b) {
      cont++;
    }
  }
  return nullptr;
}

// Measures the longest run of the item first and then backs off one byte at a time.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  std::ptrdiff_t i = 0;
  while (s + i < ms->srcEnd && SingleMatch(ms, Byte(s[i]), p, ep)) {
    Step(&ms->meter);
    i++;
  }
  // The longest run first, then one less each time.
  while (i >= 0) {
    const char* res = Match(ms, s + i, ep + 1);
    if (res) return res;
    i--;
  }
  return nullptr;
}

// Tries the rest of the pattern first, then lengthens the run by one byte while the item still
// matches.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    const char* res = Match(ms, s, ep + 1);
    if (res) return res;
    if (s < ms->srcEnd && SingleMatch(ms, Byte(*s), p, ep))
      s++;
    else
      return nullptr;
  }
}

// what is kCapUnfinished for "(" or kCapPosition for "()"; on failure the level drops back so a
// later attempt can reuse the slot.
const char* StartCapture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what) {
  const int level = ms->level;
  if (level >= kMaxCaptures) luaL_error(ms->meter.L, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char* res = Match(ms, s, p);
  if (!res) ms->level--;
  return res;
}

// ")" closes the innermost capture still open.
int CaptureToClose(MatchState* ms) {
  for (int level = ms->level - 1; level >= 0; level--)
    if (ms->capture[level].len == kCapUnfinished) return level;
  return luaL_error(ms->meter.L, "invalid pattern capture");
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
  const int l = CaptureToClose(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = Match(ms, s, p);
  // Reset to unfinished on failure so that backtracking can close it at another place.
  if (!res) ms->capture[l].len = kCapUnfinished;
  return res;
}

int CheckCapture(MatchState* ms, int l) {
  // l arrives as the digit character, so "%1" becomes index 0.
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
    return luaL_error(ms->meter.L, "invalid capture index");
  return l;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
  l = CheckCapture(ms, l);
  // A position capture has a negative length: it never matches.
  const size_t len = static_cast<size_t>(ms->capture[l].len);
  if (static_cast<size_t>(ms->srcEnd - s) >= len) {
    Bytes(&ms->meter, len);
    if (std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  }
  return nullptr;
}

// The matcher of Lua 5.1 (the pattern ends at its first NUL, as LuaJIT's
// does); each call nests one level.
const char* Match(MatchState* ms, const char* s, const char* p) {
  // Items needing no backtracking loop back to init instead of nesting, so depth grows only on
  // real recursion; every normal return passes the decrement at the end.
  if (++ms->depth > kMaxDepth) luaL_error(ms->meter.L, "pattern too complex");
  const char* result = nullptr;
init:
  Step(&ms->meter);
  switch (*p) {
    case '(':
      if (p[1] == ')')
        result = StartCapture(ms, s, p + 2, kCapPosition);
      else
        result = StartCapture(ms, s, p + 1, kCapUnfinished);
      break;
    case ')':
      result = EndCapture(ms, s, p + 1);
      break;
    case '\0':
      result = s;
      break;
    case '$':
      if (p[1] == '\0') {
        // "$" anchors only as the last pattern character; elsewhere it is an ordinary item.
        result = (s == ms->srcEnd) ? s : nullptr;
        break;
      }
      goto item;
    case '%':
      if (p[1] == 'b') {
        s = MatchBalance(ms, s, p + 2);
        if (!s) break;
        // Skips "%b" and its two delimiter characters.
        p += 4;
        goto init;
      }
      if (p[1] == 'f') {
        p += 2;
        if (*p != '[') luaL_error(ms->meter.L, "missing '[' after '%%f' in pattern");
        const char* ep = ClassEnd(ms, p);
        // The subject's ends count as NUL characters.
        const int previous = (s == ms->srcInit) ? 0 : Byte(s[-1]);
        // The frontier passes only where the previous byte is outside the set and the current one
        // inside it; at srcEnd the current byte read is the trailing NUL.
        if (MatchBracketClass(ms, previous, p, ep - 1) || !MatchBracketClass(ms, Byte(*s), p, ep - 1)) break;
        p = ep;
        goto init;
      }
      if (IsDigitByte(Byte(p[1]))) {
        s = MatchCapture(ms, s, Byte(p[1]));
        if (!s) break;
        p += 2;
        goto init;
      }
      goto item;
    default:
    item: {
      const char* ep = ClassEnd(ms, p);
      const bool m = s < ms->srcEnd && SingleMatch(ms, Byte(*s), p, ep);
      switch (*ep) {
        case '?':
          if (m) {
            // "?" tries the rest with the item consumed first, then without it.
            const char* res = Match(ms, s + 1, ep + 1);
            if (res) {
              result = res;
              break;
            }
          }
          p = ep + 1;
          goto init;
        case '*':
          result = MaxExpand(ms, s, p, ep);
          break;
        case '+':
          result = m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
          break;
        case '-':
          result = MinExpand(ms, s, p, ep);
          break;
        default:
          // A plain item consumes one byte and continues the loop without a new call.
          if (!m) break;
          s++;
          p = ep;
          goto init;
      }
    }
  }
  ms->depth--;
  return result;
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
  lua_State* L = ms->meter.L;
  // With no captures, index 0 stands for the whole match, from s to e.
  if (i >= ms->level) {
    if (i != 0) luaL_error(L, "invalid capture index");
    Bytes(&ms->meter, static_cast<std::uint64_t>(e - s));
    lua_pushlstring(L, s, static_cast<size_t>(e - s));  // the whole match
    return;
  }
  const std::ptrdiff_t l = ms->capture[i].len;
  if (l == kCapUnfinished) luaL_error(L, "unfinished capture");
  if (l == kCapPosition) {
    // Positions are 1-based: "()" before the third byte pushes 3.
    lua_pushinteger(L, ms->capture[i].init - ms->srcInit + 1);
    return;
  }
  Bytes(&ms->meter, static_cast<std::uint64_t>(l));
  lua_pushlstring(L, ms->capture[i].init, static_cast<size_t>(l));
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
  // find passes a null s, so it gets only real captures; match and gmatch get the whole match when
  // there are none.
  const int levels = (ms->level == 0 && s) ? 1 : ms->level;
  luaL_checkstack(ms->meter.L, levels, "too many captures");
  for (int i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
  return levels;
}

// Whether LuaJIT takes the text as a pattern: any of its special
// characters anywhere, a NUL included (the matcher itself stops at a NUL).
bool HasSpecials(const char* p, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (p[i] != '\0' && std::strchr("^$*+?.([%-", p[i])) return true;
  return false;
}

// The first place of needle in the haystack (the same as any search finds).
const char* PlainFind(Meter* meter, const char* haystack, size_t length, const char* needle, size_t needleLength) {
  // An empty needle matches at the start: with a start index of 0, find returns 1 and 0.
  if (needleLength == 0) return haystack;
  if (needleLength > length) return nullptr;
  const char* cur = haystack;
  // last is the final position where the needle still fits.
  const char* const last = haystack + (length - needleLength);
  const size_t rest = needleLength - 1;
  while (cur <= last) {
    const size_t span = static_cast<size_t>(last - cur) + 1;
    const char* q = static_cast<const char*>(std::memchr(cur, needle[0], span));
    // The bytes memchr scanned are charged, the found byte included.
    Bytes(meter, q ? static_cast<size_t>(q - cur) + 1 : span);
    if (!q) return nullptr;
    // Compared in blocks, so the work charged is the work done.
    bool equal = true;
    for (size_t k = 0; k < rest;) {
      const size_t block = rest - k < kFormulaBytesPerInstruction ? rest - k : kFormulaBytesPerInstruction;
      Step(meter);
      if (std::memcmp(q + 1 + k, needle + 1 + k, block) != 0) {
        equal = false;
        break;
      }
      k += block;
    }
    if (equal) return q;
    cur = q + 1;
  }
  return nullptr;
}

// The start index of string.find and string.match, read as LuaJIT does
// (a 32-bit integer, from the end when negative, clamped to the text).
size_t StartIndex(lua_State* L, int arg, size_t length) {
  // For a length of 5, init -2 gives 3, 0 gives -1 clamped to 0, and 9 gives 8 clamped to 5, an
  // empty remainder.
  std::int64_t init = LuaJitInt32(luaL_optnumber(L, arg, 1));
  if (init < 0)
    init += static_cast<std::int64_t>(length);
  else
    init -= 1;
  if (init < 0) init = 0;
  if (static_cast<std::uint64_t>(init) > length) init = static_cast<std::int64_t>(length);
  return static_cast<size_t>(init);
}

int FindAux(lua_State* L, bool find) {
  size_t l1 = 0, l2 = 0;
  const char* s = luaL_checklstring(L, 1, &l1);
  const char* p = luaL_checklstring(L, 2, &l2);
  const size_t init = StartIndex(L, 3, l1);
  // A plain search runs when the fourth argument is true or the pattern has no special character.
  if (find && (lua_toboolean(L, 4) || !HasSpecials(p, l2))) {
    Meter meter{L, 0, 0};
    const char* found = PlainFind(&meter, s + init, l1 - init, p, l2);
    Settle(&meter);
    if (found) {
      lua_pushinteger(L, found - s + 1);
      // The end is inclusive and 1-based: a 3-byte needle at offset 2 gives 3 and 5.
      lua_pushinteger(L, static_cast<lua_Integer>(found - s + static_cast<std::ptrdiff_t>(l2)));
      return 2;
    }
  } else {
    MatchState ms;
    InitState(&ms, L, s, l1);
    // The "^" is removed before matching, and anchor limits the loop to the first start.
    const bool anchor = (*p == '^');
    if (anchor) p++;
    const char* s1 = s + init;
    do {
      // Reset per start position so that captures of a failed attempt are forgotten.
      ms.level = 0;
      ms.depth = 0;
      const char* res = Match(&ms, s1, p);
      if (res) {
        int results = 0;
        if (find) {
          lua_pushinteger(L, s1 - s + 1);
          lua_pushinteger(L, res - s);
          results = PushCaptures(&ms, nullptr, nullptr) + 2;
        } else {
          results = PushCaptures(&ms, s1, res);
        }
        Settle(&ms.meter);
        return results;
      }
    } while (s1++ < ms.srcEnd && !anchor);
    Settle(&ms.meter);
  }
  lua_pushnil(L);
  return 1;
}

int GmatchStep(lua_State* L) {
  size_t ls = 0;
  // The upvalues are the subject, the pattern and the byte offset where the next search begins.
  const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
  const char* p = lua_tolstring(L, lua_upvalueindex(2), nullptr);
  MatchState ms;
  InitState(&ms, L, s, ls);
  for (const char* src = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.srcEnd;
       src++) {
    ms.level = 0;
    ms.depth = 0;
    const char* e = Match(&ms, src, p);
    if (e) {
      lua_Integer next = e - s;
      // On "b" with "a*" the empty match at offset 0 sets the next start to 1, so the iterator
      // always advances.
      if (e == src) next++;  // an empty match: go on one character at least
      lua_pushinteger(L, next);
      lua_replace(L, lua_upvalueindex(3));
      const int results = PushCaptures(&ms, src, e);
      Settle(&ms.meter);
      return results;
    }
  }
  Settle(&ms.meter);
  return 0;
}

void AddReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms->meter.L;
  size_t l = 0;
  // The replacement is argument 3; a number is read through its string form.
  const char* news = lua_tolstring(L, 3, &l);
  Bytes(&ms->meter, l);
  for (size_t i = 0; i < l; i++) {
    if (news[i] != '%') {
      luaL_addchar(b, news[i]);
      continue;
    }
    i++;  // a "%" at the end reads the NUL after the text, as LuaJIT does
    if (!IsDigitByte(Byte(news[i]))) {
      luaL_addchar(b, news[i]);
    } else if (news[i] == '0') {
      Bytes(&ms->meter, static_cast<std::uint64_t>(e - s));
      luaL_addlstring(b, s, static_cast<size_t>(e - s));
    } else {
      PushOneCapture(ms, news[i] - '1', s, e);
      luaL_addvalue(b);
    }
  }
}

// chargeCalls: the function given is a built-in, whose calls run no
// instruction and are charged a unit each.
void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, bool chargeCalls) {
  lua_State* L = ms->meter.L;
  switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      AddReplacementText(ms, b, s, e);
      return;
    case LUA_TFUNCTION: {
      if (chargeCalls) ChargeFormulaWork(L, 1);
      lua_pushvalue(L, 3);
      const int n = PushCaptures(ms, s, e);
      // The function may call gsub again: each level nests this frame.
      if (NestedLibraryCall(L, n, 1) != 0) lua_error(L);
      break;
    }
    // A formula can give no table a metatable, so a lookup never calls Lua.
    case LUA_TTABLE:
      // The key is the first capture, or the whole match when there is none.
      PushOneCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
  }
  // A false or nil result keeps the matched text unchanged.
  if (!lua_toboolean(L, -1)) {
    lua_settop(L, -2);
    lua_pushlstring(L, s, static_cast<size_t>(e - s));  // the match stays
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  size_t added = 0;
  lua_tolstring(L, -1, &added);
  Bytes(&ms->meter, added);
  luaL_addvalue(b);
}

}  // namespace

int LuaPatternFind(lua_State* L) { return FindAux(L, true); }

int LuaPatternMatch(lua_State* L) { return FindAux(L, false); }

int LuaPatternGmatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  // The third upvalue starts at offset 0; GmatchStep advances it after each match.
  lua_pushcclosure(L, GmatchStep, 3);
  return 1;
}

int LuaPatternGsub(lua_State* L) {
  size_t srcl = 0;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, nullptr);
  const int tr = lua_type(L, 3);
  // The default limit, length plus one, allows a match at every position including the end.
  const int maxSubstitutions = static_cast<int>(luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1));
  const bool anchor = (*p == '^');
  if (anchor) p++;
  luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                "string/function/table expected");
  // Only C functions are charged per call; a Lua function pays through its own instructions.
  const bool chargeCalls = tr == LUA_TFUNCTION && lua_iscfunction(L, 3);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  MatchState ms;
  InitState(&ms, L, src, srcl);
  int n = 0;
  while (n < maxSubstitutions) {
    ms.level = 0;
    ms.depth = 0;
    // After no match or an empty one, one subject byte is copied and the scan moves on: gsub("ab",
    // "x*", "-") gives "-a-b-" with 3 substitutions.
    const char* e = Match(&ms, src, p);
    if (e) {
      n++;
      AddReplacement(&ms, &b, src, e, chargeCalls);
    }
    if (e && e > src) {
      src = e;  // a non-empty match: go on after it
    } else if (src < ms.srcEnd) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    // With "^" only the attempt at the start is made.
    if (anchor) break;
  }
  // The unmatched tail is copied to the result and charged.
  Bytes(&ms.meter, static_cast<std::uint64_t>(ms.srcEnd - src));
  luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
  Settle(&ms.meter);
  luaL_pushresult(&b);
  lua_pushinteger(L, n);
  return 2;
}
