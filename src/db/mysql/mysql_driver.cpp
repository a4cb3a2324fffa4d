#include "db/mysql/mysql_driver.h"

#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "db/buffering_result_collector.h"
#include "db/connect_deadline.h"
#include "db/detached_worker.h"
#include "db/driver_factories.h"
#include "db/error_text.h"
#include "base/utf8_text.h"
#include "db/socket_wait.h"
#include "db/statement_limits.h"

// A kill that reached the server before the statement had started is lost:
// while the statement still runs it is sent again, a few times at most.
struct MySqlConnection::KillChannel {
  std::mutex mutex;
  std::condition_variable done;
  bool inFlight = false;
  bool reached = false;  // a kill was answered by the server
  int sends = 0;
  DbClock::time_point lastSent{};
};

namespace {

using KillChannel = MySqlConnection::KillChannel;
using KillTarget = MySqlConnection::KillTarget;

const char* const kNotConnected = "MySQL is not connected.";
const char* const kTimedOut = "MySQL query timed out.";
const char* const kConnectTimedOut = "MySQL connection timed out.";
const char* const kCancelled = "MySQL query was cancelled.";
constexpr unsigned long kClientSslFlag = 2048;
// The kill's own connection waits at most this long at each step.
constexpr unsigned int kKillTimeoutSeconds = 3;
constexpr std::chrono::milliseconds kKillResendPause{200};
constexpr int kMostKillSends = 3;
// The client library runs a non-blocking call on a stack of its own; TLS needs
// more than its default.
constexpr size_t kAsyncStackBytes = 256 * 1024;
constexpr int kIoWaits = MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT;

void EnsureClientLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

wxString MyMessage(const char* text) { return DbFromUtf8(text); }

int32_t AffectedRows(MYSQL* handle) {
  const my_ulonglong count = mysql_affected_rows(handle);
  if (count == static_cast<my_ulonglong>(-1)) return -1;
  return count > static_cast<my_ulonglong>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(count);
}

// Options of a fresh handle, in the order the server expects them set.
void ApplyMySqlOptions(bool ssl, MYSQL* handle, unsigned int connectTimeout) {
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  unsigned int protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(handle, MYSQL_OPT_PROTOCOL, &protocol);
  my_bool verify = ssl ? 1 : 0;
  mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
  if (ssl) {
    // TLS without a client certificate; the server's certificate is verified
    // against the system's trusted authorities.
    mysql_ssl_set(handle, nullptr, nullptr, nullptr, nullptr, nullptr);
    my_bool enforce = 1;
    mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
  } else {
    handle->options.use_ssl = 0;
    handle->options.client_flag &= ~kClientSslFlag;
    my_bool enforce = 0;
    mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
  }
}

bool MakeNonBlocking(MYSQL* handle) {
  const size_t stack = kAsyncStackBytes;
  return mysql_options(handle, MYSQL_OPT_NONBLOCK, &stack) == 0;
}

// Cuts the connection's socket: every later read and write of the client
// library fails at once, so a call in progress ends without the server.
void ShutSocket(MYSQL* handle) {
  const my_socket fd = mysql_get_socket(handle);
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// Closes a handle without waiting for the server: when the goodbye would
// wait, the socket is cut first.
void CloseHandle(MYSQL* handle) {
  int status = mysql_close_start(handle);
  if (status == 0) return;
  ShutSocket(handle);
  for (int round = 0; status != 0 && round < 1000; ++round)
    status = mysql_close_cont(handle, (status & kIoWaits) ? (status & kIoWaits) : MYSQL_WAIT_TIMEOUT);
}

// Runs calls of the client library's non-blocking interface to their end,
// waiting on the socket within the limits. Once the limits give the server up,
// the socket is cut and the call ends with the library's error.
class MyAsync {
 public:
  MyAsync(MYSQL* handle, StatementLimits& limits, std::function<void()> onInterrupt,
          std::function<void()> whileStopping)
      : handle_(handle),
        limits_(limits),
        onInterrupt_(std::move(onInterrupt)),
        whileStopping_(std::move(whileStopping)) {}

  // status: what the _start call returned; cont(ready) calls the _cont.
  template <typename Cont>
  void Drive(int status, Cont&& cont) {
    DbClock::time_point libraryLimit = LibraryLimit(status);
    while (status != 0) {
      if (limits_.CheckInterrupt() && onInterrupt_) onInterrupt_();
      if (limits_.StopOverdue()) Abandon();
      const int io = status & kIoWaits;
      if (limits_.Abandoned()) {
        status = cont(io ? io : MYSQL_WAIT_TIMEOUT);
        libraryLimit = LibraryLimit(status);
        continue;
      }
      if (limits_.Stopping() && whileStopping_) whileStopping_();
      short events = 0;
      if (status & MYSQL_WAIT_READ) events |= POLLIN;
      if (status & MYSQL_WAIT_WRITE) events |= POLLOUT;
      if (status & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
      DbClock::time_point limit = EarlierLimit(limits_.WaitLimit(), libraryLimit);
      if (limits_.Stopping()) limit = EarlierLimit(limit, DbClock::now() + kKillResendPause);
      SocketWaitEnd end = SocketWaitEnd::Limit;
      if (events) {
        const my_socket fd = mysql_get_socket(handle_);
        end = WaitForSocket(fd, events, limit, limits_.StopPredicate());
        if (end != SocketWaitEnd::Ready && SocketReadyNow(fd, events)) end = SocketWaitEnd::Ready;
      } else {
        // Only a time-out of the library's own to wait for.
        const auto slice = EarlierLimit(limit, DbClock::now() + kSocketWaitSlice);
        std::this_thread::sleep_until(slice);
      }
      if (end == SocketWaitEnd::Ready) {
        limits_.NoteActivity();
        status = cont(io);
        // The call read what had come; the server's silence starts now.
        limits_.NoteActivity();
        libraryLimit = LibraryLimit(status);
        continue;
      }
      // Only a look that found nothing tells that the server fell silent.
      if (events && limits_.StopExpired()) {
        Abandon();
      } else if (DbClock::now() >= libraryLimit) {
        status = cont(MYSQL_WAIT_TIMEOUT);
        libraryLimit = LibraryLimit(status);
      }
    }
  }

  void Abandon() {
    if (limits_.Abandoned()) return;
    limits_.Abandon();
    ShutSocket(handle_);
  }

 private:
  DbClock::time_point LibraryLimit(int status) const {
    if (!(status & MYSQL_WAIT_TIMEOUT)) return kNoDbLimit;
    return DbClock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(handle_));
  }

  MYSQL* handle_;
  StatementLimits& limits_;
  std::function<void()> onInterrupt_;
  std::function<void()> whileStopping_;
};

enum class ConnectEnd { Connected, Failed, TimedOut, Cancelled };

// One connection attempt on a fresh non-blocking handle, ended by the deadline
// or the cancel flag whatever the server does.
ConnectEnd ConnectHandle(MYSQL* handle, const std::string& host, const std::string& user,
                         const std::string& password, const char* db, unsigned int port, unsigned long flags,
                         DbClock::time_point deadline, const std::atomic<bool>& cancel) {
  StatementLimits limits(deadline, [&cancel] { return cancel.load(); });
  MyAsync* self = nullptr;
  MyAsync io(handle, limits, [&self] { self->Abandon(); }, nullptr);
  self = &io;
  MYSQL* connected = nullptr;
  io.Drive(mysql_real_connect_start(&connected, handle, host.c_str(), user.c_str(), password.c_str(), db, port,
                                    nullptr, flags),
           [&](int ready) { return mysql_real_connect_cont(&connected, handle, ready); });
  if (limits.Interrupted()) return limits.TimedOut() ? ConnectEnd::TimedOut : ConnectEnd::Cancelled;
  if (connected) return ConnectEnd::Connected;
  return DbClock::now() >= deadline ? ConnectEnd::TimedOut : ConnectEnd::Failed;
}

// The kill itself, on a worker: a short blocking connection of its own.
bool KillQuery(const KillTarget& target) {
  MYSQL* killer = mysql_init(nullptr);
  if (!killer) return false;
  ApplyMySqlOptions(target.ssl, killer, kKillTimeoutSeconds);
  unsigned int ioTimeout = kKillTimeoutSeconds;
  mysql_options(killer, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
  mysql_options(killer, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
  bool reached = false;
  if (mysql_real_connect(killer, target.host.c_str(), target.user.c_str(), target.password.c_str(), nullptr,
                         target.port, nullptr, 0)) {
    char statement[64] = "KILL QUERY ";
    const size_t prefix = std::strlen(statement);
    auto [end, ec] = std::to_chars(statement + prefix, statement + sizeof(statement) - 1, target.threadId);
    reached = ec == std::errc() &&
              mysql_real_query(killer, statement, static_cast<unsigned long>(end - statement)) == 0;
  }
  mysql_close(killer);
  return reached;
}

// Starts a kill unless one is on its way or enough were sent; never waits.
void SendKill(const KillTarget& target, const std::shared_ptr<KillChannel>& channel, bool again) {
  if (target.threadId == 0) return;
  {
    std::lock_guard<std::mutex> lock(channel->mutex);
    if (channel->inFlight || channel->sends >= kMostKillSends) return;
    if (again && (channel->sends == 0 || DbClock::now() - channel->lastSent < kKillResendPause)) return;
    channel->inFlight = true;
    ++channel->sends;
    channel->lastSent = DbClock::now();
  }
  const bool started = StartDetachedWorker([target, channel] {
    const bool reached = KillQuery(target);
    {
      std::lock_guard<std::mutex> lock(channel->mutex);
      channel->inFlight = false;
      if (reached) channel->reached = true;
    }
    channel->done.notify_all();
  });
  if (!started) {
    std::lock_guard<std::mutex> lock(channel->mutex);
    channel->inFlight = false;
  }
}

// True when no kill is on its way, waiting until the limit for one to end.
bool WaitForKills(const std::shared_ptr<KillChannel>& channel, DbClock::time_point limit) {
  std::unique_lock<std::mutex> lock(channel->mutex);
  return channel->done.wait_until(lock, limit, [&] { return !channel->inFlight; });
}

bool KillReached(const std::shared_ptr<KillChannel>& channel) {
  std::lock_guard<std::mutex> lock(channel->mutex);
  return channel->reached;
}

}  // namespace

std::vector<std::string> MySqlSslRetryHosts(const std::string& host) { return {host}; }

MySqlConnection::~MySqlConnection() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

void MySqlConnection::CloseLocked() {
  killTarget_ = KillTarget{};
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

bool MySqlConnection::Connect(const DbConnectionInfo& info, wxString* error) {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
    cancelRequested_.store(false);
    EnsureClientLibrary();
    const std::string host = info.server.empty() ? std::string("localhost") : DbToUtf8(info.server);
    const std::string user = DbToUtf8(info.user);
    const std::string password = DbToUtf8(info.password);
    const std::string database = DbToUtf8(info.database);
    const char* db = database.empty() ? nullptr : database.c_str();
    const unsigned int port = info.port < 1 ? 3306u : static_cast<unsigned int>(info.port);
    const unsigned int connectSeconds = ConnectTimeoutSeconds(info);
    const DbClock::time_point deadline = DbClock::now() + std::chrono::seconds(connectSeconds);

    auto connected = [&](MYSQL* handle, const std::string& usedHost) {
      handle_ = handle;
      killTarget_ = KillTarget{usedHost, user, password, port, info.ssl, mysql_thread_id(handle)};
      return true;
    };
    auto freshHandle = [&]() -> MYSQL* {
      MYSQL* handle = mysql_init(nullptr);
      if (!handle) return nullptr;
      // The library's own bound stands just past ours, so ours ends a slow
      // login with its message.
      ApplyMySqlOptions(info.ssl, handle, connectSeconds + 1);
      if (!MakeNonBlocking(handle)) {
        mysql_close(handle);
        return nullptr;
      }
      return handle;
    };

    MYSQL* handle = freshHandle();
    if (!handle) return SetErrorText(error, "MySQL init failed.");
    ConnectEnd end = ConnectHandle(handle, host, user, password, db, port,
                                   CLIENT_MULTI_STATEMENTS | CLIENT_REMEMBER_OPTIONS, deadline, cancelRequested_);
    if (end == ConnectEnd::Connected) return connected(handle, host);
    wxString message = end == ConnectEnd::TimedOut ? wxString(kConnectTimedOut) : MyMessage(mysql_error(handle));

    if (end == ConnectEnd::Failed && message.Lower().Contains("ssl is required")) {
      CloseHandle(handle);
      handle = nullptr;
      // One more attempt, without multiple statements per query.
      for (const std::string& retryHost : MySqlSslRetryHosts(host)) {
        MYSQL* retry = freshHandle();
        if (!retry) {
          message = "MySQL init failed.";
          continue;
        }
        end = ConnectHandle(retry, retryHost, user, password, db, port, 0, deadline, cancelRequested_);
        if (end == ConnectEnd::Connected) return connected(retry, retryHost);
        message = end == ConnectEnd::TimedOut ? wxString(kConnectTimedOut) : MyMessage(mysql_error(retry));
        CloseHandle(retry);
        if (end != ConnectEnd::Failed) break;
      }
    }

    if (end == ConnectEnd::Cancelled) {
      if (handle) CloseHandle(handle);
      return SetErrorText(error, wxString());
    }
    if (error) {
      wxString text = message;
      const char* client = mysql_get_client_info();
      if (client && *client) text += "\nClient library: " + MyMessage(client);
      if (handle) {
        my_bool verify = 1;
        my_bool enforce = 1;
        if (mysql_get_optionv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify) != 0) verify = 1;
        if (mysql_get_optionv(handle, MYSQL_OPT_SSL_ENFORCE, &enforce) != 0) enforce = 1;
        text += wxString::Format("\nSSL options: verify=%d enforce=%d use_ssl=%d client_flag_ssl=%d",
                                 verify ? 1 : 0, enforce ? 1 : 0, handle->options.use_ssl ? 1 : 0,
                                 (handle->client_flag & kClientSslFlag) ? 1 : 0);
      }
      *error = text;
    }
    if (handle) CloseHandle(handle);
    return false;
  } catch (const std::bad_alloc&) {
    return SetErrorText(error, "Not enough memory while connecting to MySQL.");
  } catch (...) {
    return SetErrorText(error, "MySQL connection failed.");
  }
}

void MySqlConnection::Disconnect() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

bool MySqlConnection::IsConnected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

void MySqlConnection::Cancel() { cancelRequested_.store(true); }

bool MySqlConnection::Execute(const wxString& sql, QueryResult* result, wxString* error) {
  if (!result) return SetErrorText(error, kNotConnected);
  result->Clear();
  BufferingResultCollector collector(result, "MySQL");
  return Run(sql, &collector, nullptr, false, error);
}

bool MySqlConnection::ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                                       wxString* error) {
  ClearErrorText(error);
  if (!sink) return SetErrorText(error, "MySQL stream sink is null.");
  return Run(sql, sink, options, true, error);
}

bool MySqlConnection::Run(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                          bool streaming, wxString* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!handle_) return SetErrorText(error, kNotConnected);
  cancelRequested_.store(false);
  MYSQL* const h = handle_;
  const KillTarget target = killTarget_;
  // A channel per statement: a kill of this one never counts for the next.
  auto kills = std::make_shared<KillChannel>();

  const bool hasDeadline = options && options->timeoutMs > 0;
  const DbClock::time_point deadline =
      hasDeadline ? DbClock::now() + std::chrono::milliseconds(options->timeoutMs) : kNoDbLimit;
  StatementLimits limits(deadline, [this, options] { return cancelRequested_.load() || IsCancelRequested(options); });

  bool sent = false;
  bool failed = false;
  bool cancelled = false;
  bool timedOut = false;
  bool ownStop = false;  // the driver stopped reading before any interrupt
  wxString failure;
  auto fail = [&](const wxString& message) {
    if (failed) return;
    failed = true;
    failure = message;
  };
  // The cancel or the deadline tripped: the statement is killed. A stream
  // stops at once; a buffered Execute cancelled through Cancel reads on, so
  // the server's own message ends it.
  auto onInterrupt = [&] {
    SendKill(target, kills, false);
    if (failed) return;
    if (limits.TimedOut()) {
      timedOut = true;
      fail(kTimedOut);
    } else if (streaming) {
      cancelled = true;
      fail(wxString());
    }
  };
  // We stop reading rows the server still sends: it is killed, or freeing the
  // result would read every one of them.
  auto stopWith = [&](const wxString& message) {
    fail(message);
    if (limits.Stopping()) return;
    ownStop = true;
    limits.BeginStop();
    SendKill(target, kills, false);
  };
  MyAsync io(h, limits, onInterrupt, [&] { SendKill(target, kills, true); });
  auto freeResult = [&](MYSQL_RES* result) {
    io.Drive(mysql_free_result_start(result), [&](int ready) { return mysql_free_result_cont(result, ready); });
  };
  MYSQL_RES* open = nullptr;
  bool pending = false;  // a statement's result has come and is not read yet

  try {
    const std::string text = DbToUtf8(sql);
    const unsigned long length = static_cast<unsigned long>(std::strlen(text.c_str()));
    int queryStatus = 0;
    io.Drive(mysql_real_query_start(&queryStatus, h, text.c_str(), length),
             [&](int ready) { return mysql_real_query_cont(&queryStatus, h, ready); });
    if (queryStatus != 0) fail(MyMessage(mysql_error(h)));
    sent = queryStatus == 0;
    pending = sent;

    const uint32_t maxRows = options ? options->maxRows : 0;
    const uint32_t maxBytes = options ? options->maxBytes : 0;
    uint64_t totalRows = 0;
    uint64_t totalBytes = 0;
    std::vector<StreamCell> cells;
    std::vector<ResultColumn> columns;
    wxString sinkError;

    while (!failed) {
      pending = false;
      open = mysql_use_result(h);
      if (open) {
        const unsigned int fieldCount = mysql_num_fields(open);
        const MYSQL_FIELD* fields = mysql_fetch_fields(open);
        columns.clear();
        for (unsigned int i = 0; i < fieldCount; ++i) {
          ResultColumn column;
          const char* name = fields ? fields[i].name : nullptr;
          column.name = (name && *name) ? MyMessage(name) : wxString::Format("col_%u", i + 1);
          const unsigned int type = fields ? static_cast<unsigned int>(fields[i].type) : 0;
          column.type = type == 0 ? wxString("TEXT") : wxString::Format("%u", type);
          columns.push_back(column);
        }
        sinkError.clear();
        if (!sink->BeginResultSet(columns, &sinkError)) stopWith(sinkError);
        cells.assign(fieldCount, StreamCell{});
        while (!failed) {
          if (limits.CheckInterrupt()) onInterrupt();
          if (failed) break;
          MYSQL_ROW row = nullptr;
          io.Drive(mysql_fetch_row_start(&row, open), [&](int ready) { return mysql_fetch_row_cont(&row, open, ready); });
          if (!row || failed) break;
          if (maxRows && totalRows >= maxRows) {
            stopWith("MySQL streaming row limit exceeded.");
            break;
          }
          const unsigned long* lengths = mysql_fetch_lengths(open);
          uint64_t rowBytes = 0;
          bool tooLarge = false;
          for (unsigned int c = 0; c < fieldCount; ++c) {
            if (!row[c]) {
              cells[c] = StreamCell{nullptr, 0, true};
              continue;
            }
            const uint64_t size = lengths ? lengths[c] : std::strlen(row[c]);
            if (size > std::numeric_limits<uint32_t>::max()) {
              tooLarge = true;
              break;
            }
            cells[c] = StreamCell{row[c], static_cast<uint32_t>(size), false};
            rowBytes += size;
          }
          if (tooLarge) {
            stopWith("MySQL value exceeds the 4 GiB result limit.");
            break;
          }
          if (maxBytes && totalBytes + rowBytes > maxBytes) {
            stopWith("MySQL streaming byte limit exceeded.");
            break;
          }
          ++totalRows;
          totalBytes += rowBytes;
          sinkError.clear();
          if (!sink->Row(cells.data(), fieldCount, &sinkError)) stopWith(sinkError);
        }
        // A killed or broken fetch ends like the end of the data: only the
        // error code tells them apart.
        if (mysql_errno(h) != 0) fail(MyMessage(mysql_error(h)));
        MYSQL_RES* done = open;
        open = nullptr;
        freeResult(done);
        if (!failed) {
          sinkError.clear();
          if (!sink->EndResultSet(-1, &sinkError)) stopWith(sinkError);
        }
      } else if (mysql_field_count(h) != 0) {
        fail(MyMessage(mysql_error(h)));
      } else {
        sinkError.clear();
        if (!sink->BeginResultSet({}, &sinkError) || !sink->EndResultSet(AffectedRows(h), &sinkError))
          stopWith(sinkError);
      }
      if (failed) break;
      int next = 0;
      io.Drive(mysql_next_result_start(&next, h), [&](int ready) { return mysql_next_result_cont(&next, h, ready); });
      if (next > 0) fail(MyMessage(mysql_error(h)));
      if (next != 0) break;
      pending = true;
    }
  } catch (const std::exception& e) {
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    stopWith(memory ? wxString("Not enough memory while reading MySQL data.")
                    : "Unexpected MySQL error. " + wxString::FromUTF8(e.what()));
  } catch (...) {
    stopWith("Unknown MySQL error.");
  }
  if (open) {
    MYSQL_RES* done = open;
    open = nullptr;
    freeResult(done);
  }
  // A cancel or time-out seen at the end still ends the call as such, and a
  // killed statement may end without an error (an interrupted SLEEP returns
  // 1): what it returned cannot be trusted as a complete result.
  if (!failed && limits.Interrupted()) onInterrupt();
  if (!failed && (limits.Interrupted() || KillReached(kills))) fail(kCancelled);
  if (sent && failed && !limits.Abandoned()) {
    // Leave the connection in step for the next statement.
    if (pending && mysql_field_count(h) != 0) {
      if (MYSQL_RES* rest = mysql_use_result(h)) freeResult(rest);
    }
    while (mysql_more_results(h) && !limits.Abandoned()) {
      int next = 0;
      io.Drive(mysql_next_result_start(&next, h), [&](int ready) { return mysql_next_result_cont(&next, h, ready); });
      if (next != 0) break;
      if (MYSQL_RES* rest = mysql_use_result(h)) freeResult(rest);
    }
  }
  // A kill still on its way could hit the next statement: wait for it while
  // the server may take, else give the connection up.
  const DbClock::time_point killLimit =
      limits.Stopping() ? limits.WaitLimit() : DbClock::now() + StatementLimits::kInterruptGrace;
  if (!limits.Abandoned() && !WaitForKills(kills, killLimit)) io.Abandon();
  if (limits.Abandoned()) {
    // Why it stopped, then that the connection is gone. An interrupt that
    // came first is the reason, not the lost connection it ended in.
    wxString reason = failure;
    if (timedOut) {
      reason = kTimedOut;
    } else if (cancelled || !failed || (limits.Interrupted() && !ownStop)) {
      reason = kCancelled;
    }
    CloseLocked();
    return SetErrorText(error, ClosedAfterStopText(reason));
  }
  if (!failed) return true;
  if (timedOut) return SetErrorText(error, kTimedOut);
  if (cancelled) return SetErrorText(error, wxString());
  return SetErrorText(error, failure);
}

wxString MySqlDriver::Name() const { return kMySqlDriverName; }

std::shared_ptr<IDbConnection> MySqlDriver::CreateConnection() const {
  try {
    return std::make_shared<MySqlConnection>();
  } catch (...) {
    return {};
  }
}

std::unique_ptr<IDatabaseDriver> CreateMySqlDriver() { return std::make_unique<MySqlDriver>(); }
