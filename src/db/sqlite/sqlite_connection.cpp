#include "db/sqlite/sqlite_connection.h"
#include "db/sqlite/sqlite_column_types.h"
#include "db/sqlite/sqlite_watchdog.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "db/error_text.h"
#include "db/legacy_result_collector.h"
#include "base/utf8_text.h"

namespace {

using Clock = SqliteExecutionWatchdog::Clock;
constexpr int kDefaultBusyTimeoutMs = 5000;
constexpr int kProgressInstructions = 1000;
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

wxString EngineMessage(sqlite3* handle) {
  const char* message = handle ? sqlite3_errmsg(handle) : nullptr;
  return message && *message ? DbFromUtf8(message) : wxString();
}

}  // namespace

// Deadline and outcome of one ExecuteStreaming call; written only on the
// calling thread (the progress handler runs there too).
struct SqliteDeadline {
  SqliteDeadline(const StreamingOptions& opts, const std::atomic<bool>* connectionCancel)
      : options(opts),
        hasDeadline(opts.timeoutMs != 0),
        deadline(Clock::now() + std::chrono::milliseconds(opts.timeoutMs)),
        cancelRequested(connectionCancel) {}

  bool Passed() const { return hasDeadline && Clock::now() >= deadline; }

  const StreamingOptions& options;
  bool hasDeadline;
  Clock::time_point deadline;
  bool timedOut = false;
  bool cancelled = false;
  const std::atomic<bool>* cancelRequested;
};

namespace {

// Called by the engine every kProgressInstructions instructions of a step;
// non-zero interrupts the step.
int SqliteProgressCallback(void* context) {
  auto* deadline = static_cast<SqliteDeadline*>(context);
  if (IsCancelRequested(deadline->options)) {
    deadline->cancelled = true;
    return 1;
  }
  // Cancel() interrupts the handle itself, but the engine drops an interrupt
  // that lands while no statement is active (between two statements of the
  // text), so the request is looked at here as well.
  if (deadline->cancelRequested && deadline->cancelRequested->load(std::memory_order_acquire)) return 1;
  if (deadline->Passed()) {
    deadline->timedOut = true;
    return 1;
  }
  return 0;
}

// The engine's own busy timeout sleeps without looking at interrupts, so a
// locked file would hold a cancelled call for the whole timeout; this waits in
// short steps and gives up as soon as the call is cancelled.
struct SqliteBusyWait {
  SqliteDeadline* deadline;
  std::chrono::milliseconds limit;
  Clock::time_point since;
};

int SqliteBusyCallback(void* context, int attempt) {
  auto* wait = static_cast<SqliteBusyWait*>(context);
  const SqliteDeadline* deadline = wait->deadline;
  if (IsCancelRequested(deadline->options)) return 0;
  if (deadline->cancelRequested && deadline->cancelRequested->load(std::memory_order_acquire)) return 0;
  const auto now = Clock::now();
  if (attempt == 0) wait->since = now;
  const auto end = wait->since + wait->limit;
  if (now >= end) return 0;
  std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), end - now));
  return 1;
}

// Leaves the handle as Connect gave it: no progress handler, 5000 ms busy timeout.
class SqliteHandlerGuard {
 public:
  SqliteHandlerGuard(sqlite3* handle, SqliteDeadline* deadline, uint32_t timeoutMs) : handle_(handle) {
    sqlite3_progress_handler(handle_, kProgressInstructions, &SqliteProgressCallback, deadline);
    int busy = kDefaultBusyTimeoutMs;
    if (timeoutMs != 0) {
      busy = static_cast<int>(std::min<uint64_t>(timeoutMs, static_cast<uint64_t>(std::numeric_limits<int>::max())));
      if (busy < 1) busy = 1;
    }
    busyWait_ = SqliteBusyWait{deadline, std::chrono::milliseconds(busy), Clock::now()};
    sqlite3_busy_handler(handle_, &SqliteBusyCallback, &busyWait_);
  }
  ~SqliteHandlerGuard() {
    sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
    sqlite3_busy_timeout(handle_, kDefaultBusyTimeoutMs);
  }
  SqliteHandlerGuard(const SqliteHandlerGuard&) = delete;
  SqliteHandlerGuard& operator=(const SqliteHandlerGuard&) = delete;

 private:
  sqlite3* handle_;
  SqliteBusyWait busyWait_{};
};

class SqliteStatementGuard {
 public:
  explicit SqliteStatementGuard(sqlite3_stmt* statement) : statement_(statement) {}
  ~SqliteStatementGuard() { sqlite3_finalize(statement_); }
  SqliteStatementGuard(const SqliteStatementGuard&) = delete;
  SqliteStatementGuard& operator=(const SqliteStatementGuard&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// Counts the operation down and releases executeMutex on every way out.
template <typename End>
class ScopeExit {
 public:
  explicit ScopeExit(End end) : end_(std::move(end)) {}
  ~ScopeExit() { end_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  End end_;
};

}  // namespace

SqliteConnection::~SqliteConnection() { Disconnect(); }

void SqliteConnection::EndStateChange() {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    closing_ = false;
  }
  stateChanged_.notify_all();
}

bool SqliteConnection::Connect(const DbConnectionInfo& info, wxString* error) {
  ClearErrorText(error);
  wxString path = info.server.empty() ? info.database : info.server;
  path.Trim(true).Trim(false);

  std::unique_lock<std::mutex> execute(executeMutex_);
  sqlite3* old = nullptr;
  {
    std::unique_lock<std::mutex> state(stateMutex_);
    while (closing_) {
      // Release both, wait for the other open or close to end, start again.
      execute.unlock();
      stateChanged_.wait(state, [this] { return !closing_; });
      state.unlock();
      execute.lock();
      state.lock();
    }
    old = handle_;
    handle_ = nullptr;
    closing_ = true;
  }
  if (old) {
    sqlite3_interrupt(old);
    sqlite3_close(old);
  }
  if (path.empty()) {
    EndStateChange();
    return SetErrorText(error, "SQLite file path is empty.");
  }
  sqlite3* opened = nullptr;
  const std::string utf8 = DbToUtf8(path);
  // Statements on the handle are serialised by executeMutex_ and other
  // threads only interrupt it, so SQLite's own per-call locking is not
  // needed (it cost a lock per column read).
  const int rc = sqlite3_open_v2(utf8.c_str(), &opened,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    wxString reason = EngineMessage(opened);
    if (reason.empty()) reason = "unknown error";
    if (opened) sqlite3_close(opened);
    EndStateChange();
    return SetErrorText(error, "SQLite open failed: " + reason);
  }
  sqlite3_busy_timeout(opened, kDefaultBusyTimeoutMs);
  {
    std::lock_guard<std::mutex> state(stateMutex_);
    handle_ = opened;
  }
  EndStateChange();
  return true;
}

void SqliteConnection::Disconnect() {
  sqlite3* handle = nullptr;
  {
    std::unique_lock<std::mutex> state(stateMutex_);
    stateChanged_.wait(state, [this] { return !closing_; });
    if (!handle_) return;
    closing_ = true;
    cancelRequested_.store(true, std::memory_order_release);
    handle = handle_;
  }
  sqlite3_interrupt(handle);
  {
    std::unique_lock<std::mutex> state(stateMutex_);
    stateChanged_.wait(state, [this] { return activeOperations_ == 0; });
  }
  std::lock_guard<std::mutex> execute(executeMutex_);
  {
    std::lock_guard<std::mutex> state(stateMutex_);
    handle = handle_;
    handle_ = nullptr;
  }
  if (handle) sqlite3_close(handle);
  EndStateChange();
}

bool SqliteConnection::IsConnected() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  return handle_ != nullptr && !closing_;
}

void SqliteConnection::Cancel() {
  std::lock_guard<std::mutex> state(stateMutex_);
  cancelRequested_.store(true, std::memory_order_release);
  if (handle_) sqlite3_interrupt(handle_);
}

bool SqliteConnection::Execute(const wxString& sql, QueryResult* result, wxString* error) {
  if (!result) return SetErrorText(error, "SQLite result target is null.");
  result->Clear();
  QueryResult collected;
  LegacyResultCollector collector(&collected);
  const StreamingOptions options;
  if (!ExecuteStreaming(sql, &collector, &options, error)) return false;
  result->sets = std::move(collected.sets);
  result->message = std::move(collected.message);
  result->affected = collected.affected;
  return true;
}

bool SqliteConnection::BeginOperation(sqlite3** handle, wxString* error) {
  std::lock_guard<std::mutex> state(stateMutex_);
  if (closing_ || !handle_) return SetErrorText(error, "SQLite is not connected.");
  if (activeOperations_ == std::numeric_limits<uint32_t>::max())
    return SetErrorText(error, "SQLite active operation count overflows.");
  ++activeOperations_;
  cancelRequested_.store(false, std::memory_order_release);
  *handle = handle_;
  return true;
}

void SqliteConnection::EndOperation() {
  {
    std::lock_guard<std::mutex> state(stateMutex_);
    --activeOperations_;
  }
  stateChanged_.notify_all();
}

bool SqliteConnection::CheckContinue(SqliteDeadline& deadline, const SqliteExecutionWatchdog* watchdog,
                                     wxString* error) const {
  if ((watchdog && watchdog->TimedOut()) || deadline.Passed()) {
    deadline.timedOut = true;
    return SetErrorText(error, "SQLite query timed out.");
  }
  if ((watchdog && watchdog->Cancelled()) || IsCancelRequested(deadline.options)) {
    deadline.cancelled = true;
    ClearErrorText(error);
    return false;
  }
  if (cancelRequested_.load(std::memory_order_acquire)) {
    ClearErrorText(error);
    return false;
  }
  return true;
}

bool SqliteConnection::ReportStatementFailure(sqlite3* handle, SqliteDeadline& deadline,
                                              const SqliteExecutionWatchdog* watchdog, wxString* error) const {
  if ((watchdog && watchdog->TimedOut()) || deadline.timedOut || deadline.Passed())
    return SetErrorText(error, "SQLite query timed out.");
  const bool cancelled = (watchdog && watchdog->Cancelled()) || deadline.cancelled ||
                         IsCancelRequested(deadline.options) || cancelRequested_.load(std::memory_order_acquire);
  if (!cancelled) {
    const wxString message = EngineMessage(handle);
    return SetErrorText(error, message.empty() ? wxString("SQLite query failed.") : message);
  }
  ClearErrorText(error);
  return false;
}

namespace {

// Points the cells at the current row's values in the engine's buffers.
bool ReadRow(sqlite3_stmt* statement, std::vector<StreamCell>& cells, uint64_t* rowBytes, wxString* error) {
  *rowBytes = 0;
  for (size_t c = 0; c < cells.size(); ++c) {
    StreamCell& cell = cells[c];
    const int column = static_cast<int>(c);
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
      cell = StreamCell{nullptr, 0, true};
      continue;
    }
    const unsigned char* data = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    if (bytes < 0 || (!data && bytes > 0)) return SetErrorText(error, "SQLite cannot read streamed cell data.");
    cell.data = data ? reinterpret_cast<const char*>(data) : "";
    cell.length = static_cast<uint32_t>(bytes);
    cell.isNull = false;
    *rowBytes += static_cast<uint64_t>(bytes);
    if (*rowBytes > kMax32) return SetErrorText(error, "SQLite streamed row size overflows.");
  }
  return true;
}

// Rows changed by the statement that just ran. The engine's own count keeps
// the last statement's value when a statement changes nothing (DDL, BEGIN,
// PRAGMA), so a total that did not move means 0.
int32_t StatementChanges(sqlite3* handle, sqlite3_int64 totalBefore) {
  if (sqlite3_total_changes64(handle) == totalBefore) return 0;
  const sqlite3_int64 changes = sqlite3_changes64(handle);
  return static_cast<int32_t>(std::clamp<sqlite3_int64>(changes, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool SqliteConnection::StreamStatements(sqlite3* handle, const wxString& sql, IDbStreamSink* sink,
                                        const StreamingOptions& options, SqliteDeadline& deadline,
                                        SqliteExecutionWatchdog* watchdog, wxString* error) {
  const std::string text = DbToUtf8(sql);
  const char* remaining = text.c_str();
  uint32_t totalRows = 0;
  uint32_t totalBytes = 0;
  std::vector<ResultColumn> columns;
  std::vector<int> waiting;
  std::vector<StreamCell> cells;
  SqliteHeldRows held;

  // Leaves with the sink's own text, or an empty one when it wrote none.
  auto sinkRefused = [error](const wxString& sinkError) {
    if (error) *error = sinkError;
    return false;
  };

  while (*remaining != '\0') {
    if (!CheckContinue(deadline, watchdog, error)) return false;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, remaining, -1, &statement, &tail) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return ReportStatementFailure(handle, deadline, watchdog, error);
    }
    if (!statement) {
      if (tail && tail != remaining) {
        remaining = tail;
        continue;
      }
      break;
    }
    SqliteStatementGuard guard(statement);
    remaining = tail ? tail : "";

    const int columnCount = sqlite3_column_count(statement);
    SqliteDescribeColumns(statement, &columns, &waiting);
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(handle);
    // Cleared before every sink call so a refusal never reports an older text.
    wxString sinkError;
    int rc = SQLITE_DONE;

    if (columnCount == 0) {
      if (!sink->BeginResultSet(columns, &sinkError)) return sinkRefused(sinkError);
      rc = sqlite3_step(statement);
      while (rc == SQLITE_ROW) {
        if (!CheckContinue(deadline, watchdog, error)) return false;
        rc = sqlite3_step(statement);
      }
    } else {
      cells.assign(static_cast<size_t>(columnCount), StreamCell{});
      // Runs the per-row checks and passes the cells on. heldBytes < 0: the
      // cells are read from the current row first; otherwise they already
      // hold a held row of that many bytes.
      auto passRow = [&](int64_t heldBytes) -> bool {
        if (!CheckContinue(deadline, watchdog, error)) return false;
        if (options.maxRows != 0 && totalRows >= options.maxRows)
          return SetErrorText(error, "SQLite streaming row limit exceeded.");
        if (totalRows == kMax32) return SetErrorText(error, "SQLite streaming row count overflows.");
        uint64_t rowBytes = static_cast<uint64_t>(heldBytes);
        if (heldBytes < 0 && !ReadRow(statement, cells, &rowBytes, error)) return false;
        if (options.maxBytes != 0 && totalBytes + rowBytes > options.maxBytes)
          return SetErrorText(error, "SQLite streaming byte limit exceeded.");
        if (totalBytes + rowBytes > kMax32) return SetErrorText(error, "SQLite streaming byte count overflows.");
        ++totalRows;
        totalBytes += static_cast<uint32_t>(rowBytes);
        sinkError.clear();
        if (!sink->Row(cells.data(), static_cast<uint32_t>(columnCount), &sinkError)) return sinkRefused(sinkError);
        return true;
      };

      // A column without a declared type takes the storage class of its
      // first value that is not NULL (or "TEXT" when none comes), and the
      // sink needs the types before the first row: step ahead, holding up
      // to SqliteHeldRows::kMaxRows rows while such a column has shown only
      // NULLs.
      held.Clear();
      const bool steppedAhead = !waiting.empty();
      if (steppedAhead) {
        rc = sqlite3_step(statement);
        while (rc == SQLITE_ROW) {
          SqliteTypeFromRow(statement, &columns, &waiting);
          // The bound does not depend on the row and byte limits, so a
          // column's type does not either; held rows meet them when passed.
          if (waiting.empty() || held.RowCount() >= SqliteHeldRows::kMaxRows ||
              held.Bytes() >= SqliteHeldRows::kMaxBytes)
            break;
          uint64_t rowBytes = 0;
          if (!ReadRow(statement, cells, &rowBytes, error)) return false;
          held.Add(cells.data(), static_cast<uint32_t>(columnCount));
          if (!CheckContinue(deadline, watchdog, error)) return false;
          rc = sqlite3_step(statement);
        }
      }
      SqliteGiveWaitingColumnsTheDefaultType(&columns, &waiting);
      if (!sink->BeginResultSet(columns, &sinkError)) return sinkRefused(sinkError);
      for (size_t i = 0; i < held.RowCount(); ++i) {
        uint64_t rowBytes = 0;
        held.CellsOf(i, &cells, &rowBytes);
        if (!passRow(static_cast<int64_t>(rowBytes))) return false;
      }
      if (!steppedAhead) rc = sqlite3_step(statement);
      while (rc == SQLITE_ROW) {
        if (!passRow(-1)) return false;
        rc = sqlite3_step(statement);
      }
    }
    if (rc != SQLITE_DONE) return ReportStatementFailure(handle, deadline, watchdog, error);
    const int32_t affected = columnCount == 0 ? StatementChanges(handle, changesBefore) : -1;
    sinkError.clear();
    if (!sink->EndResultSet(affected, &sinkError)) return sinkRefused(sinkError);
  }
  return true;
}

bool SqliteConnection::ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                                        wxString* error) {
  ClearErrorText(error);
  if (!sink) return SetErrorText(error, "SQLite stream sink is null.");
  const StreamingOptions defaults;
  const StreamingOptions& opts = options ? *options : defaults;

  std::lock_guard<std::mutex> execute(executeMutex_);
  sqlite3* handle = nullptr;
  try {
    if (!BeginOperation(&handle, error)) return false;
  } catch (...) {
    return SetErrorText(error, "Unknown SQLite streaming error.");
  }
  ScopeExit endOperation([this] { EndOperation(); });

  try {
    SqliteDeadline deadline(opts, &cancelRequested_);
    SqliteHandlerGuard handlers(handle, &deadline, opts.timeoutMs);
    std::unique_ptr<SqliteExecutionWatchdog> watchdog;
    if (deadline.hasDeadline || opts.cancelFlag) watchdog = std::make_unique<SqliteExecutionWatchdog>(handle, opts, deadline.hasDeadline, deadline.deadline);

    if (!StreamStatements(handle, sql, sink, opts, deadline, watchdog.get(), error)) return false;

    if (watchdog) watchdog->Stop();
    if ((watchdog && watchdog->TimedOut()) || deadline.timedOut) return SetErrorText(error, "SQLite query timed out.");
    if ((watchdog && watchdog->Cancelled()) || deadline.cancelled || cancelRequested_.load(std::memory_order_acquire)) {
      ClearErrorText(error);
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return SetErrorText(error, "Not enough memory while streaming SQLite data.");
  } catch (const std::exception& e) {
    wxString message = "Unexpected SQLite streaming error.";
    const wxString what = DbFromUtf8(e.what());
    if (!what.empty()) message << " " << what;
    return SetErrorText(error, message);
  } catch (...) {
    return SetErrorText(error, "Unknown SQLite streaming error.");
  }
}
