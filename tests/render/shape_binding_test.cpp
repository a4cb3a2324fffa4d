// Elements need the toolkit (fonts), so this file runs under the display.

#include <gtest/gtest.h>

#include <memory>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// Each shape is bound to a column index in shapeColumns. Data fields match on table and field name
// with exact letter case, while sum and variable fields match on their value rather than their
// name.
TEST(BindShapesToColumns, FirstMatchingColumnInColumnOrder) {
  Quorvel report("bind");
  auto* section = new QuorvelSection("D", 40, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  auto add = [&](std::int32_t kind, const char* name, const char* value) {
    auto* shape = new DragShape(kind, name, value, section);
    section->shapes.push_back(shape);
    return shape;
  };
  DragShape* field = add(ShapeKind::DataField, "f", "");
  field->table = "t";
  field->tableField = "f";
  DragShape* other = add(ShapeKind::DataField, "g", "");
  other->table = "T";
  other->tableField = "f";
  DragShape* total = add(ShapeKind::SumField, "Total", "{#Total}");
  DragShape* named = add(ShapeKind::SumField, "Total", "{#Other}");
  DragShape* variable = add(ShapeKind::VarField, "x", "{@x}");
  DragShape* label = add(ShapeKind::Label, "t.f", "t.f");

  // These are parallel vectors: position i gives column i's name, table and kind.
  report.columnNames = {"f", "{#Other}", "{#Total}", "{@x}"};
  report.columnTables = {"t", "summary", "summary", "variable"};
  report.columnKinds = {PreparedColumnKind::DataColumn, PreparedColumnKind::Summary, PreparedColumnKind::Summary,
                        PreparedColumnKind::Variable};
  // The binding is read back with at(), so every shape must get an entry, including those left
  // unbound with -1.
  report.BindShapesToColumns();
  EXPECT_EQ(report.shapeColumns.at(field), 0);
  EXPECT_EQ(report.shapeColumns.at(other), -1);  // letter case counts
  EXPECT_EQ(report.shapeColumns.at(total), 2);
  EXPECT_EQ(report.shapeColumns.at(named), 1);   // its value's column comes first
  EXPECT_EQ(report.shapeColumns.at(variable), 3);
  // A label is left unbound even when its value reads like a table and field.
  EXPECT_EQ(report.shapeColumns.at(label), -1);
}

}  // namespace

namespace {

// A field dropped from the schema names its schema table; the query gives
// its columns the table "data", or the dotted name of an alias.
TEST(BindShapesToColumns, SchemaFieldsReachUntabledColumns) {
  Quorvel report("bind");
  auto* section = new QuorvelSection("D", 40, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  // Each shape is named and valued "table.column" and carries that table and column as its
  // binding.
  auto field = [&](std::int32_t kind, const char* table, const char* column) {
    auto* shape = new DragShape(kind, wxString(table) + "." + column, wxString(table) + "." + column, section);
    shape->table = table;
    shape->tableField = column;
    section->shapes.push_back(shape);
    return shape;
  };
  DragShape* region = field(ShapeKind::DataField, "sales", "region");
  DragShape* product = field(ShapeKind::DataField, "sales", "product");
  DragShape* exact = field(ShapeKind::DataField, "data", "amount");
  DragShape* picture = field(ShapeKind::Image, "items", "photo");
  DragShape* twice = field(ShapeKind::DataField, "sales", "id");
  DragShape* missing = field(ShapeKind::DataField, "sales", "cost");

  // "product" appears once with table "sales" (1) and once untabled (6), and "id" appears untabled
  // twice (4 and 5).
  report.columnNames = {"region", "product", "amount", "photo", "id", "id", "product"};
  report.columnTables = {"data", "sales", "data", "data", "data", "data", "data"};
  report.columnKinds = std::vector<std::int32_t>(7, PreparedColumnKind::DataColumn);
  // A schema table reaches a column tabled "data" only where that match is unique. "sales.region"
  // binds to 0 and "items.photo" to 3, but "sales.id" finds both 4 and 5 and so binds to neither.
  // "sales.product" takes 1, whose table matches exactly, rather than 6.
  report.BindShapesToColumns();
  EXPECT_EQ(report.shapeColumns.at(region), 0);
  EXPECT_EQ(report.shapeColumns.at(product), 1);  // the aliased column, before the untabled one
  EXPECT_EQ(report.shapeColumns.at(exact), 2);
  EXPECT_EQ(report.shapeColumns.at(picture), 3);
  EXPECT_EQ(report.shapeColumns.at(twice), -1);  // two candidates: neither
  EXPECT_EQ(report.shapeColumns.at(missing), -1);
}

}  // namespace
