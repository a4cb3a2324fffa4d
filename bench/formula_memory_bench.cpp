// What a large formula costs in memory: the peak and what stays resident,
// measured by the process itself, one case per process so that no case
// inherits another's heap.
//
//   formula_memory_bench result MiB     a formula whose result is a text of MiB
//   formula_memory_bench literal MB     a report variable whose formula holds a
//                                       literal of MB, generated over 20 rows

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/formula_sandbox.h"
#include "model/quorvel.h"
#include "model/report_tables.h"
#include "process_status.h"

namespace {

using benchstatus::StatusKb;

void RunResult(double mib) {
  // Doubled three times inside Lua, so the formula's text stays small.
  const long piece = long(mib * 1048576 / 8);
  bool ok = true;
  wxString result = EvaluateLuaFormula(
      wxString::Format("local s = ('x'):rep(%ld) s = s .. s s = s .. s s = s .. s return s", piece), &ok, "bench");
  std::printf("result of %zu characters, ok %d\n", result.length(), ok);
  result.clear();
  result.Shrink();
}

void RunLiteral(double mb) {
  char file[] = "/tmp/formula_memory_benchXXXXXX";
  const int fd = mkstemp(file);
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  close(fd);
  sqlite3* db = nullptr;
  sqlite3_open(file, &db);
  sqlite3_exec(db,
               "CREATE TABLE t(id INTEGER); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
               "WHERE i < 20) INSERT INTO t SELECT i FROM n;",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  {
    Quorvel report("bench");
    report.SetConnectionString(wxString("Data Source=") + file + ";Version=3");
    report.sql = "SELECT id FROM t";
    std::string literal(size_t(mb * 1048576), 'y');
    report.variables->Add("big", wxString::FromUTF8("return '" + literal + "'"));
    literal.clear();
    literal.shrink_to_fit();
    wxString error;
    const bool ok = report.RunGeneration(&error);
    std::printf("generation ok %d, rows %d%s%s\n", ok, report.rowCount, ok ? "" : ", ",
                ok ? "" : error.utf8_string().c_str());
  }
  std::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "result") != 0 && std::strcmp(argv[1], "literal") != 0)) {
    std::fprintf(stderr, "usage: formula_memory_bench result|literal size\n");
    return 2;
  }
  const double size = std::atof(argv[2]);
  const long base = StatusKb("VmRSS");
  if (std::strcmp(argv[1], "result") == 0)
    RunResult(size);
  else
    RunLiteral(size);
  std::printf("resident at start %ld kB, peak %ld kB, at the end %ld kB\n", base, StatusKb("VmHWM"),
              StatusKb("VmRSS"));
}
