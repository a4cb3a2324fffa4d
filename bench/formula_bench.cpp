// Three variable formulas over 500,000 prepared rows, compiled once and fed
// each row as data, against the same three formulas as plain Lua functions
// called from C with their values already in Lua form, measured in the same
// run. Also printed: one call of a function that returns 1, the older
// per-row value list, and text substitution with a compile per row.
//
//   formula_bench [rows] [repeats]
// repeats runs the row path that many times (for a profiler).

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Copies the UTF-8 bytes of a wxString, using the buffer's length rather than a terminating NUL.
std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

// Parses the leading number of the text with from_chars, for example "234.34" gives 234.34. When
// nothing parses, the value stays 0.
double Number(const wxString& text) {
  const std::string digits = Utf8(text);
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// Runs a chunk that returns a function and stores that function in the registry, returning its
// reference. A load or run error ends the process. Each reference must later be released with
// luaL_unref.
int CompileFunction(lua_State* L, const char* code) {
  if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    std::printf("cannot compile %s\n", code);
    std::exit(1);
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}


// The path a generation takes: cells typed as the SQLite driver types
// them, results as the UTF-8 a cell keeps (EvaluateRowUtf8), timed in
// blocks of rows, each block followed by the plain-Lua baseline on the
// same rows, so both see the same machine.
struct InterleavedFigures {
  double ours = 0;      // seconds in all
  double baseline = 0;  // seconds in all
  // One entry per block, ours divided by baseline. They are sorted before return, so front, back
  // and the middle element give the minimum, maximum and median.
  std::vector<double> ratios;
  // Adds the lengths of the results from both paths. It is printed, so both loops must really
  // produce their results.
  std::size_t checksum = 0;
};

// Builds rowCount rows of three UTF-8 cells, plus the same values in native form for the baseline.
// It binds the three formulas to the types TEXT, INTEGER and REAL. It then alternates blocks of
// 10,000 rows: first through EvaluateRowUtf8, then through plain Lua functions. Registry
// references and prepared rows are released before it returns.
InterleavedFigures GenerationPathInterleaved(int rowCount) {
  InterleavedFigures figures;
  const std::vector<wxString> types = {"TEXT", "INTEGER", "REAL"};
  std::vector<PreparedRow> rows(static_cast<std::size_t>(rowCount));
  std::vector<std::string> names(rows.size());
  std::vector<double> quantities(rows.size()), prices(rows.size());
  for (int r = 0; r < rowCount; ++r) {
    PreparedRow row = NewPreparedRow(3);
    names[r] = "item " + std::to_string(r);
    // SQLite writes a REAL with at least one decimal ("12.0", "12.5").
    const std::string qty = std::to_string(r % 97);
    // For r = 1234 this gives qty "70" (1234 - 12 × 97) and price "234.4". The baseline receives
    // 70 and 234.4 as doubles.
    const std::string price = std::to_string(r % 1000) + "." + std::to_string(r % 10);
    // names[r] lives in a vector for the whole function, so the bytes passed here stay valid while
    // the rows are used.
    row[0].SetUtf8(names[r].data(), names[r].size());
    row[1].SetUtf8(qty.data(), qty.size());
    row[2].SetUtf8(price.data(), price.size());
    quantities[r] = r % 97;
    prices[r] = std::atof(price.c_str());
    rows[static_cast<std::size_t>(r)] = row;
  }
  const std::vector<wxString> placeholders = {"{$t.name}", "{$t.qty}", "{$t.price}"};
  const char* const formulas[] = {"return {$t.qty} * {$t.price}",
                                  "if {$t.qty} > 50 then return 'big' else return 'small' end",
                                  "return {$t.name} .. ' x' .. {$t.qty}"};
  PreparedFormula prepared[3];
  for (int f = 0; f < 3; ++f) {
    prepared[f].Prepare(formulas[f], placeholders, "variable");
    // BindColumns maps placeholder i to column index i, so {$t.qty} reads cell 1 with type
    // INTEGER.
    prepared[f].BindColumns({0, 1, 2}, types);
  }
  // The baseline functions are compiled into this state, the same one the formulas below are
  // evaluated in.
  lua_State* L = GetFormulaState(nullptr);
  const int product = CompileFunction(L, "return function(qty, price) return qty * price end");
  const int size = CompileFunction(L, "return function(qty) if qty > 50 then return 'big' else return 'small' end end");
  const int label = CompileFunction(L, "return function(name, qty) return name .. ' x' .. qty end");

  std::string result;
  const int block = 10000;
  // For rowCount 25,000 the blocks are 0–9,999, 10,000–19,999 and 20,000–24,999, which gives three
  // ratios.
  for (int first = 0; first < rowCount; first += block) {
    const int last = std::min(rowCount, first + block);
    const auto oursStart = Clock::now();
    for (int r = first; r < last; ++r) {
      for (auto& formula : prepared) {
        // Each call overwrites the same std::string, so its buffer is reused across evaluations.
        formula.EvaluateRowUtf8(rows[static_cast<std::size_t>(r)], 3, &result, nullptr);
        figures.checksum += result.size();
      }
    }
    const double ours = Seconds(oursStart);
    // The sandbox keeps its hook armed between runs; the baseline runs
    // without it, as in the figure above.
    lua_Hook hook = lua_gethook(L);
    // The hook, its mask and its count are saved so they can be restored after the baseline block.
    const int mask = lua_gethookmask(L);
    const int count = lua_gethookcount(L);
    lua_sethook(L, nullptr, 0, 0);
    // Each baseline call pushes its function and arguments onto an empty stack. settop(0) then
    // drops the result, so the stack never grows across rows.
    lua_settop(L, 0);
    std::size_t length = 0;
    const auto plainStart = Clock::now();
    for (int r = first; r < last; ++r) {
      // Fetches the function by reference and pushes arguments already in Lua form. It takes the
      // result's length as text; lua_tolstring converts a number result in place.
      lua_rawgeti(L, LUA_REGISTRYINDEX, product);
      lua_pushnumber(L, quantities[r]);
      lua_pushnumber(L, prices[r]);
      lua_pcall(L, 2, 1, 0);
      lua_tolstring(L, -1, &length);
      figures.checksum += length;
      lua_settop(L, 0);
      lua_rawgeti(L, LUA_REGISTRYINDEX, size);
      lua_pushnumber(L, quantities[r]);
      lua_pcall(L, 1, 1, 0);
      lua_tolstring(L, -1, &length);
      figures.checksum += length;
      lua_settop(L, 0);
      lua_rawgeti(L, LUA_REGISTRYINDEX, label);
      lua_pushlstring(L, names[r].data(), names[r].size());
      lua_pushnumber(L, quantities[r]);
      lua_pcall(L, 2, 1, 0);
      lua_tolstring(L, -1, &length);
      figures.checksum += length;
      lua_settop(L, 0);
    }
    const double plain = Seconds(plainStart);
    // Restores the sandbox's hook, so the next block of ours runs with it armed as before.
    lua_sethook(L, hook, mask, count);
    figures.ours += ours;
    figures.baseline += plain;
    // A block too short to record any baseline time adds no ratio.
    if (plain > 0) figures.ratios.push_back(ours / plain);
  }
  for (const int ref : {product, size, label}) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  // Each row made by NewPreparedRow above is deleted once.
  for (PreparedRow row : rows) DeletePreparedRow(row);
  std::sort(figures.ratios.begin(), figures.ratios.end());
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  // Both arguments are clamped to at least 1, so zero or text that is not a number still runs one
  // row and one pass.
  const int rowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500000;
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  Quorvel report("bench");
  // The report is filled by hand, without a generation: three columns, and rowCount rows of
  // wxString cells. rowCount and rowCapacity both equal the number of rows filled.
  report.columnTables = {"t", "t", "t"};
  report.columnNames = {"name", "qty", "price"};
  report.columnTypes = {"VARCHAR", "INTEGER", "DECIMAL"};
  report.columnKinds = {4, 4, 4};
  report.rows = NewPreparedRowArray(rowCount);
  for (int r = 0; r < rowCount; ++r) {
    PreparedRow row = NewPreparedRow(3);
    row[0].push_back(wxString::Format("item %d", r));
    row[1].push_back(wxString::Format("%d", r % 97));
    // For r = 1234 the cells are "item 1234", "70" and "234.34".
    row[2].push_back(wxString::Format("%d.%02d", r % 1000, r % 100));
    report.rows[r] = row;
  }
  report.rowCount = rowCount;
  report.rowCapacity = rowCount;
  // There are three formulas per row, so the default gives 1,500,000 evaluations. Every
  // per-evaluation figure except fresh and text divides by this.
  const double evaluations = 3.0 * rowCount;

  const std::vector<wxString> placeholders = {"{$t.name}", "{$t.qty}", "{$t.price}"};
  const char* const formulas[] = {"return {$t.qty} * {$t.price}",
                                  "if {$t.qty} > 50 then return 'big' else return 'small' end",
                                  "return {$t.name} .. ' x' .. {$t.qty}"};
  PreparedFormula prepared[3];
  for (int f = 0; f < 3; ++f) {
    prepared[f].Prepare(formulas[f], placeholders, "variable");
    // These formulas bind the report's declared types VARCHAR, INTEGER and DECIMAL, not the driver
    // types used in GenerationPathInterleaved. A formula that does not compile is only reported,
    // and the run continues.
    prepared[f].BindColumns({0, 1, 2}, report.columnTypes);
    if (!prepared[f].IsCompiled()) std::printf("formula %d not compiled\n", f);
  }

  // Warm up the state (string table, collector) on a sample first.
  size_t checksum = 0;
  // The warm-up results feed the printed checksum, so this work is not discarded.
  for (int r = 0; r < std::min(rowCount, 20000); ++r)
    for (auto& formula : prepared) checksum += formula.EvaluateRow(report.rows[r], 3, nullptr).length();

  // Our path: wxString cells in, wxString results out, in the sandbox.
  size_t rowChecksum = 0;
  const auto rowStart = Clock::now();
  // The timing covers all passes and is then divided by repeats. rowChecksum is divided too,
  // giving the result bytes of one pass, since every pass produces the same lengths.
  for (int pass = 0; pass < repeats; ++pass)
    for (int r = 0; r < rowCount; ++r)
      for (auto& formula : prepared) rowChecksum += formula.EvaluateRow(report.rows[r], 3, nullptr).length();
  const double rowSeconds = Seconds(rowStart) / repeats;
  rowChecksum /= static_cast<size_t>(repeats);

  // A formula that changes a table, so every run gets a fresh environment.
  PreparedFormula fresh;
  fresh.Prepare("local t = {} t.q = {$t.qty} return t.q * {$t.price}", placeholders, "variable");
  fresh.BindColumns({0, 1, 2}, report.columnTypes);
  // Capped at 100,000 rows, and perFresh divides by this count rather than by evaluations.
  const int freshRows = std::min(rowCount, 100000);
  size_t freshChecksum = 0;
  const auto freshStart = Clock::now();
  for (int r = 0; r < freshRows; ++r) freshChecksum += fresh.EvaluateRow(report.rows[r], 3, nullptr).length();
  const double freshSeconds = Seconds(freshStart);
  checksum += freshChecksum;

  // The per-row value list the first callers build.
  std::vector<PlaceholderValue> values(3);
  // Placeholder and type are set once. Only the value text changes for each row below.
  for (int c = 0; c < 3; ++c) {
    values[c].placeholder = placeholders[c];
    values[c].typeName = report.columnTypes[c];
  }
  size_t listChecksum = 0;
  const auto listStart = Clock::now();
  for (int r = 0; r < rowCount; ++r) {
    // The three values are rewritten for each row. Each prepared formula then evaluates from this
    // list instead of from the row's cells.
    for (int c = 0; c < 3; ++c) values[c].value = PreparedCellText(report.rows[r][c]);
    for (auto& formula : prepared) listChecksum += formula.Evaluate(values, nullptr).length();
  }
  const double listSeconds = Seconds(listStart);

  // The same formulas by text substitution, on a sample of rows.
  const int textRows = std::min(rowCount, 20000);
  const auto textStart = Clock::now();
  // Each evaluation substitutes values into the formula text and compiles it anew. The sample is
  // therefore 20,000 rows, and perText divides by 3 × textRows.
  for (int r = 0; r < textRows; ++r) {
    for (int c = 0; c < 3; ++c) values[c].value = PreparedCellText(report.rows[r][c]);
    for (const char* formula : formulas)
      checksum += EvaluateLuaFormula(SubstituteLuaPlaceholders(formula, values), nullptr, "variable").length();
  }
  const double textSeconds = Seconds(textStart);

  // The baselines run on the same state, without the sandbox's hook.
  lua_State* L = GetFormulaState(nullptr);
  // Clears the hook before the plain calls below.
  lua_sethook(L, nullptr, 0, 0);
  lua_settop(L, 0);

  // The formulas by themselves: plain Lua functions taking the values as
  // arguments, numbers as lua_Number and texts as UTF-8 made beforehand.
  std::vector<std::string> names(rowCount);
  std::vector<double> quantities(rowCount);
  std::vector<double> prices(rowCount);
  // Converts every cell before timing starts, so the baseline loop does no text parsing or UTF-8
  // conversion.
  for (int r = 0; r < rowCount; ++r) {
    names[r] = Utf8(PreparedCellText(report.rows[r][0]));
    quantities[r] = Number(PreparedCellText(report.rows[r][1]));
    prices[r] = Number(PreparedCellText(report.rows[r][2]));
  }
  const int product = CompileFunction(L, "return function(qty, price) return qty * price end");
  const int size = CompileFunction(L, "return function(qty) if qty > 50 then return 'big' else return 'small' end end");
  const int label = CompileFunction(L, "return function(name, qty) return name .. ' x' .. qty end");
  size_t plainChecksum = 0;
  size_t length = 0;
  const auto plainStart = Clock::now();
  // The same three calls per row as in the interleaved blocks, but over all rows in a single
  // stretch.
  for (int r = 0; r < rowCount; ++r) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, product);
    lua_pushnumber(L, quantities[r]);
    lua_pushnumber(L, prices[r]);
    lua_pcall(L, 2, 1, 0);
    lua_tolstring(L, -1, &length);
    plainChecksum += length;
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, size);
    lua_pushnumber(L, quantities[r]);
    lua_pcall(L, 1, 1, 0);
    lua_tolstring(L, -1, &length);
    plainChecksum += length;
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, label);
    lua_pushlstring(L, names[r].data(), names[r].size());
    lua_pushnumber(L, quantities[r]);
    lua_pcall(L, 2, 1, 0);
    lua_tolstring(L, -1, &length);
    plainChecksum += length;
    lua_settop(L, 0);
  }
  const double plainSeconds = Seconds(plainStart);
  for (const int ref : {product, size, label}) luaL_unref(L, LUA_REGISTRYINDEX, ref);

  // One call of a function that returns 1.
  const int one = CompileFunction(L, "return function() return 1 end");
  // One call per evaluation, so perCall compares a bare pcall with one evaluation.
  const int calls = static_cast<int>(evaluations);
  const auto callStart = Clock::now();
  for (int i = 0; i < calls; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, one);
    lua_pcall(L, 0, 1, 0);
    // The function returns 1, so each call adds 1 to the checksum.
    checksum += static_cast<size_t>(lua_tonumber(L, -1));
    lua_settop(L, 0);
  }
  const double callSeconds = Seconds(callStart);
  luaL_unref(L, LUA_REGISTRYINDEX, one);

  // Converts to nanoseconds per evaluation, for example 0.75 s over 1,500,000 evaluations gives
  // 500 ns.
  const double perRow = rowSeconds / evaluations * 1e9;
  const double perList = listSeconds / evaluations * 1e9;
  const double perPlain = plainSeconds / evaluations * 1e9;
  const double perCall = callSeconds / calls * 1e9;
  const double perFresh = freshSeconds / freshRows * 1e9;
  const double perText = textSeconds / (3.0 * textRows) * 1e9;
  std::printf("rows %d, evaluations %.0f (checksum %zu)\n", rowCount, evaluations, checksum);
  std::printf("prepared formula, row cells:   %8.1f ns per evaluation (%.2f s, result bytes %zu)\n", perRow,
              rowSeconds, rowChecksum);
  std::printf("prepared formula, value list:  %8.1f ns per evaluation (result bytes %zu)\n", perList, listChecksum);
  std::printf("same formulas as plain Lua:    %8.1f ns per call (result bytes %zu)\n", perPlain, plainChecksum);
  std::printf("function() return 1 end:       %8.1f ns per call\n", perCall);
  std::printf("fresh environment per run:     %8.1f ns per evaluation (%d rows)\n", perFresh, freshRows);
  std::printf("text substitution:             %8.1f ns per evaluation (%d rows)\n", perText, textRows);
  // Compares per-evaluation times of the row-cell path and the plain functions. The printed goal
  // is 3.
  std::printf("ratio row cells / plain Lua: %.2f (goal 3.00)\n", perRow / perPlain);
  std::printf("ratio value list / plain Lua: %.2f\n", perList / perPlain);

  // Runs last and builds its own rows and formulas, separate from the report above.
  const InterleavedFigures interleaved = GenerationPathInterleaved(rowCount);
  // Both totals divide by evaluations, which matches the 3 × rowCount evaluations each path makes
  // in the interleaved run.
  const double perOurs = interleaved.ours / evaluations * 1e9;
  const double perBase = interleaved.baseline / evaluations * 1e9;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("generation path (EvaluateRowUtf8, TEXT/INTEGER/REAL cells), interleaved with the baseline in "
              "blocks of 10,000 rows (checksum %zu):\n", interleaved.checksum);
  std::printf("  EvaluateRowUtf8:             %8.1f ns per evaluation\n", perOurs);
  std::printf("  plain Lua, same blocks:      %8.1f ns per call\n", perBase);
  // The list can be empty if no block recorded any baseline time. In that case the ratio line is
  // left out.
  if (!interleaved.ratios.empty())
    std::printf("  block ratios %.2f to %.2f, median %.2f; ratio of totals %.2f (goal 3.00)\n",
                interleaved.ratios.front(), interleaved.ratios.back(),
                interleaved.ratios[interleaved.ratios.size() / 2], perOurs / perBase);
  std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  return 0;
}
