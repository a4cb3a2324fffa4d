#include "engine/calculated_columns.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/utf8_text.h"
#include "base/decimal_text.h"
#include "run_support/generation_control.h"
#include "base/number_format.h"
#include "engine/formula_sandbox.h"
#include "engine/placeholders.h"
#include "engine/prepared_formula.h"
#include "engine/row_sink.h"
#include "model/prepared_columns.h"
#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {

constexpr std::uint64_t kMiB = 1048576u;

wxString MemoryLimitMessage(std::uint32_t mib) {
  return "Report data memory limit exceeded (" + DecimalText(mib) + " MiB).";
}

wxString CellText(const PreparedRow row, std::size_t column) { return row[column].Text(); }

// True when a formula text gives the same result on every row without
// running: it is refused before loading (bytecode) or does not load (a
// syntax error, such as a placeholder left in it, or a compile longer than
// the run's limit).
bool FailsBeforeRunning(const wxString& text) {
  if (text.empty()) return false;
  if (text[0] == wxUniChar(27)) return true;
  lua_State* L = GetFormulaState(nullptr);
  if (!L) return false;
  if (!FormulaTextFits(text.length())) return true;
  return !FormulaLoads(L, FormulaUtf8(text), "check");
}

// The formula state ran out of memory (a run, or making its environment or
// compiled function, failed for it): the calculation cannot go on, and
// ends as out of memory does.
void StopWhenFormulaMemoryRanOut() {
  if (TakeFormulaMemoryFailure()) throw std::bad_alloc();
}

// A formula run for each row with some columns' cells as its placeholder
// values: compiled once when it is a "return" chunk, else substituted as
// text and given to the variable-formula rules.
class RowFormula {
 public:
  // memoizeFailure: a run that fails is taken as the result of every later
  // row too; only for a formula without placeholders whose cells are
  // computed again afterwards.
  RowFormula(const wxString& text, std::vector<wxString> placeholders, std::vector<std::size_t> columns,
             std::vector<wxString> typeNames, const wxString& chunkName, bool variableRules,
             bool memoizeFailure = false)
      : columns(std::move(columns)), chunkName(chunkName), variableRules(variableRules),
        memoizeFailure(memoizeFailure) {
    for (std::size_t i = 0; i < placeholders.size(); ++i) values.push_back({placeholders[i], typeNames[i], wxString()});
    // Without placeholders, a text that never runs (or takes the NumberToText
    // shortcut) gives one result for all rows: evaluate it once.
    if (values.empty() && variableRules) {
      constant = FailsBeforeRunning(text) || (!StartsWithReturn(text) && text.Contains("NumberToText"));
    }
    if (!constant && StartsWithReturn(text)) {
      formula = std::make_unique<PreparedFormula>();
      formula->Prepare(text, placeholders, chunkName);
      // Rows are read straight from their cells, with no copy of the texts.
      std::vector<std::int32_t> bound;
      for (std::size_t column : this->columns) {
        bound.push_back(static_cast<std::int32_t>(column));
        cellCount = std::max(cellCount, column + 1);
      }
      formula->BindColumns(bound, typeNames);
    }
    // A compiled formula keeps its own text for the rows it cannot run, and
    // a formula may be megabytes: the text is kept here only when needed.
    if (!formula || !formula->IsCompiled()) this->text = text;
    StopWhenFormulaMemoryRanOut();
  }

  // A formula whose every row gives the same text without running.
  static std::unique_ptr<RowFormula> Fixed(const wxString& result) {
    auto fixed = std::make_unique<RowFormula>(wxString(), std::vector<wxString>(), std::vector<std::size_t>(),
                                              std::vector<wxString>(), wxString(), false);
    fixed->constant = fixed->constantReady = true;
    fixed->constantResult = result;
    return fixed;
  }

  // What a failed run gives instead of its Lua error.
  void SetFailureText(const wxString& text) { failureText = text; }

  // The same result in a cell's UTF-8.
  void EvaluateUtf8(Quorvel& report, const PreparedRow row, std::string& out) {
    EvaluateUtf8Once(report, row, out);
    StopWhenFormulaMemoryRanOut();
  }

  wxString Evaluate(Quorvel& report, const PreparedRow row) {
    wxString result = EvaluateOnce(report, row);
    StopWhenFormulaMemoryRanOut();
    return result;
  }

 private:
  void EvaluateUtf8Once(Quorvel& report, const PreparedRow row, std::string& out) {
    if (formula && !constant) {
      bool ok = true;
      formula->EvaluateRowUtf8(row, cellCount, &out, &ok);
      if (!ok && !failureText.empty()) out = DbToUtf8(failureText);
      if (!ok && memoizeFailure && values.empty()) {
        constant = constantReady = true;
        constantResult = wxString::FromUTF8(out.data(), out.size());
      }
      return;
    }
    out = DbToUtf8(EvaluateOnce(report, row));
  }

  wxString EvaluateOnce(Quorvel& report, const PreparedRow row) {
    if (constant) {
      if (!constantReady) {
        constantResult = report.EvaluateVariableFormula(text, chunkName);
        constantReady = true;
      }
      return constantResult;
    }
    if (formula) {
      bool ok = true;
      wxString result = formula->EvaluateRow(row, cellCount, &ok);
      if (!ok && !failureText.empty()) result = failureText;
      if (!ok && memoizeFailure && values.empty()) {
        constant = constantReady = true;
        constantResult = result;
      }
      return result;
    }
    for (std::size_t i = 0; i < values.size(); ++i) values[i].value = CellText(row, columns[i]);
    // A variable's text is loaded as it is; a group key that is not a
    // "return" chunk is never loaded, so no "#" line of it is skipped.
    const wxString code = values.empty() ? text : SubstituteLuaPlaceholders(text, values, variableRules);
    if (variableRules) return report.EvaluateVariableFormula(code, chunkName);
    return Trimmed(code);
  }

  wxString text;
  std::vector<std::size_t> columns;
  std::size_t cellCount = 0;  // past the highest column read
  wxString chunkName;
  bool variableRules;
  bool memoizeFailure;
  std::vector<PlaceholderValue> values;
  std::unique_ptr<PreparedFormula> formula;
  bool constant = false;
  bool constantReady = false;
  wxString constantResult;
  wxString failureText;
};

// The text of a formula while placeholders are taken out of it, one column
// after another: the pieces between the values put in so far, as places in
// the formula (which may be megabytes). Values never join the text, so
// neither a "$" nor a placeholder inside a value counts.
class FormulaPieces {
 public:
  explicit FormulaPieces(const wxString& formula) : formula(formula), pieces{{0, formula.length()}} {}

  bool Contains(const wxString& part) const {
    for (const Piece& piece : pieces)
      if (Find(piece, part, piece.start) != wxString::npos) return true;
    return false;
  }
  bool ContainsDollar() const { return Contains("$"); }
  void Remove(const wxString& part) {
    if (part.empty()) return;
    std::vector<Piece> next;
    for (const Piece& piece : pieces) {
      size_t start = piece.start;
      for (size_t at = Find(piece, part, start); at != wxString::npos; at = Find(piece, part, start)) {
        next.push_back({start, at});
        start = at + part.length();
      }
      next.push_back({start, piece.end});
    }
    pieces = std::move(next);
  }

 private:
  struct Piece {
    size_t start;
    size_t end;
  };
  // Where part begins inside the piece, from 'from' on.
  size_t Find(const Piece& piece, const wxString& part, size_t from) const {
    const std::wstring_view inside(formula.wx_str() + from, piece.end - from);
    const size_t at = inside.find(std::wstring_view(part.wx_str(), part.length()));
    return at == std::wstring_view::npos ? wxString::npos : from + at;
  }
  const wxString& formula;
  std::vector<Piece> pieces;
};

class Calculation {
 public:
  Calculation(Quorvel& report, WorkingTable& table, const GenerationSettings& settings,
              QuorvelGenerationControl& control)
      : report(report), table(table), settings(settings), control(control),
        limit(static_cast<std::uint64_t>(settings.maxDataMiB) * kMiB), budget(limit, table.usedBytes) {}

  CalculationOutcome Run(wxString* error);

 private:
  bool BuildLayout(wxString* error);
  bool FirstPass(bool* cancelled);
  bool ComputeGroupKeys();
  bool GroupScopeSummaries(bool* cancelled);
  bool SecondPass(bool* cancelled);
  void Finish();

  bool GroupQualifies(std::size_t group) const;
  bool GroupKeyChangedAt(std::size_t row, std::size_t group) const;
  bool StoreUtf8(PreparedRow row, std::size_t column, std::string_view text);
  void PlaceUtf8(PreparedCell& cell, std::string_view text);
  void Progress(std::int32_t stage, std::int32_t percent, std::uint64_t rows) {
    control.UpdateProgress(stage, percent, rows, table.usedBytes);
  }
  std::int32_t Percent(std::int32_t base, std::int32_t span, std::size_t done) const {
    return base + static_cast<std::int32_t>(static_cast<std::uint64_t>(span) * done / rowCount);
  }

  Quorvel& report;
  WorkingTable& table;
  const GenerationSettings& settings;
  QuorvelGenerationControl& control;
  const std::uint64_t limit;
  ByteBudget budget;

  std::vector<wxString> names, tables, types, expressions;
  std::vector<std::int32_t> kinds;
  std::size_t dataColumns = 0;
  std::size_t variableCount = 0;
  std::size_t summaryCount = 0;
  std::size_t columnCount = 0;
  std::size_t rowCount = 0;
  PreparedGroupKeys groupKeys;
  std::vector<bool> qualifies;  // per group: enabled, with a key expression
};

bool Calculation::BuildLayout(wxString* error) {
  dataColumns = table.columns.size();
  // A list copies its texts when it grows, and a formula may be megabytes.
  expressions.reserve(dataColumns + (report.variables ? report.variables->GetCount() : 0) +
                      (report.summaries ? report.summaries->GetCount() : 0) +
                      (report.parameters ? report.parameters->GetCount() : 0));
  for (const ResultColumn& column : table.columns) {
    wxString tableName, field;
    SplitFieldReference(column.name, &tableName, &field);
    tables.push_back(tableName);
    names.push_back(field);
    types.push_back(column.type);
    kinds.push_back(PreparedColumnKind::DataColumn);
    expressions.emplace_back();
  }
  if (report.variables) {
    variableCount = report.variables->GetCount();
    for (std::size_t i = 0; i < variableCount; ++i) {
      tables.push_back("variable");
      names.push_back("{@" + report.variables->names[i] + "}");
      types.push_back("string");
      kinds.push_back(PreparedColumnKind::Variable);
      // The formula in force for this generation.
      // Swapped in: a formula may be megabytes, and a text is not moved.
      expressions.emplace_back();
      report.variables->GetCurrentValue(i).swap(expressions.back());
    }
  }
  if (report.summaries) {
    summaryCount = report.summaries->GetCount();
    for (std::size_t i = 0; i < summaryCount; ++i) {
      tables.push_back("summary");
      names.push_back("{#" + report.summaries->names[i] + "}");
      types.push_back(report.summaries->GetType(i) == kSummaryCount ? "COUNT" : "SUM");
      kinds.push_back(PreparedColumnKind::Summary);
      expressions.emplace_back();
      report.summaries->GetValue(i).swap(expressions.back());
    }
  }
  if (report.parameters) {
    for (std::size_t i = 0; i < report.parameters->GetCount(); ++i) {
      tables.push_back("parameter");
      names.push_back("{?" + report.parameters->names[i] + "}");
      types.push_back("string");
      kinds.push_back(PreparedColumnKind::Parameter);
      expressions.emplace_back();
      report.parameters->GetCurrentValue(i).swap(expressions.back());
    }
  }
  columnCount = names.size();
  rowCount = table.rows.size();
  // The sink sized every row for the calculated columns of this report.
  if (columnCount != static_cast<std::size_t>(table.columnCount < 0 ? 0 : table.columnCount)) {
    if (error) *error = "Report columns do not match the rows read.";
    return false;
  }
  return true;
}

bool Calculation::StoreUtf8(PreparedRow row, std::size_t column, std::string_view text) {
  if (!budget.AddText(text)) return false;
  PlaceUtf8(row[column], text);
  return true;
}

void Calculation::PlaceUtf8(PreparedCell& cell, std::string_view text) {
  // Long texts go to the generation's arena: one heap block per cell would
  // cost more than the text. A text replaced later stays there unused.
  if (text.size() <= PreparedCell::kInlineBytes || text.size() > PreparedCell::kMaxBorrowedBytes) {
    cell.SetUtf8(text.data(), text.size());
    return;
  }
  if (!table.arena) table.arena = std::make_unique<PreparedRowArena>();
  char* bytes = table.arena->AllocateText(text.size());
  std::memcpy(bytes, text.data(), text.size());
  cell.BorrowUtf8(bytes, text.size());
}

bool Calculation::FirstPass(bool* cancelled) {
  struct Summary {
    std::size_t column;
    bool count;
    std::int32_t source;  // SUM source column, -1 when none
    double total = 0;
  };
  std::vector<std::unique_ptr<RowFormula>> owned;
  std::vector<RowFormula*> formulas(columnCount, nullptr);
  std::vector<Summary> summaries;
  for (std::size_t c = dataColumns; c < columnCount; ++c) {
    if (kinds[c] == PreparedColumnKind::Summary) {
      const bool count = types[c] == "COUNT";
      summaries.push_back({c, count, count ? -1 : FindPreparedColumn(expressions[c], tables, names, kinds)});
      continue;
    }
    if (kinds[c] != PreparedColumnKind::Variable) continue;
    // Which placeholders the variable takes, in column order: a column's
    // "{$table.name}", else a variable's own name; this ends as soon as no
    // "$" is left. With a "$" still there, the stored formula runs as it is,
    // or "puste" when nothing was taken.
    const wxString& expression = expressions[c];
    FormulaPieces pieces(expression);
    std::vector<wxString> placeholders, typeNames;
    std::vector<std::size_t> columns;
    const std::vector<DataPlaceholderAlias> aliases = FindDataPlaceholderAliases(expression, tables, names, kinds);
    bool stopped = false;
    for (std::size_t j = 0; j < columnCount; ++j) {
      wxString placeholder = "{$" + tables[j] + "." + names[j] + "}";
      if (!pieces.Contains(placeholder)) {
        placeholder.clear();
        if (kinds[j] == PreparedColumnKind::Variable && pieces.Contains(names[j])) placeholder = names[j];
      }
      if (!placeholder.empty()) {
        pieces.Remove(placeholder);
        placeholders.push_back(placeholder);
        typeNames.push_back(types[j]);
        columns.push_back(j);
      }
      // Other names of this column: references the query gave no table.
      for (const DataPlaceholderAlias& alias : aliases) {
        if (alias.column != j || !pieces.Contains(alias.placeholder)) continue;
        pieces.Remove(alias.placeholder);
        placeholders.push_back(alias.placeholder);
        typeNames.push_back(types[j]);
        columns.push_back(j);
      }
      if (!pieces.ContainsDollar()) {
        stopped = true;
        break;
      }
    }
    // A variable that names a summary is evaluated again once the summaries
    // are known; its first-pass run usually fails the same way on every
    // row (the placeholder is still in it), which need not be repeated.
    bool evaluatedAgain = false;
    for (std::size_t k = dataColumns; k < columnCount && !evaluatedAgain; ++k)
      evaluatedAgain = kinds[k] == PreparedColumnKind::Summary && expression.Contains(names[k]);
    // A reference to no column leaves a text that does not compile: the
    // cells say which reference it is rather than the compiler's complaint.
    const wxString unbound = stopped ? wxString() : FindUnboundDataPlaceholder(expression, tables, names, kinds);
    if (stopped) {
      owned.push_back(std::make_unique<RowFormula>(expression, std::move(placeholders), std::move(columns),
                                                   std::move(typeNames), names[c], true, evaluatedAgain));
    } else if (!unbound.empty() && (placeholders.empty() || FailsBeforeRunning(expression))) {
      owned.push_back(RowFormula::Fixed(UnboundDataPlaceholderMessage(unbound)));
    } else {
      owned.push_back(std::make_unique<RowFormula>(placeholders.empty() ? wxString("puste") : expression,
                                                   std::vector<wxString>(), std::vector<std::size_t>(),
                                                   std::vector<wxString>(), names[c], true));
    }
    formulas[c] = owned.back().get();
  }

  // A parameter's text is the same on every row: encoded once.
  std::vector<std::string> constantTexts(columnCount);
  for (std::size_t c = dataColumns; c < columnCount; ++c) {
    if (kinds[c] == PreparedColumnKind::Variable || kinds[c] == PreparedColumnKind::Summary) continue;
    constantTexts[c] = DbToUtf8(expressions[c]);
  }
  std::string text;
  const std::size_t batch = settings.batchRows ? settings.batchRows : 1;
  for (std::size_t r = 0; r < rowCount; ++r) {
    if (control.IsCancelled()) return *cancelled = true, false;
    if (r % batch == 0) Progress(GenerationStage::ProcessingRows, Percent(12, 66, r), r);
    const PreparedRow row = table.rows[r];
    std::size_t nextSummary = 0;
    for (std::size_t c = dataColumns; c < columnCount; ++c) {
      if (c % 64 == 0 && control.IsCancelled()) return *cancelled = true, false;
      bool stored = true;
      switch (kinds[c]) {
        case PreparedColumnKind::Variable:
          formulas[c]->EvaluateUtf8(report, row, text);
          stored = StoreUtf8(row, c, text);
          break;
        case PreparedColumnKind::Summary: {
          Summary& summary = summaries[nextSummary++];
          if (summary.count) {
            summary.total += 1;
            FormatFixedUtf8(summary.total, 0, text);
          } else if (summary.source >= 0) {
            double value = 0;
            if (ParseNumberUtf8(row[static_cast<std::size_t>(summary.source)].Utf8(), value)) summary.total += value;
            FormatFixedUtf8(summary.total, 2, text);
          } else {
            text = "puste";
          }
          stored = StoreUtf8(row, c, text);
          break;
        }
        default:
          stored = StoreUtf8(row, c, constantTexts[c]);
          break;
      }
      if (!stored) return false;
    }
    Progress(GenerationStage::ProcessingRows, Percent(12, 66, r + 1), r + 1);
  }
  return true;
}

bool Calculation::GroupQualifies(std::size_t group) const { return group < qualifies.size() && qualifies[group]; }

bool Calculation::GroupKeyChangedAt(std::size_t row, std::size_t group) const {
  if (row < 1) return true;
  // The enclosing groups come first: a change there starts a new run too.
  for (std::size_t i = 0; i <= group; ++i) {
    if (!GroupQualifies(i)) continue;
    if (!groupKeys.SameKey(row, row - 1, i)) return true;
  }
  return false;
}

bool Calculation::ComputeGroupKeys() {
  const std::size_t groupCount = report.groups ? report.groups->groups.size() : 0;
  groupKeys.Assign(rowCount, groupCount);
  qualifies.assign(groupCount, false);
  for (std::size_t g = 0; g < groupCount; ++g) {
    const ReportGroup& group = report.groups->groups[g];
    qualifies[g] = group.enabled && !group.expression.empty() && !RefersToSummary(report, group.expression);
  }
  for (std::size_t g = 0; g < groupCount; ++g) {
    if (!qualifies[g]) continue;
    // The key as the group expression gives it for a row: a whole reference
    // is the cell itself; otherwise the placeholders are put in and a
    // "return" chunk runs.
    const wxString& expression = report.groups->groups[g].expression;
    const wxString reference = Trimmed(expression);
    const std::int32_t exact = FindPreparedColumn(reference, tables, names, kinds);
    std::unique_ptr<RowFormula> formula;
    if (exact < 0) {
      std::vector<wxString> placeholders, typeNames;
      std::vector<std::size_t> columns;
      for (std::size_t i = 0; i < columnCount; ++i) {
        if (kinds[i] == PreparedColumnKind::Summary) continue;
        const wxString placeholder = ColumnPlaceholder(tables[i], names[i], kinds[i]);
        if (placeholder.empty() || !expression.Contains(placeholder)) continue;
        placeholders.push_back(placeholder);
        typeNames.push_back(types[i]);
        columns.push_back(i);
      }
      for (const DataPlaceholderAlias& alias : FindDataPlaceholderAliases(expression, tables, names, kinds)) {
        placeholders.push_back(alias.placeholder);
        typeNames.push_back(types[alias.column]);
        columns.push_back(alias.column);
      }
      const bool lua = StartsWithReturn(reference);
      formula = std::make_unique<RowFormula>(lua ? reference : expression, std::move(placeholders),
                                             std::move(columns), std::move(typeNames), "group expression", false);
      const wxString unbound = FindUnboundDataPlaceholder(expression, tables, names, kinds);
      if (!unbound.empty()) formula->SetFailureText(UnboundDataPlaceholderMessage(unbound));
    }
    for (std::size_t r = 0; r < rowCount; ++r) {
      if (control.IsCancelled()) return false;
      const PreparedRow row = table.rows[r];
      if (exact >= 0)
        groupKeys.SetKey(r, g, row[static_cast<std::size_t>(exact)]);
      else
        groupKeys.SetKey(r, g, formula->Evaluate(report, row));
    }
  }
  return true;
}

bool Calculation::GroupScopeSummaries(bool* cancelled) {
  if (summaryCount == 0 || !report.groups || report.groups->groups.empty()) return true;
  const QuorvelSummaries& summaries = *report.summaries;
  for (std::size_t n = 0; n < summaryCount; ++n) {
    if (summaries.GetScope(n) != kSummaryScopeGroup) continue;
    const std::size_t column = dataColumns + variableCount + n;
    if (column >= columnCount) continue;
    const wxString groupId = summaries.GetGroupId(n);
    const int group = groupId.empty() ? -1 : report.groups->FindGroup(groupId);
    if (group < 0 || !GroupQualifies(static_cast<std::size_t>(group))) continue;
    const std::size_t g = static_cast<std::size_t>(group);
    const bool count = summaries.GetType(n) == kSummaryCount;
    const std::int32_t source = count ? -1 : FindPreparedColumn(expressions[column], tables, names, kinds);

    double running = 0;
    std::string number;
    for (std::size_t r = 0; r < rowCount; ++r) {
      if (control.IsCancelled()) return *cancelled = true, false;
      const PreparedRow row = table.rows[r];
      if (GroupKeyChangedAt(r, g)) running = 0;
      if (count) {
        running += 1;
      } else if (source >= 0) {
        double value = 0;
        if (ParseNumberUtf8(row[static_cast<std::size_t>(source)].Utf8(), value)) running += value;
      }
      FormatFixedUtf8(running, count ? 0 : 2, number);
      if (!StoreUtf8(row, column, number)) return false;
    }
    // The first row of each run shows the run's total, taken from its last
    // row; these copies are not charged again.
    if (rowCount == 0) continue;
    std::size_t runEnd = rowCount - 1;
    for (std::size_t r = rowCount; r-- > 0;) {
      if (control.IsCancelled()) return *cancelled = true, false;
      if (!GroupKeyChangedAt(r, g)) continue;
      if (runEnd != r) PlaceUtf8(table.rows[r][column], table.rows[runEnd][column].Utf8());
      if (r > 0) runEnd = r - 1;  // the run above ends at the row above
    }
  }
  return true;
}

bool Calculation::SecondPass(bool* cancelled) {
  Progress(GenerationStage::EvaluatingFormulas, 80, rowCount);
  std::vector<std::unique_ptr<RowFormula>> owned;
  std::vector<RowFormula*> formulas(columnCount, nullptr);
  for (std::size_t j = dataColumns; j < columnCount; ++j) {
    if (kinds[j] != PreparedColumnKind::Variable) continue;
    std::vector<wxString> placeholders, typeNames;
    std::vector<std::size_t> columns;
    for (std::size_t k = dataColumns; k < columnCount; ++k) {
      if (kinds[k] != PreparedColumnKind::Summary || !expressions[j].Contains(names[k])) continue;
      placeholders.push_back(names[k]);
      typeNames.push_back(types[k]);  // SUM or COUNT: a number goes in bare
      columns.push_back(k);
    }
    if (placeholders.empty()) continue;
    owned.push_back(std::make_unique<RowFormula>(expressions[j], std::move(placeholders), std::move(columns),
                                                 std::move(typeNames), names[j], true));
    formulas[j] = owned.back().get();
  }
  if (owned.empty()) {
    // Nothing to evaluate again: the pass is done at once.
    if (rowCount > 0) Progress(GenerationStage::EvaluatingFormulas, 94, rowCount);
    return true;
  }
  const std::size_t batch = settings.batchRows ? settings.batchRows : 1;
  std::string value;
  for (std::size_t r = 0; r < rowCount; ++r) {
    if (control.IsCancelled()) return *cancelled = true, false;
    const PreparedRow row = table.rows[r];
    for (std::size_t j = dataColumns; j < columnCount; ++j) {
      if (j % 64 == 0 && control.IsCancelled()) return *cancelled = true, false;
      if (!formulas[j]) continue;
      formulas[j]->EvaluateUtf8(report, row, value);
      if (control.IsCancelled()) return *cancelled = true, false;
      if (!StoreUtf8(row, j, value)) return false;
    }
    const std::size_t done = r + 1;
    if (done % batch == 0 || done == rowCount) Progress(GenerationStage::EvaluatingFormulas, Percent(80, 14, done), done);
  }
  return true;
}

void Calculation::Finish() {
  // The array the rows grew in, not a copy: it may be longer than the rows.
  PreparedRow* rows = table.rows.Release(nullptr);
  if (rowCount == 0) {
    delete[] rows;
    rows = nullptr;
  }
  if (rows) AdoptPreparedRowArena(rows, std::move(table.arena));
  report.ClearPreparedData();
  report.rows = rows;
  report.rowCount = static_cast<std::int32_t>(rowCount);
  report.rowCapacity = static_cast<std::int32_t>(rowCount);
  report.dataColumnCount = static_cast<std::int32_t>(dataColumns);
  report.columnNames = std::move(names);
  report.columnTables = std::move(tables);
  report.columnTypes = std::move(types);
  report.columnKinds = std::move(kinds);
  report.columnExpressions = std::move(expressions);
  report.groupKeys = std::move(groupKeys);
}

CalculationOutcome Calculation::Run(wxString* error) {
  if (error) error->clear();
  // Only what this calculation's formulas meet counts.
  ReclaimFormulaMemory();
  TakeFormulaMemoryFailure();
  if (!BuildLayout(error)) {
    report.ClearPreparedData();
    return CalculationOutcome::Failed;
  }
  bool cancelled = false;
  const auto failed = [&]() {
    if (cancelled || control.IsCancelled()) {
      if (error) error->clear();
      return CalculationOutcome::Cancelled;
    }
    if (error) *error = MemoryLimitMessage(settings.maxDataMiB);
    report.ClearPreparedData();
    return CalculationOutcome::Failed;
  };
  if (!FirstPass(&cancelled)) return failed();
  if (!ComputeGroupKeys()) {
    if (error) error->clear();
    return CalculationOutcome::Cancelled;
  }
  if (!GroupScopeSummaries(&cancelled)) return failed();
  if (!SecondPass(&cancelled)) return failed();
  Progress(GenerationStage::Finalizing, 96, rowCount);
  if (control.IsCancelled()) {
    if (error) error->clear();
    return CalculationOutcome::Cancelled;
  }
  Finish();
  return CalculationOutcome::Finished;
}

}  // namespace

CalculationOutcome CalculatePreparedData(Quorvel& report, WorkingTable& table, const GenerationSettings& settings,
                                         QuorvelGenerationControl& control, wxString* error) {
  Calculation calculation(report, table, settings, control);
  return calculation.Run(error);
}
