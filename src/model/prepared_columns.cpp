#include "model/prepared_columns.h"

#include <algorithm>

#include "model/prepared_data_types.h"

wxString BareName(const wxString& name) {
  if (name.length() >= 3 && (name.StartsWith("{@") || name.StartsWith("{?")) && name.EndsWith("}"))
    return name.Mid(2, name.length() - 3);
  return name;
}

std::int32_t FindPreparedColumn(const wxString& reference, const std::vector<wxString>& columnTables,
                                const std::vector<wxString>& columnNames,
                                const std::vector<std::int32_t>& columnKinds) {
  wxString ref = reference;
  ref.Trim(true).Trim(false);
  const size_t n = std::min({columnTables.size(), columnNames.size(), columnKinds.size()});
  for (size_t i = 0; i < n; ++i) {
    const std::int32_t kind = columnKinds[i];
    if (kind == PreparedColumnKind::Summary) continue;
    if (kind == PreparedColumnKind::DataColumn) {
      const wxString key = columnTables[i] + "." + columnNames[i];
      if (ref == key || ref == "{$" + key + "}") return static_cast<std::int32_t>(i);
    } else if (kind == PreparedColumnKind::Variable || kind == PreparedColumnKind::Parameter) {
      const wxString bare = BareName(columnNames[i]);
      const wxString prefixed = (kind == PreparedColumnKind::Variable ? "variable." : "parameter.") + bare;
      if (ref == columnNames[i] || ref == bare || ref == prefixed) return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}
