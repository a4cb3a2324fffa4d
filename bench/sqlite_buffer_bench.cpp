// Buffered SQLite results against the stream they are made from: Execute of
// a 500,000-row query of four short cells into a QueryResult, and
// QueryStringList of its first column, against ExecuteStreaming of the same
// query into a sink that keeps nothing, measured in the same run.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/driver_factories.h"
#include "db/driver_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since start, in seconds, from the steady clock, which never jumps back.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// CPU time of this thread: on a machine shared with other jobs, waiting for
// a core inflates the wall time of both paths by chance.
double ThreadSeconds() {
  // Zero-initialised so the value is defined even if the call fails; the seconds and nanoseconds
  // are joined into one double.
  timespec now {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A time of -1 marks a failed run: Best returns a default Timing when any run fails, and main
// checks wall < 0 for that.
struct Timing {
  double wall = -1;
  double cpu = -1;
};

// The same four columns, in the same order by id, feed both the streaming and the buffered path,
// so they read identical rows.
const char* const kQuery = "SELECT id, name, qty, code FROM items ORDER BY id";

// A recursive CTE makes rows 1 to rows in one statement, with journaling and syncing off to speed
// the build. Row 255, for example, is 'item 255', qty 255 % 97 = 61, code '000FF'.
bool BuildDatabase(const std::string& file, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  const std::string script =
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, code TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rows) + ") INSERT INTO items SELECT i, 'item ' || i, i % 97, printf('%05X', i) FROM n;";
  // sqlite3_exec sets message only on error; it is freed on both paths, since sqlite3_free accepts
  // null.
  char* message = nullptr;
  const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "cannot build the database: %s\n", message ? message : "?");
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

// Looks at every cell, keeps nothing.
class DiscardingSink : public IDbStreamSink {
 public:
  bool BeginResultSet(const std::vector<ResultColumn>&, wxString*) override { return true; }
  // Reading every cell's length makes the sink visit each cell, so the streamed figure covers the
  // whole result and not just the row calls.
  bool Row(const StreamCell* cells, uint32_t count, wxString*) override {
    ++rows;
    for (uint32_t i = 0; i < count; ++i) bytes += cells[i].length;
    return true;
  }
  bool EndResultSet(int32_t, wxString*) override { return true; }
  // Counts for one sink; each timed run builds a fresh sink, so these start at zero every time.
  uint64_t rows = 0;
  uint64_t bytes = 0;
};

// Best of a few runs, wall and CPU time each.
template <class Run>
Timing Best(int repeats, Run run) {
  // Starts high so the first run replaces both figures; wall and CPU minima are taken separately
  // and may come from different runs.
  Timing best{1e30, 1e30};
  for (int i = 0; i < repeats; ++i) {
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadSeconds();
    if (!run()) return Timing{};
    best.cpu = std::min(best.cpu, ThreadSeconds() - cpuStart);
    best.wall = std::min(best.wall, Seconds(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 500000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the XXXXXX in place, so pattern
  // then names the new folder.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/sqlite-buffer-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string file = folder + "/items.db";
  // Stays 1 unless all three measurements succeed.
  int status = 1;
  if (BuildDatabase(file, rows)) {
    auto connection = CreateSqliteDriver()->CreateConnection();
    DbConnectionInfo info;
    info.server = wxString::FromUTF8(file);
    wxString error;
    // Null when the connection cannot stream, which sends control to the "cannot open" branch even
    // if Connect would succeed.
    auto* streaming = dynamic_cast<IDbStreamingConnection*>(connection.get());
    if (connection->Connect(info, &error) && streaming) {
      uint64_t streamedRows = 0;
      const Timing streamed = Best(repeats, [&] {
        DiscardingSink sink;
        const bool ok = streaming->ExecuteStreaming(kQuery, &sink, nullptr, &error);
        // Kept from the last run; every run reads the same rows.
        streamedRows = sink.rows;
        return ok;
      });
      uint32_t bufferedRows = 0;
      const Timing buffered = Best(repeats, [&] {
        QueryResult result;
        const bool ok = connection->Execute(kQuery, &result, &error);
        // Zero when the query fails or yields no result set.
        bufferedRows = ok && !result.sets.empty() ? result.sets[0].rowCount : 0;
        return ok;
      });
      size_t listed = 0;
      const Timing list = Best(repeats, [&] {
        wxArrayString names;
        const bool ok = QueryStringList(*connection, "SELECT name FROM items ORDER BY id", &names, &error);
        listed = names.size();
        return ok;
      });
      // Any negative wall means some run failed; error holds the message of the latest failing
      // call.
      if (streamed.wall < 0 || buffered.wall < 0 || list.wall < 0) {
        std::fprintf(stderr, "query failed: %s\n", static_cast<const char*>(error.utf8_str()));
      } else {
        std::printf("rows %d, best of %d        wall s   cpu s\n", rows, repeats);
        std::printf("%-36s %7.3f %7.3f  (%llu rows)\n", "ExecuteStreaming, discarding sink", streamed.wall,
                    streamed.cpu, static_cast<unsigned long long>(streamedRows));
        std::printf("%-36s %7.3f %7.3f  (%u rows)\n", "Execute into a QueryResult", buffered.wall, buffered.cpu,
                    bufferedRows);
        std::printf("%-36s %7.3f %7.3f  (%zu texts)\n", "QueryStringList, one column", list.wall, list.cpu, listed);
        std::printf("ratio buffered / streamed: wall %.2f, cpu %.2f (goal 1.5)\n", buffered.wall / streamed.wall,
                    buffered.cpu / streamed.cpu);
        status = 0;
      }
    } else {
      std::fprintf(stderr, "cannot open: %s\n", static_cast<const char*>(error.utf8_str()));
    }
  }
  // The error_code overload does not throw; the folder is removed on every path after mkdtemp
  // succeeds.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
