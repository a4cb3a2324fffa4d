#pragma once
// Finding a prepared column by the reference a formula, a summary, a chart
// or an element gives for it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

// How a reference reaches a prepared column. Data fields and images,
// formulas, conditions, style rules, variables, summaries, group expressions
// and charts all look their columns up here, so they always agree.
//
// The data column of a table and field: the column of that table and field;
// else the one column of the table "data" with that field, which is how a
// query that gives a column no table delivers it (a column dragged from the
// schema is named after its schema table). -1 when there is neither, or when
// the fallback finds more than one.
std::int32_t FindDataColumn(const wxString& table, const wxString& field, const std::vector<wxString>& columnTables,
                            const std::vector<wxString>& columnNames, const std::vector<std::int32_t>& columnKinds);

// Column index for a whole reference, or -1. Data columns match
// "table.field", bare or inside "{$" "}" (through FindDataColumn's fallback
// when no column matches exactly); variables and parameters match their
// placeholder, their bare name or "variable."/"parameter." + name; summary
// columns never match.
std::int32_t FindPreparedColumn(const wxString& reference, const std::vector<wxString>& columnTables,
                                const std::vector<wxString>& columnNames,
                                const std::vector<std::int32_t>& columnKinds);

// The placeholder a text names a column by: "{$table.field}" for a data
// column, the column's own name ("{@name}", "{?name}", "{#name}") for the
// others.
wxString ColumnPlaceholder(const wxString& table, const wxString& name, std::int32_t kind);

// A "{$table.field}" of a text that no column has as its own placeholder
// but FindDataColumn's fallback binds to a column.
struct DataPlaceholderAlias {
  wxString placeholder;
  std::size_t column = 0;
};

// The aliases of a text, each once, in the order they first appear.
std::vector<DataPlaceholderAlias> FindDataPlaceholderAliases(const wxString& text,
                                                             const std::vector<wxString>& columnTables,
                                                             const std::vector<wxString>& columnNames,
                                                             const std::vector<std::int32_t>& columnKinds);

// The first "{$...}" of a text that names no data column at all, or the
// empty text when every one does.
wxString FindUnboundDataPlaceholder(const wxString& text, const std::vector<wxString>& columnTables,
                                    const std::vector<wxString>& columnNames,
                                    const std::vector<std::int32_t>& columnKinds);

// The error of a formula that holds such a placeholder.
wxString UnboundDataPlaceholderMessage(const wxString& placeholder);
