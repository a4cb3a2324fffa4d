#include "engine/prepared_formula.h"

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
}

#include "engine/formula_sandbox.h"

namespace {

// Lua functions take at most 200 locals, parameters included.
constexpr size_t kMaxArguments = 150;

std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

bool IsNameStart(wxUniChar c) {
  const auto v = c.GetValue();
  return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || v == '_';
}
bool IsNameChar(wxUniChar c) {
  const auto v = c.GetValue();
  return IsNameStart(c) || (v >= '0' && v <= '9');
}

// Tokens of a Lua text outside strings and comments: names, and single
// symbols ("=" only when it is an assignment, not part of ==, <=, >=, ~=).
std::vector<wxString> CodeTokens(const wxString& text) {
  std::vector<wxString> tokens;
  const size_t n = text.length();
  size_t i = 0;
  while (i < n) {
    const wxUniChar c = text[i];
    int level = 0;
    if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      i += 2;
      if (const size_t b = LongBracketAt(text, i, &level)) {
        i += b;
        while (i < n && !LongCloseAt(text, i, level)) ++i;
        i += static_cast<size_t>(level) + 2;
      } else {
        while (i < n && text[i] != '\n') ++i;
      }
      continue;
    }
    if (const size_t b = LongBracketAt(text, i, &level)) {
      i += b;
      while (i < n && !LongCloseAt(text, i, level)) ++i;
      i += static_cast<size_t>(level) + 2;
      tokens.push_back("<string>");
      continue;
    }
    if (c == '\'' || c == '"') {
      ++i;
      while (i < n && text[i] != c && text[i] != '\n') i += (text[i] == '\\') ? 2 : 1;
      ++i;
      tokens.push_back("<string>");
      continue;
    }
    if (IsNameStart(c)) {
      const size_t start = i;
      while (i < n && IsNameChar(text[i])) ++i;
      tokens.push_back(text.Mid(start, i - start));
      continue;
    }
    if (c == '=' || c == '<' || c == '>' || c == '~') {
      if (i + 1 < n && text[i + 1] == '=') {
        tokens.push_back("==");
        i += 2;
        continue;
      }
    }
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') tokens.push_back(wxString(c));
    ++i;
  }
  return tokens;
}

// True when a run of the body cannot change its environment or the tables in
// it: every assignment is to new locals (local ... = or a numeric for), no
// global function is declared and the table library, which changes the
// tables it is given, is not named.
bool LeavesEnvironmentAlone(const wxString& body) {
  const std::vector<wxString> tokens = CodeTokens(body);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const wxString& t = tokens[i];
    if (t == "table" || t == "_G" || t == "getfenv" || t == "setfenv") return false;
    if (t == "function") {
      // function name(...) declares a global unless local comes before.
      if (i + 1 < tokens.size() && tokens[i + 1] != "(" && (i == 0 || tokens[i - 1] != "local")) return false;
      continue;
    }
    if (t != "=") continue;
    // Back over "name (, name)*" to the keyword before it.
    size_t j = i;
    bool wantName = true;
    while (j > 0) {
      const wxString& previous = tokens[j - 1];
      if (wantName) {
        if (previous == "local" || previous == "for" || !IsNameStart(previous[0])) break;
      } else if (previous != ",") {
        break;
      }
      wantName = !wantName;
      --j;
    }
    if (wantName || j == 0 || (tokens[j - 1] != "local" && tokens[j - 1] != "for")) return false;
  }
  return true;
}

// UTF-8 of a text into a reused buffer, without the toolkit's converters.
void AppendUtf8(const wxString& text, std::string& out) {
  out.clear();
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const std::uint32_t c = static_cast<std::uint32_t>((*it).GetValue());
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) {
        out += "\xEF\xBF\xBD";  // a lone surrogate cannot be encoded
        continue;
      }
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

enum class Shape { PlainNumber, NoNumber, Unsure };

// A text of the form -?digits(.digits)? reads as that number unchanged; a
// text without digits that is not blank reads as no number; anything else
// is left to the full reader.
Shape NumberShape(const std::string& utf8) {
  size_t i = 0;
  const size_t n = utf8.size();
  bool digits = false;
  bool blank = true;
  for (char c : utf8) {
    if (c >= '0' && c <= '9') digits = true;
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') blank = false;
  }
  if (!digits) return blank ? Shape::Unsure : Shape::NoNumber;
  // Far beyond the range of a double: the full reader decides (infinite).
  if (n > 300) return Shape::Unsure;
  if (i < n && utf8[i] == '-') ++i;
  const size_t intStart = i;
  while (i < n && utf8[i] >= '0' && utf8[i] <= '9') ++i;
  if (i == intStart) return Shape::Unsure;
  if (i < n && utf8[i] == '.') {
    const size_t fracStart = ++i;
    while (i < n && utf8[i] >= '0' && utf8[i] <= '9') ++i;
    if (i == fracStart) return Shape::Unsure;
  }
  return i == n ? Shape::PlainNumber : Shape::Unsure;
}

bool Compiles(lua_State* L, const std::string& code) {
  const bool ok = luaL_loadbuffer(L, code.data(), code.size(), "check") == 0;
  lua_settop(L, 0);
  return ok;
}

}  // namespace

PreparedFormula::~PreparedFormula() { Release(); }

void PreparedFormula::Release() {
  if (functionRef < 0 && environmentRef < 0) return;
  lua_State* L = GetFormulaState(nullptr);
  if (L) {
    if (functionRef >= 0) luaL_unref(L, LUA_REGISTRYINDEX, functionRef);
    if (environmentRef >= 0) luaL_unref(L, LUA_REGISTRYINDEX, environmentRef);
  }
  functionRef = -1;
  environmentRef = -1;
}

void PreparedFormula::Prepare(const wxString& text, const std::vector<wxString>& names, const wxString& chunk) {
  Release();
  formula = text;
  chunkName = chunk;
  placeholders = names;
  arguments.clear();
  runs = 0;
  lua_State* L = GetFormulaState(nullptr);
  if (!L || formula.empty()) return;

  // One scan: the data body and three text forms whose compiling shows that
  // substituted literals (text, positive and negative numbers) parse where
  // the arguments stand, so both ways accept the same formulas.
  wxString body, asText, asNumber, asNegative;
  const size_t n = formula.length();
  enum class Where { Code, ShortString, Comment };
  Where where = Where::Code;
  wxUniChar quote = 0;
  size_t stringStart = 0;
  size_t i = 0;
  const auto add = [&](const wxString& piece) {
    body += piece;
    asText += piece;
    asNumber += piece;
    asNegative += piece;
  };
  while (i < n) {
    const wxUniChar c = formula[i];
    if (c == '{' && where != Where::Comment && i + 1 < n) {
      size_t match = names.size();
      for (size_t k = 0; k < names.size(); ++k)
        if (!names[k].empty() && formula.compare(i, names[k].length(), names[k]) == 0) {
          match = k;
          break;
        }
      if (match < names.size()) {
        const size_t end = i + names[match].length();
        const wxString arg = wxString::Format("__q%zu", arguments.size() + 1);
        if (where == Where::Code) {
          arguments.push_back(Argument{match, false, false, false, wxString()});
          body += arg;
          asText += "'x'";
          asNumber += "1";
          asNegative += "(-1)";
        } else if (stringStart + 1 == i && end < n && formula[end] == quote) {
          // Flush inside quotes: the whole string literal is the value.
          arguments.push_back(Argument{match, true, false, false, wxString()});
          body.RemoveLast();
          body += arg;
          asText += "x" + wxString(quote);
          asNumber += "1" + wxString(quote);
          asNegative += "-1" + wxString(quote);
          i = end + 1;
          where = Where::Code;
          continue;
        } else {
          return;  // inside a longer string: text path
        }
        i = end;
        continue;
      }
    }
    int level = 0;
    if (where == Where::Code) {
      if (c == '\'' || c == '"') {
        where = Where::ShortString;
        quote = c;
        stringStart = i;
      } else if (c == '-' && i + 1 < n && formula[i + 1] == '-') {
        size_t j = i + 2;
        if (const size_t b = LongBracketAt(formula, j, &level)) {
          j += b;
          while (j < n && !LongCloseAt(formula, j, level)) ++j;
          j = std::min(n, j + static_cast<size_t>(level) + 2);
        } else {
          while (j < n && formula[j] != '\n') ++j;
        }
        add(formula.Mid(i, j - i));
        i = j;
        continue;
      } else if (LongBracketAt(formula, i, &level)) {
        size_t j = i;
        while (j < n && !LongCloseAt(formula, j, level)) {
          if (formula.compare(j, 2, "{$") == 0 || formula.compare(j, 2, "{@") == 0 ||
              formula.compare(j, 2, "{?") == 0 || formula.compare(j, 2, "{#") == 0) {
            for (const wxString& name : names)
              if (!name.empty() && formula.compare(j, name.length(), name) == 0) return;
          }
          ++j;
        }
        j = std::min(n, j + static_cast<size_t>(level) + 2);
        add(formula.Mid(i, j - i));
        i = j;
        continue;
      }
    } else if (where == Where::ShortString) {
      if (c == '\\' && i + 1 < n) {
        add(formula.Mid(i, 2));
        i += 2;
        continue;
      }
      if (c == quote || c == '\n') where = Where::Code;
    }
    add(wxString(c));
    ++i;
  }
  if (arguments.size() > kMaxArguments) {
    arguments.clear();
    return;
  }
  if (!Compiles(L, ToUtf8(asText)) || !Compiles(L, ToUtf8(asNumber)) || !Compiles(L, ToUtf8(asNegative))) {
    arguments.clear();
    return;
  }
  wxString parameters;
  for (size_t k = 0; k < arguments.size(); ++k) parameters += (k ? ",__q" : "__q") + wxString::Format("%zu", k + 1);
  // Same line numbers as the text: the wrapper shares the first line.
  const std::string code = ToUtf8("return function(" + parameters + ") " + body + "\nend");
  std::string chunkUtf8 = ToUtf8(chunkName);
  if (chunkUtf8.empty() && !chunkName.empty()) chunkUtf8 = "Quorvel";
  lua_settop(L, 0);
  if (luaL_loadbuffer(L, code.data(), code.size(), chunkUtf8.c_str()) != 0) {
    lua_settop(L, 0);
    arguments.clear();
    return;
  }
  luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);
  const bool shared = LeavesEnvironmentAlone(body);
  PushFormulaEnvironment(L);
  if (shared) {
    lua_pushvalue(L, -1);
    environmentRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_setfenv(L, -2);
  // The outer chunk only makes the closure: a handful of instructions.
  if (lua_pcall(L, 0, 1, 0) != 0 || lua_type(L, -1) != LUA_TFUNCTION) {
    lua_settop(L, 0);
    Release();
    arguments.clear();
    return;
  }
  luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);
  functionRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_settop(L, 0);
}

wxString PreparedFormula::TextPath(const std::vector<PlaceholderValue>& values, bool* ok) const {
  return EvaluateLuaFormula(SubstituteLuaPlaceholders(formula, values), ok, chunkName);
}

wxString PreparedFormula::Evaluate(const std::vector<PlaceholderValue>& values, bool* ok) {
  if (functionRef < 0 || values.size() < placeholders.size()) return TextPath(values, ok);
  lua_State* L = GetFormulaState(nullptr);
  if (!L) return TextPath(values, ok);
  lua_settop(L, 0);
  lua_rawgeti(L, LUA_REGISTRYINDEX, functionRef);
  if (environmentRef < 0) {
    PushFormulaEnvironment(L);
    lua_setfenv(L, -2);
  }
  wxString number;
  thread_local std::string utf8;
  for (Argument& argument : arguments) {
    const PlaceholderValue& value = values[argument.placeholder];
    if (!argument.typeKnown || value.typeName != argument.typeName) {
      argument.typeName = value.typeName;
      argument.textual = IsTextualType(value.typeName);
      argument.typeKnown = true;
    }
    if (!argument.textual) {
      AppendUtf8(value.value, utf8);
      const Shape shape = NumberShape(utf8);
      if (shape != Shape::Unsure) {
        if (shape == Shape::PlainNumber && !argument.inString) {
          lua_pushlstring(L, utf8.data(), utf8.size());
          const lua_Number parsed = lua_tonumber(L, -1);
          lua_settop(L, -2);
          lua_pushnumber(L, parsed);
        } else {
          lua_pushlstring(L, utf8.data(), utf8.size());
        }
        continue;
      }
    } else {
      AppendUtf8(value.value, utf8);
      lua_pushlstring(L, utf8.data(), utf8.size());
      continue;
    }
    const bool isNumber = NumberLiteral(value.typeName, value.value, &number);
    if (isNumber && !argument.inString) {
      const std::string digits = ToUtf8(number);
      // A literal "+5" is no Lua expression: only the text path says so.
      if (digits.empty() || digits[0] == '+') {
        lua_settop(L, 0);
        return TextPath(values, ok);
      }
      lua_pushlstring(L, digits.data(), digits.size());
      const lua_Number parsed = lua_tonumber(L, -1);
      if (parsed == 0 && !lua_isnumber(L, -1)) {
        lua_settop(L, 0);
        return TextPath(values, ok);
      }
      lua_settop(L, -2);
      lua_pushnumber(L, parsed);
    } else {
      const std::string text = ToUtf8(isNumber ? number : value.value);
      lua_pushlstring(L, text.data(), text.size());
    }
  }
  lua_sethook(L, FormulaCountHook, LUA_MASKCOUNT, kFormulaInstructionLimit);
  const int status = lua_pcall(L, static_cast<int>(arguments.size()), LUA_MULTRET, 0);
  lua_sethook(L, nullptr, 0, 0);
  if (status != 0) {
    // Errors take the text path, whose message names values as literals.
    lua_settop(L, 0);
    return TextPath(values, ok);
  }
  wxString result = FormulaResultText(L);
  lua_settop(L, 0);
  if ((++runs & 15) == 0) lua_gc(L, LUA_GCSTEP, 64);
  if (ok) *ok = true;
  return result;
}
