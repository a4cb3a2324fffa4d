#pragma once
// Reports for the designer's tests: a SQLite file of numbered rows and a
// report with a page header, a details band (a red frame and the row's
// fields) and a page footer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/colour.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "support/report_fixture.h"

namespace apptest {

inline void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  report.sections.push_back(new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", ""));
}

inline DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const char* name, std::int32_t x,
                           std::int32_t width) {
  auto* shape = new DragShape(kind, name, "", section);
  shape->x = x;
  shape->y = 10;
  shape->width = width;
  shape->height = 60;
  section->shapes.push_back(shape);
  return shape;
}

// rows rows (id 1..rows, name "row <id>", or "match" where marked); SQL
// "SELECT id, name FROM t ORDER BY id".
inline std::string MakeRowsDatabase(const TempFolder& folder, const std::string& file, int rows,
                                    const std::function<bool(int)>& match = nullptr) {
  const std::string db = folder.File(file);
  std::string script = "CREATE TABLE t(id INTEGER, name TEXT); BEGIN;";
  for (int i = 1; i <= rows; ++i) {
    const std::string name = match && match(i) ? "match" : "row " + std::to_string(i);
    script += "INSERT INTO t VALUES(" + std::to_string(i) + ",'" + name + "');";
  }
  script += "COMMIT;";
  std::string error;
  if (!CreateSqliteDatabase(db, script, &error)) ADD_FAILURE() << error;
  return db;
}

inline std::unique_ptr<Quorvel> MakeRowsReport(const std::string& db, const char* name = "rows") {
  auto report = std::make_unique<Quorvel>(name);
  report->connectionString = SqliteConnectionString(db);
  report->sql = "SELECT id, name FROM t ORDER BY id";
  AddSection(*report, "PageHeader", SectionKind::PageHeader, 40);
  AddSection(*report, "Details", SectionKind::Details, 100);
  QuorvelSection* details = report->sections.back();
  DragShape* frame = AddShape(details, ShapeKind::Frame, "marker", 10, 80);
  frame->backgroundColor = wxColour(255, 0, 0);
  frame->borderColor = wxColour(255, 0, 0);
  DragShape* id = AddShape(details, ShapeKind::DataField, "id", 100, 200);
  id->table = "data";
  id->tableField = "id";
  DragShape* text = AddShape(details, ShapeKind::DataField, "name", 320, 300);
  text->table = "data";
  text->tableField = "name";
  AddSection(*report, "PageFooter", SectionKind::PageFooter, 40);
  return report;
}

// Rows 25 units high, 39 a page, whose id field carries a conditional format
// that runs a formula to the sandbox's limit (about a second each): a page
// takes most of a minute to draw.
inline void MakeRowsSlowToDraw(Quorvel& report) {
  QuorvelSection* details = report.sections[1];
  details->height = 25;
  for (DragShape* shape : details->shapes) {
    shape->y = 2;
    shape->height = 20;
  }
  details->shapes[1]->conditionalFormats.push_back(
      ConditionalFormat{SlowToLimitCondition(), *wxRED, wxColour(), 1, -1});
}

// Runs for tens of seconds in SQLite unless interrupted.
inline const char* SlowSql() {
  return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
         "SELECT count(*) AS n FROM c";
}

}  // namespace apptest
