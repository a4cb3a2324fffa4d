#pragma once
// The report that the pagination benches lay out: sales rows from a SQLite
// file, in runs of 1,000 rows a region, with one group of region.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <wx/gdicmn.h>

#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace salesreport {

inline constexpr int kRowsPerGroup = 1000;
inline constexpr std::int32_t kA4Height = 1068;  // 267 mm printable, in quarter millimetres

inline bool CreateDatabase(const std::string& file, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", file.c_str());
    sqlite3_close(db);
    return false;
  }
  const std::string script =
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE sales(id INTEGER, region TEXT, customer TEXT, amount REAL);"
      "INSERT INTO sales WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
      std::to_string(rows) + ") SELECT x, printf('R%04d', (x - 1) / " + std::to_string(kRowsPerGroup) +
      "), 'customer ' || (x % 977), (x % 1000) * 0.25 FROM c;";
  char* message = nullptr;
  const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "cannot fill the database: %s\n", message ? message : "?");
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

inline void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height, const char* group = "") {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  auto* section = new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", "");
  section->groupId = group;
  report.sections.push_back(section);
}

// The group of region, its header repeated on each page.
inline void AddRegionGroup(Quorvel& report) {
  ReportGroup group;
  group.id = "region";
  group.name = "region";
  group.expression = "{$data.region}";
  group.repeatHeader = true;
  group.orphanRows = 3;
  report.groups->AddGroup(group);
}

}  // namespace salesreport
