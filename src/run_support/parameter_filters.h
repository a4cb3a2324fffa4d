#pragma once
// Report parameters that name a filter column add conditions to the query's
// top-level WHERE clause. Values become literals in a form the target server
// reads safely, and filter columns must be dotted identifiers.

#include <wx/arrstr.h>
#include <wx/string.h>

// The columns of a report's parameter table that filters read, entry i of
// each belonging together. The report's own overload lives with its tables.
struct ParameterFilterTable {
  const wxArrayString& names;
  const wxArrayString& filters;
  const wxArrayString& currentValues;
};

// Adds one condition per parameter that has a filter column and a current
// value. The output always starts as a copy of the SQL; on failure it keeps
// that copy and *error says why.
bool ApplyParameterFilters(const wxString& sql, const wxString& serverType, const ParameterFilterTable& parameters,
                           wxString* output, wxString* error = nullptr);

// Position of the keyword's first occurrence outside quotes, comments and
// parentheses, or -1. The server type decides which quoting and comment forms
// the scan knows (backslash escapes and "#" comments for MySQL, E'' and
// dollar quotes for PostgreSQL, brackets for SQL Server); an empty type knows
// the common ones.
int FindTopLevelSqlKeyword(const wxString& sql, const wxString& keyword, const wxString& serverType = wxString());

// "t.amount>=" gives column "t.amount" and operator ">="; a bare column gives
// "="; a trailing "<" or ">" means "<=" or ">=".
bool ParseFilterColumn(const wxString& text, wxString* column, wxString* op);

// The trimmed text without matching surrounding quotes, doubled quotes undone.
wxString UnquoteSqlValue(const wxString& text);

// Upper-case hexadecimal of the text's UTF-8 bytes.
wxString HexEncodeUtf8(const wxString& text);

// NULL, a boolean, a strictly read number, or a text literal for the server.
wxString SqlLiteral(const wxString& value, const wxString& serverType);
