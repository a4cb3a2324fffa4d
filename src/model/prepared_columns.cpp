/*
 * Resolves references written in report texts to columns of the prepared result, given as three
 * parallel arrays of table, name and kind. A reference first looks for an exact match: the
 * "table.field" of a data column, or a variable or parameter name in one of its forms. Failing
 * that, its field part may still bind to the single data column of the untabled table "data" that
 * has that field. ForEachForeignDataPlaceholder walks the "{$...}" placeholders of a text that are
 * not a column's own, and its two callers use it to list the aliases that can be bound and to find
 * the first one that cannot.
 */
#include "model/prepared_columns.h"

#include <algorithm>
#include <initializer_list>

#include "model/prepared_data_types.h"

namespace {

// The table a result column without a table of its own is given.
const wxString kUntabledTable = "data";

size_t DataColumnLimit(const std::vector<wxString>& columnTables, const std::vector<wxString>& columnNames,
                       const std::vector<std::int32_t>& columnKinds) {
  // Only indexes present in all three arrays are considered, so arrays of unequal length are never
  // read past their end.
  return std::min({columnTables.size(), columnNames.size(), columnKinds.size()});
}

// The first data column whose "table.field" is the key.
std::int32_t ExactDataColumn(const wxString& key, const std::vector<wxString>& columnTables,
                             const std::vector<wxString>& columnNames, const std::vector<std::int32_t>& columnKinds) {
  const size_t n = DataColumnLimit(columnTables, columnNames, columnKinds);
  // The kind is checked first, so a variable or parameter whose name looks like "table.field" is
  // never taken as a data column.
  for (size_t i = 0; i < n; ++i)
    if (columnKinds[i] == PreparedColumnKind::DataColumn && key == columnTables[i] + "." + columnNames[i])
      return static_cast<std::int32_t>(i);
  return -1;
}

// A variable or parameter name without its "{@" / "{?" and "}".
wxString BareName(const wxString& name) {
  // For example, "{@total}" gives "total", and a name without those marks comes back as it is.
  if (name.length() >= 3 && (name.StartsWith("{@") || name.StartsWith("{?")) && name.EndsWith("}"))
    return name.Mid(2, name.length() - 3);
  return name;
}

// The first variable or parameter column the reference names.
std::int32_t NamedColumn(const wxString& reference, const std::vector<wxString>& columnTables,
                         const std::vector<wxString>& columnNames, const std::vector<std::int32_t>& columnKinds) {
  const size_t n = DataColumnLimit(columnTables, columnNames, columnKinds);
  for (size_t i = 0; i < n; ++i) {
    const std::int32_t kind = columnKinds[i];
    if (kind != PreparedColumnKind::Variable && kind != PreparedColumnKind::Parameter) continue;
    const wxString bare = BareName(columnNames[i]);
    const wxString prefixed = (kind == PreparedColumnKind::Variable ? "variable." : "parameter.") + bare;
    // For example, a variable stored as "{@total}" matches "{@total}", "total" and
    // "variable.total".
    if (reference == columnNames[i] || reference == bare || reference == prefixed) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The lowest of the column indexes that are not -1; -1 when all are.
std::int32_t FirstColumn(std::initializer_list<std::int32_t> columns) {
  std::int32_t first = -1;
  for (std::int32_t column : columns)
    if (column >= 0 && (first < 0 || column < first)) first = column;
  return first;
}

std::int32_t UntabledDataColumn(const wxString& field, const std::vector<wxString>& columnTables,
                                const std::vector<wxString>& columnNames,
                                const std::vector<std::int32_t>& columnKinds) {
  const size_t n = DataColumnLimit(columnTables, columnNames, columnKinds);
  std::int32_t found = -1;
  for (size_t i = 0; i < n; ++i) {
    // Only data columns of the table "data" can take a reference whose own table matches nothing.
    if (columnKinds[i] != PreparedColumnKind::DataColumn || columnTables[i] != kUntabledTable ||
        columnNames[i] != field)
      continue;
    if (found >= 0) return -1;  // two candidates: the reference is ambiguous
    found = static_cast<std::int32_t>(i);
  }
  // A single candidate is returned, and none gives -1.
  return found;
}

// Calls visit (placeholder, column) for every "{$" of the text that is no
// column's own placeholder: the placeholder runs to the first "}", and the
// column is the one the fallback finds for it, or -1.
template <typename Visit>
void ForEachForeignDataPlaceholder(const wxString& text, const std::vector<wxString>& columnTables,
                                   const std::vector<wxString>& columnNames,
                                   const std::vector<std::int32_t>& columnKinds, Visit visit) {
  const size_t n = DataColumnLimit(columnTables, columnNames, columnKinds);
  // Each step moves past the placeholder just handled, so the scan ends after the last "{$".
  for (size_t at = text.find("{$"); at != wxString::npos;) {
    size_t exactLength = 0;
    // A column's own placeholder is recognised at its full length, so text like "{$orders.id}" for
    // a column orders.id is skipped whole.
    for (size_t i = 0; i < n && exactLength == 0; ++i) {
      if (columnKinds[i] != PreparedColumnKind::DataColumn) continue;
      const wxString own = ColumnPlaceholder(columnTables[i], columnNames[i], columnKinds[i]);
      if (text.compare(at, own.length(), own) == 0) exactLength = own.length();
    }
    if (exactLength > 0) {
      at = text.find("{$", at + exactLength);
      continue;
    }
    const size_t close = text.find('}', at + 2);
    // An unclosed "{$" ends the scan and is reported neither as an alias nor as unbound.
    if (close == wxString::npos) return;
    const wxString key = text.substr(at + 2, close - at - 2);
    const size_t dot = key.rfind('.');
    const std::int32_t column =
        dot == wxString::npos ? -1 : UntabledDataColumn(key.substr(dot + 1), columnTables, columnNames, columnKinds);
    // The visitor returns false to stop the scan.
    if (!visit(text.substr(at, close + 1 - at), column)) return;
    at = text.find("{$", close + 1);
  }
}

}  // namespace

std::int32_t FindDataColumn(const wxString& table, const wxString& field, const std::vector<wxString>& columnTables,
                            const std::vector<wxString>& columnNames, const std::vector<std::int32_t>& columnKinds) {
  // An exact "table.field" wins, and otherwise the field may bind to a single untabled column.
  const std::int32_t exact = ExactDataColumn(table + "." + field, columnTables, columnNames, columnKinds);
  if (exact >= 0) return exact;
  return UntabledDataColumn(field, columnTables, columnNames, columnKinds);
}

std::int32_t FindPreparedColumn(const wxString& reference, const std::vector<wxString>& columnTables,
                                const std::vector<wxString>& columnNames,
                                const std::vector<std::int32_t>& columnKinds) {
  wxString ref = reference;
  // Whitespace on both sides of the reference is ignored.
  ref.Trim(true).Trim(false);
  const bool braced = ref.StartsWith("{$") && ref.EndsWith("}");
  // For example, "{$orders.id}" gives the key "orders.id", and an unbraced reference is its own
  // key.
  const wxString key = braced ? ref.Mid(2, ref.length() - 3) : ref;
  // Every exact form comes before the fallback; among them the first column.
  const std::int32_t exact =
      FirstColumn({ExactDataColumn(ref, columnTables, columnNames, columnKinds),
                   braced ? ExactDataColumn(key, columnTables, columnNames, columnKinds) : -1,
                   NamedColumn(ref, columnTables, columnNames, columnKinds)});
  if (exact >= 0) return exact;
  const size_t dot = key.rfind('.');
  // A key without a dot, or with braces left in it such as "{@a.b}", never reaches the fallback.
  if (dot == wxString::npos || key.find_first_of("{}") != wxString::npos) return -1;
  return UntabledDataColumn(key.substr(dot + 1), columnTables, columnNames, columnKinds);
}

wxString ColumnPlaceholder(const wxString& table, const wxString& name, std::int32_t kind) {
  // Variables and parameters have no placeholder form of their own, so their stored name is used
  // as it is.
  return kind == PreparedColumnKind::DataColumn ? "{$" + table + "." + name + "}" : name;
}

std::vector<DataPlaceholderAlias> FindDataPlaceholderAliases(const wxString& text,
                                                             const std::vector<wxString>& columnTables,
                                                             const std::vector<wxString>& columnNames,
                                                             const std::vector<std::int32_t>& columnKinds) {
  std::vector<DataPlaceholderAlias> aliases;
  ForEachForeignDataPlaceholder(text, columnTables, columnNames, columnKinds,
                                [&](const wxString& placeholder, std::int32_t column) {
                                  // Placeholders that bind to no column are left to
                                  // FindUnboundDataPlaceholder.
                                  if (column < 0) return true;
                                  // Each placeholder is listed once, at its first occurrence,
                                  // however often it appears in the text.
                                  for (const DataPlaceholderAlias& known : aliases)
                                    if (known.placeholder == placeholder) return true;
                                  aliases.push_back({placeholder, static_cast<size_t>(column)});
                                  return true;
                                });
  return aliases;
}

wxString FindUnboundDataPlaceholder(const wxString& text, const std::vector<wxString>& columnTables,
                                    const std::vector<wxString>& columnNames,
                                    const std::vector<std::int32_t>& columnKinds) {
  wxString unbound;
  ForEachForeignDataPlaceholder(text, columnTables, columnNames, columnKinds,
                                [&](const wxString& placeholder, std::int32_t column) {
                                  // The scan stops at the first placeholder that cannot bind, and
                                  // the result stays empty when every foreign placeholder binds.
                                  if (column >= 0) return true;
                                  unbound = placeholder;
                                  return false;
                                });
  return unbound;
}

wxString UnboundDataPlaceholderMessage(const wxString& placeholder) {
  // The placeholder is quoted as written, braces included.
  return "No column of the report data matches " + placeholder + ".";
}
