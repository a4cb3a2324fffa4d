// CSV and JSON export of 500,000 prepared rows x 10 columns against the
// sqlite3 command-line tool writing the same query as CSV and as JSON,
// measured in the same run, from an SQLite file the benchmark builds. First
// what a user meets: the export of a report not generated yet (a fresh
// report each time, so the generation is part of the export; the first of
// the process is printed apart), then the export of data already prepared.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/quorvel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the time elapsed since start in fractional seconds. steady_clock is monotonic, so a
// change to the wall clock during a run cannot shift a measurement.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Both sides run this one query: our export through the report, and the sqlite3 tool on the
// command line. Both outputs therefore hold the same rows in the same order by id.
const char* const kQuery =
    "SELECT id, name, city, qty, price, note, created, code, flag, amount FROM items ORDER BY id";

// Creates the table items in file and fills it with ids 1..rows in a single sqlite3_exec script.
// It returns false if the file cannot be opened or any statement fails, and prints SQLite's
// message in the second case.
bool BuildDatabase(const std::string& file, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // Journaling and syncing are off because the file is deleted at the end of the run. For i = 10
  // the CTE yields city 'Łódź', qty 10, price 10 + 10/100.0 = 10.1, the note with quotes and a
  // semicolon (every tenth row), flag 0 and amount '10.10'. The escaping rules of CSV and JSON
  // thus meet quotes, separators and non-ASCII text.
  const std::string script =
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, city TEXT, qty INTEGER, price REAL, note TEXT,"
      " created TEXT, code TEXT, flag INTEGER, amount TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rows) +
      ")"
      " INSERT INTO items SELECT i, 'item ' || i,"
      " CASE i % 4 WHEN 0 THEN 'Gdańsk' WHEN 1 THEN 'Kraków' WHEN 2 THEN 'Łódź' ELSE 'Sopot' END,"
      " i % 97, (i % 1000) + (i % 100) / 100.0,"
      " CASE WHEN i % 10 = 0 THEN 'say \"hi\"; twice' ELSE 'plain note ' || (i % 13) END,"
      " date('2024-01-01', '+' || (i % 365) || ' days'), printf('%08X', i * 2654435761 % 4294967296),"
      " i % 2, printf('%d.%02d', i % 5000, i % 100) FROM n;";
  char* message = nullptr;
  // sqlite3_exec sets message only on error. sqlite3_free of a null pointer is a no-op, so the
  // free below serves both outcomes.
  const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "cannot build the database: %s\n", message ? message : "?");
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

long long FileSize(const std::string& path) {
  struct stat info {};
  // Returns -1 when stat fails, for example when an export was never written. The table prints
  // that value as it is.
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Best of a few runs, so that a cold page cache does not decide.
template <class Run>
double Best(int repeats, Run run) {
  // A run returning false ends the loop at once with -1. Callers use that value as the failure
  // signal instead of a time.
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const Clock::time_point start = Clock::now();
    if (!run()) return -1;
    best = std::min(best, Seconds(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Row count (default 500,000) and repeat count (default 3) come from the arguments. atoi gives 0
  // for text that is not a number.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 500000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  // A fresh directory is made under TMPDIR, or under /tmp when TMPDIR is unset or empty. mkdtemp
  // rewrites the six X characters in place, so the pattern is first copied into a writable buffer
  // ending in NUL.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/export-bench-XXXXXX";
  std::vector<char> folderName(pattern.begin(), pattern.end());
  folderName.push_back('\0');
  if (!::mkdtemp(folderName.data())) return 1;
  const std::string folder = folderName.data();
  const std::string db = folder + "/items.db";
  if (!BuildDatabase(db, rows)) return 1;

  // Every lambda below shares this error. A failing call leaves its message here for the print
  // that follows it.
  wxString error;
  // Points a report at the built database with the benchmark query. It raises maxRows and
  // maxDataMiB and sets timeoutSeconds to 0. If the settings are rejected, the process exits.
  auto setUp = [&](Quorvel& report) {
    report.SetConnectionString("Data Source=" + wxString::FromUTF8(db) + ";Version=3");
    report.sql = kQuery;
    GenerationSettings settings = report.GetGenerationSettings();
    settings.maxRows = 5000000;
    settings.maxDataMiB = 1024;
    settings.timeoutSeconds = 0;
    if (!report.SetGenerationSettings(settings, &error)) {
      std::fprintf(stderr, "%s\n", error.utf8_str().data());
      std::exit(1);
    }
  };
  const std::string csv = folder + "/items.csv";
  const std::string json = folder + "/items.json";
  const std::string sqliteCsv = folder + "/sqlite.csv";
  const std::string sqliteJson = folder + "/sqlite.json";
  // Returns a callable that runs sqlite3 in the given output mode with stdout redirected to out;
  // it succeeds when the exit status is 0. The command is captured by value, so the callable does
  // not depend on mode or out afterwards.
  auto sqliteRun = [&](const char* mode, const std::string& out) {
    const std::string command =
        std::string("sqlite3 ") + mode + " '" + db + "' '" + kQuery + "' > '" + out + "'";
    return [command] { return std::system(command.c_str()) == 0; };
  };
  // Not generated yet: each run a fresh report, and a sqlite3 run right
  // after it, so that each pair sees the same machine.
  auto uncached = [&](bool asJson, double* first, double* best, double* bestTheirs, double* medianRatio) {
    // Holds ours/theirs for each pair. After sorting, index size/2 is the median: with 3 runs it
    // is the second smallest.
    std::vector<double> ratios;
    *best = *bestTheirs = 1e30;
    for (int i = 0; i < repeats; ++i) {
      // Each iteration builds a new report, so every timing includes generation as well as
      // writing. *first keeps only the first iteration, the first export of the process.
      Quorvel fresh("bench");
      setUp(fresh);
      const Clock::time_point at = Clock::now();
      const bool ok = asJson ? fresh.ExportDataJson(wxString::FromUTF8(json), &error)
                             : fresh.ExportDataCsv(wxString::FromUTF8(csv), &error);
      const double ours = Seconds(at);
      if (!ok) {
        std::fprintf(stderr, "export failed: %s\n", error.utf8_str().data());
        std::exit(1);
      }
      // Best with one repeat times a single sqlite3 run. It starts right after ours, so each ratio
      // compares two runs made under the same load.
      const double theirs = Best(1, sqliteRun(asJson ? "-json" : "-csv", asJson ? sqliteJson : sqliteCsv));
      if (i == 0) *first = ours;
      *best = std::min(*best, ours);
      *bestTheirs = std::min(*bestTheirs, theirs);
      ratios.push_back(ours / theirs);
    }
    std::sort(ratios.begin(), ratios.end());
    *medianRatio = ratios[ratios.size() / 2];
  };
  // The time is discarded. This run only reads the database once, so the first measured pair does
  // not pay for cold reads.
  Best(1, sqliteRun("-csv", sqliteCsv));  // warm the page cache
  double firstCsv = 0, bestCsv = 0, bestTheirCsv = 0, ratioCsv = 0;
  double firstJson = 0, bestJson = 0, bestTheirJson = 0, ratioJson = 0;
  uncached(false, &firstCsv, &bestCsv, &bestTheirCsv, &ratioCsv);
  uncached(true, &firstJson, &bestJson, &bestTheirJson, &ratioJson);

  // Generation happens once here and is timed apart. The exports that follow then measure only the
  // writing of rows already prepared.
  Quorvel report("bench");
  setUp(report);
  Clock::time_point start = Clock::now();
  if (!report.RunGeneration(&error)) {
    std::fprintf(stderr, "generation failed: %s\n", error.utf8_str().data());
    return 1;
  }
  const double generation = Seconds(start);

  auto exportCsv = [&] { return report.ExportDataCsv(wxString::FromUTF8(csv), &error); };
  auto exportJson = [&] { return report.ExportDataJson(wxString::FromUTF8(json), &error); };
  const double ourCsv = Best(repeats, exportCsv);
  const double ourJson = Best(repeats, exportJson);
  const double theirCsv = Best(repeats, sqliteRun("-csv", sqliteCsv));
  const double theirJson = Best(repeats, sqliteRun("-json", sqliteJson));
  // The check comes after all four timings and looks only at our exports. A failed sqlite3 run
  // shows up as a time of -1 in the table.
  if (ourCsv < 0 || ourJson < 0) {
    std::fprintf(stderr, "export failed: %s\n", error.utf8_str().data());
    return 1;
  }

  std::printf("rows %d x %zu columns (generation once: %.3f s)\n", report.rowCount, report.columnNames.size(),
              generation);
  // getloadavg may fill fewer than three values, or none, so the array starts at zero.
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::printf("not generated yet (generation included), %d runs:\n", repeats);
  std::printf("%-22s first %.3f s, best %.3f s; sqlite3 -csv best %.3f s; median pair ratio %.2f (goal 1.5)\n",
              "ExportDataCsv", firstCsv, bestCsv, bestTheirCsv, ratioCsv);
  std::printf("%-22s first %.3f s, best %.3f s; sqlite3 -json best %.3f s; median pair ratio %.2f (goal 1.5)\n",
              "ExportDataJson", firstJson, bestJson, bestTheirJson, ratioJson);
  std::printf("data already prepared (best of %d):\n", repeats);
  std::printf("%-22s %10s %14s\n", "path", "seconds", "bytes");
  std::printf("%-22s %10.3f %14lld\n", "ExportDataCsv", ourCsv, FileSize(csv));
  std::printf("%-22s %10.3f %14lld\n", "sqlite3 -csv", theirCsv, FileSize(sqliteCsv));
  std::printf("%-22s %10.3f %14lld\n", "ExportDataJson", ourJson, FileSize(json));
  std::printf("%-22s %10.3f %14lld\n", "sqlite3 -json", theirJson, FileSize(sqliteJson));
  // A ratio below 1 means our export took less time than sqlite3 on the same data.
  std::printf("ratio csv %.2f (goal < 1), json %.2f (goal < 1)\n", ourCsv / theirCsv, ourJson / theirJson);

  // Deletes the five files first, because rmdir removes only an empty directory.
  for (const std::string& file : {csv, json, sqliteCsv, sqliteJson, db}) ::unlink(file.c_str());
  ::rmdir(folder.c_str());
  return 0;
}
