#include "engine/prepared_formula.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
}

#include "base/utf8_text.h"
#include "engine/formula_compile.h"
#include "engine/formula_sandbox.h"
#include "engine/lua_lexer.h"

namespace {

// Lua functions take at most 200 locals, parameters included.
constexpr size_t kMaxArguments = 150;

std::string ToUtf8(const wxString& text) { return FormulaUtf8(text); }

// Tokens of a Lua text (a function body, not the start of a chunk) outside
// strings and comments, by LuaJIT's lexer rules: names, "<number>" and
// "<string>", and single symbols ("=" only when it is an assignment, not
// part of ==, <=, >=, ~=).
std::vector<wxString> CodeTokens(const wxString& text) {
  std::vector<wxString> tokens;
  const std::vector<LuaPlace> places = LuaPlaces(text, false);
  const size_t n = text.length();
  const auto at = [&](size_t i) { return static_cast<std::uint32_t>(text[i].GetValue()); };
  size_t i = 0;
  while (i < n) {
    const LuaPlace place = places[i];
    if (place != LuaPlace::Code) {
      while (i < n && places[i] == place) ++i;
      if (place == LuaPlace::ShortString || place == LuaPlace::LongString) tokens.push_back("<string>");
      // Only a text LuaJIT refuses is broken; should one get here, it is
      // taken as reaching its whole environment.
      if (place == LuaPlace::Broken) tokens.push_back("_G");
      continue;
    }
    const std::uint32_t c = at(i);
    if (c == '.' && i + 1 < n && at(i + 1) == '.') {
      const size_t start = i;
      while (i < n && i - start < 3 && at(i) == '.') ++i;
      tokens.push_back(text.Mid(start, i - start));
      continue;
    }
    const bool number = (c >= '0' && c <= '9') || (c == '.' && i + 1 < n && at(i + 1) >= '0' && at(i + 1) <= '9');
    if (number) {
      // As LuaJIT reads one: name characters and dots, and a sign after
      // the exponent letter.
      const bool hex = c == '0' && i + 1 < n && (at(i + 1) | 0x20) == 'x';
      const std::uint32_t exponent = hex ? 'p' : 'e';
      std::uint32_t previous = 0;
      while (i < n && places[i] == LuaPlace::Code &&
             (IsLuaNameCharacter(at(i)) || at(i) == '.' ||
              ((at(i) == '-' || at(i) == '+') && (previous | 0x20) == exponent))) {
        previous = at(i);
        ++i;
      }
      tokens.push_back("<number>");
      continue;
    }
    if (IsLuaNameStart(c)) {
      const size_t start = i;
      while (i < n && places[i] == LuaPlace::Code && IsLuaNameCharacter(at(i))) ++i;
      tokens.push_back(text.Mid(start, i - start));
      continue;
    }
    if ((c == '=' || c == '<' || c == '>' || c == '~') && i + 1 < n && at(i + 1) == '=' &&
        places[i + 1] == LuaPlace::Code) {
      tokens.push_back("==");
      i += 2;
      continue;
    }
    if (c != ' ' && !(c >= 9 && c <= 13)) tokens.push_back(wxString(text[i]));
    ++i;
  }
  return tokens;
}

// Whether runs of the body may share one environment, and the global names
// a run may assign there (put back after every run). Sharing needs a body
// that changes no table of the environment: no field assignments, no global
// function declared into a table, the table library (which changes the
// tables it is given) not named, and no way to reach the environment as a
// table (_G, getfenv, setfenv). Every other assignment is to a plain name,
// which is a local or a global of the environment.
bool SharedEnvironmentNames(const std::vector<wxString>& tokens, std::vector<std::string>* names) {
  names->clear();
  const auto addName = [&](const wxString& name) {
    const wxScopedCharBuffer utf8 = name.utf8_str();
    std::string text(utf8.data(), utf8.length());
    for (const std::string& known : *names)
      if (known == text) return;
    names->push_back(std::move(text));
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const wxString& t = tokens[i];
    if (t == "table" || t == "_G" || t == "getfenv" || t == "setfenv") return false;
    if (t == "function") {
      // function name(...) declares a global unless local comes before;
      // function a.b(...) and a:b(...) store into a table.
      if (i + 1 >= tokens.size() || tokens[i + 1] == "(") continue;
      if (i > 0 && tokens[i - 1] == "local") continue;
      if (i + 2 < tokens.size() && tokens[i + 2] != "(") return false;
      if (!IsLuaNameStart(tokens[i + 1][0].GetValue())) return false;
      addName(tokens[i + 1]);
      continue;
    }
    if (t != "=") continue;
    // Back over "name (, name)*" to the token before it.
    size_t j = i;
    bool wantName = true;
    while (j > 0) {
      const wxString& previous = tokens[j - 1];
      if (wantName) {
        if (previous == "local" || previous == "for" || !IsLuaNameStart(previous[0].GetValue())) break;
      } else if (previous != ",") {
        break;
      }
      wantName = !wantName;
      --j;
    }
    // t[k] = or a trailing comma: not a list of plain names.
    if (wantName) return false;
    if (j > 0) {
      const wxString& before = tokens[j - 1];
      if (before == "local" || before == "for") continue;
      if (before == "." || before == ":") return false;
    }
    for (size_t k = j; k < i; k += 2) addName(tokens[k]);
  }
  return true;
}

// UTF-8 of a short text into a reused per-thread buffer, encoded as the
// toolkit's converter does (the text path converts the whole formula with
// it: a lone surrogate takes three bytes). False for a character the
// converter refuses (above U+10FFFF), where the text path decides.
constexpr size_t kBufferedChars = 16384;

bool Utf8Of(const wxString& text, const char** data, size_t* size) {
  thread_local std::string buffer;
  const size_t n = text.length();
  if (n > kBufferedChars) return false;
  if (buffer.size() < 4 * n) buffer.resize(4 * kBufferedChars);
  char* const end = WriteFormulaUtf8(text.wx_str(), n, buffer.data());
  if (!end) return false;
  *data = buffer.data();
  *size = static_cast<size_t>(end - buffer.data());
  return true;
}

// A longer text is encoded on its own, so that the buffer stays small.
bool PushText(lua_State* L, const wxString& text) {
  const char* data = nullptr;
  size_t size = 0;
  if (text.length() <= kBufferedChars) {
    if (!Utf8Of(text, &data, &size)) return false;
    lua_pushlstring(L, data, size);
    return true;
  }
  // Empty only for a character the converter refuses: the text is not.
  const std::string utf8 = FormulaUtf8(text);
  if (utf8.empty()) return false;
  lua_pushlstring(L, utf8.data(), utf8.size());
  return true;
}

// Where an argument stands in a formula: its placeholder's characters, and
// whether it stands flush inside quotes (the characters before and after).
struct ArgumentSpan {
  size_t start;
  size_t end;
  bool inString;
};

// Where an argument's place begins and ends: its placeholder, and with
// quotesToo the quotes around one inside quotes.
void PlaceOf(const ArgumentSpan& span, bool quotesToo, size_t* start, size_t* end) {
  const bool quoted = span.inString && quotesToo;
  *start = quoted ? span.start - 1 : span.start;
  *end = quoted ? span.end + 1 : span.end;
}

// The formula's UTF-8 between before and after, each argument's place taken
// by what written(k, inString) gives, as the toolkit's converter writes it;
// measured first and written once. False for a character the converter
// refuses.
template <typename Written>
bool FormWithArguments(const wxString& formula, const std::vector<ArgumentSpan>& spans, bool quotesToo,
                       const std::string& before, const std::string& after, std::string* out,
                       const Written& written) {
  const wxStringCharType* text = formula.wx_str();
  std::vector<std::string> pieces;
  size_t size = before.size() + after.size();
  size_t from = 0;
  for (size_t k = 0; k <= spans.size(); ++k) {
    size_t start = formula.length();
    size_t end = start;
    if (k < spans.size()) PlaceOf(spans[k], quotesToo, &start, &end);
    const size_t bytes = FormulaUtf8Size(text + from, start - from);
    if (bytes == kNoFormulaUtf8) return false;
    size += bytes;
    if (k < spans.size()) {
      pieces.push_back(written(k, spans[k].inString));
      size += pieces.back().size();
    }
    from = end;
  }
  out->assign(size, '\0');
  char* at = std::copy(before.begin(), before.end(), out->data());
  from = 0;
  for (size_t k = 0; k <= spans.size(); ++k) {
    size_t start = formula.length();
    size_t end = start;
    if (k < spans.size()) PlaceOf(spans[k], quotesToo, &start, &end);
    at = WriteFormulaUtf8(text + from, start - from, at);
    if (k < spans.size()) at = std::copy(pieces[k].begin(), pieces[k].end(), at);
    from = end;
  }
  std::copy(after.begin(), after.end(), at);
  return true;
}

// The data body: the formula with each argument's place, quotes too, taken
// by the argument's name.
wxString BodyWithArguments(const wxString& formula, const std::vector<ArgumentSpan>& spans) {
  wxString body;
  body.reserve(formula.length() + 8 * spans.size());
  size_t from = 0;
  for (size_t k = 0; k < spans.size(); ++k) {
    size_t start = 0;
    size_t end = 0;
    PlaceOf(spans[k], true, &start, &end);
    body.append(formula, from, start - from);
    body += wxString::Format("__q%zu", k + 1);
    from = end;
  }
  body.append(formula, from, wxString::npos);
  return body;
}

enum class Shape { PlainNumber, NoNumber, Unsure };

template <typename Char>
bool IsBlankChar(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A text of the form -?digits(.digits)? reads as that number unchanged; a
// text without digits that is not blank reads as no number; anything else
// is left to the full reader. The same for UTF-8 bytes: those of a
// character past ASCII are neither digits nor blanks, as the character is
// not, and a text holding one is never a plain number.
template <typename Char>
Shape NumberShape(const Char* p, size_t n) {
  bool digits = false;
  bool blank = true;
  for (size_t k = 0; k < n; ++k) {
    if (p[k] >= '0' && p[k] <= '9') {
      digits = true;
      blank = false;
    } else if (!IsBlankChar(p[k])) {
      blank = false;
    }
  }
  if (!digits) return blank ? Shape::Unsure : Shape::NoNumber;
  // Far beyond the range of a double: the full reader decides (infinite).
  if (n > 300) return Shape::Unsure;
  size_t i = 0;
  if (p[i] == '-') ++i;
  const size_t intStart = i;
  while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
  if (i == intStart) return Shape::Unsure;
  if (i < n && p[i] == '.') {
    const size_t fracStart = ++i;
    while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
    if (i == fracStart) return Shape::Unsure;
  }
  return i == n ? Shape::PlainNumber : Shape::Unsure;
}

// The value of a plain number text of at most 15 digits: the digits form an
// exact integer below 2^53 and 10^k is exact, so one division gives the
// correctly rounded value, which is what Lua's reader gives. Longer texts
// are left to Lua's reader.
template <typename Char>
bool SmallDecimal(const Char* p, size_t n, lua_Number* value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0;
  const bool negative = p[0] == '-';
  if (negative) ++i;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;
  for (; i < n; ++i) {
    if (p[i] == '.') {
      fraction = 0;
      continue;
    }
    if (++digits > 15) return false;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(p[i] - '0');
    if (fraction >= 0) ++fraction;
  }
  double v = static_cast<double>(mantissa);
  if (fraction > 0) v /= kPowers[fraction];
  *value = negative ? -v : v;
  return true;
}

// Lua's own reading of a number text, for the texts SmallDecimal leaves.
bool LuaNumberOf(lua_State* L, const char* data, size_t size, lua_Number* value) {
  lua_pushlstring(L, data, size);
  *value = lua_tonumber(L, -1);
  const bool number = *value != 0 || lua_isnumber(L, -1);
  lua_settop(L, -2);
  return number;
}

// Whether the code compiles; overLimit gets the error of a compile the
// run's time stopped.
bool Compiles(lua_State* L, const std::string& code, wxString* overLimit) {
  std::string failure;
  const FormulaCompileEnd end = TryCompileFormula(L, code, "check", &failure);
  lua_settop(L, 0);
  if (end == FormulaCompileEnd::OverLimit) *overLimit = FormulaTextFromUtf8(failure.data(), failure.size());
  return end == FormulaCompileEnd::Compiled;
}

int UnrefAll(lua_State* L, void* data) {
  for (const int ref : *static_cast<const std::array<int, 3>*>(data))
    if (ref >= 0) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  return 0;
}

}  // namespace

PreparedFormula::~PreparedFormula() { Release(); }

void PreparedFormula::Release() {
  if (functionRef >= 0 || environmentRef >= 0 || originalsRef >= 0) {
    // While a formula of the thread is held in its hook there is no state
    // to use: then, as when the registry store that can allocate fails,
    // the references stay until the state closes.
    if (lua_State* L = GetFormulaState(nullptr)) {
      std::array<int, 3> refs = {functionRef, environmentRef, originalsRef};
      const int top = lua_gettop(L);
      FormulaProtectedCall(L, UnrefAll, &refs, 0);
      lua_settop(L, top);
    }
  }
  functionRef = -1;
  environmentRef = -1;
  originalsRef = -1;
  assignedNames.clear();
}

void PreparedFormula::Prepare(const wxString& text, const std::vector<wxString>& names, const wxString& chunk) {
  Release();
  overLimit.clear();
  formula = text;
  chunkName = chunk;
  placeholders = names;
  arguments.clear();
  bindings.clear();
  lua_State* L = GetFormulaState(nullptr);
  if (!L || formula.empty() || !FormulaTextFits(formula.length())) return;

  // The wrapper below puts the body after code of its own, where a
  // byte-order mark or a "#" line would no longer be skipped as at the
  // start of a chunk: such formulas take the text path.
  if (formula[0] == wxUniChar(0xFEFF) || formula[0] == '#') return;

  // One scan finds where each argument stands: the data body is the
  // formula with each placeholder in code, or flush inside quotes with its
  // quotes, replaced by an argument. The lexer reads the body as LuaJIT
  // will, so each placeholder is taken for what it stands in there. Three
  // text forms, whose compiling shows that substituted literals (text,
  // positive and negative numbers) parse where the arguments stand (so both
  // ways accept the same formulas), are made from the scan one at a time,
  // and the body only once it is known: a formula may be megabytes.
  std::vector<ArgumentSpan> spans;
  const size_t n = formula.length();
  LuaLexer lexer(false);
  LuaLexer beforeString(false);  // the lexer before the quote of the open short string
  size_t stringStart = wxString::npos;  // where that quote stands in the formula
  std::uint32_t last = 0;  // the body's last character so far (0: none)
  const auto feed = [&](const wxString& code) {
    for (wxUniChar c : code) lexer.Feed(c.GetValue());
    if (!code.empty()) last = code.Last().GetValue();
  };
  size_t i = 0;
  while (i < n) {
    const wxUniChar c = formula[i];
    if (c == '{' && i + 1 < n) {
      size_t match = names.size();
      for (size_t k = 0; k < names.size(); ++k)
        if (!names[k].empty() && formula.compare(i, names[k].length(), names[k]) == 0) {
          match = k;
          break;
        }
      if (match < names.size()) {
        const size_t end = i + names[match].length();
        const wxString arg = wxString::Format("__q%zu", arguments.size() + 1);
        const LuaPlace place = lexer.PlaceOfNext('{');
        if (place == LuaPlace::Comment) {
          feed(names[match]);
        } else if (place == LuaPlace::Code) {
          // Right after a name or number the argument would join it, where
          // a literal becomes a call or another token.
          if (last != 0 && IsLuaNameCharacter(last)) return;
          arguments.push_back(Argument{match, false, false, false, wxString()});
          spans.push_back(ArgumentSpan{i, end, false});
          feed(arg);
        } else if (place == LuaPlace::ShortString && lexer.OpenEscape() == LuaOpenEscape::None &&
                   stringStart != wxString::npos && stringStart + 1 == i && end < n &&
                   formula[end] == wxUniChar(lexer.Quote())) {
          // Flush inside quotes: the whole string literal is the value.
          arguments.push_back(Argument{match, true, false, false, wxString()});
          spans.push_back(ArgumentSpan{i, end, true});
          lexer = beforeString;
          feed(arg);
          i = end + 1;
          continue;
        } else {
          return;  // inside a longer string, or no Lua: text path
        }
        i = end;
        continue;
      }
    }
    if (c == '\'' || c == '"') {
      const LuaLexer before = lexer;
      lexer.Feed(c.GetValue());
      last = c.GetValue();
      if (before.Place() == LuaPlace::Code && lexer.Place() == LuaPlace::ShortString) {
        beforeString = before;
        stringStart = i;
      }
      ++i;
      continue;
    }
    lexer.Feed(c.GetValue());
    last = c.GetValue();
    ++i;
  }
  if (arguments.size() > kMaxArguments) {
    arguments.clear();
    return;
  }
  // In code a literal stands for the argument; inside quotes, which stay,
  // the literal's text.
  struct Literals {
    const char* inCode;
    const char* inString;
  };
  for (const Literals literals : {Literals{"'x'", "x"}, Literals{"1", "1"}, Literals{"(-1)", "-1"}}) {
    std::string form;
    const bool written = FormWithArguments(formula, spans, false, "", "", &form, [&](size_t, bool inString) {
      return std::string(inString ? literals.inString : literals.inCode);
    });
    if (!written || !Compiles(L, form, &overLimit)) {
      arguments.clear();
      return;
    }
  }
  std::vector<std::string> assigned;
  bool shared = false;
  {
    // Without arguments the body is the formula itself.
    const wxString body = spans.empty() ? wxString() : BodyWithArguments(formula, spans);
    const std::vector<wxString> tokens = CodeTokens(spans.empty() ? formula : body);
    shared = SharedEnvironmentNames(tokens, &assigned);
    environmentNeeds = FormulaEnvironmentNeeds(tokens);
  }
  std::string parameters;
  for (size_t k = 0; k < arguments.size(); ++k) parameters += (k ? ",__q" : "__q") + std::to_string(k + 1);
  // Same line numbers as the text: the wrapper shares the first line.
  std::string code;
  if (!FormWithArguments(formula, spans, true, "return function(" + parameters + ") ", "\nend", &code,
                         [](size_t k, bool) { return "__q" + std::to_string(k + 1); })) {
    arguments.clear();
    return;
  }
  std::string chunkUtf8 = ToUtf8(chunkName);
  if (chunkUtf8.empty() && !chunkName.empty()) chunkUtf8 = "Quorvel";
  CompileJob job{this, &code, chunkUtf8.c_str(), shared, &assigned};
  lua_settop(L, 0);
  // A compile that failed leaves its error as the call's one result.
  const int status = FormulaProtectedCall(L, CompileInState, &job, 1);
  if (status == 0 && job.overLimit) overLimit = FormulaResultText(L);
  lua_settop(L, 0);
  if (status != 0 || functionRef < 0) {
    Release();
    arguments.clear();
    return;
  }
  if (originalsRef >= 0) assignedNames = std::move(assigned);
}

int PreparedFormula::CompileInState(lua_State* L, void* data) {
  CompileJob& job = *static_cast<CompileJob*>(data);
  PreparedFormula& self = *job.formula;
  // Compiling is bounded as a run is.
  ArmFormulaHook(L);
  FormulaCompileEnd end = FormulaCompileEnd::Interrupted;
  if (CompileFormula(L, *job.code, job.chunk, &end) != 0) {
    job.overLimit = end == FormulaCompileEnd::OverLimit;
    return 1;
  }
  PushFormulaEnvironment(L);
  if (job.shared) {
    if (!job.assigned->empty()) {
      // The values the assigned names start with (nil for most).
      lua_createtable(L, 0, static_cast<int>(job.assigned->size()));
      for (const std::string& name : *job.assigned) {
        lua_getfield(L, -2, name.c_str());
        lua_setfield(L, -2, name.c_str());
      }
      self.originalsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, -1);
    self.environmentRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_setfenv(L, -2);
  // The outer chunk only makes the closure: a handful of instructions.
  ArmFormulaHook(L);
  if (lua_pcall(L, 0, 1, 0) != 0 || FormulaBudgetSpent() || lua_type(L, -1) != LUA_TFUNCTION) return 0;
  luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);
  self.functionRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

void PreparedFormula::BindColumns(const std::vector<std::int32_t>& columns, const std::vector<wxString>& typeNames) {
  bindings.assign(placeholders.size(), Binding());
  for (size_t i = 0; i < bindings.size(); ++i) {
    if (i < columns.size()) bindings[i].column = columns[i];
    if (i < typeNames.size()) bindings[i].typeName = typeNames[i];
    bindings[i].textual = IsTextualType(bindings[i].typeName);
  }
}

wxString PreparedFormula::OverLimit(bool* ok) const {
  if (ok) *ok = false;
  return overLimit;
}

wxString PreparedFormula::TextPath(const std::vector<PlaceholderValue>& values, bool* ok) const {
  return EvaluateLuaFormula(SubstituteLuaPlaceholders(formula, values), ok, chunkName);
}

namespace {

std::string_view CellBytes(const PreparedCell* row, size_t cellCount, std::int32_t column) {
  if (!row || column < 0 || static_cast<size_t>(column) >= cellCount) return std::string_view();
  return row[column].Utf8();
}

wxString CellText(const PreparedCell* row, size_t cellCount, std::int32_t column) {
  if (!row || column < 0 || static_cast<size_t>(column) >= cellCount) return wxString();
  return row[column].Text();
}

struct ResetData {
  int environmentRef;
  int originalsRef;
  const std::vector<std::string>* names;
};

int ResetNames(lua_State* L, void* resetData) {
  const auto* data = static_cast<const ResetData*>(resetData);
  lua_rawgeti(L, LUA_REGISTRYINDEX, data->environmentRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, data->originalsRef);
  for (const std::string& name : *data->names) {
    // Store only what changed: a store of nil under an absent name would
    // add the name to the table.
    lua_getfield(L, -2, name.c_str());
    lua_getfield(L, -2, name.c_str());
    if (lua_rawequal(L, -1, -2)) {
      lua_settop(L, -3);
      continue;
    }
    lua_setfield(L, -4, name.c_str());
    lua_settop(L, -2);
  }
  return 0;
}

}  // namespace

std::vector<PlaceholderValue> PreparedFormula::BoundValues(const PreparedCell* row, size_t cellCount) const {
  std::vector<PlaceholderValue> values(placeholders.size());
  for (size_t i = 0; i < placeholders.size(); ++i) {
    values[i].placeholder = placeholders[i];
    if (i < bindings.size()) {
      values[i].typeName = bindings[i].typeName;
      values[i].value = CellText(row, cellCount, bindings[i].column);
    }
  }
  return values;
}

void PreparedFormula::ResetSharedEnvironment(lua_State* L) {
  // Protected, since a table store may allocate; when it fails the shared
  // environment is given up and every later run gets a fresh one.
  ResetData data{environmentRef, originalsRef, &assignedNames};
  const int top = lua_gettop(L);
  const int status = FormulaProtectedCall(L, ResetNames, &data, 0);
  lua_settop(L, top);
  if (status == 0) return;
  std::array<int, 3> refs = {environmentRef, originalsRef, -1};
  FormulaProtectedCall(L, UnrefAll, &refs, 0);
  lua_settop(L, top);
  environmentRef = -1;
  originalsRef = -1;
  assignedNames.clear();
}

bool PreparedFormula::RunCompiled(const ArgumentText* texts, const bool* textual, wxString* wide,
                                  std::string* utf8) {
  lua_State* L = GetFormulaState(nullptr);
  if (!L) return false;
  lua_settop(L, 0);
  RunJob job{this, texts, textual};
  // Protected as a whole: the environment, the arguments and the result's
  // text all allocate.
  const int status = FormulaProtectedCall(L, RunInState, &job, 1);
  if (!assignedNames.empty()) ResetSharedEnvironment(L);
  if (status != 0 || !job.ran || FormulaBudgetSpent()) {
    // Errors take the text path, whose message names values as literals.
    lua_settop(L, 0);
    return false;
  }
  if (wide)
    *wide = FormulaResultText(L);
  else
    FormulaResultUtf8(L, utf8);
  lua_settop(L, 0);
  return true;
}

int PreparedFormula::RunInState(lua_State* L, void* data) {
  RunJob& job = *static_cast<RunJob*>(data);
  const PreparedFormula& self = *job.formula;
  lua_rawgeti(L, LUA_REGISTRYINDEX, self.functionRef);
  if (self.environmentRef < 0) {
    PushFormulaEnvironment(L, self.environmentNeeds);
    lua_setfenv(L, -2);
  }
  const size_t count = self.arguments.size();
  wxString decoded;
  for (size_t k = 0; k < count; ++k) {
    const wxString* wide = job.texts[k].wide;
    if (!wide) {
      // A cell's UTF-8, pushed as it is where no decoding is needed.
      const std::string_view bytes = job.texts[k].utf8;
      if (job.textual[k]) {
        lua_pushlstring(L, bytes.data(), bytes.size());
        continue;
      }
      const Shape shape = NumberShape(bytes.data(), bytes.size());
      if (shape == Shape::PlainNumber && !self.arguments[k].inString) {
        lua_Number number = 0;
        if (!SmallDecimal(bytes.data(), bytes.size(), &number)) LuaNumberOf(L, bytes.data(), bytes.size(), &number);
        lua_pushnumber(L, number);
        continue;
      }
      if (shape != Shape::Unsure) {
        lua_pushlstring(L, bytes.data(), bytes.size());
        continue;
      }
      decoded = wxString::FromUTF8(bytes.data(), bytes.size());
      wide = &decoded;
    }
    const wxString& value = *wide;
    if (job.textual[k]) {
      if (!PushText(L, value)) break;
      continue;
    }
    const Shape shape = NumberShape(value.wx_str(), value.length());
    if (shape == Shape::PlainNumber && !self.arguments[k].inString) {
      lua_Number number = 0;
      if (!SmallDecimal(value.wx_str(), value.length(), &number)) {
        const char* data = nullptr;
        size_t size = 0;
        Utf8Of(value, &data, &size);
        LuaNumberOf(L, data, size, &number);
      }
      lua_pushnumber(L, number);
      continue;
    }
    if (shape != Shape::Unsure) {
      if (!PushText(L, value)) break;
      continue;
    }
    wxString literal;
    const bool isNumber = NumberLiteral(wxString(), value, &literal);
    if (isNumber && !self.arguments[k].inString) {
      const wxScopedCharBuffer digits = literal.utf8_str();
      lua_Number number = 0;
      // A literal "+5" is no Lua expression: only the text path says so.
      if (digits.length() == 0 || digits.data()[0] == '+' ||
          !LuaNumberOf(L, digits.data(), digits.length(), &number))
        break;
      lua_pushnumber(L, number);
    } else if (!PushText(L, isNumber ? literal : value)) {
      break;
    }
  }
  // A value left unpushed: the text path decides the run.
  if (lua_gettop(L) != static_cast<int>(count) + 1) return 0;
  job.ran = true;
  ArmFormulaHook(L);
  // Inside this protected call already: an error of the run ends it.
  lua_call(L, static_cast<int>(count), LUA_MULTRET);
  KeepFormulaResult(L);
  return 1;
}

wxString PreparedFormula::Evaluate(const std::vector<PlaceholderValue>& values, bool* ok) {
  if (!overLimit.empty()) return OverLimit(ok);
  if (functionRef < 0 || values.size() < placeholders.size()) return TextPath(values, ok);
  ArgumentText texts[kMaxArguments];
  bool textual[kMaxArguments];
  for (size_t k = 0; k < arguments.size(); ++k) {
    Argument& argument = arguments[k];
    const PlaceholderValue& value = values[argument.placeholder];
    if (!argument.typeKnown || value.typeName != argument.typeName) {
      argument.typeName = value.typeName;
      argument.textual = IsTextualType(value.typeName);
      argument.typeKnown = true;
    }
    texts[k] = {&value.value, std::string_view()};
    textual[k] = argument.textual;
  }
  wxString result;
  if (!RunCompiled(texts, textual, &result, nullptr)) return TextPath(values, ok);
  if (ok) *ok = true;
  return result;
}

bool PreparedFormula::RunRow(const PreparedCell* row, size_t cellCount, wxString* wide, std::string* utf8) {
  if (functionRef < 0 || bindings.size() != placeholders.size()) return false;
  ArgumentText texts[kMaxArguments];
  bool textual[kMaxArguments];
  for (size_t k = 0; k < arguments.size(); ++k) {
    const Binding& binding = bindings[arguments[k].placeholder];
    texts[k] = {nullptr, CellBytes(row, cellCount, binding.column)};
    textual[k] = binding.textual;
  }
  return RunCompiled(texts, textual, wide, utf8);
}

wxString PreparedFormula::EvaluateRow(const PreparedCell* row, size_t cellCount, bool* ok) {
  if (!overLimit.empty()) return OverLimit(ok);
  wxString result;
  if (RunRow(row, cellCount, &result, nullptr)) {
    if (ok) *ok = true;
    return result;
  }
  return TextPath(BoundValues(row, cellCount), ok);
}

void PreparedFormula::EvaluateRowUtf8(const PreparedCell* row, size_t cellCount, std::string* result, bool* ok) {
  if (!overLimit.empty()) {
    *result = DbToUtf8(OverLimit(ok));
    return;
  }
  if (RunRow(row, cellCount, nullptr, result)) {
    if (ok) *ok = true;
    return;
  }
  *result = DbToUtf8(TextPath(BoundValues(row, cellCount), ok));
}
