#include "db/postgresql/postgresql_driver.h"

#include <poll.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "db/buffering_result_collector.h"
#include "db/connect_deadline.h"
#include "db/detached_worker.h"
#include "db/driver_factories.h"
#include "db/error_text.h"
#include "base/utf8_text.h"
#include "db/socket_wait.h"
#include "db/statement_limits.h"

namespace {

const char* const kNotConnected = "PostgreSQL is not connected.";
const char* const kTimedOut = "PostgreSQL query timed out.";
const char* const kConnectTimedOut = "PostgreSQL connection timed out.";
const char* const kCopyUnsupported = "PostgreSQL COPY statements are not supported.";
const char* const kCancelled = "PostgreSQL query was cancelled.";
constexpr int kPgConnectionBad = 1;
// A cancel that reached the server before the statement had started is lost:
// while the statement still runs it is sent again after this pause.
constexpr std::chrono::milliseconds kCancelResendPause{200};
constexpr int kMostCancelSends = 3;

wxString PgMessage(const char* text) { return DbFromUtf8(text); }

int32_t ParseCount(const char* text) {
  if (!text || !*text) return -1;
  int64_t value = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || ptr != end || value < 0) return -1;
  return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(value);
}

}  // namespace

wxString PgTypeName(PgOid oid) {
  switch (oid) {
    case 16: return "boolean";
    case 17: return "bytea";
    case 20: return "bigint";
    case 21: return "smallint";
    case 23: return "integer";
    case 25: return "text";
    case 700: return "real";
    case 701: return "double precision";
    case 1042: return "char";
    case 1043: return "varchar";
    case 1082: return "date";
    case 1083: return "time";
    case 1114: return "timestamp";
    case 1184: return "timestamp with time zone";
    case 1700: return "numeric";
    case 2950: return "uuid";
    default: return wxString::Format("oid:%u", oid);
  }
}

wxString QuotePgConnValue(const wxString& value) {
  wxString out = "'";
  for (wxUniChar c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\'') {
      out += "\\'";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

wxString PgApplicationName(const DbConnectionInfo& info) {
  static const char* const keys[] = {"application_name", "Application Name", "ApplicationName", "appname"};
  for (const auto& [key, value] : info.options) {
    for (const char* name : keys) {
      if (key.CmpNoCase(name) != 0) continue;
      wxString trimmed = value;
      trimmed.Trim(true).Trim(false);
      if (!trimmed.empty()) return trimmed;
    }
  }
  return "Quorvels";
}

wxString BuildPgConnInfo(const DbConnectionInfo& info) {
  const wxString host = info.server.empty() ? wxString("localhost") : info.server;
  const int port = info.port < 1 ? 5432 : info.port;
  const wxString database = info.database.empty() ? wxString("postgres") : info.database;
  wxString text = "host=" + QuotePgConnValue(host) + wxString::Format(" port=%d", port) +
                  " dbname=" + QuotePgConnValue(database);
  if (!info.user.empty()) text += " user=" + QuotePgConnValue(info.user);
  if (!info.password.empty()) text += " password=" + QuotePgConnValue(info.password);
  text += info.ssl ? " sslmode=verify-full" : " sslmode=prefer";
  text += " application_name=" + QuotePgConnValue(PgApplicationName(info));
  return text;
}

// The cancel object of one open connection. Workers that send a cancel hold
// it too, so it outlives a connection that is closed while one is on its way.
struct PostgreSqlConnection::CancelChannel {
  explicit CancelChannel(PGcancel* object) : cancel(object) {}
  ~CancelChannel() {
    if (cancel) PqApi::Instance().PQfreeCancel(cancel);
  }
  CancelChannel(const CancelChannel&) = delete;
  CancelChannel& operator=(const CancelChannel&) = delete;

  PGcancel* const cancel;
  std::mutex mutex;
  std::condition_variable sent;
  bool inFlight = false;
  int sends = 0;  // in the current statement
  DbClock::time_point lastSent{};
};

namespace {

using CancelChannel = PostgreSqlConnection::CancelChannel;

// PQcancel opens a second connection and waits for the server to close it,
// with no time limit, so it never runs on a thread that must not wait.
void SendServerCancel(const std::shared_ptr<CancelChannel>& channel) {
  if (!channel || !channel->cancel) return;
  {
    std::lock_guard<std::mutex> lock(channel->mutex);
    if (channel->inFlight || channel->sends >= kMostCancelSends) return;
    channel->inFlight = true;
    ++channel->sends;
    channel->lastSent = DbClock::now();
  }
  const bool started = StartDetachedWorker([channel] {
    char buffer[256] = {};
    PqApi::Instance().PQcancel(channel->cancel, buffer, sizeof(buffer));
    {
      std::lock_guard<std::mutex> lock(channel->mutex);
      channel->inFlight = false;
    }
    channel->sent.notify_all();
  });
  if (!started) {
    std::lock_guard<std::mutex> lock(channel->mutex);
    channel->inFlight = false;
  }
}

// Sends the cancel again when the last one is done and some time has passed.
void ResendServerCancel(const std::shared_ptr<CancelChannel>& channel) {
  if (!channel) return;
  {
    std::lock_guard<std::mutex> lock(channel->mutex);
    if (channel->inFlight || channel->sends == 0 || DbClock::now() - channel->lastSent < kCancelResendPause) return;
  }
  SendServerCancel(channel);
}

// True when no cancel is on its way, waiting until the limit for one to end.
bool WaitForCancelSent(const std::shared_ptr<CancelChannel>& channel, DbClock::time_point limit) {
  if (!channel) return true;
  std::unique_lock<std::mutex> lock(channel->mutex);
  return channel->sent.wait_until(lock, limit, [&] { return !channel->inFlight; });
}

void StartStatement(const std::shared_ptr<CancelChannel>& channel) {
  if (!channel) return;
  std::lock_guard<std::mutex> lock(channel->mutex);
  channel->sends = 0;
}

// One statement's traffic on a non-blocking connection: every wait is a poll()
// of the socket bounded by the statement's limits.
class PgExchange {
 public:
  enum class Wait { Ready, Interrupted, Abandoned };

  PgExchange(PqApi& api, PGconn* conn, std::shared_ptr<CancelChannel> channel, StatementLimits& limits)
      : api_(api), conn_(conn), channel_(std::move(channel)), limits_(limits) {}

  // The driver stops reading: the server is asked to drop the rest.
  void Stop() {
    if (limits_.Stopping()) return;
    limits_.BeginStop();
    SendServerCancel(channel_);
  }

  // Waits until the socket is ready (for reading, and for writing while output
  // is queued). Interrupted: the cancel or the deadline tripped just now (the
  // server was asked to cancel). Abandoned: the server had its time.
  Wait Await() {
    for (;;) {
      if (limits_.Abandoned()) return Wait::Abandoned;
      if (limits_.CheckInterrupt()) {
        SendServerCancel(channel_);
        return Wait::Interrupted;
      }
      if (limits_.Stopping()) {
        if (limits_.StopOverdue()) return Abandon();
        ResendServerCancel(channel_);
      }
      short events = POLLIN;
      if (api_.PQflush(conn_) > 0) events |= POLLOUT;
      DbClock::time_point limit = limits_.WaitLimit();
      if (limits_.Stopping()) limit = EarlierLimit(limit, DbClock::now() + kCancelResendPause);
      const int fd = api_.PQsocket(conn_);
      if (WaitForSocket(fd, events, limit, limits_.StopPredicate()) == SocketWaitEnd::Ready ||
          SocketReadyNow(fd, events)) {
        limits_.NoteActivity();
        return Wait::Ready;
      }
      // Only a look that found nothing tells that the server fell silent.
      if (limits_.StopExpired()) return Abandon();
    }
  }

  // Reads what arrived; false when the connection failed.
  bool Consume() { return api_.PQconsumeInput(conn_) != 0; }

  // The next result, or null at the end of the batch or when abandoned.
  // onInterrupt runs once when the cancel or the deadline trips.
  template <typename OnInterrupt>
  PGresult* Next(OnInterrupt&& onInterrupt) {
    for (;;) {
      if (limits_.Abandoned()) return nullptr;
      if (limits_.CheckInterrupt()) {
        SendServerCancel(channel_);
        onInterrupt();
      }
      // A server that goes on sending after the stop is given up too.
      if (limits_.StopOverdue()) {
        limits_.Abandon();
        return nullptr;
      }
      if (!api_.PQisBusy(conn_)) {
        limits_.NoteActivity();
        return api_.PQgetResult(conn_);
      }
      switch (Await()) {
        case Wait::Interrupted:
          onInterrupt();
          break;
        case Wait::Abandoned:
          return nullptr;
        case Wait::Ready:
          if (!Consume()) {
            // A broken connection: libpq hands out its error without waiting.
            if (api_.PQstatus(conn_) == kPgConnectionBad || !api_.PQisBusy(conn_)) return api_.PQgetResult(conn_);
            limits_.Abandon();
            return nullptr;
          }
          break;
      }
    }
  }

  // Sends what is queued; false when the connection failed or was abandoned.
  template <typename OnInterrupt>
  bool Flush(OnInterrupt&& onInterrupt) {
    for (;;) {
      const int pending = api_.PQflush(conn_);
      if (pending == 0) return true;
      if (pending < 0) return false;
      switch (Await()) {
        case Wait::Interrupted:
          onInterrupt();
          break;
        case Wait::Abandoned:
          return false;
        case Wait::Ready:
          if (!Consume()) return false;
          break;
      }
    }
  }

  // Ends a COPY the server has entered: COPY IN is refused with a message
  // (the server then fails the statement), COPY OUT data is read and dropped.
  template <typename OnInterrupt>
  void EndCopy(int status, OnInterrupt&& onInterrupt) {
    if (status == kPgCopyIn || status == kPgCopyBoth) {
      for (int tries = 0; tries < 1000 && !limits_.Abandoned(); ++tries) {
        const int queued = api_.PQputCopyEnd(conn_, "COPY is not supported by this client");
        if (queued != 0) break;
        if (Await() == Wait::Interrupted) onInterrupt();
      }
      Flush(onInterrupt);
    }
    if (status == kPgCopyOut || status == kPgCopyBoth) {
      while (!limits_.Abandoned()) {
        char* buffer = nullptr;
        const int got = api_.PQgetCopyData(conn_, &buffer, 1);
        if (got > 0) {
          api_.PQfreemem(buffer);
          continue;
        }
        if (got < 0) break;  // the copy ended (-1) or failed (-2)
        const Wait wait = Await();
        if (wait == Wait::Interrupted) onInterrupt();
        if (wait == Wait::Ready && !Consume()) break;
      }
    }
  }

 private:
  Wait Abandon() {
    limits_.Abandon();
    return Wait::Abandoned;
  }

  PqApi& api_;
  PGconn* conn_;
  std::shared_ptr<CancelChannel> channel_;
  StatementLimits& limits_;
};

}  // namespace

PostgreSqlConnection::~PostgreSqlConnection() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

void PostgreSqlConnection::CloseLocked() {
  cancel_.reset();
  if (!handle_) return;
  // The connection is non-blocking, so the goodbye message never waits.
  PqApi::Instance().PQfinish(handle_);
  handle_ = nullptr;
}

bool PostgreSqlConnection::Connect(const DbConnectionInfo& info, wxString* error) {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
    cancelRequested_.store(false);
    PqApi& api = PqApi::Instance();
    if (!api.Load(error)) return false;
    const std::string conninfo = DbToUtf8(BuildPgConnInfo(info));
    // The encoding goes with the start-up packet, so no statement follows the login.
    const char* const keywords[] = {"dbname", "client_encoding", nullptr};
    const char* const values[] = {conninfo.c_str(), "UTF8", nullptr};
    PGconn* handle = api.PQconnectStartParams(keywords, values, 1);
    if (!handle) return SetErrorText(error, "PostgreSQL connection failed.");
    struct HandleGuard {
      PqApi& api;
      PGconn*& handle;
      ~HandleGuard() {
        if (handle) api.PQfinish(handle);
      }
    } guard{api, handle};

    const DbClock::time_point deadline = DbClock::now() + std::chrono::seconds(ConnectTimeoutSeconds(info));
    int polling = api.PQstatus(handle) == kPgConnectionBad ? kPgPollingFailed : kPgPollingWriting;
    while (polling == kPgPollingReading || polling == kPgPollingWriting) {
      const short events = polling == kPgPollingReading ? POLLIN : POLLOUT;
      const SocketWaitEnd end =
          WaitForSocket(api.PQsocket(handle), events, deadline, [this] { return cancelRequested_.load(); });
      if (end == SocketWaitEnd::Limit) return SetErrorText(error, kConnectTimedOut);
      if (end == SocketWaitEnd::Stopped) return SetErrorText(error, wxString());
      polling = api.PQconnectPoll(handle);
    }
    if (polling != kPgPollingOk || api.PQstatus(handle) != kPgConnectionOk) {
      wxString message = PgMessage(api.PQerrorMessage(handle));
      if (message.empty()) message = "PostgreSQL connection failed.";
      return SetErrorText(error, message);
    }
    // From here on nothing the driver sends waits for room on the socket.
    if (api.PQsetnonblocking(handle, 1) != 0) return SetErrorText(error, PgMessage(api.PQerrorMessage(handle)));
    cancel_ = std::make_shared<CancelChannel>(api.PQgetCancel(handle));
    handle_ = handle;
    handle = nullptr;
    return true;
  } catch (const std::bad_alloc&) {
    return SetErrorText(error, "Not enough memory while connecting to PostgreSQL.");
  } catch (...) {
    return SetErrorText(error, "PostgreSQL connection failed.");
  }
}

void PostgreSqlConnection::Disconnect() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

bool PostgreSqlConnection::IsConnected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

void PostgreSqlConnection::Cancel() { cancelRequested_.store(true); }

bool PostgreSqlConnection::Execute(const wxString& sql, QueryResult* result, wxString* error) {
  if (!result) return SetErrorText(error, kNotConnected);
  result->Clear();
  BufferingResultCollector collector(result, "PostgreSQL");
  return Run(sql, &collector, nullptr, false, error);
}

bool PostgreSqlConnection::ExecuteStreaming(const wxString& sql, IDbStreamSink* sink,
                                            const StreamingOptions* options, wxString* error) {
  ClearErrorText(error);
  if (!sink) return SetErrorText(error, "PostgreSQL stream sink is null.");
  return Run(sql, sink, options, true, error);
}

bool PostgreSqlConnection::Run(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                               bool streaming, wxString* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!handle_) return SetErrorText(error, kNotConnected);
  PqApi& api = PqApi::Instance();
  cancelRequested_.store(false);
  StartStatement(cancel_);

  const bool hasDeadline = options && options->timeoutMs > 0;
  const DbClock::time_point deadline =
      hasDeadline ? DbClock::now() + std::chrono::milliseconds(options->timeoutMs) : kNoDbLimit;
  StatementLimits limits(deadline, [this, options] { return cancelRequested_.load() || IsCancelRequested(options); });
  PgExchange io(api, handle_, cancel_, limits);

  bool sent = false;
  bool failed = false;     // the call fails; later results are only drained
  bool cancelled = false;  // stopped by a cancel request
  bool timedOut = false;
  wxString failure;
  // Stops reading: the server is asked to drop the rest, so draining is quick.
  auto stopWith = [&](const wxString& message) {
    if (!failed) {
      failed = true;
      failure = message;
    }
    io.Stop();
  };
  // The cancel or the deadline tripped (the server was asked to cancel). A
  // stream stops at once; a buffered Execute cancelled through Cancel reads
  // on, so the server's own cancellation message ends it.
  auto onInterrupt = [&] {
    if (failed) return;
    if (limits.TimedOut()) {
      timedOut = true;
      failed = true;
      failure = kTimedOut;
    } else if (streaming) {
      cancelled = true;
      failed = true;
    }
  };
  // The next result of the statement. A COPY is ended at once and fails the
  // call: the driver has nothing to send, and an open COPY would hand back the
  // same result forever.
  int copyRounds = 0;
  auto nextResult = [&]() -> PGresult* {
    while (PGresult* r = io.Next(onInterrupt)) {
      const int status = api.PQresultStatus(r);
      if (status != kPgCopyOut && status != kPgCopyIn && status != kPgCopyBoth) return r;
      api.PQclear(r);
      if (!failed) {
        failed = true;
        failure = kCopyUnsupported;
      }
      if (++copyRounds > 8) {  // the copy does not end: give up rather than spin
        limits.BeginStop();
        limits.Abandon();
        return nullptr;
      }
      if (status == kPgCopyOut) io.Stop();  // no need to read a whole table only to drop it
      io.EndCopy(status, onInterrupt);
    }
    return nullptr;
  };

  try {
    const std::string text = DbToUtf8(sql);
    if (!api.PQsendQuery(handle_, text.c_str())) return SetErrorText(error, PgMessage(api.PQerrorMessage(handle_)));
    sent = true;
    if (api.PQsetSingleRowMode) api.PQsetSingleRowMode(handle_);
    io.Flush(onInterrupt);

    const uint32_t maxRows = options ? options->maxRows : 0;
    const uint32_t maxBytes = options ? options->maxBytes : 0;
    uint64_t totalRows = 0;
    uint64_t totalBytes = 0;
    bool inSet = false;
    std::vector<StreamCell> cells;
    std::vector<ResultColumn> columns;
    wxString sinkError;

    while (PGresult* r = nextResult()) {
      if (failed) {
        api.PQclear(r);
        continue;
      }
      const int status = api.PQresultStatus(r);
      if (status == kPgSingleTuple || status == kPgTuplesOk) {
        const int fieldCount = api.PQnfields(r);
        if (!inSet) {
          columns.clear();
          for (int i = 0; i < fieldCount; ++i) {
            const char* name = api.PQfname(r, i);
            ResultColumn column;
            column.name = name ? PgMessage(name) : wxString::Format("col_%d", i + 1);
            column.type = PgTypeName(api.PQftype(r, i));
            columns.push_back(column);
          }
          sinkError.clear();
          if (!sink->BeginResultSet(columns, &sinkError)) stopWith(sinkError);
          inSet = true;
          cells.assign(static_cast<size_t>(fieldCount > 0 ? fieldCount : 0), StreamCell{});
        }
        const int rowCount = failed ? 0 : api.PQntuples(r);
        for (int row = 0; row < rowCount && !failed; ++row) {
          if (maxRows && totalRows >= maxRows) {
            stopWith("PostgreSQL streaming row limit exceeded.");
            break;
          }
          uint64_t rowBytes = 0;
          for (int c = 0; c < fieldCount; ++c) {
            StreamCell& cell = cells[static_cast<size_t>(c)];
            if (api.PQgetisnull(r, row, c)) {
              cell = StreamCell{nullptr, 0, true};
              continue;
            }
            const int length = api.PQgetlength(r, row, c);
            const char* value = api.PQgetvalue(r, row, c);
            cell.isNull = false;
            cell.length = (length > 0 && value) ? static_cast<uint32_t>(length) : 0;
            cell.data = cell.length ? value : "";
            rowBytes += cell.length;
          }
          if (maxBytes && totalBytes + rowBytes > maxBytes) {
            stopWith("PostgreSQL streaming byte limit exceeded.");
            break;
          }
          ++totalRows;
          totalBytes += rowBytes;
          sinkError.clear();
          if (!sink->Row(cells.data(), static_cast<uint32_t>(fieldCount), &sinkError)) stopWith(sinkError);
        }
        if (!failed && status == kPgTuplesOk) {
          inSet = false;
          sinkError.clear();
          if (!sink->EndResultSet(-1, &sinkError)) stopWith(sinkError);
        }
      } else if (status == kPgCommandOk) {
        sinkError.clear();
        if (!sink->BeginResultSet({}, &sinkError) ||
            !sink->EndResultSet(ParseCount(api.PQcmdTuples(r)), &sinkError))
          stopWith(sinkError);
      } else if (status != kPgEmptyQuery) {
        wxString message = PgMessage(api.PQresultErrorMessage(r));
        if (message.empty()) message = PgMessage(api.PQerrorMessage(handle_));
        if (message.empty()) message = "PostgreSQL query failed.";
        failed = true;
        failure = message;
      }
      api.PQclear(r);
    }
  } catch (const std::exception& e) {
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    stopWith(memory ? wxString("Not enough memory while reading PostgreSQL data.")
                    : "Unexpected PostgreSQL error. " + wxString::FromUTF8(e.what()));
  } catch (...) {
    stopWith("Unknown PostgreSQL error.");
  }
  // A cancel or time-out that came after the last result still ends the call
  // as cancelled or timed out: the statement may have been cut short.
  if (!failed && limits.Interrupted()) onInterrupt();
  if (sent && !limits.Abandoned()) {
    try {
      // Leave the connection ready for the next statement (a stop on our side
      // has already asked the server to drop the rest).
      while (PGresult* r = nextResult()) api.PQclear(r);
    } catch (...) {
      limits.Abandon();
    }
  }
  // A cancel still on its way could hit the next statement: wait for it while
  // the server may take, else give the connection up.
  if (sent && !limits.Abandoned()) {
    const DbClock::time_point limit =
        limits.Stopping() ? limits.WaitLimit() : DbClock::now() + StatementLimits::kInterruptGrace;
    if (!WaitForCancelSent(cancel_, limit)) limits.Abandon();
  }
  if (limits.Abandoned()) {
    // Why it stopped, then that the connection is gone.
    wxString reason = failure;
    if (timedOut) {
      reason = kTimedOut;
    } else if (cancelled || (!failed && limits.Interrupted())) {
      reason = kCancelled;
    } else if (!failed) {
      reason = PgMessage(api.PQerrorMessage(handle_));
      if (reason.empty()) reason = "PostgreSQL query failed.";
    }
    CloseLocked();
    return SetErrorText(error, limits.Stopping() ? ClosedAfterStopText(reason) : reason);
  }
  if (!failed) return true;
  if (timedOut) return SetErrorText(error, kTimedOut);
  if (cancelled) return SetErrorText(error, wxString());
  return SetErrorText(error, failure);
}

wxString PostgreSqlDriver::Name() const { return kPostgreSqlDriverName; }

std::shared_ptr<IDbConnection> PostgreSqlDriver::CreateConnection() const {
  try {
    return std::make_shared<PostgreSqlConnection>();
  } catch (...) {
    return {};
  }
}

std::unique_ptr<IDatabaseDriver> CreatePostgreSqlDriver() { return std::make_unique<PostgreSqlDriver>(); }
