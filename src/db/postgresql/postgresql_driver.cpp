#include "db/postgresql/postgresql_driver.h"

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

const char* const kNotConnected = "PostgreSQL is not connected.";
const char* const kTimedOut = "PostgreSQL query timed out.";
const char* const kCopyUnsupported = "PostgreSQL COPY statements are not supported.";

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

// Ends a COPY the server has entered: COPY IN is refused with a message
// (the server then fails the statement), COPY OUT data is read and dropped.
void EndCopy(PqApi& api, PGconn* conn, int status) {
  if (status == kPgCopyIn || status == kPgCopyBoth) api.PQputCopyEnd(conn, "COPY is not supported by this client");
  if (status == kPgCopyOut || status == kPgCopyBoth) {
    char* buffer = nullptr;
    while (api.PQgetCopyData(conn, &buffer, 0) > 0) {
      api.PQfreemem(buffer);
      buffer = nullptr;
    }
  }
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

PostgreSqlConnection::~PostgreSqlConnection() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

void PostgreSqlConnection::CloseLocked() {
  if (!handle_) return;
  PqApi& api = PqApi::Instance();
  {
    std::lock_guard<std::mutex> cancelLock(cancelMutex_);
    if (cancel_) api.PQfreeCancel(cancel_);
    cancel_ = nullptr;
  }
  api.PQfinish(handle_);
  handle_ = nullptr;
}

bool PostgreSqlConnection::Connect(const DbConnectionInfo& info, wxString* error) {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
    PqApi& api = PqApi::Instance();
    if (!api.Load(error)) return false;
    const std::string conninfo = DbToUtf8(BuildPgConnInfo(info));
    PGconn* handle = api.PQconnectdb(conninfo.c_str());
    if (!handle || api.PQstatus(handle) != kPgConnectionOk) {
      wxString message = handle ? PgMessage(api.PQerrorMessage(handle)) : wxString();
      if (message.empty()) message = "PostgreSQL connection failed.";
      if (handle) api.PQfinish(handle);
      return SetErrorText(error, message);
    }
    if (PGresult* r = api.PQexec(handle, "SET client_encoding TO 'UTF8'")) api.PQclear(r);
    handle_ = handle;
    std::lock_guard<std::mutex> cancelLock(cancelMutex_);
    cancel_ = api.PQgetCancel(handle);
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

void PostgreSqlConnection::SendCancel() {
  std::lock_guard<std::mutex> lock(cancelMutex_);
  if (!cancel_) return;
  char buffer[256] = {};
  PqApi::Instance().PQcancel(cancel_, buffer, sizeof(buffer));
}

void PostgreSqlConnection::Cancel() {
  cancelRequested_.store(true);
  SendCancel();
}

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

  const bool hasDeadline = options && options->timeoutMs > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options ? options->timeoutMs : 0);
  StatementWatchdog watchdog;
  if (hasDeadline || (options && options->cancelFlag))
    watchdog.Start(options, hasDeadline, deadline, [this] { SendCancel(); });

  bool sent = false;
  bool failed = false;     // the call fails; later results are only drained
  bool cancelled = false;  // stopped by a cancel request
  bool timedOut = false;
  wxString failure;
  // Stops reading: the server is asked to drop the rest, so draining is quick.
  auto stopWith = [&](const wxString& message) {
    failed = true;
    failure = message;
    SendCancel();
  };
  // The next result of the statement. A COPY is ended at once and fails the
  // call: the driver has nothing to send, and an open COPY would hand back the
  // same result forever.
  int copyRounds = 0;
  auto nextResult = [&]() -> PGresult* {
    while (PGresult* r = api.PQgetResult(handle_)) {
      const int status = api.PQresultStatus(r);
      if (status != kPgCopyOut && status != kPgCopyIn && status != kPgCopyBoth) return r;
      api.PQclear(r);
      if (!failed) {
        failed = true;
        failure = kCopyUnsupported;
      }
      if (++copyRounds > 8) return nullptr;  // the copy does not end: give up rather than spin
      if (status == kPgCopyOut) SendCancel();  // no need to read a whole table only to drop it
      EndCopy(api, handle_, status);
    }
    return nullptr;
  };

  try {
    const std::string text = DbToUtf8(sql);
    if (!api.PQsendQuery(handle_, text.c_str())) return SetErrorText(error, PgMessage(api.PQerrorMessage(handle_)));
    sent = true;
    if (api.PQsetSingleRowMode) api.PQsetSingleRowMode(handle_);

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
    if (sent) SendCancel();
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    failed = true;
    failure = memory ? wxString("Not enough memory while reading PostgreSQL data.")
                     : "Unexpected PostgreSQL error. " + wxString::FromUTF8(e.what());
  } catch (...) {
    if (sent) SendCancel();
    failed = true;
    failure = "Unknown PostgreSQL error.";
  }
  watchdog.Stop();
  // The watchdog only trips after the deadline or a cancel request: the call
  // ends as timed out or cancelled even when the statement got to its end.
  if (!failed && (watchdog.timedOut.load() || watchdog.cancelled.load())) failed = true;
  if (sent && failed) {
    // Leave the connection ready for the next statement (a stop on our side
    // has already asked the server to drop the rest).
    while (PGresult* r = nextResult()) api.PQclear(r);
  }
  if (!failed) return true;
  if (timedOut || watchdog.timedOut.load()) return SetErrorText(error, kTimedOut);
  if (cancelled || watchdog.cancelled.load() || IsCancelRequested(options) || (streaming && cancelRequested_.load()))
    return SetErrorText(error, wxString());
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
