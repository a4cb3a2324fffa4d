#include "db/mysql/mysql_driver.h"

#include <mysql.h>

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
#include "db/driver_factories.h"
#include "db/error_text.h"
#include "db/statement_watchdog.h"
#include "base/utf8_text.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kNotConnected = "MySQL is not connected.";
const char* const kTimedOut = "MySQL query timed out.";
constexpr unsigned long kClientSslFlag = 2048;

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
void ApplyMySqlOptions(bool ssl, MYSQL* handle, unsigned int connectTimeout = 15) {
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

struct ResultFree {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFree>;

}  // namespace

std::vector<std::string> MySqlSslRetryHosts(const std::string& host) { return {host}; }

MySqlConnection::~MySqlConnection() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

void MySqlConnection::CloseLocked() {
  {
    std::lock_guard<std::mutex> cancelLock(cancelMutex_);
    killTarget_ = KillTarget{};
  }
  if (handle_) mysql_close(handle_);
  handle_ = nullptr;
}

bool MySqlConnection::Connect(const DbConnectionInfo& info, wxString* error) {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
    EnsureClientLibrary();
    const std::string host = info.server.empty() ? std::string("localhost") : DbToUtf8(info.server);
    const std::string user = DbToUtf8(info.user);
    const std::string password = DbToUtf8(info.password);
    const std::string database = DbToUtf8(info.database);
    const char* db = database.empty() ? nullptr : database.c_str();
    const unsigned int port = info.port < 1 ? 3306u : static_cast<unsigned int>(info.port);

    auto connected = [&](MYSQL* handle, const std::string& usedHost) {
      handle_ = handle;
      std::lock_guard<std::mutex> cancelLock(cancelMutex_);
      killTarget_ = KillTarget{usedHost, user, password, port, info.ssl, mysql_thread_id(handle)};
      return true;
    };

    MYSQL* handle = mysql_init(nullptr);
    if (!handle) return SetErrorText(error, "MySQL init failed.");
    ApplyMySqlOptions(info.ssl, handle);
    if (mysql_real_connect(handle, host.c_str(), user.c_str(), password.c_str(), db, port, nullptr,
                           CLIENT_MULTI_STATEMENTS | CLIENT_REMEMBER_OPTIONS))
      return connected(handle, host);
    wxString message = MyMessage(mysql_error(handle));

    if (message.Lower().Contains("ssl is required")) {
      mysql_close(handle);
      handle = nullptr;
      // One more attempt, without multiple statements per query.
      for (const std::string& retryHost : MySqlSslRetryHosts(host)) {
        MYSQL* retry = mysql_init(nullptr);
        if (!retry) {
          message = "MySQL init failed.";
          continue;
        }
        ApplyMySqlOptions(info.ssl, retry);
        if (mysql_real_connect(retry, retryHost.c_str(), user.c_str(), password.c_str(), db, port, nullptr, 0))
          return connected(retry, retryHost);
        message = MyMessage(mysql_error(retry));
        mysql_close(retry);
      }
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
    if (handle) mysql_close(handle);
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

void MySqlConnection::KillRunningQuery() {
  std::lock_guard<std::mutex> lock(cancelMutex_);
  if (!running_ || killTarget_.threadId == 0) return;
  MYSQL* killer = mysql_init(nullptr);
  if (!killer) return;
  ApplyMySqlOptions(killTarget_.ssl, killer, 5);
  unsigned int ioTimeout = 5;
  mysql_options(killer, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
  mysql_options(killer, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
  if (mysql_real_connect(killer, killTarget_.host.c_str(), killTarget_.user.c_str(), killTarget_.password.c_str(),
                         nullptr, killTarget_.port, nullptr, 0)) {
    char statement[64] = "KILL QUERY ";
    const size_t prefix = std::strlen(statement);
    auto [end, ec] = std::to_chars(statement + prefix, statement + sizeof(statement) - 1, killTarget_.threadId);
    if (ec == std::errc() && mysql_real_query(killer, statement, static_cast<unsigned long>(end - statement)) == 0)
      killSent_ = true;
  }
  mysql_close(killer);
}

void MySqlConnection::Cancel() {
  cancelRequested_.store(true);
  try {
    KillRunningQuery();
  } catch (...) {
  }
}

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
  {
    std::lock_guard<std::mutex> cancelLock(cancelMutex_);
    running_ = true;
    killSent_ = false;
  }
  // Declared before the watchdog so that it runs after the watchdog stopped.
  struct RunningGuard {
    MySqlConnection* self;
    ~RunningGuard() {
      std::lock_guard<std::mutex> cancelLock(self->cancelMutex_);
      self->running_ = false;
    }
  } runningGuard{this};

  const bool hasDeadline = options && options->timeoutMs > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options ? options->timeoutMs : 0);
  StatementWatchdog watchdog;
  if (hasDeadline || (options && options->cancelFlag))
    watchdog.Start(options, hasDeadline, deadline, [this] { KillRunningQuery(); });

  bool sent = false;
  bool failed = false;
  bool stoppedEarly = false;  // we stopped reading rows the server still sends
  bool cancelled = false;
  bool timedOut = false;
  wxString failure;
  auto stopWith = [&](const wxString& message) {
    failed = true;
    stoppedEarly = true;
    failure = message;
  };

  try {
    const std::string text = DbToUtf8(sql);
    const unsigned long length = static_cast<unsigned long>(std::strlen(text.c_str()));
    if (mysql_real_query(handle_, text.c_str(), length) != 0) {
      failed = true;
      failure = MyMessage(mysql_error(handle_));
    }
    sent = !failed;

    const uint32_t maxRows = options ? options->maxRows : 0;
    const uint32_t maxBytes = options ? options->maxBytes : 0;
    uint64_t totalRows = 0;
    uint64_t totalBytes = 0;
    std::vector<StreamCell> cells;
    std::vector<ResultColumn> columns;
    wxString sinkError;

    while (!failed) {
      ResultPtr result(mysql_use_result(handle_));
      if (result) {
        const unsigned int fieldCount = mysql_num_fields(result.get());
        const MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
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
        MYSQL_ROW row = nullptr;
        while (!failed && (row = mysql_fetch_row(result.get())) != nullptr) {
          if (watchdog.timedOut.load() || (hasDeadline && Clock::now() >= deadline)) {
            timedOut = true;
            stopWith(kTimedOut);
            break;
          }
          if (watchdog.cancelled.load() || IsCancelRequested(options) || (streaming && cancelRequested_.load())) {
            cancelled = true;
            stopWith(wxString());
            break;
          }
          if (maxRows && totalRows >= maxRows) {
            stopWith("MySQL streaming row limit exceeded.");
            break;
          }
          const unsigned long* lengths = mysql_fetch_lengths(result.get());
          uint64_t rowBytes = 0;
          for (unsigned int c = 0; c < fieldCount; ++c) {
            if (!row[c]) {
              cells[c] = StreamCell{nullptr, 0, true};
              continue;
            }
            const uint64_t size = lengths ? lengths[c] : std::strlen(row[c]);
            if (size > std::numeric_limits<uint32_t>::max()) {
              stopWith("MySQL value exceeds the 4 GiB result limit.");
              break;
            }
            cells[c] = StreamCell{row[c], static_cast<uint32_t>(size), false};
            rowBytes += size;
          }
          if (failed) break;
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
        if (!failed && mysql_errno(handle_) != 0) {
          failed = true;
          failure = MyMessage(mysql_error(handle_));
        }
        // Otherwise freeing the result would read every remaining row.
        if (stoppedEarly) KillRunningQuery();
        result.reset();
        if (!failed) {
          sinkError.clear();
          if (!sink->EndResultSet(-1, &sinkError)) stopWith(sinkError);
        }
      } else if (mysql_field_count(handle_) != 0) {
        failed = true;
        failure = MyMessage(mysql_error(handle_));
      } else {
        sinkError.clear();
        if (!sink->BeginResultSet({}, &sinkError) || !sink->EndResultSet(AffectedRows(handle_), &sinkError))
          stopWith(sinkError);
      }
      if (failed) break;
      const int next = mysql_next_result(handle_);
      if (next > 0) {
        failed = true;
        failure = MyMessage(mysql_error(handle_));
      }
      if (next != 0) break;
    }
  } catch (const std::exception& e) {
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    failed = true;
    stoppedEarly = true;
    failure = memory ? wxString("Not enough memory while reading MySQL data.")
                     : "Unexpected MySQL error. " + wxString::FromUTF8(e.what());
  } catch (...) {
    failed = true;
    stoppedEarly = true;
    failure = "Unknown MySQL error.";
  }
  watchdog.Stop();
  bool killed = false;
  {
    std::lock_guard<std::mutex> cancelLock(cancelMutex_);
    killed = killSent_;
  }
  // A killed statement may still end without an error (an interrupted SLEEP
  // returns 1), so what it returned cannot be trusted as a complete result.
  if (!failed && (killed || watchdog.timedOut.load() || watchdog.cancelled.load())) {
    failed = true;
    failure = "MySQL query was cancelled.";
  }
  if (sent && failed) {
    // Leave the connection in step for the next statement.
    if (stoppedEarly) KillRunningQuery();
    while (mysql_more_results(handle_) && mysql_next_result(handle_) == 0) {
      if (MYSQL_RES* rest = mysql_use_result(handle_)) mysql_free_result(rest);
    }
  }
  if (!failed) return true;
  if (timedOut || watchdog.timedOut.load()) return SetErrorText(error, kTimedOut);
  if (cancelled || watchdog.cancelled.load() || IsCancelRequested(options) || (streaming && cancelRequested_.load()))
    return SetErrorText(error, wxString());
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
