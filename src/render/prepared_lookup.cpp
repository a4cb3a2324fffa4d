// Column captions and the row search of the data preview, and the binding of
// elements to prepared columns that measuring and drawing read.

#include "model/quorvel.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "model/prepared_columns.h"
#include "model/text_case.h"

// Data columns that have a table are captioned as table and name joined by a dot, for example
// table "orders" and name "id" give "orders.id". Other columns give the bare name. The table and
// kind lists may be shorter than the name list; a missing entry counts as no table and kind 0. An
// out-of-range column gives an empty string.
wxString Quorvel::GetColumnCaption(std::int32_t column) const {
  if (column < 0 || static_cast<size_t>(column) >= columnNames.size()) return wxString();
  const size_t c = static_cast<size_t>(column);
  const wxString table = c < columnTables.size() ? columnTables[c] : wxString();
  const std::int32_t kind = c < columnKinds.size() ? columnKinds[c] : 0;
  if (!table.empty() && kind == PreparedColumnKind::DataColumn) return table + "." + columnNames[c];
  return columnNames[c];
}

// Returns the first row at or after startRow (a negative start counts as 0) where any cell,
// case-folded, contains the folded text. Null rows are skipped. An empty needle, no rows or no row
// array gives -1.
std::int32_t Quorvel::FindRow(const wxString& text, std::int32_t startRow) const {
  // Case is folded without the C locale, which GTK changes at start-up.
  const wxString needle = quorvelmodel::FoldCase(text);
  if (needle.empty() || rowCount <= 0 || !rows) return -1;
  const size_t columns = columnNames.size();
  for (std::int32_t r = startRow < 0 ? 0 : startRow; r < rowCount; ++r) {
    const PreparedRow row = rows[r];
    if (!row) continue;
    for (size_t c = 0; c < columns; ++c)
      if (quorvelmodel::FoldCase(PreparedCellText(row[c])).Contains(needle)) return r;
  }
  return -1;
}

namespace {

// Variables and parameters match on the shape's name or value. Summaries match on the value or on
// the name written as "{#name}". Any other shape kind never matches.
bool ColumnMatches(const Quorvel& report, const DragShape& shape, size_t c) {
  const std::int32_t kind = c < report.columnKinds.size() ? report.columnKinds[c] : 0;
  const wxString& name = report.columnNames[c];
  switch (shape.kind) {
    case ShapeKind::VarField:
      return kind == PreparedColumnKind::Variable && (name == shape.name || name == shape.value);
    case ShapeKind::ParamField:
      return kind == PreparedColumnKind::Parameter && (name == shape.name || name == shape.value);
    case ShapeKind::SumField:
      return kind == PreparedColumnKind::Summary && (name == shape.value || name == "{#" + shape.name + "}");
    default:
      return false;
  }
}

}  // namespace

// The map is rebuilt from empty, and every non-null shape gets an entry: its column index, or -1
// when nothing matches.
void Quorvel::BindShapesToColumns() {
  shapeColumns.clear();
  for (const QuorvelSection* section : sections) {
    if (!section) continue;
    for (const DragShape* shape : section->shapes) {
      if (!shape) continue;
      std::int32_t bound = -1;
      if (shape->kind == ShapeKind::DataField || shape->kind == ShapeKind::Image) {
        // Data fields and images are bound by table and field name; every other kind takes the
        // first column that matches.
        bound = FindDataColumn(shape->table, shape->tableField, columnTables, columnNames, columnKinds);
      } else {
        for (size_t c = 0; c < columnNames.size(); ++c)
          if (ColumnMatches(*this, *shape, c)) {
            bound = static_cast<std::int32_t>(c);
            break;
          }
      }
      shapeColumns[shape] = bound;
    }
  }
}
