/*
 * Tests for the formula library: one checks how LuaJitInt32 turns a double into a 32-bit integer,
 * and a parameterized suite runs each Lua text through a LuaOracle twice, once with Ours and once
 * with Plain, and expects the two outputs to be equal. The texts cover the string functions,
 * table.concat, insert, sort and maxn, unpack, tonumber and os.date. They reach boundaries such as
 * negative, zero, fractional and huge indices, numbers given as strings, missing or wrongly typed
 * arguments, and results of about 8,000 values, so any difference in result or error text fails a
 * case.
 */
#include "engine/formula_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lua_oracle.h"

namespace {

// Values inside the int32 range are truncated toward zero, so 2.7 gives 2 and -2.7 gives -2. Every
// value outside that range, and NaN, gives INT32_MIN rather than being clamped or wrapped.
TEST(FormulaLibrary, Int32AsLuaJitReadsIt) {
  EXPECT_EQ(LuaJitInt32(2.7), 2);
  EXPECT_EQ(LuaJitInt32(-2.7), -2);
  EXPECT_EQ(LuaJitInt32(2147483647.0), 2147483647);
  // Here -2147483648.0 is in range and INT32_MIN is its true value; the following cases get the
  // same value only as the out-of-range result, so a caller cannot tell the two apart.
  EXPECT_EQ(LuaJitInt32(-2147483648.0), INT32_MIN);
  // 2147483648.0 is just one past INT32_MAX, yet it gives INT32_MIN rather than INT32_MAX: the
  // result does not saturate toward the nearest bound.
  EXPECT_EQ(LuaJitInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(LuaJitInt32(1e10), INT32_MIN);
  // A large negative value gives the same INT32_MIN as a large positive one, so the sign of an
  // overflow is lost.
  EXPECT_EQ(LuaJitInt32(-1e10), INT32_MIN);
  // NaN lies on neither side of any bound, and still gives INT32_MIN like the overflowing values.
  EXPECT_EQ(LuaJitInt32(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
}

// Each parameter is the text of one Lua formula, and gtest makes one test per text in the list
// given to INSTANTIATE_TEST_SUITE_P.
class SameAsLuaJit : public testing::TestWithParam<const char*> {};

TEST_P(SameAsLuaJit, ResultsAndErrors) {
  // The oracle is built anew inside each test, so each text gets its own LuaOracle instance.
  LuaOracle oracle;
  // The two outputs must be equal in full, so the texts that call with bad arguments, such as
  // string.char(256) or table.insert(nil, 1), pass only when both sides fail with the same output.
  // The texts that store the result in a local before returning it follow the same rule.
  EXPECT_EQ(oracle.Ours(GetParam()), oracle.Plain(GetParam()));
}

// The replaced functions give LuaJIT's results and LuaJIT's errors (with
// the formula's position and the name it called them by).
INSTANTIATE_TEST_SUITE_P(
    Lua, SameAsLuaJit,
    testing::Values(
        "return ('abcdef'):sub(2)", "return ('abcdef'):sub(-2, -1)", "return ('abc'):sub(0)",
        "return ('abc'):sub(1e10)", "return ('abc'):sub(-1e10, 2)", "return ('abc'):sub(2, 1e10)",
        "return ('abc'):sub(3, 2)", "return ('abc'):sub(2.7)", "return ('abc'):sub('2')", "return (12345):sub(2, 3)",
        "local r = ('abc'):sub() return r", "local r = ('abc'):sub({}) return r", "local r = string.sub() return r",
        "return ('abc'):byte()", "return ('abc'):byte(-1)", "return ('abc'):byte(1, -1)", "return ('abc'):byte(0)",
        "return ('abc'):byte(2, 10)", "return ('abc'):byte(-10, 10)", "return ('abc'):byte(1e10)",
        "return ('\\200\\0'):byte(1, 2)", "local r = {('abc'):byte(1, 1e10)} return #r",
        "local r = ('x'):byte({}) return r", "return select('#', ('x'):rep(8000):byte(1, -1))",
        "local r = ('x'):rep(8001):byte(1, -1) return r", "return select('#', ('x'):rep(9000):byte(-8000, -1))",
        "local r = ('x'):rep(9000):byte(-9000) return r", "local r = ('x'):rep(9000):byte(-8001, -1) return r",
        "local t = {('x'):rep(7999):byte(1, -1)} return select('#', unpack(t))",
        "local t = {('x'):rep(8000):byte(1, -1)} local r = unpack(t) return r",
        "local t = {('x'):rep(7990):byte(1, -1)} return select('#', unpack(t, 1, 7990))", "return string.char(72, 105)", "return string.char()",
        "return string.char('65', 65.9)", "local r = string.char(256) return r", "local r = string.char(-1) return r",
        "local r = string.char(1, {}) return r", "return ('aBc\\200'):upper()", "return ('AbC\\200'):lower()",
        "return (12):upper()", "local r = string.upper() return r", "return ('ab\\0c'):reverse()",
        "return (''):reverse()", "local r = string.reverse({}) return r", "return ('ab'):rep(3)",
        "return ('ab'):rep(3, ',')", "return ('ab'):rep(1, ',')", "return ('ab'):rep(0)", "return ('ab'):rep(-1)",
        "return ('ab'):rep(1e10)", "return ('ab'):rep(2^31, ',')", "return string.rep('', 5, '')",
        "return string.rep('x', 3, 5)", "return string.rep(5, 2)", "local r = ('x'):rep() return r",
        "local r = string.rep() return r", "local r = string.rep('x', 2, {}) return r",
        "return string.format('%5.2f|%d|%x|%s|%q', 3.14159, 3.7, 255, 12, 'a\\0\\n\"')",
        "return string.format('%-5s|%5s|%.2s', 'ab', 'cd', 'efg')", "return ('%d'):format(7)",
        "local r = string.format('%d', 'x') return r", "local r = ('%d'):format('x') return r",
        "local r = string.format('%999d', 1) return r", "local r = string.format('%d') return r",
        "local r = string.format('%y', 1) return r", "local r = string.format() return r", "return string.format('%d', 'x')",
        "return table.concat({1, 2, 'c'})", "return table.concat({1, 2, 3}, ', ', 2, 3)", "return table.concat({1, 2}, 0)",
        "return table.concat({1, 2}, '', 3, 2)", "return table.concat({}, 'x', 1, 0)", "return table.concat({1, 2}, '', -1e10)",
        "local r = table.concat({1, {}, 3}) return r", "local r = table.concat({1}, '', 1, 3) return r",
        "local r = table.concat() return r", "local r = table.concat({1, 2}, {}) return r",
        "local t = {1, 2, 3} table.insert(t, 0) return unpack(t)", "local t = {1, 2, 3} table.insert(t, 1, 0) return unpack(t)",
        "local t = {1, 2, 3} table.insert(t, 9, 0) return t[9], #t", "local t = {1, 2, 3} table.insert(t, -5, 0) return t[-5], #t",
        "local t = {1, 2, 3} table.insert(t, 2.5, 0) return unpack(t)", "local r = table.insert({}, 1, 2, 3) return r",
        "local r = table.insert({}) return r", "local r = table.insert({}, 'x', 1) return r",
        "local r = table.insert(nil, 1) return r", "local t = {3, 1, 2} table.sort(t) return unpack(t)",
        "local t = {'b', 'c', 'a'} table.sort(t) return unpack(t)",
        "local t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) return unpack(t)",
        "local t = {5, 3, 5, 1, 3, 2, 4, 1} table.sort(t, function(a, b) return a % 2 < b % 2 end) return unpack(t)",
        "local t = {3, 1, 'x'} table.sort(t) return unpack(t)", "local r = table.sort() return r",
        "local r = table.sort({}, 5) return r", "local t = {3, 1, 2} table.sort(t, nil) return unpack(t)",
        "local t = {} for i = 1, 100 do t[i] = (i * 37) % 101 end table.sort(t) return unpack(t)",
        "return table.maxn({1, 2, nil, 4, [10.5] = 1, [-3] = 1, x = 9})", "return table.maxn({})",
        "local r = table.maxn() return r", "return unpack({1, 2, 3}, 2)", "return unpack({1, 2, 3}, -1, 1)",
        "return unpack({1, 2, 3}, 1, '2')", "return unpack({1, 2, 3}, 1, nil)", "return unpack({}, 1, 2^31)",
        "local r = unpack({}, 1, 1e8) return r", "local r = unpack() return r", "local r = unpack({}, 'x') return r",
        "return tonumber('0x10'), tonumber('  12  '), tonumber('1e3'), tonumber('z'), tonumber('z', 36)",
        "return tonumber('10', 2), tonumber(12), tonumber(nil), tonumber('')", "local r = tonumber() return r",
        "local r = tonumber('10', 99) return r", "local r = tonumber({}, 16) return r",
        "local r = tonumber(nil, 'x') return r", "return os.date('!%Y-%m-%d %H:%M:%S', 86400 * 365)",
        "return os.date('!%Q|%%', 0)", "return type(os.date('*t', 0))", "local r = os.date({}) return r",
        "local r = os.date('%Y', 'x') return r"));

}  // namespace
