// Elements need the toolkit (fonts), so this file runs under the display.

#include <gtest/gtest.h>

#include <memory>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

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

  report.columnNames = {"f", "{#Other}", "{#Total}", "{@x}"};
  report.columnTables = {"t", "summary", "summary", "variable"};
  report.columnKinds = {PreparedColumnKind::DataColumn, PreparedColumnKind::Summary, PreparedColumnKind::Summary,
                        PreparedColumnKind::Variable};
  report.BindShapesToColumns();
  EXPECT_EQ(report.shapeColumns.at(field), 0);
  EXPECT_EQ(report.shapeColumns.at(other), -1);  // letter case counts
  EXPECT_EQ(report.shapeColumns.at(total), 2);
  EXPECT_EQ(report.shapeColumns.at(named), 1);   // its value's column comes first
  EXPECT_EQ(report.shapeColumns.at(variable), 3);
  EXPECT_EQ(report.shapeColumns.at(label), -1);
}

}  // namespace
