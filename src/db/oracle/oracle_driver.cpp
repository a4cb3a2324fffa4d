/*
 * Runs Oracle statements through an OracleClient interface. Connect builds a context and a server
 * connection from a connect descriptor. Execute gathers rows into a QueryResult through
 * BufferSink, and ExecuteStreaming hands them to the caller's sink. Both go through Run, which
 * starts a Watchdog thread when the options carry a time-out or a cancel flag, and then
 * RunStatement, which prepares, executes and fetches row by row, turning each native value into
 * text. mutex_ is held by each public call except Cancel, while handleMutex_ guards only handle_,
 * so Cancel and the watchdog can break a running statement without waiting for mutex_.
 */
#include "db/oracle/oracle_driver.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <new>
#include <thread>
#include <vector>

#include "db/driver_factories.h"
#include "db/error_text.h"
#include "base/utf8_text.h"

namespace {

// kUnsupportedText is written as the cell text for any native type the fetch loop does not
// convert.
constexpr const char* kRowLimitText = "Oracle result row limit exceeded.";
constexpr const char* kByteLimitText = "Oracle result byte limit exceeded.";
constexpr const char* kTimedOutText = "Oracle query timed out.";
constexpr const char* kNotConnectedText = "Oracle is not connected.";
constexpr const char* kExecutionFailedText = "Oracle execution failed.";
constexpr const char* kOutOfMemoryText = "Oracle result does not fit in memory.";
constexpr const char* kUnsupportedText = "<unsupported>";

using Clock = std::chrono::steady_clock;

// std::to_chars with no format gives the shortest text that reads back to the same value, with "."
// as the decimal point and no locale. A conversion that does not fit the buffer yields an empty
// string.
template <typename T>
std::string NumberText(T value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Only date and whole-second time are written; the shown fields carry no fraction or time zone.
std::string TimestampText(const OracleTimestamp& ts) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", ts.year, ts.month, ts.day,
                              ts.hour, ts.minute, ts.second);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Buffers one statement's result into a QueryResult. The set joins the
// result only once the statement has ended, so a failed fetch leaves no
// partial rows behind.
class BufferSink final : public IDbStreamSink {
 public:
  // used_ grows across all sets of one Execute, so the byte limit bounds the whole call, not each
  // set.
  BufferSink(QueryResult* target, const OracleBufferLimits& limits) : target_(target), limits_(limits) {}

  // An empty column list marks a statement without rows: open_ stays false, so EndResultSet
  // records the affected count instead of adding a set.
  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) override {
    pending_ = ResultSet{};
    pending_.columns = columns;
    open_ = !columns.empty();
    return true;
  }

  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override {
    if (!open_ || count != pending_.ColumnCount()) return SetErrorText(error, kExecutionFailedText);
    // The limit test comes before the row is stored, so exactly maxRows rows fit and the next one
    // fails.
    if (pending_.rowCount >= limits_.maxRows) return SetErrorText(error, kRowLimitText);
    // Each cell costs one cell reference, plus its text length unless it is null.
    uint64_t rowBytes = static_cast<uint64_t>(count) * sizeof(ResultCellRef);
    for (uint32_t i = 0; i < count; ++i) {
      if (!cells[i].isNull) rowBytes += cells[i].length;
    }
    // The remaining budget is computed by subtraction, so used_ + rowBytes cannot overflow, and
    // std::min keeps the remainder from wrapping. With maxBytes 100, used_ 90 and rowBytes 20, 20
    // > 10 fails. The second test keeps arena offsets within the 32-bit range the cell references
    // store.
    if (rowBytes > limits_.maxBytes - std::min(used_, limits_.maxBytes) ||
        pending_.arena.size() + rowBytes > UINT32_MAX) {
      return SetErrorText(error, kByteLimitText);
    }
    used_ += rowBytes;
    for (uint32_t i = 0; i < count; ++i) {
      const StreamCell& cell = cells[i];
      if (cell.isNull) {
        // A null cell is stored as offset 0 with length -1.
        pending_.cells.push_back({0, -1});
        continue;
      }
      // The offset is the arena size before this cell's bytes are appended.
      pending_.cells.push_back({static_cast<uint32_t>(pending_.arena.size()), static_cast<int32_t>(cell.length)});
      if (cell.length > 0) pending_.arena.insert(pending_.arena.end(), cell.data, cell.data + cell.length);
    }
    ++pending_.rowCount;
    return true;
  }

  // A set with columns joins the target; a statement without rows only sets the affected count.
  bool EndResultSet(int32_t affected, wxString* error) override {
    if (open_) {
      target_->sets.push_back(std::move(pending_));
    } else {
      target_->affected = affected;
    }
    pending_ = ResultSet{};
    open_ = false;
    return true;
  }

 private:
  QueryResult* target_;
  OracleBufferLimits limits_;
  ResultSet pending_;
  bool open_ = false;
  uint64_t used_ = 0;
};

// Releases a statement on every way out of a run.
class StatementGuard {
 public:
  StatementGuard(OracleClient& client, OracleStmt* statement) : client_(client), statement_(statement) {}
  ~StatementGuard() {
    if (statement_) client_.ReleaseStatement(statement_);
  }
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;

 private:
  OracleClient& client_;
  OracleStmt* statement_;
};

}  // namespace

// Examples: server "dbhost", port 1521, database "ORCL" gives "dbhost:1521/ORCL". Server
// "dbhost:1522" keeps its own port and gives "dbhost:1522/ORCL". An empty database leaves the
// server text unchanged.
wxString OracleConnectDescriptor(const DbConnectionInfo& info) {
  wxString descriptor = info.server;
  // A full descriptor or an Easy Connect string already names the service.
  const bool complete = descriptor.Contains("/") || descriptor.StartsWith("(");
  if (!info.database.empty() && !complete) {
    // A colon already in the server text means it names a port, and a port of 0 or less adds none.
    if (!descriptor.Contains(":") && info.port > 0) descriptor << ":" << NumberText(info.port);
    descriptor << "/" << info.database;
  }
  return descriptor;
}

std::string FormatOracleDouble(double value) { return NumberText(value); }
std::string FormatOracleFloat(float value) { return NumberText(value); }

// Polls the caller's cancel flag and deadline while a statement runs, and
// breaks the statement when either fires.
class OracleConnection::Watchdog {
 public:
  // The thread starts in the body, after every member is set, since Loop reads them at once.
  // Without a time-out the deadline is computed but never consulted.
  Watchdog(OracleConnection& owner, const StreamingOptions& options)
      : owner_(owner), options_(options), hasDeadline_(options.timeoutMs > 0),
        deadline_(Clock::now() + std::chrono::milliseconds(options.timeoutMs)) {
    thread_ = std::thread([this] { Loop(); });
  }
  // stop_ is set under the mutex and the thread is woken, so Loop ends within its wait, and the
  // join makes sure no break is sent once the watchdog is gone. Loop takes only handleMutex_
  // through BreakIfOpen, so joining while the caller holds mutex_ cannot deadlock.
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Also checked on the calling thread between rows.
  bool TimedOut() const { return timedOut_ || (hasDeadline_ && Clock::now() >= deadline_); }
  bool Cancelled() const { return cancelled_ || IsCancelRequested(options_); }

 private:
  // Checks every 25 ms; a cancel wins over a time-out when both hold. After firing it breaks the
  // statement once and exits, leaving its flag set for RunStatement to read.
  void Loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (IsCancelRequested(options_)) {
        cancelled_ = true;
      } else if (hasDeadline_ && Clock::now() >= deadline_) {
        timedOut_ = true;
      }
      if (cancelled_ || timedOut_) {
        // The watchdog's own mutex is let go before the break, so the destructor can set stop_
        // meanwhile.
        lock.unlock();
        owner_.BreakIfOpen();
        return;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(25));
    }
  }

  OracleConnection& owner_;
  StreamingOptions options_;
  bool hasDeadline_;
  Clock::time_point deadline_;
  std::atomic<bool> timedOut_{false};
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

OracleConnection::OracleConnection(std::shared_ptr<OracleClient> client, OracleBufferLimits limits)
    : client_(std::move(client)), limits_(limits) {}

// Taking mutex_ makes destruction wait for a call still running on another thread.
OracleConnection::~OracleConnection() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

// Runs with mutex_ held. The handle is taken out under handleMutex_ and released outside it, so
// BreakIfOpen never reaches a released handle. The context goes after the connection.
void OracleConnection::CloseLocked() {
  OracleConn* handle;
  {
    // After this no Cancel can reach the handle, and none is still using it.
    std::lock_guard lock(handleMutex_);
    handle = handle_;
    handle_ = nullptr;
  }
  if (handle) client_->ReleaseConnection(handle);
  if (context_) client_->DestroyContext(context_);
  context_ = nullptr;
}

// With no context, or an empty message, the generic execution text is returned.
wxString OracleConnection::LastErrorText() {
  if (context_) {
    errorInfo_ = OracleErrorRecord{};
    client_->GetError(context_, &errorInfo_);
    if (errorInfo_.message && errorInfo_.messageLength) {
      return DbFromUtf8(errorInfo_.message, errorInfo_.messageLength);
    }
  }
  return kExecutionFailedText;
}

// Reached from Cancel and from the watchdog thread; holding handleMutex_ across the break keeps
// CloseLocked from releasing the handle during it.
void OracleConnection::BreakIfOpen() {
  std::lock_guard lock(handleMutex_);
  if (handle_) client_->BreakExecution(handle_);
}

// Any earlier connection is closed first, and every failure path ends in CloseLocked, so after a
// failure both handle_ and context_ are null.
bool OracleConnection::Connect(const DbConnectionInfo& info, wxString* error) {
  std::lock_guard lock(mutex_);
  try {
    CloseLocked();
    if (!client_) return SetErrorText(error, "ODPI-C context init failed.");
    errorInfo_ = OracleErrorRecord{};
    OracleContext* context = nullptr;
    // The context is destroyed here on failure because context_ has not been set yet.
    const int rc = client_->CreateContext(kOracleClientMajorVersion, kOracleClientMinorVersion, &context, &errorInfo_);
    if (rc < 0 || !context) {
      const wxString text = errorInfo_.message && errorInfo_.messageLength
                                ? DbFromUtf8(errorInfo_.message, errorInfo_.messageLength)
                                : wxString("ODPI-C context init failed.");
      if (context) client_->DestroyContext(context);
      return SetErrorText(error, text);
    }
    context_ = context;

    const std::string descriptor = DbToUtf8(OracleConnectDescriptor(info));
    if (descriptor.empty()) {
      CloseLocked();
      return SetErrorText(error, "Oracle connect descriptor is empty.");
    }
    const std::string user = DbToUtf8(info.user);
    const std::string password = DbToUtf8(info.password);
    OracleConnectParams params;
    // Both character sets are UTF-8, matching the DbToUtf8 and DbFromUtf8 conversions used around
    // the client calls.
    params.encoding = "UTF-8";
    params.nencoding = "UTF-8";
    OracleConn* handle = nullptr;
    if (client_->CreateConnection(context_, user, password, descriptor, params, &handle) >= 0 && handle) {
      std::lock_guard handleLock(handleMutex_);
      handle_ = handle;
      return true;
    }
    const wxString text = LastErrorText();
    // A handle returned along with a failure code never reached handle_, so it is released here.
    if (handle) client_->ReleaseConnection(handle);
    CloseLocked();
    return SetErrorText(error, text);
  } catch (...) {
    CloseLocked();
    return SetErrorText(error, "ODPI-C context init failed.");
  }
}

void OracleConnection::Disconnect() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

bool OracleConnection::IsConnected() const {
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

// Takes no mutex_, so it can run while Execute holds it. The flag is read by RunStatement before
// each fetch, and the break ends a call blocked in the library.
void OracleConnection::Cancel() {
  cancelRequested_ = true;
  BreakIfOpen();
}

bool OracleConnection::Execute(const wxString& sql, QueryResult* result, wxString* error) {
  std::lock_guard lock(mutex_);
  // A null result is reported with the not-connected text.
  if (!handle_ || !result) return SetErrorText(error, kNotConnectedText);
  result->Clear();
  BufferSink sink(result, limits_);
  // No options are passed, so no watchdog runs and only BufferSink's limits bound the result.
  return Run(sql, &sink, nullptr, error);
}

bool OracleConnection::ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                                        wxString* error) {
  std::lock_guard lock(mutex_);
  if (!handle_) return SetErrorText(error, kNotConnectedText);
  if (!sink) return SetErrorText(error, "Oracle stream sink is null.");
  return Run(sql, sink, options, error);
}

bool OracleConnection::Run(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                           wxString* error) {
  // The flag is cleared at the start, so a Cancel that came before the call has no effect on it.
  cancelRequested_ = false;
  try {
    std::unique_ptr<Watchdog> watchdog;
    if (options && (options->timeoutMs > 0 || options->cancelFlag)) {
      watchdog = std::make_unique<Watchdog>(*this, *options);
    }
    return RunStatement(DbToUtf8(sql), sink, options, watchdog.get(), error);
  } catch (const std::bad_alloc&) {
    return SetErrorText(error, kOutOfMemoryText);
  } catch (...) {
    return SetErrorText(error, kExecutionFailedText);
  }
}

bool OracleConnection::RunStatement(const std::string& sql, IDbStreamSink* sink, const StreamingOptions* options,
                                    Watchdog* watchdog, wxString* error) {
  // A failure caused by a time-out or a cancel is reported as such, not with
  // the break error the library gives for it.
  auto fail = [&](const wxString& libraryText) {
    if (watchdog && watchdog->TimedOut()) return SetErrorText(error, kTimedOutText);
    if (cancelRequested_ || (watchdog && watchdog->Cancelled())) {
      ClearErrorText(error);
      return false;
    }
    return SetErrorText(error, libraryText);
  };
  auto stopRequested = [&] {
    return cancelRequested_ || (watchdog && (watchdog->TimedOut() || watchdog->Cancelled()));
  };

  OracleStmt* statement = nullptr;
  if (client_->PrepareStatement(handle_, false, sql, &statement) < 0 || !statement) {
    const wxString text = LastErrorText();
    if (statement) client_->ReleaseStatement(statement);
    return fail(text);
  }
  StatementGuard guard(*client_, statement);

  uint32_t columnCount = 0;
  if (client_->Execute(statement, &columnCount) < 0) return fail(LastErrorText());

  // No columns means a statement without rows. The count is passed on only for update, delete,
  // insert and merge, or when the statement info could not be read; otherwise -1. A count above
  // the int32 range is clamped: 3,000,000,000 becomes 2147483647.
  if (columnCount == 0) {
    int32_t affected = -1;
    OracleStatementInfo info;
    const bool infoRead = client_->GetStatementInfo(statement, &info) >= 0;
    uint64_t count = 0;
    if (client_->GetRowCount(statement, &count) >= 0) {
      const uint16_t type = info.statementType;
      if (!infoRead || type == kOracleStmtUpdate || type == kOracleStmtDelete || type == kOracleStmtInsert ||
          type == kOracleStmtMerge) {
        affected = count > 2147483647u ? 2147483647 : static_cast<int32_t>(count);
      }
    }
    if (!sink->BeginResultSet({}, error)) return false;
    return sink->EndResultSet(affected, error);
  }

  std::vector<ResultColumn> columns(columnCount);
  for (uint32_t i = 0; i < columnCount; ++i) {
    OracleQueryInfo info;
    // Column positions are 1-based; the type is the Oracle type number as text.
    if (client_->GetQueryInfo(statement, i + 1, &info) < 0) return fail(LastErrorText());
    if (info.name && info.nameLength) columns[i].name = DbFromUtf8(info.name, info.nameLength);
    columns[i].type = NumberText(info.oracleTypeNum);
  }
  if (!sink->BeginResultSet(columns, error)) return false;

  // A zero limit means none, as it does when options is null.
  const uint64_t maxRows = options ? options->maxRows : 0;
  const uint64_t maxBytes = options ? options->maxBytes : 0;
  uint64_t rows = 0;
  uint64_t bytes = 0;
  std::string rowText;
  std::vector<size_t> starts(columnCount);
  std::vector<StreamCell> cells(columnCount);
  for (;;) {
    // fail gets empty text here; it reports the time-out or the cancel that caused the stop.
    if (stopRequested()) return fail(wxString());
    int found = 0;
    uint32_t bufferRow = 0;
    if (client_->Fetch(statement, &found, &bufferRow) < 0) return fail(LastErrorText());
    if (!found) break;
    // Tested after a row is found, so a result of exactly maxRows rows ends without error.
    if (maxRows && rows >= maxRows) return SetErrorText(error, kRowLimitText);
    ++rows;

    // All cell texts of one row go into one string, with starts holding each cell's offset. Data
    // pointers are taken only after the loop, because appending can reallocate rowText.
    rowText.clear();
    for (uint32_t i = 0; i < columnCount; ++i) {
      uint32_t nativeType = 0;
      OracleData* data = nullptr;
      if (client_->GetQueryValue(statement, i + 1, &nativeType, &data) < 0) return fail(LastErrorText());
      starts[i] = rowText.size();
      cells[i] = StreamCell{};
      if (!data || client_->IsNull(data)) {
        cells[i].isNull = true;
        continue;
      }
      switch (nativeType) {
        case kOracleNativeInt64: rowText += NumberText(client_->GetInt64(data)); break;
        case kOracleNativeUint64: rowText += NumberText(client_->GetUint64(data)); break;
        case kOracleNativeFloat: rowText += FormatOracleFloat(client_->GetFloat(data)); break;
        case kOracleNativeDouble: rowText += FormatOracleDouble(client_->GetDouble(data)); break;
        case kOracleNativeBytes: {
          const OracleBytes value = client_->GetBytes(data);
          if (value.ptr && value.length) rowText.append(value.ptr, value.length);
          break;
        }
        case kOracleNativeTimestamp: rowText += TimestampText(client_->GetTimestamp(data)); break;
        default: rowText += kUnsupportedText; break;
      }
    }
    uint64_t rowBytes = 0;
    for (uint32_t i = 0; i < columnCount; ++i) {
      if (cells[i].isNull) continue;
      // A cell ends where the next starts, and a null adds no text. Values "12", null, "ab" give
      // "12ab" with starts 0, 2, 2, so the first and last cells both have length 2.
      const size_t end = i + 1 < columnCount ? starts[i + 1] : rowText.size();
      cells[i].length = static_cast<uint32_t>(end - starts[i]);
      cells[i].data = rowText.data() + starts[i];
      rowBytes += cells[i].length;
    }
    if (maxBytes && rowBytes > maxBytes - std::min(bytes, maxBytes)) return SetErrorText(error, kByteLimitText);
    bytes += rowBytes;
    // The cells point into rowText, which the next row overwrites, so a sink must copy what it
    // keeps during Row.
    if (!sink->Row(cells.data(), columnCount, error)) return false;
  }
  return sink->EndResultSet(-1, error);
}

OracleDriver::OracleDriver(std::shared_ptr<OracleClient> client, OracleBufferLimits limits)
    : client_(std::move(client)), limits_(limits) {}

wxString OracleDriver::Name() const { return kOracleDriverName; }

// A null client falls back to DefaultOracleClient; an exception while creating the connection
// gives a null result.
std::shared_ptr<IDbConnection> OracleDriver::CreateConnection() const {
  try {
    return std::make_shared<OracleConnection>(client_ ? client_ : DefaultOracleClient(), limits_);
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<IDatabaseDriver> CreateOracleDriver(std::shared_ptr<OracleClient> client, OracleBufferLimits limits) {
  return std::make_unique<OracleDriver>(std::move(client), limits);
}

std::unique_ptr<IDatabaseDriver> CreateOracleDriver() { return CreateOracleDriver(nullptr); }
