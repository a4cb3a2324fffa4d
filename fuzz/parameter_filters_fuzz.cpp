// Parameter filters against SQLite itself: a value's literal is one
// expression that reads back as the value, and filters added to a query
// that SQLite runs keep it one statement that returns only rows the
// query returned. Two things the filters allow make the server refuse the
// query, which the generation then reports: a filter column that is a
// keyword (any dotted identifier is allowed, so where except='x'), and a
// query ending in ";;" (one ";" is taken off, so the conditions follow the
// other).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <wx/arrstr.h>

#include "base/number_format.h"
#include "run_support/parameter_filters.h"
#include "support/fuzz_toolkit.h"

namespace {

sqlite3* db = nullptr;
int stepsLeft = 0;

int Budget(void*) { return --stepsLeft < 0 ? 1 : 0; }

struct Run {
  bool prepared = false;
  bool complete = false;  // ran to its end within the budget
  bool trailing = false;  // more than one statement
  std::string rest;       // the text after the first statement
  std::string error;
  std::vector<std::string> rows;
};

bool OnlySpace(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\f' && *text != ';')
      return false;
  return true;
}

Run Execute(const std::string& sql) {
  Run run;
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  stepsLeft = 20000;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, &tail) != SQLITE_OK) {
    run.error = sqlite3_errmsg(db);
    return run;
  }
  run.prepared = statement != nullptr;
  run.trailing = tail && !OnlySpace(tail);
  if (tail) run.rest = tail;
  if (!statement) return run;
  int status;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW && run.rows.size() < 1000) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const int type = sqlite3_column_type(statement, i);
      const unsigned char* text = sqlite3_column_text(statement, i);
      row += std::to_string(type) + ":" +
             (text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, i)) : "") + "|";
    }
    run.rows.push_back(row);
  }
  run.complete = status == SQLITE_DONE;
  if (!run.complete) run.error = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return run;
}

// SQLite refuses one of the statements of the text.
bool RefusesAStatement(std::string text) {
  while (!OnlySpace(text.c_str())) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &statement, &tail) != SQLITE_OK) return true;
    if (statement) {
      sqlite3_finalize(statement);
      return false;
    }
    if (!tail || tail == text.c_str()) return false;
    text = tail;
  }
  return false;
}

bool IsSyntaxError(const std::string& error) { return error.find("syntax error") != std::string::npos; }

// A filter the filters use (column and value given) names a keyword in one
// of its parts.
bool FilterNamesAKeyword(const ParameterFilterTable& table) {
  for (size_t i = 0; i < table.filters.GetCount() && i < table.currentValues.GetCount(); ++i) {
    wxString value = table.currentValues[i];
    wxString column, op;
    if (value.Trim(true).Trim(false).empty() || !ParseFilterColumn(table.filters[i], &column, &op)) continue;
    for (const wxString& part : wxSplit(column, '.', '\0')) {
      const std::string name = fuzzsupport::Utf8Bytes(part);
      if (sqlite3_keyword_check(name.data(), static_cast<int>(name.size()))) return true;
    }
  }
  return false;
}

// The SQL ends in two ";" (white space between them allowed): the filters
// take off one and add their conditions after the other.
bool EndsInTwoSemicolons(const wxString& sql) {
  wxString text = sql;
  text.Trim(true);
  if (!text.EndsWith(";")) return false;
  text.RemoveLast();
  text.Trim(true);
  return text.EndsWith(";");
}

std::vector<std::string> Split(const std::string& input) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = input.find('\xff', start);
    parts.push_back(input.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

void CheckLiteral(const wxString& value) {
  const std::string literal = fuzzsupport::Utf8Bytes(SqlLiteral(value, "SQLite"));
  const Run run = Execute("SELECT " + literal);
  if (!run.prepared || run.trailing || !run.complete || run.rows.size() != 1)
    fuzzsupport::Fail("a literal is not one value: " + literal + " (" + run.error + ")");
  wxString trimmed = value;
  trimmed.Trim(true).Trim(false);
  if (trimmed.empty() || trimmed[0] == '\'' || trimmed[0] == '"') return;
  double number = 0;
  if (ParseNumber(NormalizeNumberText(trimmed), number)) return;
  if (trimmed.IsSameAs("null", false) || trimmed.IsSameAs("true", false) || trimmed.IsSameAs("false", false)) return;
  const std::string expected = "3:" + fuzzsupport::Utf8Bytes(trimmed) + "|";
  if (run.rows[0] != expected)
    fuzzsupport::Fail("a literal reads back as another text: " + literal + " -> " + run.rows[0]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::FailOnToolkitAssertions();
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "CREATE TABLE t(a INTEGER, b TEXT, c REAL);"
               "INSERT INTO t VALUES (1,'x',1.5),(2,'O''Brien',-2),(3,NULL,0),(NULL,'Gdańsk',1e10),(5,'',NULL);"
               "CREATE TABLE u(a INTEGER, d TEXT);"
               "INSERT INTO u VALUES (1,'one'),(2,'two'),(7,NULL);",
               nullptr, nullptr, nullptr);
  sqlite3_progress_handler(db, 100, Budget, nullptr);
  return 0;
}

// The input: SQL, then 0xFF-separated pairs of filter column and value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = Split(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<wxString> texts;
  for (const std::string& part : parts) {
    wxString text;
    if (!fuzzsupport::Utf8Text(reinterpret_cast<const std::uint8_t*>(part.data()), part.size(), &text)) return -1;
    // SQLite reads a statement only up to a NUL.
    if (part.find('\0') != std::string::npos) return -1;
    texts.push_back(text);
  }
  wxArrayString names, filters, values;
  for (size_t i = 1; i + 1 < texts.size(); i += 2) {
    names.Add(wxString::Format("p%zu", i));
    filters.Add(texts[i]);
    values.Add(texts[i + 1]);
    CheckLiteral(texts[i + 1]);
  }
  for (const wxString& value : values) {
    for (const char* type : {"MySQL", "PostgreSQL", "SQL Server", "Oracle", ""}) SqlLiteral(value, type);
  }
  const wxString sql = texts[0];
  for (const char* keyword : {"where", "group by", "order by", "union"}) FindTopLevelSqlKeyword(sql, keyword, "SQLite");

  wxString output, error;
  const ParameterFilterTable table{names, filters, values};
  for (const char* type : {"MySQL", "PostgreSQL", "SQL Server", "Oracle"}) ApplyParameterFilters(sql, type, table, &output, &error);
  if (!ApplyParameterFilters(sql, "SQLite", table, &output, &error)) {
    if (output != sql) fuzzsupport::Fail("a refused filter changed the SQL");
    return 0;
  }
  if (output == sql) return 0;

  const Run original = Execute(fuzzsupport::Utf8Bytes(sql));
  if (!original.prepared || original.trailing || !original.complete) return 0;
  const std::string filteredSql = fuzzsupport::Utf8Bytes(output);
  const Run filtered = Execute(filteredSql);
  if (!filtered.prepared) {
    // An unknown filter column is the report's fault, not the filter's.
    if (filtered.error.find("no such column") != std::string::npos ||
        filtered.error.find("ambiguous column") != std::string::npos)
      return 0;
    if (IsSyntaxError(filtered.error) && (FilterNamesAKeyword(table) || EndsInTwoSemicolons(sql))) return 0;
    fuzzsupport::Fail("filters broke a query: " + filteredSql + " (" + filtered.error + ")");
  }
  if (filtered.trailing) {
    // After ";;" the conditions begin a statement of their own, which must
    // never be one that runs.
    if (EndsInTwoSemicolons(sql) && RefusesAStatement(filtered.rest)) return 0;
    fuzzsupport::Fail("filters made a second statement: " + filteredSql);
  }
  if (!filtered.complete) return 0;
  // Aggregates and groups count rows: only a plain query keeps a subset.
  const wxString lower = sql.Lower();
  if (lower.find('(') != wxString::npos || lower.find("group") != wxString::npos ||
      lower.find("distinct") != wxString::npos || lower.find("limit") != wxString::npos)
    return 0;
  std::vector<std::string> all = original.rows, some = filtered.rows;
  std::sort(all.begin(), all.end());
  std::sort(some.begin(), some.end());
  if (!std::includes(all.begin(), all.end(), some.begin(), some.end()))
    fuzzsupport::Fail("filters returned rows the query did not: " + filteredSql);
  return 0;
}
