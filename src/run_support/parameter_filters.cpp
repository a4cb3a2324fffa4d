/*
 * Turns report parameters into extra WHERE conditions on a query's text. A dialect taken from the
 * server type steers ScanSql, a single-pass scanner over a lower-cased copy of the SQL that skips
 * quotes, comments and parenthesised text. ScanSql both finds top-level keywords and tells whether
 * the text ends inside a comment or quote. ApplyParameterFilters checks each filter column with
 * ParseFilterColumn and renders each value with SqlLiteral. It then uses ScanSql to refuse
 * unsupported query shapes, find where the trailing clauses start and wrap any existing top-level
 * WHERE condition before appending the new ones.
 */
#include "run_support/parameter_filters.h"

#include "base/number_format.h"
#include "run_support/server_types.h"

#include <cmath>

namespace {

enum class Dialect { kCommon, kMySql, kPostgreSql, kSqlServer, kSqlite, kOracle };

Dialect DialectOf(const wxString& type) {
  if (ServerTypesMatch(type, "MySQL") || ServerTypesMatch(type, "MariaDB")) return Dialect::kMySql;
  if (ServerTypesMatch(type, "PostgreSQL")) return Dialect::kPostgreSql;
  if (ServerTypesMatch(type, "SQL Server")) return Dialect::kSqlServer;
  if (ServerTypesMatch(type, "SQLite")) return Dialect::kSqlite;
  if (ServerTypesMatch(type, "Oracle")) return Dialect::kOracle;
  return Dialect::kCommon;
}

bool IsWordChar(wxUniChar::value_type c) {
  // Characters from 0x80 up count as word characters, so a keyword touching a non-ASCII letter is
  // not taken as a separate word.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

wxUniChar::value_type AsciiLower(wxUniChar::value_type c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Only A to Z change and each character maps to exactly one, so an index into the result is also
// an index into the original wxString.
std::u32string LowerAscii(const wxString& text) {
  std::u32string out;
  out.reserve(text.length());
  for (wxUniChar ch : text) out.push_back(static_cast<char32_t>(AsciiLower(ch.GetValue())));
  return out;
}

enum class ScanEnd { kCode, kLineComment, kOpen };

// position is the keyword's index or -1; end stays kCode unless the scan ran off the end inside
// something open (kLineComment for an unended -- or # comment, kOpen for a quote, block comment or
// dollar quote).
struct ScanResult {
  int position = -1;
  ScanEnd end = ScanEnd::kCode;
};

// One pass over the SQL (already lower-cased). With a keyword, stops at its
// first top-level match; otherwise reports in what state the text ends.
ScanResult ScanSql(const std::u32string& s, const std::u32string& keyword, Dialect d) {
  ScanResult result;
  const size_t n = s.size();
  // Only MySQL treats a backslash as escaping the next character, in both quote kinds; elsewhere
  // it is plain text.
  const bool backslashStrings = d == Dialect::kMySql;
  int depth = 0;
  size_t i = 0;
  auto word = [&](size_t k) { return k < n && IsWordChar(s[k]); };
  while (i < n) {
    const char32_t c = s[i];
    // Quoted text: find the closing quote; an unterminated one ends the scan.
    auto skipQuoted = [&](char32_t close, bool backslash) {
      size_t k = i + 1;
      while (k < n) {
        if (backslash && s[k] == U'\\') {
          k += 2;
          continue;
        }
        if (s[k] == close) {
          // A doubled closing character, as in 'it''s', stays inside the quote, except for the ]
          // of a bracketed name.
          if (k + 1 < n && s[k + 1] == close && close != U']') {
            k += 2;
            continue;
          }
          i = k + 1;
          return true;
        }
        ++k;
      }
      result.end = ScanEnd::kOpen;
      i = n;
      return false;
    };
    if (c == U'\'') {
      bool escapeString = backslashStrings;
      // PostgreSQL E'...' strings take backslash escapes; the e must not end a longer word, so in
      // name'x' the quote is an ordinary one.
      if (d == Dialect::kPostgreSql && i > 0 && s[i - 1] == U'e' && !(i > 1 && word(i - 2))) escapeString = true;
      if (!skipQuoted(U'\'', escapeString)) return result;
      continue;
    }
    if (c == U'"') {
      if (!skipQuoted(U'"', backslashStrings)) return result;
      continue;
    }
    if (c == U'`' && (d == Dialect::kMySql || d == Dialect::kSqlite)) {
      if (!skipQuoted(U'`', false)) return result;
      continue;
    }
    if (c == U'[' && (d == Dialect::kSqlServer || d == Dialect::kSqlite)) {
      if (!skipQuoted(U']', false)) return result;
      continue;
    }
    // With -- or a MySQL #, the comment runs up to the newline, and the newline is skipped with
    // it.
    if ((c == U'-' && i + 1 < n && s[i + 1] == U'-') || (c == U'#' && d == Dialect::kMySql)) {
      size_t k = i;
      while (k < n && s[k] != U'\n') ++k;
      if (k == n) {
        result.end = ScanEnd::kLineComment;
        return result;
      }
      i = k + 1;
      continue;
    }
    if (c == U'/' && i + 1 < n && s[i + 1] == U'*') {
      // PostgreSQL nests block comments.
      int nesting = 1;
      size_t k = i + 2;
      while (k < n && nesting > 0) {
        if (s[k] == U'*' && k + 1 < n && s[k + 1] == U'/') {
          --nesting;
          k += 2;
        } else if (d == Dialect::kPostgreSql && s[k] == U'/' && k + 1 < n && s[k + 1] == U'*') {
          ++nesting;
          k += 2;
        } else {
          ++k;
        }
      }
      if (nesting > 0) {
        result.end = ScanEnd::kOpen;
        return result;
      }
      i = k;
      continue;
    }
    if (c == U'$' && d == Dialect::kPostgreSql && !(i > 0 && word(i - 1))) {
      // $tag$ ... $tag$; "$1" is a parameter, not a quote.
      size_t k = i + 1;
      // A digit after $ marks a positional parameter; such a $, and one with no closing $ after
      // its tag, fall through to the checks below as ordinary characters.
      if (k < n && !(s[k] >= U'0' && s[k] <= U'9')) {
        while (k < n && s[k] != U'$' && IsWordChar(s[k])) ++k;
        if (k < n && s[k] == U'$') {
          // The tag includes both dollars, e.g. $body$, and the quoted text ends at the next
          // identical tag; $$ gives the tag $$.
          const std::u32string tag = s.substr(i, k - i + 1);
          const size_t close = s.find(tag, k + 1);
          if (close == std::u32string::npos) {
            result.end = ScanEnd::kOpen;
            return result;
          }
          i = close + tag.size();
          continue;
        }
      }
    }
    if (c == U'(') {
      ++depth;
      ++i;
      continue;
    }
    if (c == U')') {
      // Depth never drops below zero, so a stray ) does not hide the keywords after it.
      if (depth > 0) --depth;
      ++i;
      continue;
    }
    // A match needs depth zero and a non-word character or the text's edge on both sides, so order
    // is not found inside reorder or order_id.
    if (depth == 0 && !keyword.empty() && s.compare(i, keyword.size(), keyword) == 0 && !(i > 0 && word(i - 1)) &&
        !word(i + keyword.size())) {
      result.position = static_cast<int>(i);
      return result;
    }
    ++i;
  }
  return result;
}

bool FilterIdentifierStart(wxUniChar::value_type c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         // Latin, Greek and Cyrillic letters, for columns named in those scripts.
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF);
}

// Digits and $ may continue a part but not start it, so 1x and $a are rejected.
bool FilterIdentifierPart(wxUniChar::value_type c) {
  return FilterIdentifierStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// word must be lower-case ASCII; true only when text has the same length and matches it ignoring
// ASCII case, so Null matches null but nulls does not.
bool EqualsAsciiNoCase(const wxString& text, const char* word) {
  size_t k = 0;
  for (wxUniChar ch : text) {
    if (word[k] == '\0' || AsciiLower(ch.GetValue()) != static_cast<unsigned char>(word[k])) return false;
    ++k;
  }
  return word[k] == '\0';
}

bool Fail(wxString* error, const wxString& message) {
  if (error != nullptr) *error = message;
  return false;
}

wxString ArrayItem(const wxArrayString& array, size_t i) { return i < array.GetCount() ? array[i] : wxString(); }

// Used on the text before the insertion point: only a trailing -- or # comment gives true.
bool EndsInLineComment(const wxString& text, Dialect d) {
  return ScanSql(LowerAscii(text), std::u32string(), d).end == ScanEnd::kLineComment;
}

}  // namespace

int FindTopLevelSqlKeyword(const wxString& sql, const wxString& keyword, const wxString& serverType) {
  if (sql.empty() || keyword.empty()) return -1;
  return ScanSql(LowerAscii(sql), LowerAscii(keyword), DialectOf(serverType)).position;
}

bool ParseFilterColumn(const wxString& text, wxString* column, wxString* op) {
  wxString columnText;
  // Outputs are reset first (column empty, op "="), so on false the caller sees those defaults.
  wxString opText = "=";
  if (column != nullptr) column->clear();
  if (op != nullptr) *op = opText;
  wxString rest = text;
  rest.Trim(true).Trim(false);
  // Two-character operators are tried before "=", so "t.x>=" gives ">=" rather than column "t.x>"
  // with "=".
  for (const char* suffix : {">=", "<=", "<>", "!=", "="}) {
    if (rest.EndsWith(suffix)) {
      opText = suffix;
      rest.RemoveLast(opText.length());
      break;
    }
  }
  // Only when no operator suffix matched: "t.x<" becomes "<=" and "t.x>" becomes ">="; a strict <
  // or > is never produced.
  if (opText == "=" && (rest.EndsWith("<") || rest.EndsWith(">"))) {
    opText = rest.EndsWith("<") ? "<=" : ">=";
    rest.RemoveLast();
  }
  rest.Trim(true).Trim(false);
  if (rest.empty()) return false;
  size_t partLength = 0;
  // Each dot-separated part must be non-empty, start with a letter or _, and continue with
  // letters, digits, _ or $, so "a..b", ".a", "a." and "t.x;--" all fail.
  for (wxUniChar ch : rest) {
    const wxUniChar::value_type c = ch.GetValue();
    if (c == '.') {
      if (partLength == 0) return false;
      partLength = 0;
      continue;
    }
    if (partLength == 0 ? !FilterIdentifierStart(c) : !FilterIdentifierPart(c)) return false;
    ++partLength;
  }
  if (partLength == 0) return false;
  if (column != nullptr) *column = rest;
  if (op != nullptr) *op = opText;
  return true;
}

wxString UnquoteSqlValue(const wxString& text) {
  wxString t = text;
  t.Trim(true).Trim(false);
  // At least two characters are needed, so a lone quote is returned as it is; 'it''s' becomes
  // it's.
  if (t.length() >= 2) {
    const wxUniChar q = t[0];
    if ((q == '\'' || q == '"') && t.Last() == q) {
      wxString inner = t.Mid(1, t.length() - 2);
      const wxString one(q);
      inner.Replace(one + one, one);
      return inner;
    }
  }
  return t;
}

// Two upper-case digits per UTF-8 byte: é, bytes C3 A9, gives C3A9.
wxString HexEncodeUtf8(const wxString& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  const wxScopedCharBuffer utf8 = text.utf8_str();
  wxString out;
  out.reserve(utf8.length() * 2);
  for (size_t i = 0; i < utf8.length(); ++i) {
    const unsigned char b = static_cast<unsigned char>(utf8.data()[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

wxString SqlLiteral(const wxString& value, const wxString& serverType) {
  wxString v = value;
  v.Trim(true).Trim(false);
  const Dialect d = DialectOf(serverType);
  // null, true and false are matched ignoring ASCII case on the trimmed value; PostgreSQL gets
  // boolean keywords, every other dialect 1 and 0.
  if (EqualsAsciiNoCase(v, "null")) return "NULL";
  if (EqualsAsciiNoCase(v, "true")) return d == Dialect::kPostgreSql ? "TRUE" : "1";
  if (EqualsAsciiNoCase(v, "false")) return d == Dialect::kPostgreSql ? "FALSE" : "0";
  // A quoted value is text even when it looks like a number (normalising
  // would drop the apostrophes).
  if (!v.empty() && v[0] != '\'' && v[0] != '"') {
    const wxString normal = NormalizeNumberText(v);
    double number = 0;
    // The normalised text is used only when it parses to a finite number and holds nothing but
    // digits, '.', signs and e or E; anything else falls through and is sent as text.
    if (ParseNumber(normal, number) && std::isfinite(number)) {
      bool plain = !normal.empty();
      for (wxUniChar ch : normal) {
        const wxUniChar::value_type c = ch.GetValue();
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) plain = false;
      }
      if (plain) return normal;
    }
  }
  const wxString u = UnquoteSqlValue(v);
  // MySQL and PostgreSQL get the value as hex of its UTF-8 bytes, decoded by the server, so no
  // quote or backslash from the value appears in the SQL text.
  if (d == Dialect::kMySql) return "CONVERT(X'" + HexEncodeUtf8(u) + "' USING utf8mb4)";
  if (d == Dialect::kPostgreSql) {
    return "pg_catalog.convert_from(pg_catalog.decode('" + HexEncodeUtf8(u) + "','hex'),'UTF8')";
  }
  // Other dialects get a quoted literal with each apostrophe doubled: O'Brien becomes 'O''Brien'.
  wxString quoted = u;
  quoted.Replace("'", "''");
  bool ascii = true;
  for (wxUniChar ch : u) {
    if (ch.GetValue() >= 0x80) ascii = false;
  }
  // Without N a non-ASCII text goes through the database's code page.
  if (d == Dialect::kSqlServer && !ascii) return "N'" + quoted + "'";
  return "'" + quoted + "'";
}

bool ApplyParameterFilters(const wxString& sql, const wxString& serverType, const ParameterFilterTable& table,
                           wxString* output, wxString* error) {
  if (error != nullptr) error->clear();
  if (output == nullptr) return Fail(error, "SQL output target is null.");
  *output = sql;
  const ParameterFilterTable* parameters = &table;

  const Dialect d = DialectOf(serverType);
  wxString conditions;
  // Filters and values are paired by index up to the shorter array; names may be shorter still.
  const size_t count = std::min(parameters->filters.GetCount(), parameters->currentValues.GetCount());
  for (size_t i = 0; i < count; ++i) {
    wxString filter = parameters->filters[i];
    wxString value = parameters->currentValues[i];
    filter.Trim(true).Trim(false);
    value.Trim(true).Trim(false);
    // A parameter without a filter column or without a current value adds no condition.
    if (filter.empty() || value.empty()) continue;
    wxString column;
    wxString op;
    if (!ParseFilterColumn(filter, &column, &op)) {
      wxString name = ArrayItem(parameters->names, i);
      // With no name at index i, the message uses the 1-based position, e.g. #3 for i = 2.
      if (i >= parameters->names.GetCount()) name = wxString::Format("#%zu", i + 1);
      return Fail(error, "Parameter '" + name + "' has an unsafe filter column. Use a dotted " +
                             "identifier such as table.column.");
    }
    const wxString literal = SqlLiteral(value, serverType);
    wxString condition;
    // A NULL literal cannot go through = or <>: = becomes IS NULL, != and <> become IS NOT NULL,
    // and ordering operators are refused.
    if (literal != "NULL") {
      condition = column + op + literal;
    } else if (op == "=") {
      condition = column + " IS NULL";
    } else if (op == "!=" || op == "<>") {
      condition = column + " IS NOT NULL";
    } else {
      return Fail(error, "NULL can only be used with equality or inequality filters.");
    }
    if (!conditions.empty()) conditions += " and ";
    conditions += condition;
  }
  // With nothing to add, the output stays the unchanged copy of the SQL.
  if (conditions.empty()) return true;

  wxString text = sql;
  text.Trim(true);
  wxString semicolon;
  // A trailing semicolon is set aside and put back after the trailing clauses, so the new
  // condition lands before it.
  if (text.EndsWith(";")) {
    semicolon = ";";
    text.RemoveLast();
    text.Trim(true);
  }
  const std::u32string lower = LowerAscii(text);
  // Text left open at the end would swallow the added condition.
  if (ScanSql(lower, std::u32string(), d).end == ScanEnd::kOpen) {
    return Fail(error, "The SQL ends inside a comment or a quoted text, so the parameter filters cannot be added.");
  }
  // A filter after a compound query would bind to its last part only.
  for (const char* op : {"union", "intersect", "except", "minus"}) {
    // MINUS is searched for as a set operator only for Oracle.
    if (d != Dialect::kOracle && std::string(op) == "minus") continue;
    if (ScanSql(lower, LowerAscii(op), d).position >= 0) {
      return Fail(error, "Parameter filters cannot be added to a query that combines several SELECT statements.");
    }
  }

  int insertAt = -1;
  // LIMIT ends a query where the server has it: a WHERE after it is no SQL.
  const bool hasLimit = d == Dialect::kCommon || d == Dialect::kSqlite || d == Dialect::kMySql ||
                        d == Dialect::kPostgreSql;
  // The earliest of these top-level clauses ends the WHERE part; when none is found, the
  // conditions go at the end of the text.
  for (const char* keyword : {"group by", "having", "order by", "offset", "fetch", "limit"}) {
    // SQL Server and Oracle are not searched for limit, so that word there does not move the
    // insertion point.
    if (!hasLimit && std::string(keyword) == "limit") continue;
    const int at = ScanSql(lower, LowerAscii(keyword), d).position;
    if (at >= 0 && (insertAt < 0 || at < insertAt)) insertAt = at;
  }
  wxString before = insertAt >= 0 ? text.Left(static_cast<size_t>(insertAt)) : text;
  const wxString after = insertAt >= 0 ? text.Mid(static_cast<size_t>(insertAt)) : wxString();
  before.Trim(true);
  // A line comment right before the new text must be ended first.
  const wxString lineEnd = EndsInLineComment(before, d) ? "\n" : "";

  // The WHERE search covers only the text before the trailing clauses; because lowering keeps one
  // character per character, the position indexes before directly.
  const int where = ScanSql(LowerAscii(before), U"where", d).position;
  wxString result;
  if (where >= 0) {
    // The existing condition goes in parentheses so that a top-level OR in
    // it cannot bypass the filters.
    const size_t conditionStart = static_cast<size_t>(where) + 5;
    wxString existing = before.Mid(conditionStart);
    existing.Trim(true).Trim(false);
    // lineEnd goes before the closing parenthesis so that a line comment ending the existing
    // condition does not swallow it.
    result = before.Left(conditionStart) + " (" + existing + lineEnd + ") and " + conditions;
  } else {
    result = before + lineEnd + " where " + conditions;
  }
  if (!after.empty()) result += " " + after;
  result += semicolon;
  *output = result;
  return true;
}
