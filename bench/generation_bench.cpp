// Generation of a 500,000-row, 10-column SQLite report with three Lua
// variables, two summaries and one group, next to `sqlite3 -csv` of the same
// query in the same run.
//
//   generation_bench [rows] [runs]

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/debug_log.h"
#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "model/report_tables.h"
#include "process_status.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char kQuery[] = "SELECT id, grp, a, b, c, d, e, f, g, h FROM t ORDER BY id";

bool CreateDatabase(const std::string& file, long rows) {
  std::remove(file.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  const std::string script =
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE t (id INTEGER PRIMARY KEY, grp TEXT, a INTEGER, b REAL, c INTEGER, d TEXT, e TEXT, f REAL, "
      "g INTEGER, h TEXT);"
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
      std::to_string(rows) +
      ") INSERT INTO t SELECT x, 'G' || (x / 1000), x % 997, (x % 1000) / 8.0, x * 7 % 10007, 'text ' || x, "
      "printf('%08d', x), x / 3.0, x % 31, 'Zażółć gęślą jaźń ' || (x % 100) FROM n;";
  char* message = nullptr;
  const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) std::fprintf(stderr, "create: %s\n", message ? message : "?");
  sqlite3_free(message);
  sqlite3_close(db);
  return rc == SQLITE_OK;
}

double RunSqliteCli(const std::string& file) {
  const std::string command = "sqlite3 -csv '" + file + "' '" + kQuery + "' > /dev/null";
  const Clock::time_point start = Clock::now();
  const int rc = std::system(command.c_str());
  const double seconds = Seconds(start);
  if (rc != 0) {
    std::fprintf(stderr, "sqlite3 failed (%d)\n", rc);
    std::exit(1);
  }
  return seconds;
}

// The run's own split, from its debug log: query into the sink, then the
// calculation (first pass, group keys, group summaries, second pass).
struct Phases {
  long sqlMs = -1;
  long afterSqlMs = -1;
  long totalMs = -1;
};

long NumberAfter(const std::string& text, std::size_t from, const std::string& key) {
  const std::size_t at = text.find(key, from);
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size());
}

Phases ReadPhases(const std::string& logFile) {
  std::ifstream in(logFile, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string log = buffer.str();
  Phases phases;
  const std::size_t ok = log.rfind("[FillData] SQL ok");
  const std::size_t finished = log.rfind("[FillData] finished");
  if (ok == std::string::npos || finished == std::string::npos) return phases;
  phases.sqlMs = NumberAfter(log, ok, "sqlMs=");
  phases.afterSqlMs = NumberAfter(log, ok, "totalMs=");
  phases.totalMs = NumberAfter(log, finished, "totalMs=");
  return phases;
}

// Keeps the report of the last run, so its prepared data can be written out.
std::unique_ptr<Quorvel> lastReport;

double RunGeneration(const std::string& file, long rows) {
  lastReport.reset();
  lastReport = std::make_unique<Quorvel>("bench");
  Quorvel& report = *lastReport;
  report.SetConnectionString(wxString::FromUTF8("Data Source=" + file + ";Version=3"));
  report.sql = kQuery;
  report.variables->Add("twice", "return {$data.a} * 2");
  report.variables->Add("sum", "return {$data.b} + {$data.c}");
  report.variables->Add("flag", "return tonumber({$data.g}) > 15 and 'high' or 'low'");
  report.summaries->Add("totalA", "data.a", kSummarySum, kSummaryScopeReport, "");
  report.summaries->Add("perGroup", "", kSummaryCount, kSummaryScopeGroup, "grp");
  ReportGroup group;
  group.id = "grp";
  group.name = "Group";
  group.expression = "{$data.grp}";
  report.groups->AddGroup(group);

  GenerationSettings settings;
  settings.timeoutSeconds = 0;
  settings.maxRows = 5000000;
  settings.maxDataMiB = 1024;
  report.generation = settings;  // so the export after the runs finds the data in the cache
  std::shared_ptr<QuorvelGenerationControl> control = std::make_shared<QuorvelGenerationControl>();
  wxString error;
  const Clock::time_point start = Clock::now();
  const GenerationResult::Value result = report.GenerateWithControl(settings, control, &error);
  const double seconds = Seconds(start);
  if (result != GenerationResult::Built || report.rowCount != rows) {
    std::fprintf(stderr, "generation failed (%d, %d rows): %s\n", static_cast<int>(result), report.rowCount,
                 static_cast<const char*>(error.utf8_str()));
    std::exit(1);
  }
  return seconds;
}

long FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long>(in.tellg()) : -1;
}

// The bytes of the query's result as `sqlite3 -csv` writes it (not timed).
long SqliteCsvBytes(const std::string& file) {
  const std::string out = file + ".csv";
  const std::string command = "sqlite3 -csv '" + file + "' '" + kQuery + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0) return -1;
  const long bytes = FileBytes(out);
  std::remove(out.c_str());
  return bytes;
}

// The process's peak resident size, in kB.
long PeakKb() { return benchstatus::StatusKb("VmHWM"); }

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 500000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string file = "/tmp/quorvels_generation_bench_" + std::to_string(::getpid()) + ".db";
  if (!CreateDatabase(file, rows)) return 1;
  const std::string logFile = "/tmp/Quorvels_debug.log";
  std::remove(logFile.c_str());
  SetDebugLogFolderForTesting("/tmp");

  RunSqliteCli(file);  // warm the page cache
  double best = 1e9;
  double bestCli = 1e9;
  // This machine's speed drifts between runs; a pair measured back to back
  // gives the fairer ratio.
  std::vector<double> ratios;
  for (int i = 0; i < runs; ++i) {
    const double cli = RunSqliteCli(file);
    bestCli = std::min(bestCli, cli);
    // The log only for the run's own lines: the switch costs nothing per row.
    SetDebugLogEnabled(true);
    const double seconds = RunGeneration(file, rows);
    SetDebugLogEnabled(false);
    const Phases phases = ReadPhases(logFile);
    std::printf("run %d: %.3f s (query into sink %ld ms, calculation %ld ms), sqlite3 -csv %.3f s, ratio %.2f\n",
                i + 1, seconds, phases.sqlMs, phases.totalMs - phases.afterSqlMs, cli, seconds / cli);
    ratios.push_back(seconds / cli);
    best = std::min(best, seconds);
  }
  const long csvBytes = SqliteCsvBytes(file);
  std::remove(file.c_str());
  std::remove(logFile.c_str());

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  const long peak = PeakKb();
  // The prepared data (database and calculated columns) as the report's own
  // CSV export writes them, after the peak was read.
  long preparedCsvBytes = -1;
  if (lastReport) {
    const std::string out = file + ".prepared.csv";
    wxString error;
    if (lastReport->ExportDataCsv(wxString::FromUTF8(out), &error)) preparedCsvBytes = FileBytes(out);
    std::remove(out.c_str());
    lastReport.reset();
  }
  std::printf("rows %ld, 10 columns, best of %d runs; load average %.2f %.2f %.2f\n", rows, runs, load[0], load[1],
              load[2]);
  std::printf("peak resident %ld kB (%.0f bytes per row)\n", peak, peak * 1024.0 / std::max(1L, rows));
  std::printf("sqlite3 -csv writes %ld bytes: peak / that %.2f (goal 2.0)\n", csvBytes,
              csvBytes > 0 ? peak * 1024.0 / csvBytes : 0.0);
  std::printf("prepared data as CSV (ExportDataCsv, 15 columns) %ld bytes: peak / that %.2f\n", preparedCsvBytes,
              preparedCsvBytes > 0 ? peak * 1024.0 / preparedCsvBytes : 0.0);
  std::printf("time per row    %8.0f ns (best run)\n", best * 1e9 / std::max(1L, rows));
  std::printf("generation      %8.3f s\n", best);
  std::printf("sqlite3 -csv    %8.3f s\n", bestCli);
  std::printf("ratio of bests  %8.2f (goal 2.0)\n", best / bestCli);
  std::sort(ratios.begin(), ratios.end());
  std::printf("pair ratios     %8.2f to %.2f, median %.2f\n", ratios.front(), ratios.back(), ratios[ratios.size() / 2]);
  return 0;
}
