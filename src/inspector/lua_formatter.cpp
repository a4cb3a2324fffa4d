#include "inspector/lua_formatter.h"

#include <climits>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <wx/intl.h>

#include "base/utf8_text.h"
#include "engine/formula_sandbox.h"
#include "engine/lua_lexer.h"
#include "engine/lua_piece_reader.h"
#include "run_support/work_beat.h"

namespace {

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void TrimEnd(wxString& text) {
  size_t n = text.length();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  text.Truncate(n);
}

// Names as LuaJIT reads them: a character past ASCII is part of a name, so
// "żend" is one word and not a block end.
bool IsWordStart(wxUniChar c) { return IsLuaNameStart(static_cast<std::uint32_t>(c.GetValue())); }
bool IsWordCharacter(wxUniChar c) { return IsLuaNameCharacter(static_cast<std::uint32_t>(c.GetValue())); }

}  // namespace

void LuaFormatter::FlushLine() {
  TrimEnd(line);
  size_t start = 0;
  while (start < line.length() && IsBlank(line[start])) ++start;
  if (start < line.length()) {
    output.Append(' ', static_cast<size_t>(4 * depth));
    output.Append(line.Mid(start));
    output.Append('\n');
  }
  line.clear();
}

void LuaFormatter::DecreaseDepth() {
  if (depth > 0) --depth;
}

bool LuaFormatter::CopyQuoted(size_t& i) {
  const wxUniChar quote = source[i];
  line.Append(quote);
  ++i;
  const size_t n = source.length();
  while (i < n) {
    const wxUniChar c = source[i];
    line.Append(c);
    ++i;
    if (c == '\\') {
      if (i < n) line.Append(source[i++]);
    } else if (c == quote) {
      return true;
    }
  }
  return false;
}

bool LuaFormatter::CopyToLongClose(size_t& i) {
  const size_t n = source.length();
  while (i < n) {
    if (source[i] == ']' && i + 1 < n && source[i + 1] == ']') {
      line.Append("]]");
      i += 2;
      return true;
    }
    line.Append(source[i++]);
  }
  return false;
}

void LuaFormatter::Word(const wxString& word) {
  if (word == "else") {
    FlushLine();
    DecreaseDepth();
    line = word;
    FlushLine();
    ++depth;
  } else if (word == "elseif" || word == "until") {
    FlushLine();
    DecreaseDepth();
    line = word;
  } else if (word == "end") {
    FlushLine();
    DecreaseDepth();
    line = word;
    FlushLine();
    inFunctionHeader = false;
    parenthesisDepth = 0;
  } else if (word == "then" || word == "do" || word == "repeat") {
    line.Append(word);
    FlushLine();
    ++depth;
  } else if (word == "function") {
    line.Append(word);
    inFunctionHeader = true;
    parenthesisDepth = 0;
  } else {
    line.Append(word);
  }
}

void LuaFormatter::Other(wxUniChar c) {
  line.Append(c);
  if (!inFunctionHeader) return;
  if (c == '(') {
    ++parenthesisDepth;
  } else if (c == ')' && parenthesisDepth > 0 && --parenthesisDepth == 0) {
    FlushLine();
    ++depth;
    inFunctionHeader = false;
  }
}

wxString LuaFormatter::Format() {
  const size_t n = source.length();
  size_t i = 0;
  while (i < n) {
    const wxUniChar c = source[i];
    const wxUniChar next = i + 1 < n ? source[i + 1] : wxUniChar(0);
    if (c == ' ' || c == '\t') {
      if (!line.empty() && line.Last() != ' ') line.Append(' ');
      ++i;
    } else if (c == '\r' || c == '\n') {
      FlushLine();
      i += (c == '\r' && next == '\n') ? 2 : 1;
    } else if (c == '"' || c == '\'') {
      if (!CopyQuoted(i)) break;
    } else if (c == '-' && next == '-') {
      if (i + 3 < n && source[i + 2] == '[' && source[i + 3] == '[') {
        line.Append("--[[");
        i += 4;
        const bool closed = CopyToLongClose(i);
        FlushLine();
        if (!closed) break;
      } else {
        while (i < n && source[i] != '\r' && source[i] != '\n') line.Append(source[i++]);
        FlushLine();
      }
    } else if (c == ';') {
      TrimEnd(line);
      if (!line.empty()) {
        line.Append(';');
        FlushLine();
      }
      ++i;
    } else if (IsWordStart(c)) {
      const size_t start = i;
      while (i < n && IsWordCharacter(source[i])) ++i;
      Word(source.Mid(start, i - start));
    } else if (c == '[' && next == '[') {
      line.Append("[[");
      i += 2;
      if (!CopyToLongClose(i)) break;
    } else {
      Other(c);
      ++i;
    }
  }
  FlushLine();
  if (!output.empty() && output.Last() == '\n') output.RemoveLast();
  return output;
}

wxString FormatLuaSource(const wxString& text) { return LuaFormatter(text).Format(); }

wxString MaskFormulaPlaceholders(const wxString& formula) {
  // Where each character stands, by the compiler's own rules, so that a
  // placeholder inside a string or a comment (long ones spanning lines too)
  // stays as written and one in code is always masked.
  const std::vector<LuaPlace> places = LuaPlaces(formula);
  const size_t n = formula.length();
  wxString result;
  result.reserve(n);
  size_t i = 0;
  while (i < n) {
    const wxUniChar c = formula[i];
    const bool inCode = places[i] == LuaPlace::Code || places[i] == LuaPlace::Broken;
    if (inCode && c == '{' && i + 1 < n) {
      const wxUniChar kind = formula[i + 1];
      if (kind == '$' || kind == '@' || kind == '#' || kind == '?') {
        const size_t close = formula.find('}', i + 2);
        if (close != wxString::npos) {
          result.Append("__quorvel_value");
          i = close + 1;
          continue;
        }
      }
    }
    result.Append(c);
    ++i;
  }
  return result;
}

namespace {

struct StateCloser {
  void operator()(lua_State* state) const { lua_close(state); }
};

// The number after the first ":" that is followed, past any spaces, by a digit.
int LineOfMessage(const wxString& message) {
  const size_t n = message.length();
  for (size_t i = 0; i < n; ++i) {
    if (message[i] != ':') continue;
    size_t j = i + 1;
    while (j < n && message[j] == ' ') ++j;
    if (j >= n || message[j] < '0' || message[j] > '9') continue;
    long long value = 0;
    while (j < n && message[j] >= '0' && message[j] <= '9') {
      value = value * 10 + (message[j] - '0');
      if (value > INT_MAX) return 0;
      ++j;
    }
    return static_cast<int>(value);
  }
  return 0;
}

// 1-based line of the first code point UTF-8 cannot carry, or 0.
int LineOfInvalidCharacter(const wxString& text) {
  int line = 1;
  for (wxUniChar c : text) {
    const wxUint32 v = c.GetValue();
    if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return line;
    if (v == '\n') ++line;
  }
  return 0;
}

std::int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The check's compile may take the processor time a report gives a
// formula's run, which its compile is part of; the heartbeat (the window's
// repainting) beats between the pieces of the source, and its time is not
// the check's.
struct CheckBudget {
  std::int64_t startNs = ThreadCpuNs();
  bool stopped = false;
};

void CheckBetweenPieces(lua_State* L, void* data) {
  auto* budget = static_cast<CheckBudget*>(data);
  if (ThreadCpuNs() - budget->startNs >= kFormulaCpuLimitNs) {
    budget->stopped = true;
    lua_pushliteral(L, "compile stopped");
    lua_error(L);
  }
  if (!WorkBeatDue()) return;
  const std::int64_t before = ThreadCpuNs();
  WorkBeat();
  budget->startNs += ThreadCpuNs() - before;
}

}  // namespace

bool CheckLuaSyntax(const wxString& formula, wxString& message, int& line) {
  message.clear();
  line = 0;
  // A character that cannot be written as UTF-8 would reach the compiler as
  // something else: report it instead of checking another text.
  if (const int bad = LineOfInvalidCharacter(formula); bad > 0) {
    message = wxString::Format(_("The formula holds a character that is not valid text, on line %d."), bad);
    line = bad;
    return false;
  }
  std::unique_ptr<lua_State, StateCloser> state(luaL_newstate());
  if (!state) {
    message = _("Cannot create the Lua parser.");
    return false;
  }
  const std::string masked = DbToUtf8(MaskFormulaPlaceholders(formula));
  // Compiled only: the chunk on the stack is never called.
  CheckBudget budget;
  if (LoadLuaInPieces(state.get(), masked.data(), masked.size(), "formula", CheckBetweenPieces, &budget) == 0)
    return true;
  if (budget.stopped) {
    message = _("The formula takes too long to compile: a report stops it with \"Lua instruction limit exceeded.\"");
    return false;
  }
  size_t length = 0;
  const char* text = lua_tolstring(state.get(), -1, &length);
  message = text ? DbFromUtf8(text, length) : wxString(_("Unknown Lua syntax error."));
  line = text ? LineOfMessage(message) : 0;
  return false;
}
