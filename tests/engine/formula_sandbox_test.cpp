#include "engine/formula_sandbox.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/number_format.h"
#include "run_support/generation_control.h"
#include "model/quorvel.h"

namespace {

wxString Eval(const wxString& formula, bool* ok = nullptr) {
  return EvaluateLuaFormula(formula, ok, "test formula");
}

struct ResultCase {
  const char* formula;
  const char* expected;
};

class FormulaResults : public testing::TestWithParam<ResultCase> {};

TEST_P(FormulaResults, GivesText) {
  bool ok = false;
  EXPECT_EQ(Eval(wxString::FromUTF8(GetParam().formula), &ok), wxString::FromUTF8(GetParam().expected));
  EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Sandbox, FormulaResults,
                         testing::Values(ResultCase{"", ""}, ResultCase{"return 1 == 1", "1"},
                                         ResultCase{"return 1 == 2", "0"}, ResultCase{"return nil", ""},
                                         ResultCase{"return {}", ""}, ResultCase{"return 1, 2", "2"},
                                         ResultCase{"return 0.1 + 0.2", "0.3"},
                                         ResultCase{"return 5-(-3)", "8"},
                                         ResultCase{"return ('ab'):upper()", "AB"},
                                         ResultCase{"return type(os.time())", "number"},
                                         ResultCase{"return FormatDate('2024-03-05', 'MM-DD-YYYY')", "03-05-2024"},
                                         ResultCase{"return FormatDate('2024-03-05', '%Y/%m/%d')", "2024/03/05"},
                                         ResultCase{"return FormatDate(nil)", ""},
                                         ResultCase{"return FormatDate('not a date')", "not a date"},
                                         ResultCase{"return DateFormat('2024-03-05')", "05-03-2024"},
                                         ResultCase{"return _G.math == math", "1"},
                                         ResultCase{"x = 4 return x", "4"}));

TEST(Sandbox, ResultsOfAnyLengthDecode) {
  struct Case {
    const char* formula;
    wxString expected;
  };
  wxString longAscii, longPolish, withNul;
  for (int i = 0; i < 150; ++i) longAscii += "ab";
  for (int i = 0; i < 150; ++i) longPolish += wxString::FromUTF8("\xC5\xBC");
  for (int i = 0; i < 200; ++i) withNul += "a";
  withNul += wxUniChar(0);
  withNul += "b";
  const Case cases[] = {{"return ('ab'):rep(150)", longAscii},
                        {"return ('\xC5\xBC'):rep(150)", longPolish},
                        {"return ('a'):rep(200) .. '\\0b'", withNul},
                        {"return 'a\\0b'", wxString("a") + wxUniChar(0) + "b"}};
  for (const Case& c : cases) EXPECT_EQ(Eval(wxString::FromUTF8(c.formula)), c.expected) << c.formula;
}

TEST(Sandbox, NumberToTextMatchesAmountInWords) {
  EXPECT_EQ(Eval("return NumberToText(12)"), AmountInWords(12));
  EXPECT_EQ(Eval("return NumberToText('1 234,50')"), AmountInWords(1234.5));
  EXPECT_EQ(Eval("return NumberToText({})"), AmountInWords(0));
}

TEST(Sandbox, LibraryChangesStayInTheirRun) {
  EXPECT_EQ(Eval("math.pi = 3 return math.pi"), "3");
  EXPECT_NE(Eval("return math.pi"), "3");
  EXPECT_EQ(Eval("string.upper = nil return 1"), "1");
  EXPECT_EQ(Eval("return ('a'):upper()"), "A");
  EXPECT_EQ(Eval("return x"), "");
}

class Escapes : public testing::TestWithParam<const char*> {};

TEST_P(Escapes, Fail) {
  bool ok = true;
  Eval(GetParam(), &ok);
  EXPECT_FALSE(ok) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, Escapes,
    testing::Values("print(1)", "return io.open('/etc/passwd')", "os.execute('true')", "return os.getenv('HOME')",
                    "os.exit(1)", "require('os')", "setmetatable({}, {})", "return getmetatable('').__index",
                    "return rawget(_G, 'x')", "return load('return 1')()", "return loadstring('return 1')()",
                    "return dofile('/etc/passwd')", "return package.loaded", "return debug.getinfo(1)",
                    "return jit.status()", "return ffi.C", "return coroutine.create(print)",
                    "return getfenv(1)", "setfenv(1, {})", "return string.dump(function() end)",
                    "return collectgarbage('count')", "return module('x')", "return newproxy(true)",
                    "return bit.band(1, 1)", "return gcinfo()", "return xpcall(print, print)",
                    "return ('x'):rep(1024 * 1024 * 1024)"));

TEST(Sandbox, BytecodeRefused) {
  bool ok = true;
  EXPECT_EQ(Eval(wxString("\x1bLuaJ"), &ok), "Lua bytecode is not allowed.");
  EXPECT_FALSE(ok);
}

TEST(Sandbox, ErrorsNameTheChunk) {
  bool ok = true;
  const wxString error = EvaluateLuaFormula("return nil + 1", &ok, "section condition");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.StartsWith("[string \"section condition\"]:1:")) << error;
}

class Limit : public testing::TestWithParam<const char*> {};

TEST_P(Limit, StopsEveryLoop) {
  bool ok = true;
  const wxString error = Eval(GetParam(), &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.EndsWith("Lua instruction limit exceeded.")) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, Limit,
    testing::Values("while true do end",
                    "while true do pcall(function() while true do end end) end",
                    "local n = 0 while true do local ok = pcall(function() while true do end end) n = n + 1 end",
                    "local function f() while true do end end "
                    "while true do select(2, pcall(f)) end",
                    "local r = {} for i = 1, 100 do r[i] = select(2, pcall(function() while true do end end)) end "
                    "return r[100]"));

TEST(Sandbox, NextRunAfterLimitWorks) {
  Eval("while true do end");
  EXPECT_EQ(Eval("local s = 0 for i = 1, 1000 do s = s + i end return s"), "500500");
}

TEST(Sandbox, CancelFromAnotherThreadEndsTheFormula) {
  QuorvelGenerationControl control;
  CurrentGenerationScope scope(&control);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    control.RequestCancel(CancelReason::Cancelled);
  });
  bool ok = true;
  // Each pcall'd body is short, so only a cancel that keeps raising ends it.
  const wxString error = Eval(
      "local t = os.clock() while os.clock() - t < 30 do pcall(function() for i = 1, 1000 do end end) end", &ok);
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.EndsWith("Report generation cancelled.") || error.EndsWith("Lua instruction limit exceeded."))
      << error;
  EXPECT_EQ(Eval("while true do end"), Eval("while true do end"));
  EXPECT_TRUE(Eval("while true do end").EndsWith("Report generation cancelled."));
}

TEST(Sandbox, OneStatePerThread) {
  bool created = false;
  lua_State* mine = GetFormulaState(&created);
  lua_State* again = GetFormulaState(&created);
  EXPECT_EQ(mine, again);
  EXPECT_FALSE(created);
  lua_State* other = nullptr;
  bool otherCreated = false;
  std::thread([&] {
    other = GetFormulaState(&otherCreated);
    EXPECT_EQ(Eval("return 2 * 21"), "42");
  }).join();
  EXPECT_NE(other, mine);
  EXPECT_TRUE(otherCreated);
}

TEST(Sandbox, VariableFormulaShortcut) {
  Quorvel report("r");
  EXPECT_EQ(report.EvaluateVariableFormula("NumberToText(1234.5)", "{@v}"), AmountInWords(1234.5));
  EXPECT_EQ(report.EvaluateVariableFormula("NumberToText(x)", "{@v}"), "x");
  EXPECT_EQ(report.EvaluateVariableFormula("  return NumberToText(12)", "{@v}"), AmountInWords(12));
  EXPECT_TRUE(report.EvaluateVariableFormula("1 +", "{@v}").StartsWith("[string \"{@v}\"]"));
}

}  // namespace
