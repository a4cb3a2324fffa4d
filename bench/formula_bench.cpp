// Three variable formulas over 500,000 prepared rows, compiled once and fed
// each row as data, against one plain call from C into a compiled Lua
// function, measured in the same run.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/formula_sandbox.h"
#include "engine/prepared_formula.h"
#include "model/quorvel.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rowCount = argc > 1 ? std::atoi(argv[1]) : 500000;
  Quorvel report("bench");
  report.columnTables = {"t", "t", "t"};
  report.columnNames = {"name", "qty", "price"};
  report.columnTypes = {"VARCHAR", "INTEGER", "DECIMAL"};
  report.columnKinds = {4, 4, 4};
  report.rows = NewPreparedRowArray(rowCount);
  for (int r = 0; r < rowCount; ++r) {
    PreparedRow row = NewPreparedRow(3);
    row[0].push_back(wxString::Format("item %d", r));
    row[1].push_back(wxString::Format("%d", r % 97));
    row[2].push_back(wxString::Format("%d.%02d", r % 1000, r % 100));
    report.rows[r] = row;
  }
  report.rowCount = rowCount;
  report.rowCapacity = rowCount;

  const std::vector<wxString> placeholders = {"{$t.name}", "{$t.qty}", "{$t.price}"};
  const char* const formulas[] = {"return {$t.qty} * {$t.price}",
                                  "if {$t.qty} > 50 then return 'big' else return 'small' end",
                                  "return {$t.name} .. ' x' .. {$t.qty}"};
  PreparedFormula prepared[3];
  for (int f = 0; f < 3; ++f) {
    prepared[f].Prepare(formulas[f], placeholders, "variable");
    if (!prepared[f].IsCompiled()) std::printf("formula %d not compiled\n", f);
  }

  std::vector<PlaceholderValue> values(3);
  for (int c = 0; c < 3; ++c) {
    values[c].placeholder = placeholders[c];
    values[c].typeName = report.columnTypes[c];
  }
  size_t checksum = 0;
  const auto start = Clock::now();
  for (int r = 0; r < rowCount; ++r) {
    for (int c = 0; c < 3; ++c) values[c].value = PreparedCellText(report.rows[r][c]);
    for (auto& formula : prepared) checksum += formula.Evaluate(values, nullptr).length();
  }
  const double preparedSeconds = Seconds(start);
  const double evaluations = 3.0 * rowCount;

  // The same formulas by text substitution, on a sample of rows.
  const int textRows = std::min(rowCount, 20000);
  const auto textStart = Clock::now();
  for (int r = 0; r < textRows; ++r) {
    for (int c = 0; c < 3; ++c) values[c].value = PreparedCellText(report.rows[r][c]);
    for (const char* formula : formulas)
      checksum += EvaluateLuaFormula(SubstituteLuaPlaceholders(formula, values), nullptr, "variable").length();
  }
  const double textSeconds = Seconds(textStart);

  // One plain call from C into an already compiled Lua function.
  lua_State* L = GetFormulaState(nullptr);
  luaL_loadstring(L, "return function() return 1 end");
  lua_pcall(L, 0, 1, 0);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  const int calls = static_cast<int>(evaluations);
  const auto callStart = Clock::now();
  for (int i = 0; i < calls; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pcall(L, 0, 1, 0);
    checksum += static_cast<size_t>(lua_tonumber(L, -1));
    lua_settop(L, 0);
  }
  const double callSeconds = Seconds(callStart);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);

  const double perEvaluation = preparedSeconds / evaluations * 1e9;
  const double perCall = callSeconds / calls * 1e9;
  const double perText = textSeconds / (3.0 * textRows) * 1e9;
  std::printf("rows %d, evaluations %.0f (checksum %zu)\n", rowCount, evaluations, checksum);
  std::printf("prepared formula: %8.1f ns per evaluation (%.2f s)\n", perEvaluation, preparedSeconds);
  std::printf("plain C->Lua call: %8.1f ns per call\n", perCall);
  std::printf("text substitution: %8.1f ns per evaluation (%d rows)\n", perText, textRows);
  std::printf("ratio prepared / plain call: %.2f (goal 3.00)\n", perEvaluation / perCall);
  return 0;
}
