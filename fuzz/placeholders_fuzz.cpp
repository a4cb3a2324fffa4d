// Placeholder substitution against LuaJIT itself. The template is filled
// once with a neutral marker and once with the value; LuaJIT must load
// both or neither, and the two chunks must compile to the same bytecode
// whose string constants differ only where the marker stood, and give the
// same result with the marker read as the value. A value that ended a
// string or became code would change the bytecode. The result is compared
// only for code that passes strings on unread: a length, a comparison, a
// number read from a string or a lookup by it depend on the value's text by
// right, so there the marker cannot stand in for the value.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

#include "engine/placeholders.h"
#include "support/fuzz_toolkit.h"

namespace {

// No well-formed input makes this byte in a template: it marks the value.
const std::string kMarker = "\x7f";

lua_State* L = nullptr;

// The opcodes (by number) that move, join, store, return or test a string
// for truth without reading its text.
std::set<long long> opaqueOpcodes;

void FindOpaqueOpcodes() {
  static const char* const kOpaque[] = {"ISTC", "ISFC", "IST",   "ISF",   "ISEQP", "ISNEP", "MOV",   "NOT",
                                        "CAT",  "KSTR", "KSHORT", "KNUM", "KPRI",  "KNIL",  "UGET",  "USETV",
                                        "USETS", "USETN", "USETP", "UCLO", "FNEW",  "TNEW",  "TDUP",  "GGET",
                                        "GSET", "TSETV", "TSETS", "TSETB", "TSETM", "TSETR", "CALLM", "CALL",
                                        "CALLMT", "CALLT", "VARG", "RETM", "RET",   "RET0",  "RET1",  "JMP",
                                        "LOOP", "FUNCF", "FUNCV"};
  lua_getglobal(L, "require");
  lua_pushliteral(L, "jit.vmdef");
  if (lua_pcall(L, 1, 1, 0) != 0) fuzzsupport::Fail("jit.vmdef cannot be loaded");
  lua_getfield(L, -1, "bcnames");
  size_t length = 0;
  const char* names = lua_tolstring(L, -1, &length);
  if (!names) fuzzsupport::Fail("jit.vmdef has no bcnames");
  // Six characters a name, blank-padded.
  for (size_t op = 0; (op + 1) * 6 <= length; ++op) {
    std::string name(names + op * 6, 6);
    name.erase(name.find_last_not_of(' ') + 1);
    for (const char* opaque : kOpaque)
      if (name == opaque) opaqueOpcodes.insert(static_cast<long long>(op));
  }
  lua_settop(L, 0);
  if (opaqueOpcodes.size() != sizeof kOpaque / sizeof kOpaque[0]) fuzzsupport::Fail("unknown opcode names");
}

int Refuse(lua_State* state) { return luaL_error(state, "refused"); }
void StopLoop(lua_State* state, lua_Debug*) { luaL_error(state, "loop"); }

struct Outcome {
  bool loads = false;
  bool runs = false;
  bool opaque = true;  // every opcode is one of opaqueOpcodes
  std::string result;
  std::vector<std::string> code;  // opcodes and constants of every function, in order
};

std::string ReplaceMarker(std::string text, const std::string& value) {
  for (size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at + value.size()))
    text.replace(at, kMarker.size(), value);
  return text;
}

// Appends the opcodes and constants of the function at the top of the
// stack and of every function it holds, through LuaJIT's jit.util.
void ListCode(int util, Outcome& outcome, int depth = 0) {
  std::vector<std::string>& out = outcome.code;
  const int function = lua_gettop(L);
  lua_getfield(L, util, "funcinfo");
  lua_pushvalue(L, function);
  lua_call(L, 1, 1);
  lua_getfield(L, -1, "bytecodes");
  const int bytecodes = static_cast<int>(lua_tointeger(L, -1));
  lua_getfield(L, -2, "gcconsts");
  const int gcconsts = static_cast<int>(lua_tointeger(L, -1));
  lua_getfield(L, -3, "nconsts");
  const int nconsts = static_cast<int>(lua_tointeger(L, -1));
  lua_settop(L, function);
  for (int pc = 1; pc < bytecodes; ++pc) {
    lua_getfield(L, util, "funcbc");
    lua_pushvalue(L, function);
    lua_pushinteger(L, pc);
    lua_call(L, 2, 1);
    const long long op = static_cast<long long>(lua_tonumber(L, -1)) & 0xff;
    if (!opaqueOpcodes.count(op)) outcome.opaque = false;
    out.push_back("op " + std::to_string(op));
    lua_settop(L, function);
  }
  for (int k = 0; k < nconsts; ++k) {
    lua_getfield(L, util, "funck");
    lua_pushvalue(L, function);
    lua_pushinteger(L, k);
    lua_call(L, 2, 1);
    lua_pushnumber(L, lua_tonumber(L, -1));
    char number[40];
    std::snprintf(number, sizeof number, "num %.17g", lua_tonumber(L, -1));
    out.push_back(number);
    lua_settop(L, function);
  }
  for (int k = 1; k <= gcconsts; ++k) {
    lua_getfield(L, util, "funck");
    lua_pushvalue(L, function);
    lua_pushinteger(L, -k);
    lua_call(L, 2, 1);
    if (lua_type(L, -1) == LUA_TSTRING) {
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      out.push_back("str " + std::string(text, length));
    } else if (lua_type(L, -1) == LUA_TFUNCTION && depth < 50) {
      out.push_back("function");
      ListCode(util, outcome, depth + 1);
    } else {
      out.push_back(std::string("gc ") + luaL_typename(L, -1));
    }
    lua_settop(L, function);
  }
}

Outcome Run(const std::string& chunk) {
  Outcome outcome;
  lua_settop(L, 0);
  lua_getfield(L, LUA_REGISTRYINDEX, "jit.util");
  const int util = lua_gettop(L);
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "probe") != 0) {
    outcome.result = lua_tostring(L, -1);
    lua_settop(L, 0);
    return outcome;
  }
  outcome.loads = true;
  ListCode(util, outcome);
  // Run where nothing can be reached: names and string methods refuse.
  lua_createtable(L, 0, 0);
  lua_createtable(L, 0, 2);
  lua_pushcfunction(L, Refuse);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, Refuse);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_setfenv(L, -2);
  lua_pushliteral(L, "");
  lua_getmetatable(L, -1);
  lua_getfield(L, -1, "__index");
  const int methods = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, Refuse);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 2);
  lua_sethook(L, StopLoop, LUA_MASKCOUNT, 100000);
  const int status = lua_pcall(L, 0, 1, 0);
  lua_sethook(L, nullptr, 0, 0);
  outcome.runs = status == 0;
  if (lua_type(L, -1) == LUA_TSTRING || !outcome.runs) {
    size_t length = 0;
    const char* result = lua_tolstring(L, -1, &length);
    outcome.result.assign(result ? result : "?", result ? length : 1);
  } else {
    outcome.result = std::string("<") + luaL_typename(L, -1) + ">";
  }
  lua_pushliteral(L, "");
  lua_getmetatable(L, -1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, methods);
  lua_setfield(L, -2, "__index");
  luaL_unref(L, LUA_REGISTRYINDEX, methods);
  lua_settop(L, 0);
  return outcome;
}

std::string Substitute(const wxString& templ, const std::string& value) {
  return fuzzsupport::Utf8Bytes(SubstituteLuaPlaceholders(
      templ, {{"{$t.name}", "TEXT", wxString::FromUTF8(value.data(), value.size())}}));
}

// The byte that makes the template a condition: it runs as the chunk a
// condition does, with "return " in front.
constexpr char kConditionMark = '\x02';

void CloseLua() { lua_close(L); }

// A run that failed only on reading a string as a number (arithmetic, the
// values of a for loop): a value that reads as one lets the other run pass
// where the marker cannot. The code is the same, as checked before.
bool FailedOnANumberText(const Outcome& outcome) {
  const std::string& error = outcome.result;
  const auto has = [&](const char* part) { return error.find(part) != std::string::npos; };
  return !outcome.runs &&
         ((has("arithmetic on") && has("string value")) || (has("'for' ") && has(" must be a number")));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::FailOnToolkitAssertions();
  L = luaL_newstate();
  luaL_openlibs(L);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  lua_getglobal(L, "require");
  lua_pushliteral(L, "jit.util");
  lua_call(L, 1, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, "jit.util");
  FindOpaqueOpcodes();
  std::atexit(CloseLua);
  return 0;
}

// The input: a template, a 0xFF byte, the value. In the template the
// placeholder is written {$t.name}, or as the byte 0x01 for short; a
// template that begins with the byte 0x02 is a condition.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\xff');
  std::string templateBytes = input.substr(0, split);
  const bool condition = !templateBytes.empty() && templateBytes[0] == kConditionMark;
  if (condition) templateBytes.erase(0, 1);
  const std::string value = split == std::string::npos ? std::string("..os.time()..") : input.substr(split + 1);
  if (templateBytes.find(kMarker) != std::string::npos) return -1;
  for (size_t at = templateBytes.find('\x01'); at != std::string::npos; at = templateBytes.find('\x01', at))
    templateBytes.replace(at, 1, "{$t.name}");
  wxString templ, valueText;
  if (!fuzzsupport::Utf8Text(reinterpret_cast<const std::uint8_t*>(templateBytes.data()), templateBytes.size(), &templ))
    return -1;
  if (!fuzzsupport::Utf8Text(reinterpret_cast<const std::uint8_t*>(value.data()), value.size(), &valueText))
    return -1;
  // The value as the text keeps it: a lone surrogate has no UTF-8 form.
  const std::string valueBytes = fuzzsupport::Utf8Bytes(valueText);
  if (valueBytes != value) return -1;
  if (condition) templ = LuaConditionSource(templ);

  const std::string neutralChunk = Substitute(templ, kMarker);
  const std::string chunk = Substitute(templ, value);
  const Outcome neutral = Run(neutralChunk);
  const Outcome filled = Run(chunk);
  const std::string both = "\ntemplate: " + templateBytes + "\nneutral: " + neutralChunk + "\nfilled: " + chunk;
  // An empty value between a backslash and a line end keeps the two line
  // ends apart, where any other value leaves the text broken: it is no code.
  if (neutral.loads != filled.loads && !(value.empty() && filled.loads))
    fuzzsupport::Fail("the value decides whether the text loads:" + both);
  if (!neutral.loads) return 0;
  // Opcodes and numbers in order; strings as a set, since LuaJIT keeps one
  // constant for equal strings and a value may equal another constant.
  std::vector<std::string> neutralRest, filledRest;
  std::set<std::string> neutralStrings, filledStrings;
  for (const std::string& item : neutral.code) {
    if (item.rfind("str ", 0) == 0) neutralStrings.insert(ReplaceMarker(item, value));
    else neutralRest.push_back(item);
  }
  for (const std::string& item : filled.code) {
    if (item.rfind("str ", 0) == 0) filledStrings.insert(item);
    else filledRest.push_back(item);
  }
  if (neutralRest != filledRest || neutralStrings != filledStrings)
    fuzzsupport::Fail("the value changed the code:" + both);
  if (!neutral.opaque) return 0;
  if (neutral.runs != filled.runs && !FailedOnANumberText(neutral.runs ? filled : neutral))
    fuzzsupport::Fail("the value decides whether the text runs:" + both);
  if (neutral.runs && filled.runs && filled.result != ReplaceMarker(neutral.result, value))
    fuzzsupport::Fail("the value changed the result:" + both);
  return 0;
}
