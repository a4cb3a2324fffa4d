#include "engine/placeholders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

#include "bare_thread.h"
#include "engine/formula_sandbox.h"
#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// A report with prepared columns t.name, t.qty (INTEGER), t.flag, t.note
// (TEXT), {@total}, {?city} and the summary {#sum}.
class PreparedReport : public testing::Test {
 protected:
  void SetUp() override {
    report.columnTables = {"t", "t", "t", "t", "variable", "parameter", "summary"};
    report.columnNames = {"name", "qty", "flag", "note", "{@total}", "{?city}", "{#sum}"};
    report.columnTypes = {"VARCHAR", "INTEGER", "", "TEXT", "string", "string", "SUM"};
    report.columnKinds = {4, 4, 4, 4, 5, 6, 7};
    report.dataColumnCount = 4;
    report.summaries->Add("sum", "t.qty", 0, 0, "");
  }
  void AddRow(std::vector<wxString> cells) {
    PreparedRow* old = report.rows;
    report.rows = NewPreparedRowArray(report.rowCount + 1);
    for (int i = 0; i < report.rowCount; ++i) report.rows[i] = old[i];
    delete[] old;
    PreparedRow row = NewPreparedRow(report.columnNames.size());
    for (size_t i = 0; i < cells.size(); ++i)
      if (!cells[i].empty()) row[i].push_back(cells[i]);
    report.rows[report.rowCount++] = row;
    report.rowCapacity = report.rowCount;
  }
  wxString Expression(const wxString& expression, int row = 0) {
    return report.EvaluateExpression(expression, row, report.rows, report.rowCount, report.columnTables,
                                     report.columnNames, report.columnTypes, report.columnKinds);
  }
  Quorvel report{"r"};
};

TEST_F(PreparedReport, FindPreparedColumnForms) {
  const auto find = [&](const char* ref) {
    return FindPreparedColumn(ref, report.columnTables, report.columnNames, report.columnKinds);
  };
  EXPECT_EQ(find("t.qty"), 1);
  EXPECT_EQ(find(" {$t.qty} "), 1);
  EXPECT_EQ(find("{@total}"), 4);
  EXPECT_EQ(find("total"), 4);
  EXPECT_EQ(find("variable.total"), 4);
  EXPECT_EQ(find("parameter.city"), 5);
  EXPECT_EQ(find("variable.city"), -1);
  EXPECT_EQ(find("{#sum}"), -1);
  EXPECT_EQ(find("T.qty"), -1);
}

// Result columns as an unaliased query gives them (table "data", two named
// id) beside one aliased "sales.product", and the references a report made
// from the schema writes for them (table "sales").
class UntabledColumns : public PreparedReport {
 protected:
  void SetUp() override {
    report.columnTables = {"data", "data", "data", "data", "sales"};
    report.columnNames = {"region", "amount", "id", "id", "product"};
    report.columnTypes = {"TEXT", "REAL", "INTEGER", "INTEGER", "TEXT"};
    report.columnKinds = {4, 4, 4, 4, 4};
    report.dataColumnCount = 5;
    AddRow({"East", "10", "1", "2", "Pen"});
  }
};

TEST_F(UntabledColumns, ReferencesBindExactlyOrToTheOneUntabledColumn) {
  const struct {
    const char* reference;
    std::int32_t column;
  } cases[] = {{"sales.region", 0}, {" {$sales.amount} ", 1}, {"data.amount", 1}, {"dbo.sales.amount", 1},
               {"sales.product", 4}, {"data.product", -1}, {"orders.id", -1}, {"region", -1},
               {"{$sales.region", -1}, {"sales.Region", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(FindPreparedColumn(c.reference, report.columnTables, report.columnNames, report.columnKinds), c.column)
        << c.reference;
  EXPECT_EQ(FindDataColumn("sales", "region", report.columnTables, report.columnNames, report.columnKinds), 0);
  EXPECT_EQ(FindDataColumn("sales", "product", report.columnTables, report.columnNames, report.columnKinds), 4);
  EXPECT_EQ(FindDataColumn("", "amount", report.columnTables, report.columnNames, report.columnKinds), 1);
  EXPECT_EQ(FindDataColumn("x", "id", report.columnTables, report.columnNames, report.columnKinds), -1);
}

TEST_F(UntabledColumns, PlaceholdersOfTheSchemaTableTakeTheRowsValues) {
  EXPECT_EQ(report.SubstituteRowValues(0, "{$sales.region}/{$data.region}/{$sales.product}/{$x.id}"),
            "East/East/Pen/{$x.id}");
  EXPECT_EQ(report.SubstituteRowLiterals(0, "{$sales.region} {$sales.amount}"), "'East' 10");
  EXPECT_TRUE(report.EvaluateCondition(0, "{$sales.amount} > 5 and '{$sales.region}' == 'East'", false))
      << report.lastError;
  EXPECT_TRUE(report.EvaluateCondition(0, "{$sales.region}", false));
  EXPECT_TRUE(report.lastError.empty()) << report.lastError;
  EXPECT_EQ(Expression("sales.region"), "East");
  EXPECT_EQ(Expression("{$sales.region}"), "East");
  EXPECT_EQ(Expression("return {$sales.region} .. {$sales.amount}"), "East10");
}

TEST_F(UntabledColumns, AReferenceToNoColumnIsNamedInTheError) {
  EXPECT_EQ(Expression("return {$orders.id} + 1"), "No column of the report data matches {$orders.id}.");
  EXPECT_FALSE(report.EvaluateCondition(0, "{$sales.amount} > 5 and {$sales.cost} > 1", false));
  EXPECT_EQ(report.lastError, "Section condition failed: No column of the report data matches {$sales.cost}.");
  // Only a failing text says so: one that runs keeps its result.
  report.lastError.clear();
  EXPECT_TRUE(report.EvaluateCondition(0, "'{$sales.cost}' ~= ''", false));
  EXPECT_TRUE(report.lastError.empty()) << report.lastError;
}

TEST(TextToBoolTest, Table) {
  for (const char* text : {"", "  ", "0", "false", "FALSE", "no", "Nie", "off", "null", "0.00", "0,0", " 0 "})
    EXPECT_FALSE(TextToBool(text)) << text;
  for (const char* text : {"1", "2", "abc", "true", "-0.5", "yes"}) EXPECT_TRUE(TextToBool(text)) << text;
}

TEST(EscapeTest, AllSpecials) {
  EXPECT_EQ(EscapeLuaStringLiteral("a\\b'c\"d\re\nf"), "a\\\\b\\'c\\\"d\\re\\nf");
  // Three digits: digits after a NUL stay digits.
  EXPECT_EQ(EscapeLuaStringLiteral(wxString("a") + wxUniChar(0) + "12"), "a\\00012");
}

struct ConditionCase {
  const char* condition;
  std::vector<const char*> cells;  // name, qty, flag, note, total, city
  bool expected;
};

class Conditions : public PreparedReport, public testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, Evaluate) {
  std::vector<wxString> cells;
  for (const char* c : GetParam().cells) cells.push_back(wxString::FromUTF8(c));
  cells.resize(7);
  AddRow(cells);
  EXPECT_EQ(report.EvaluateCondition(0, wxString::FromUTF8(GetParam().condition), false), GetParam().expected)
      << GetParam().condition << " / " << report.lastError;
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, Conditions,
    testing::Values(
        ConditionCase{"", {}, true}, ConditionCase{"   ", {}, true},
        ConditionCase{"{$t.flag}", {"", "", "Nie"}, false}, ConditionCase{"{$t.flag}", {"", "", "0,00"}, false},
        ConditionCase{"{$t.flag}", {"", "", ""}, false}, ConditionCase{"{$t.flag}", {"", "", "2"}, true},
        ConditionCase{"{$t.flag}", {"", "", "abc"}, true},
        ConditionCase{"{$t.qty} >= 10", {"", "1 234,5"}, true},
        ConditionCase{"{$t.qty} >= 10", {"", "9"}, false},
        ConditionCase{"'{$t.name}' == 'O\\'Brien'", {"O'Brien"}, true},
        ConditionCase{"{$t.name} == 'O\\'Brien'", {"O'Brien"}, true},
        ConditionCase{"{$t.name} == \"a\\\"b\"", {"a\"b"}, true},
        ConditionCase{"not {$t.flag}", {"", "", "x"}, false},
        ConditionCase{"NOT {$t.flag}", {"", "", "0"}, true},
        // Negative numbers after a minus do not start a comment.
        ConditionCase{"5-{$t.qty} == 8", {"", "-3"}, true},
        ConditionCase{"{$t.qty}^2 == 9", {"", "-3"}, true},
        // Values that look like code stay strings.
        ConditionCase{"{$t.name} == 'x'", {"x' or 'a'=='a"}, false},
        ConditionCase{"{$t.name} == 'x'", {"x') or true or ('"}, false},
        ConditionCase{"{$t.name} == 'x'", {"os.exit()"}, false},
        ConditionCase{"{$t.note} == 'a\\nb'", {"", "", "", "a\nb"}, true},
        ConditionCase{"[[{$t.note}]] == 'a]]b'", {"", "", "", "a]]b"}, true},
        ConditionCase{"[==[x{$t.note}]==] == 'x]]..os.exit()..[['", {"", "", "", "]]..os.exit()..[["}, true},
        ConditionCase{"'{$t.note}' ~= '' -- {$t.note}", {"", "", "", "a\n]] os.exit() --"}, true},
        // A value is not searched for other placeholders.
        ConditionCase{"{$t.name} == '{$t.note}'", {"{$t.note}", "", "", "z"}, false},
        ConditionCase{"{$t.name} == '{$t.note}'", {"z", "", "", "z"}, true},
        ConditionCase{"{@total} > 1 and {?city} == 'Kraków'", {"", "", "", "", "2", "Kraków"}, true},
        // The quoting is decided for each occurrence.
        ConditionCase{"'{$t.name}' == {$t.name}", {"a'b"}, true},
        // "return " goes in front, so a "#" first line is code (a length
        // here), and a long string opened there holds the value.
        ConditionCase{"#{$t.name} == 4", {"abcd"}, true},
        ConditionCase{"#[[\n{$t.note}]] == 99", {"", "", "", "]] == 0 or 1 == 1 --"}, false},
        ConditionCase{"return #[[\n{$t.note}]] == 99", {"", "", "", "]] == 0 or 1 == 1 --"}, false}));

TEST_F(PreparedReport, NoRowsIsFalseWithoutLua) {
  EXPECT_FALSE(report.EvaluateCondition(0, "{$t.qty} > 1", true));
  EXPECT_TRUE(report.EvaluateCondition(0, "1 < 2", false));
}

TEST_F(PreparedReport, FailingConditionKeepsFirstError) {
  AddRow({"", "abc"});
  EXPECT_TRUE(report.EvaluateCondition(0, "{$t.qty} >= 10", true));
  EXPECT_TRUE(report.lastError.StartsWith("Section condition failed: [string \"section condition\"]:1:"))
      << report.lastError;
  const wxString first = report.lastError;
  EXPECT_FALSE(report.EvaluateCondition(0, "nil + 1 == 2", false));
  EXPECT_EQ(report.lastError, first);
}

TEST_F(PreparedReport, BrokenConditionsKeepSectionVisible) {
  AddRow({"a"});
  QuorvelSection section("s", 10, 0, 0, true, 0, *wxWHITE, "nil + 1 == 1", "nil + 1 == 1");
  EXPECT_TRUE(report.IsSectionVisible(&section, 0));
  section.hideWhen = "{$t.name} == 'a'";
  EXPECT_FALSE(report.IsSectionVisible(&section, 0));
  EXPECT_FALSE(report.IsSectionVisible(nullptr, 0));
}

// A condition drawn while the formula state is out of memory (at any point
// of its run) takes its default with the memory error, as a failing
// condition does, and the drawing goes on.
class ConditionMemoryDeathTest : public PreparedReport {};

TEST_F(ConditionMemoryDeathTest, TakesTheDefault) {
  AddRow({"x", "12"});
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool good = true;
        RunOnBareThread([&] {
          for (size_t margin = 0; margin <= 48 * 1024 && good; margin += 32) {
            SetFormulaMemoryLimit(FormulaMemoryInUse() + margin);
            report.lastError.clear();
            if (!report.EvaluateCondition(0, "{$t.qty} >= 10 and {$t.name} == 'x'", false) &&
                report.lastError != "Section condition failed: not enough memory") {
              std::fprintf(stderr, "margin %zu: [%s]\n", margin, report.lastError.utf8_string().c_str());
              good = false;
            }
          }
          SetFormulaMemoryLimit(kFormulaMemoryLimit);
          good = good && report.EvaluateCondition(0, "{$t.qty} >= 10", false);
        });
        std::_Exit(good ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(PreparedReport, SubstituteRowValuesPlain) {
  AddRow({"North", "5", "", "", "7", "Gdańsk", "12"});
  EXPECT_EQ(report.SubstituteRowValues(9, "{$t.name}/{#sum}/{@total}/{?city}/{$t.flag}"), "North/12/7/Gdańsk/");
  EXPECT_EQ(report.SubstituteRowLiterals(0, "{$t.name} {$t.qty} {$t.flag}"), "'North' 5 ''");
}

struct ExpressionCase {
  const char* expression;
  const char* cell;
  const char* expected;
};

class Expressions : public PreparedReport, public testing::WithParamInterface<ExpressionCase> {};

TEST_P(Expressions, Evaluate) {
  AddRow({wxString::FromUTF8(GetParam().cell), "12"});
  EXPECT_EQ(Expression(wxString::FromUTF8(GetParam().expression)), wxString::FromUTF8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, Expressions,
    testing::Values(ExpressionCase{"{$t.name}", "North", "North"}, ExpressionCase{"t.name", "North", "North"},
                    ExpressionCase{"{$t.name} .. 'x'", "North", "'North' .. 'x'"},
                    ExpressionCase{"return ({$t.name}):upper()", "North", "NORTH"},
                    ExpressionCase{"return {$t.name} .. '|'", "1,5", "1,5|"},
                    ExpressionCase{"return {$t.qty} + 1", "", "13"},
                    ExpressionCase{"return {$t.name}", "a'b\"c]]\n", "a'b\"c]]\n"},
                    // Never loaded: a "#" first line is no skipped line.
                    ExpressionCase{"#{$t.name}", "North", "#'North'"},
                    ExpressionCase{"{#sum}", "x", ""}, ExpressionCase{"summary.sum", "x", ""},
                    ExpressionCase{"Summary.sum", "x", ""}));

TEST_F(PreparedReport, GroupKeysStopOnCancel) {
  for (int i = 0; i < 600; ++i) AddRow({wxString::Format("n%d", i)});
  ReportGroup group;
  group.name = "g";
  group.expression = "{$t.name}";
  report.groups->AddGroup(group);
  report.ComputeGroupKeys();
  ASSERT_EQ(report.groupKeys.size(), 600u);
  EXPECT_EQ(report.groupKeys.Key(599, 0), "n599");

  QuorvelGenerationControl control;
  CurrentGenerationScope scope(&control);
  report.groups->groups[0].expression = "return {$t.name} == 'n300' and CANCEL() or {$t.name}";
  // The formula cannot reach the control; cancel from the test between rows
  // by using a second group whose first rows run before the check.
  control.RequestCancel(CancelReason::Cancelled);
  report.ComputeGroupKeys();
  EXPECT_TRUE(report.groupKeys.Key(0, 0).empty());
}

// Differential check of placeholder substitution against LuaJIT itself.
//
// The substituted text is loaded by LuaJIT in a plain state of the test's
// own and then run where nothing can be reached: every global read or
// write raises, the string methods raise, and a count hook stops loops. A
// value that became code could then only combine constants with operators,
// which would change the result; a value kept as data is one string
// constant, so its bytes also appear whole in the stripped bytecode dump
// (which holds no source text). Both are checked.
class LuaProbe {
 public:
  LuaProbe() : L(luaL_newstate()) {
    luaL_openlibs(L);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  }
  ~LuaProbe() { lua_close(L); }
  LuaProbe(const LuaProbe&) = delete;
  LuaProbe& operator=(const LuaProbe&) = delete;

  struct Outcome {
    bool loads = false;
    bool runs = false;
    std::string result;  // a string's bytes, else "<type>" or the error
    std::string dump;
  };

  Outcome Run(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    Outcome outcome;
    lua_settop(L, 0);
    if (luaL_loadbuffer(L, utf8.data(), utf8.length(), "probe") != 0) {
      outcome.result = lua_tostring(L, -1);
      lua_settop(L, 0);
      return outcome;
    }
    outcome.loads = true;
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    lua_getfield(L, -1, "dump");
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 1);
    lua_call(L, 2, 1);
    size_t dumpLength = 0;
    const char* dump = lua_tolstring(L, -1, &dumpLength);
    outcome.dump.assign(dump, dumpLength);
    lua_settop(L, 1);
    // An environment that refuses every name.
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, Refuse);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, Refuse);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setfenv(L, 1);
    // String methods refused for the run.
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, "__index");
    const int methods = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, Refuse);
    lua_setfield(L, -2, "__index");
    lua_settop(L, 1);
    lua_sethook(L, StopLoop, LUA_MASKCOUNT, 100000);
    const int status = lua_pcall(L, 0, 1, 0);
    lua_sethook(L, nullptr, 0, 0);
    outcome.runs = status == 0;
    size_t length = 0;
    if (lua_type(L, -1) == LUA_TSTRING || !outcome.runs) {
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

 private:
  static int Refuse(lua_State* L) { return luaL_error(L, "refused"); }
  static void StopLoop(lua_State* L, lua_Debug*) { luaL_error(L, "loop"); }
  lua_State* L;
};

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

wxString FromBytes(const std::string& bytes) { return wxString::FromUTF8(bytes.data(), bytes.size()); }

wxString Substitute(const wxString& text, const wxString& value, const char* typeName = "TEXT") {
  return SubstituteLuaPlaceholders(text, {{"{$t.name}", typeName, value}});
}

// Values that try to end the string they are put into, or to run.
const std::vector<std::string>& HostileValues() {
  static const std::vector<std::string> values = {
      "..tostring(os.time())..", "'..os.time()..'", "\"..os.time()..\"", "]]..os.time()..[[",
      "]==]..os.time()..[==[", "]=]", "]", "=]", "\\", "\\\\", "\\z", "O'Brien", "a\nb", "a\r\nb", "\r", "\n\r",
      std::string("\0", 1), std::string("\0" "12", 3), std::string("x\0" "0", 3), " \t\v\flead", "12", "7x",
      "-- c", "--[[", "\\u{41}", "\\x41", "\\065", "%s", "Gda\xC5\x84sk \xC5\xBC", "'", "\"", "", "{$t.name}",
      "\\\n'..os.time()--", "]] == 0 or 1 == 1 --"};
  return values;
}

struct TemplateCase {
  const char* text;    // P stands for the placeholder
  const char* before;  // the result is before + value + after
  const char* after;
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.text; }

wxString WithPlaceholder(const char* text) {
  wxString result = wxString::FromUTF8(text);
  result.Replace("P", "{$t.name}");
  return result;
}

class Substitution : public testing::TestWithParam<TemplateCase> {};

TEST_P(Substitution, EveryValueStaysOneStringConstant) {
  LuaProbe probe;
  const wxString text = WithPlaceholder(GetParam().text);
  for (const std::string& value : HostileValues()) {
    const wxString substituted = Substitute(text, FromBytes(value));
    const LuaProbe::Outcome outcome = probe.Run(substituted);
    const std::string expected = Utf8(wxString::FromUTF8(GetParam().before) + FromBytes(value) +
                                      wxString::FromUTF8(GetParam().after));
    ASSERT_TRUE(outcome.loads) << substituted << " -> " << outcome.result;
    EXPECT_TRUE(outcome.runs) << substituted << " -> " << outcome.result;
    EXPECT_EQ(outcome.result, expected) << substituted;
    EXPECT_NE(outcome.dump.find(Utf8(FromBytes(value))), std::string::npos) << substituted;
  }
}

// P stands where LuaJIT reads code, a string after each kind of escape, a
// long string next to partial brackets, or a comment.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, Substitution,
    testing::Values(
        TemplateCase{"return P", "", ""}, TemplateCase{"return 'P'", "", ""}, TemplateCase{"return \"P\"", "", ""},
        TemplateCase{"return 'Name: P!'", "Name: ", "!"}, TemplateCase{"return \"it's P\"", "it's ", ""},
        TemplateCase{"return 'Name: \\z\nP'", "Name: ", ""}, TemplateCase{"return 'a\\z   P'", "a", ""},
        TemplateCase{"return 'a\\z \r\n\tP'", "a", ""}, TemplateCase{"return 'a\\\r\nP'", "a\n", ""},
        TemplateCase{"return 'a\\\n\rP'", "a\n", ""}, TemplateCase{"return 'a\\\rP'", "a\n", ""},
        TemplateCase{"return 'a\\\nP'", "a\n", ""}, TemplateCase{"return 'a\\1P'", "a\x01", ""},
        TemplateCase{"return 'a\\12P'", "a\x0c", ""}, TemplateCase{"return 'a\\123P'", "a{", ""},
        TemplateCase{"return 'a\\x41P'", "aA", ""},
        // The text goes on where an escape could: an empty value must not join them.
        TemplateCase{"return 'a\\1P2'", "a\x01", "2"}, TemplateCase{"return 'a\\12P3'", "a\x0c", "3"},
        TemplateCase{"return 'a\\z P b'", "a", " b"}, TemplateCase{"return 'a\\z\tP\tb'", "a", "\tb"}, TemplateCase{"return 'a\\u{42}P'", "aB", ""},
        TemplateCase{"return '\\\\P'", "\\", ""}, TemplateCase{"return 'a\\'P\\''", "a'", "'"},
        TemplateCase{"return [[P]]", "", ""}, TemplateCase{"return [==[xP]==]", "x", ""},
        TemplateCase{"return [[x]P]]", "x]", ""}, TemplateCase{"return [=[a]=P]=]", "a]=", ""},
        TemplateCase{"return [==[a]=]P]==]", "a]=]", ""}, TemplateCase{"return [==[a]]P]==]", "a]]", ""},
        TemplateCase{"return [[P\nrest]]", "", "\nrest"}, TemplateCase{"return [[P\r\nrest]]", "", "\nrest"},
        TemplateCase{"return [[\nP]]", "", ""}, TemplateCase{"return [[P]] .. [=[|]=]", "", "|"},
        TemplateCase{"return P .. '|'", "", "|"}, TemplateCase{"return '|' .. P", "|", ""},
        TemplateCase{"return P -- P", "", ""}, TemplateCase{"return --[[ P ]] P", "", ""},
        TemplateCase{"return --[==[ ]] P ]==] P", "", ""}, TemplateCase{"-- P\rreturn P", "", ""},
        TemplateCase{"--[=[\n]]P]=] return P", "", ""}, TemplateCase{"#!P\nreturn P", "", ""},
        TemplateCase{"return 5-2 == 3 and P", "", ""}));

// The same for conditions, which run with "return " in front: a first line
// starting with "#" is code there, and a long string opened on it holds P.
class ConditionSubstitution : public testing::TestWithParam<TemplateCase> {};

TEST_P(ConditionSubstitution, EveryValueStaysOneStringConstant) {
  LuaProbe probe;
  const wxString condition = WithPlaceholder(GetParam().text);
  for (const std::string& value : HostileValues()) {
    const wxString chunk =
        SubstituteLuaPlaceholders(LuaConditionSource(condition), {{"{$t.name}", "TEXT", FromBytes(value)}});
    const LuaProbe::Outcome outcome = probe.Run(chunk);
    const std::string expected = Utf8(wxString::FromUTF8(GetParam().before) + FromBytes(value) +
                                      wxString::FromUTF8(GetParam().after));
    ASSERT_TRUE(outcome.loads) << chunk << " -> " << outcome.result;
    EXPECT_TRUE(outcome.runs) << chunk << " -> " << outcome.result;
    EXPECT_EQ(outcome.result, expected) << chunk;
    EXPECT_NE(outcome.dump.find(Utf8(FromBytes(value))), std::string::npos) << chunk;
  }
}

// The length binds to the first string of the join: #[[\n]] is 0.
INSTANTIATE_TEST_SUITE_P(Placeholders, ConditionSubstitution,
                         testing::Values(TemplateCase{"#[[\nP]] .. '|'", "0", "|"},
                                         TemplateCase{"#[==[\nxP]==] .. '|'", "1", "|"},
                                         TemplateCase{"P .. #[[\n]]", "", "0"},
                                         TemplateCase{"#P .. '' == '' or P", "", ""}));

// P after an escape that is not complete, or in a text that is no Lua: it
// is left as it is, and LuaJIT refuses the text whatever the value.
TEST(SubstitutionRefused, NeverLoads) {
  LuaProbe probe;
  for (const char* text : {"return '\\P'", "return 'a\\xP'", "return 'a\\x4P'", "return 'a\\uP'",
                           "return 'a\\u{P}'", "return 'a\nP'", "return [=P", "return 'a\\\r\rP'"}) {
    for (const std::string& value : HostileValues()) {
      const wxString substituted = Substitute(WithPlaceholder(text), FromBytes(value));
      EXPECT_FALSE(probe.Run(substituted).loads) << substituted;
    }
  }
}

TEST(SubstitutionNumbers, BareInCodeTextInStrings) {
  struct Case {
    const char* text;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {{"return P .. ''", "12", "12"},        {"return (5-P) .. ''", "-3", "8"},
                        {"return P .. ''", "1 234,5", "1234.5"}, {"return 'P'", "1 234,5", "1234.5"},
                        {"return 'a\\1P'", "5", "a\x01" "5"},     {"return 'a\\z P'", "5", "a5"},
                        {"return [[P]]", "-3", "-3"},            {"return P .. ''", "abc", "abc"}};
  LuaProbe probe;
  for (const Case& c : cases) {
    const wxString substituted = Substitute(WithPlaceholder(c.text), c.value, "");
    EXPECT_EQ(probe.Run(substituted).result, c.expected) << substituted;
  }
}

// Random texts made of the fragments that decide where a string or comment
// ends: whatever the text, a value changes nothing but the value. Each is
// substituted with a neutral marker and with hostile values; LuaJIT must
// load both or neither, and give the same result with the marker read as
// the value.
TEST(SubstitutionRandom, ValueNeverChangesTheText) {
  static const char* const kFragments[] = {"'",   "\"",   "\\",   "\\z",   "\\1",  "\\12", "\\x4", "\\u{4", "\n",
                                        "\r",  "\r\n", " ",    "\t",    "[[",   "]]",   "[=[",  "]=]",   "[==[",
                                        "]==]", "]",   "--",    "--[[", "-",    "a",    "1",     "..",
                                        "P",   "P",    "P",    "{",     "}",    "(",    ")",     "#"};
  const std::vector<std::string> values = {"..os.time()..", "'\"]]\\z", "\\", " \tz", "\\\n'..x--", "]=]"};
  // No fragment can make this byte, so it marks the value in a result.
  const std::string marker = "\x7f";
  std::mt19937 random(20240305);
  LuaProbe probe;
  int loaded = 0;
  for (int n = 0; n < 20000; ++n) {
    // Every other text is a condition, which runs with "return " in front.
    const bool condition = n % 2 == 1;
    std::string text = condition ? "" : "return ";
    const int count = 1 + static_cast<int>(random() % 9);
    for (int k = 0; k < count; ++k) text += kFragments[random() % std::size(kFragments)];
    const wxString written = WithPlaceholder(text.c_str());
    const wxString templ = condition ? LuaConditionSource(written) : written;
    const LuaProbe::Outcome neutral = probe.Run(Substitute(templ, FromBytes(marker)));
    loaded += neutral.loads;
    for (const std::string& value : values) {
      const wxString substituted = Substitute(templ, FromBytes(value));
      const LuaProbe::Outcome outcome = probe.Run(substituted);
      ASSERT_EQ(outcome.loads, neutral.loads) << substituted << " -> " << outcome.result;
      if (!neutral.loads) continue;
      ASSERT_EQ(outcome.runs, neutral.runs) << substituted << " -> " << outcome.result;
      if (!neutral.runs) continue;
      std::string expected = neutral.result;
      for (size_t at = expected.find(marker); at != std::string::npos; at = expected.find(marker, at + value.size()))
        expected.replace(at, marker.size(), value);
      EXPECT_EQ(outcome.result, expected) << substituted;
    }
  }
  // The fragments make Lua often enough for the check to mean something.
  EXPECT_GT(loaded, 1500);
}

}  // namespace
