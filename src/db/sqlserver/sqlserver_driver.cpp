#include "db/sqlserver/sqlserver_driver.h"

#define MSDBLIB 1
#include <sybfront.h>
#include <sybdb.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "db/connect_deadline.h"
#include "db/driver_factories.h"
#include "db/error_text.h"
#include "db/sqlserver/attention_watch.h"
#include "db/sqlserver/sqlserver_address.h"
#include "db/statement_limits.h"
#include "base/text_fold.h"
#include "base/utf8_text.h"

namespace {

constexpr uint64_t kArenaLimit = 0xFFFFFFFFull;
const char* const kCancelled = "SQL Server query was cancelled.";
const char* const kTimedOut = "SQL Server query timed out.";
using Clock = std::chrono::steady_clock;

wxString Trimmed(const wxString& text) {
  wxString t(text);
  t.Trim(true).Trim(false);
  return t;
}

wxString Decimal(long long value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof(buf), value);
  return wxString(buf, static_cast<size_t>(r.ptr - buf));
}

const wxString* FindExactOption(const DbConnectionInfo& info, const char* key) {
  const auto it = info.options.find(wxString(key));
  return it == info.options.end() ? nullptr : &it->second;
}

class TdsConnection;

// db-lib keeps its start-up, its two handlers and the login time process-wide;
// only these are serialised. Nothing holds this lock while a connection waits
// on the network: db-lib opens and uses separate handles on separate threads.
std::mutex& LibraryMutex() {
  static std::mutex* lock = new std::mutex;  // never destroyed: login threads may outlive main
  return *lock;
}

int TdsErrorHandler(DBPROCESS* dbproc, int severity, int dberr, int oserr, char* dberrstr, char* oserrstr);
int TdsMessageHandler(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity, char* msgtext, char* srvname,
                      char* procname, int line);

// The library is initialised once per process, on the first Connect.
bool EnsureLibrary(wxString* error) {
  static bool initialised = false;
  std::lock_guard<std::mutex> guard(LibraryMutex());
  if (initialised) return true;
  if (dbinit() == FAIL) return SetErrorText(error, "FreeTDS: dbinit() failed");
  dberrhandle(TdsErrorHandler);
  dbmsghandle(TdsMessageHandler);
  initialised = true;
  return true;
}

// db-lib reads one process-wide login time when a handle opens. It only ever
// grows, so no connect gets less than it asked for; each Connect still ends at
// its own deadline.
void RaiseLoginTime(int seconds) {
  static int current = 0;
  std::lock_guard<std::mutex> guard(LibraryMutex());
  if (seconds <= current) return;
  dbsetlogintime(seconds);
  current = seconds;
}

// Messages of one connection or one login, written by the library's handlers
// on whichever thread is inside the library.
class TdsMessageLog {
 public:
  void Append(const wxString& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    text_ = AppendMessageParagraph(text_, text);
  }
  void MarkServerError() {
    std::lock_guard<std::mutex> guard(mutex_);
    serverError_ = true;
  }
  bool HasServerError() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return serverError_;
  }
  void Clear(bool alsoError) {
    std::lock_guard<std::mutex> guard(mutex_);
    text_.clear();
    if (alsoError) serverError_ = false;
  }
  void Assign(const wxString& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    text_ = text;
  }
  wxString Text() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  wxString text_;
  bool serverError_ = false;
};

// One login, run on a thread of its own so that Connect can give up at its
// deadline or on Cancel while db-lib still waits for the server. When Connect
// has given up, the login thread closes what db-lib opened once it returns.
struct TdsLoginAttempt {
  LOGINREC* login = nullptr;  // the attempt's until Connect takes it back
  std::string server;
  TdsMessageLog messages;
  std::mutex mutex;
  std::condition_variable finishedCv;
  bool finished = false;
  bool abandoned = false;
  DBPROCESS* dbproc = nullptr;
};

// The login whose messages arrive on this thread (before the handle is known).
thread_local TdsLoginAttempt* t_loginAttempt = nullptr;

void RunLoginAttempt(const std::shared_ptr<TdsLoginAttempt>& attempt) {
  t_loginAttempt = attempt.get();
  DBPROCESS* dbproc = tdsdbopen(attempt->login, attempt->server.c_str(), 1);
  t_loginAttempt = nullptr;
  bool abandoned = false;
  {
    std::lock_guard<std::mutex> guard(attempt->mutex);
    attempt->finished = true;
    abandoned = attempt->abandoned;
    if (!abandoned) attempt->dbproc = dbproc;
  }
  attempt->finishedCv.notify_all();
  if (abandoned) {
    if (dbproc) dbclose(dbproc);
    dbloginfree(attempt->login);
    attempt->login = nullptr;
  }
}

void AppendDate(std::string& out, int year, int month, int day) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", year, month, day);
  out += buf;
}

void AppendTime(std::string& out, int hour, int minute, int second) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", hour, minute, second);
  out += buf;
}

void AppendFraction(std::string& out, long long value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), ".%0*lld", digits, value);
  out += buf;
}

// Dates and times as ISO text (YYYY-MM-DD HH:MM:SS[.fff]), which the report's
// date reader takes with its time; the library's own text puts the month name
// first, and that form is read without the time.
bool FormatDateValue(DBPROCESS* dbproc, int type, const BYTE* data, std::string* out) {
  DBDATEREC2 rec{};
  if (dbanydatecrack(dbproc, &rec, type, data) == FAIL) return false;
  if (rec.month < 1 || rec.month > 12 || rec.day < 1 || rec.day > 31) {
    if (type != SYBMSTIME) return false;
  }
  out->clear();
  switch (type) {
    case SYBMSDATE:
      AppendDate(*out, rec.year, rec.month, rec.day);
      return true;
    case SYBMSTIME:
      AppendTime(*out, rec.hour, rec.minute, rec.second);
      AppendFraction(*out, rec.nanosecond / 100, 7);
      return true;
    case SYBDATETIME4:
      AppendDate(*out, rec.year, rec.month, rec.day);
      *out += ' ';
      AppendTime(*out, rec.hour, rec.minute, rec.second);
      return true;
    case SYBDATETIME: {
      AppendDate(*out, rec.year, rec.month, rec.day);
      *out += ' ';
      AppendTime(*out, rec.hour, rec.minute, rec.second);
      long long ms = (static_cast<long long>(rec.nanosecond) + 500000) / 1000000;
      if (ms > 999) ms = 999;
      AppendFraction(*out, ms, 3);
      return true;
    }
    default:  // DATETIME2
      AppendDate(*out, rec.year, rec.month, rec.day);
      *out += ' ';
      AppendTime(*out, rec.hour, rec.minute, rec.second);
      AppendFraction(*out, rec.nanosecond / 100, 7);
      return true;
  }
}

class TdsConnection final : public IDbConnection, public IDbStreamingConnection {
 public:
  ~TdsConnection() override { Disconnect(); }

  bool Connect(const DbConnectionInfo& info, wxString* error) override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool Execute(const wxString& sql, QueryResult* result, wxString* error) override;
  void Cancel() override;
  bool ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                        wxString* error) override;

  TdsMessageLog& Log() { return messages_; }

  // Asked by the wait for a batch's first answer, the row loops and the
  // library's interrupt check (made every second that the server sends
  // nothing): true once the running call must stop (Cancel, the caller's flag,
  // or the deadline). Only the thread inside the call asks.
  bool ShouldStop() {
    if (stopReason_ != StopReason::None) return true;
    if (cancelRequested_.load() || (cancelFlag_ && cancelFlag_->load() != 0)) {
      stopReason_ = StopReason::Cancelled;
    } else if (hasDeadline_ && Clock::now() >= deadline_) {
      stopReason_ = StopReason::TimedOut;
    }
    return stopReason_ != StopReason::None;
  }

  // db-lib's time-out (20003) on this handle, which follows a true ShouldStop
  // (or a time-out the library was configured with): first an attention, which
  // the server answers by ending the batch; a server that has not answered it
  // in its time has its socket shut by the watch, or, without a watch, loses
  // the connection at the library's next check once the grace is over even on
  // a busy machine.
  int OnLibraryTimeout(DBPROCESS* dbproc) {
    if (stopReason_ == StopReason::None) stopReason_ = StopReason::LibraryTimedOut;
    const Clock::time_point now = Clock::now();
    if (!attentionSent_) {
      SendAttention(dbproc, InterruptLimits());
      return INT_TIMEOUT;
    }
    if (attentionWatch_.Watching()) return INT_TIMEOUT;
    if (attentionWatch_.GaveUp() ||
        now - attentionAt_ >= StatementLimits::kMostStretch * StatementLimits::kInterruptGrace) {
      gaveUp_ = true;
      return INT_CANCEL;
    }
    return INT_TIMEOUT;
  }

 private:
  enum class StopReason { None, Cancelled, TimedOut, LibraryTimedOut };

  // Starts the stop rules of one call on its own thread.
  void ArmStop(const DbCancelFlag* flag, bool hasDeadline, Clock::time_point deadline) {
    cancelFlag_ = flag;
    hasDeadline_ = hasDeadline;
    deadline_ = deadline;
    stopReason_ = StopReason::None;
    attentionSent_ = false;
    gaveUp_ = false;
  }

  // The limits of an interrupt that has begun (a cancel, the deadline, the
  // library's own time-out), begun on the calling thread.
  static std::unique_ptr<StatementLimits> InterruptLimits() {
    auto limits = std::make_unique<StatementLimits>(kNoDbLimit, [] { return true; });
    limits->CheckInterrupt();
    return limits;
  }

  // The limits of a stop of the driver's own (a limit, the sink, a failure),
  // which a cancel or the deadline may still shorten.
  std::unique_ptr<StatementLimits> OwnStopLimits() {
    const DbCancelFlag* flag = cancelFlag_;
    auto limits = std::make_unique<StatementLimits>(hasDeadline_ ? deadline_ : kNoDbLimit, [this, flag] {
      return cancelRequested_.load() || (flag && flag->load() != 0);
    });
    limits->BeginStop();
    return limits;
  }

  // The attention goes out (by the library) with a watch over the server's answer.
  void SendAttention(DBPROCESS* dbproc, std::unique_ptr<StatementLimits> limits) {
    attentionSent_ = true;
    attentionAt_ = Clock::now();
    attentionWatch_.Start(dbiordesc(dbproc), std::move(limits));
  }

  // Counts a call as running; null (with the error set) when not connected.
  DBPROCESS* BeginOperation(wxString* error) {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (!dbproc_ || closing_) {
      SetErrorText(error, "Not connected");
      return nullptr;
    }
    if (dbdead(dbproc_)) {
      SetErrorText(error, "SQL Server connection was lost.");
      return nullptr;
    }
    ++activeOps_;
    cancelRequested_.store(false);
    return dbproc_;
  }

  void EndOperation() {
    attentionWatch_.Finish();
    cancelFlag_ = nullptr;  // the caller's, gone after the call
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (--activeOps_ == 0) stateCv_.notify_all();
  }

  enum class NextResult { Ready, Done, Failed };
  // Steps to the next result of the batch; a server error seen on the way
  // fails it, with the failure text set.
  NextResult MoveToNextResult(DBPROCESS* dbproc, wxString* failure) {
    const RETCODE r = dbresults(dbproc);
    if (r == NO_MORE_RESULTS) {
      if (!messages_.HasServerError()) return NextResult::Done;
      *failure = "SQL Server reported an error.";
      return NextResult::Failed;
    }
    if (r == FAIL || messages_.HasServerError()) {
      *failure = "Failed while processing SQL Server results.";
      return NextResult::Failed;
    }
    return NextResult::Ready;
  }

  bool SendBatch(DBPROCESS* dbproc, const wxString& sql, wxString* failure);
  bool WaitForFirstAnswer(DBPROCESS* dbproc);
  void DrainAfter(DBPROCESS* dbproc, bool ok);
  bool StopError(wxString* error) const;
  bool FailWith(wxString* error, const wxString& reason) const;
  bool OpenHandle(const std::shared_ptr<TdsLoginAttempt>& attempt, Clock::time_point deadline, bool* finished);
  bool UseDatabase(DBPROCESS* dbproc, const wxString& database, wxString* error);
  bool ReadResults(DBPROCESS* dbproc, QueryResult* result, wxString* failure);
  bool StreamResults(DBPROCESS* dbproc, IDbStreamSink* sink, const StreamingOptions& options, wxString* failure,
                     bool* finalText);
  bool ReadRows(DBPROCESS* dbproc, ResultSet* set, wxString* failure);
  void AppendCell(DBPROCESS* dbproc, int column, int type, ResultSet* set, std::string* scratch);

  DBPROCESS* dbproc_ = nullptr;
  LOGINREC* login_ = nullptr;
  mutable std::mutex stateMutex_;
  std::condition_variable stateCv_;
  int32_t activeOps_ = 0;
  bool closing_ = false;
  bool connecting_ = false;                     // a Connect is running
  std::shared_ptr<TdsLoginAttempt> attempt_;    // its login, while it runs
  std::atomic<bool> cancelRequested_{false};    // set by Cancel from any thread
  bool limitHit_ = false;                       // the running Execute stopped at a result-set limit

  // The running call's stop rules: written and read by the thread inside the
  // call only (the library calls the interrupt check on that thread).
  const DbCancelFlag* cancelFlag_ = nullptr;
  bool hasDeadline_ = false;
  Clock::time_point deadline_{};
  StopReason stopReason_ = StopReason::None;
  bool attentionSent_ = false;
  Clock::time_point attentionAt_{};
  AttentionWatch attentionWatch_;
  bool gaveUp_ = false;  // the server did not answer the attention in time: the connection is dead

  TdsMessageLog messages_;
};

// The connection of a handle: the library keeps the pointer for us (set once
// the handle is open, cleared before it closes). Null during a login.
TdsConnection* ConnectionOf(DBPROCESS* dbproc) {
  return dbproc ? reinterpret_cast<TdsConnection*>(dbgetuserdata(dbproc)) : nullptr;
}

TdsMessageLog* LogFor(DBPROCESS* dbproc) {
  if (TdsConnection* connection = ConnectionOf(dbproc)) return &connection->Log();
  return t_loginAttempt ? &t_loginAttempt->messages : nullptr;
}

int TdsCheckInterrupt(void* dbproc) {
  TdsConnection* connection = ConnectionOf(static_cast<DBPROCESS*>(dbproc));
  return connection && connection->ShouldStop() ? TRUE : FALSE;
}

// Makes db-lib treat the wait as timed out, which reaches TdsErrorHandler.
int TdsHandleInterrupt(void*) { return INT_CANCEL; }

int TdsErrorHandler(DBPROCESS* dbproc, int severity, int dberr, int oserr, char* dberrstr, char* oserrstr) {
  if (dberr == 20018) return INT_CANCEL;  // "the server sent messages": they come through the message handler
  try {
    if (dberr == SYBETIME) {
      if (TdsConnection* connection = ConnectionOf(dbproc)) return connection->OnLibraryTimeout(dbproc);
    }
    if (TdsMessageLog* log = LogFor(dbproc)) log->Append(FormatTdsLibraryError(dberr, dberrstr, oserr, oserrstr));
  } catch (...) {
  }
  return INT_CANCEL;
}

int TdsMessageHandler(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity, char* msgtext, char* srvname,
                      char* procname, int line) {
  try {
    if (TdsMessageLog* log = LogFor(dbproc)) {
      log->Append(FormatTdsServerMessage(msgno, msgstate, severity, msgtext, procname, line));
      if (severity >= 11 || msgno == 3606) log->MarkServerError();
    }
  } catch (...) {
  }
  return 0;
}

// Runs the login on a thread of its own and waits for it until the deadline
// or a Cancel. True when it finished (the handle, or null, is in the attempt);
// false when Connect gave up (the login thread then cleans up).
bool TdsConnection::OpenHandle(const std::shared_ptr<TdsLoginAttempt>& attempt, Clock::time_point deadline,
                               bool* finished) {
  {
    std::lock_guard<std::mutex> guard(stateMutex_);
    attempt_ = attempt;
  }
  bool threaded = false;
  try {
    std::thread([attempt] { RunLoginAttempt(attempt); }).detach();
    threaded = true;
  } catch (const std::system_error&) {
  }
  if (!threaded) RunLoginAttempt(attempt);  // bounded by the login time
  {
    std::unique_lock<std::mutex> lock(attempt->mutex);
    attempt->finishedCv.wait_until(lock, deadline, [&] { return attempt->finished || cancelRequested_.load(); });
    *finished = attempt->finished;
    if (!*finished) attempt->abandoned = true;
  }
  std::lock_guard<std::mutex> guard(stateMutex_);
  attempt_.reset();
  return *finished;
}

bool TdsConnection::Connect(const DbConnectionInfo& info, wxString* error) {
  try {
    Disconnect();
    {
      std::lock_guard<std::mutex> guard(stateMutex_);
      closing_ = false;
      connecting_ = true;
      cancelRequested_.store(false);
    }
    struct ConnectingGuard {
      TdsConnection* self;
      ~ConnectingGuard() {
        std::lock_guard<std::mutex> guard(self->stateMutex_);
        self->connecting_ = false;
      }
    } connectingGuard{this};
    if (!EnsureLibrary(error)) return false;
    const int timeoutSeconds = static_cast<int>(ConnectTimeoutSeconds(info));
    const Clock::time_point start = Clock::now();

    // Freed on every way out until the connection or the login thread holds it.
    std::unique_ptr<LOGINREC, void (*)(LOGINREC*)> loginOwner(dblogin(), [](LOGINREC* l) { dbloginfree(l); });
    LOGINREC* login = loginOwner.get();
    if (!login) return SetErrorText(error, "FreeTDS: dblogin() failed");

    const wxString* auth = FindExactOption(info, kOptionAuthentication);
    if (auth && DbEqualsNoCase(*auth, "windows")) {
      if (dbsetlbool(login, 1, DBSETNETWORKAUTH) == FAIL) {
        return SetErrorText(error, "FreeTDS build does not support Windows Authentication (network/SSPI auth).");
      }
    } else {
      dbsetlname(login, DbToUtf8(info.user).c_str(), DBSETUSER);
      dbsetlname(login, DbToUtf8(info.password).c_str(), DBSETPWD);
    }
    dbsetlname(login, DbToUtf8(GetApplicationName(info)).c_str(), DBSETAPP);

    const wxString* versionOption = FindExactOption(info, "tds_version");
    const wxString versionText = versionOption && !versionOption->empty() ? *versionOption : wxString("auto");
    int versionCode = TdsVersionCode(versionText);
    // "auto" asks for 7.4, which every SQL Server answers with the version it
    // speaks. db-lib's own automatic choice falls back to the Sybase protocol
    // after a login that timed out, and that fallback never ends against a
    // server that stays silent.
    if (versionCode == DBVERSION_UNKNOWN) versionCode = DBVERSION_74;
    if (versionCode < 0 || dbsetlversion(login, static_cast<BYTE>(versionCode)) == FAIL) {
      return SetErrorText(error,
                          "Unsupported FreeTDS protocol version '" + versionText + "'. Use auto, 4.2, or 7.0-7.4.");
    }

    const wxString* charsetOption = FindExactOption(info, kOptionCharset);
    const wxString charset = charsetOption && !charsetOption->empty() ? *charsetOption : wxString("UTF-8");
    dbsetlname(login, DbToUtf8(charset).c_str(), DBSETCHARSET);
    RaiseLoginTime(timeoutSeconds);

    TdsAddress address;
    wxString resolveError;
    if (!ResolveTdsAddress(info, &address, &resolveError)) {
      return SetErrorText(error, resolveError);
    }
    // This db-lib build takes no port option on the login record; the port
    // travels in the server name as host:port.
    // An empty host (an instance given alone) means this computer, as in the
    // server text; db-lib would otherwise look for a default server entry.
    std::string serverName = DbToUtf8(NormalizeLocalServerName(address.host));
    if (address.port > 0) serverName += ":" + std::string(Decimal(address.port).utf8_str());
    wxString description = address.host;
    if (address.port > 0) description += "," + Decimal(address.port);
    const wxString failedText = "FreeTDS: connection to '" + description + "' failed (TDS " + versionText + ").";

    messages_.Clear(true);
    if (cancelRequested_.load()) {
      ClearErrorText(error);
      return false;
    }
    auto attempt = std::make_shared<TdsLoginAttempt>();
    attempt->login = loginOwner.release();
    attempt->server = serverName;
    // The library gives up at the login time; the extra half second lets its
    // own message arrive before Connect gives up itself.
    const Clock::time_point deadline = start + std::chrono::seconds(timeoutSeconds);
    bool finished = false;
    OpenHandle(attempt, deadline + std::chrono::milliseconds(500), &finished);
    if (!finished) {
      if (cancelRequested_.load()) {
        ClearErrorText(error);
        return false;
      }
      wxString text = AppendMessageParagraph(attempt->messages.Text(), "The login timed out after " +
                                                                           Decimal(timeoutSeconds) + " s.");
      return SetErrorText(error, failedText + "\n\n" + text);
    }
    loginOwner.reset(attempt->login);
    attempt->login = nullptr;
    DBPROCESS* dbproc = attempt->dbproc;
    messages_.Assign(attempt->messages.Text());

    if (!dbproc) {
      wxString text = failedText;
      const wxString collected = messages_.Text();
      if (!collected.empty()) {
        text += "\n\n" + collected;
      } else {
        text += "\nCheck the server name, TCP port, SQL Server network configuration, and protocol version.";
      }
      return SetErrorText(error, text);
    }
    if (cancelRequested_.load()) {
      dbclose(dbproc);
      ClearErrorText(error);
      return false;
    }

    dbsetuserdata(dbproc, reinterpret_cast<BYTE*>(this));
    dbsetinterrupt(dbproc, TdsCheckInterrupt, TdsHandleInterrupt);
    {
      std::lock_guard<std::mutex> guard(stateMutex_);
      dbproc_ = dbproc;
      login_ = loginOwner.release();
    }
    // What follows talks to the server too: same deadline, same Cancel.
    ArmStop(nullptr, true, deadline);
    auto stopped = [&]() -> bool {
      if (stopReason_ == StopReason::None) return false;
      const bool cancelled = stopReason_ == StopReason::Cancelled;
      Disconnect();
      if (cancelled) {
        ClearErrorText(error);
        return true;
      }
      SetErrorText(error, failedText + "\n\nThe login timed out after " + Decimal(timeoutSeconds) + " s.");
      return true;
    };
    if (dbsetopt(dbproc, DBTEXTSIZE, "2147483647", 0) == FAIL) {
      if (stopped()) return false;
      Disconnect();
      return SetErrorText(error, "FreeTDS: cannot set TEXTSIZE.");
    }
    if (!info.database.empty() && !UseDatabase(dbproc, info.database, error)) {
      if (stopped()) return false;
      Disconnect();
      return false;
    }
    if (stopped()) return false;
    ArmStop(nullptr, false, Clock::time_point{});
    return true;
  } catch (const std::bad_alloc&) {
    Disconnect();
    return SetErrorText(error, "Not enough memory to connect to SQL Server.");
  } catch (...) {
    Disconnect();
    return SetErrorText(error, "Unexpected error while connecting to SQL Server.");
  }
}

// The name goes to the server as a quoted identifier, never as SQL text:
// db-lib's own dbuse passes a name that starts with "[" and ends with "]"
// through unchanged.
bool TdsConnection::UseDatabase(DBPROCESS* dbproc, const wxString& database, wxString* error) {
  const wxString failed = "Cannot open database '" + database +
                          "'. The database does not exist on this server or the login does not have access to it.";
  if (database.Find(wxUniChar(0)) != wxNOT_FOUND) return SetErrorText(error, failed);
  messages_.Clear(true);
  const std::string sql = DbToUtf8("USE " + QuoteSqlServerIdentifier(database));
  bool ok = dbcmd(dbproc, sql.c_str()) != FAIL && dbsqlexec(dbproc) != FAIL;
  if (ok) {
    RETCODE r;
    while ((r = dbresults(dbproc)) == SUCCEED) {
      while (dbnextrow(dbproc) != NO_MORE_ROWS) {
      }
    }
    ok = r == NO_MORE_RESULTS;
  }
  if (ok && messages_.HasServerError()) ok = false;
  if (ok) return true;
  DrainAfter(dbproc, false);
  const wxString collected = messages_.Text();
  return SetErrorText(error, collected.empty() ? failed : collected);
}

void TdsConnection::Disconnect() {
  DBPROCESS* dbproc = nullptr;
  LOGINREC* login = nullptr;
  {
    std::unique_lock<std::mutex> guard(stateMutex_);
    closing_ = true;
    stateCv_.wait(guard, [this] { return activeOps_ == 0; });
    dbproc = dbproc_;
    login = login_;
    dbproc_ = nullptr;
    login_ = nullptr;
  }
  attentionWatch_.Finish();  // a Connect that gave up in its last steps; never during another thread's call
  if (dbproc) {
    dbsetuserdata(dbproc, nullptr);
    dbclose(dbproc);
  }
  if (login) dbloginfree(login);
  std::lock_guard<std::mutex> guard(stateMutex_);
  closing_ = false;
}

bool TdsConnection::IsConnected() const {
  std::lock_guard<std::mutex> guard(stateMutex_);
  return dbproc_ && !dbdead(dbproc_);
}

// Only asks: the thread inside the call notices it (row by row, or through the
// library's interrupt check while the server is silent), sends the attention
// and reads the server's answer itself. No library call is made here.
void TdsConnection::Cancel() {
  std::shared_ptr<TdsLoginAttempt> attempt;
  {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (!connecting_ && activeOps_ == 0) return;
    cancelRequested_.store(true);
    attempt = attempt_;
  }
  if (attempt) {
    { std::lock_guard<std::mutex> guard(attempt->mutex); }  // a Connect between its check and its wait sees the flag
    attempt->finishedCv.notify_all();
  }
}

bool TdsConnection::SendBatch(DBPROCESS* dbproc, const wxString& sql, wxString* failure) {
  const std::string batch = DbToUtf8(sql);
  dbfreebuf(dbproc);
  if (dbcmd(dbproc, batch.c_str()) == FAIL) {
    *failure = "Failed to prepare the SQL command.";
    return false;
  }
  // dbsqlexec in two steps, so that the wait for the first answer sees a
  // Cancel or the deadline at once rather than at the library's next
  // once-a-second check.
  if (dbsqlsend(dbproc) == FAIL || !WaitForFirstAnswer(dbproc) || dbsqlok(dbproc) == FAIL) {
    *failure = "Failed to execute the SQL batch.";
    return false;
  }
  if (messages_.HasServerError()) {
    *failure = "SQL Server rejected the batch.";
    return false;
  }
  return true;
}

// Waits until the server has sent something after the batch went out: the
// library holds nothing of the answer yet, so its socket tells. False when the
// call is to stop first.
bool TdsConnection::WaitForFirstAnswer(DBPROCESS* dbproc) {
  const int fd = dbiordesc(dbproc);
  for (;;) {
    if (ShouldStop()) return false;
    if (fd < 0) return true;  // the library waits itself
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, 25);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // data, an end or an error: the library reads it
  }
}

// Leaves no pending results behind, on the calling thread. After a stop, a
// limit or a failure the attention goes out here unless the library sent it
// already; a server that does not answer it in its time loses the connection.
void TdsConnection::DrainAfter(DBPROCESS* dbproc, bool ok) {
  ShouldStop();
  if (ok && stopReason_ == StopReason::None) return;
  if (!dbdead(dbproc)) {
    if (!attentionSent_) SendAttention(dbproc, stopReason_ != StopReason::None ? InterruptLimits() : OwnStopLimits());
    dbcancel(dbproc);
  }
  attentionWatch_.Finish();
  if (attentionWatch_.GaveUp()) gaveUp_ = true;
}

// A cancelled call has no message, unless the connection went with it.
bool TdsConnection::StopError(wxString* error) const {
  return FailWith(error, stopReason_ == StopReason::Cancelled ? (gaveUp_ ? kCancelled : "") : kTimedOut);
}

// The reason, and that the connection was closed when the server was given up.
bool TdsConnection::FailWith(wxString* error, const wxString& reason) const {
  if (gaveUp_) return SetErrorText(error, ClosedAfterStopText(reason));
  if (reason.empty()) {
    ClearErrorText(error);
    return false;
  }
  return SetErrorText(error, reason);
}

bool TdsConnection::Execute(const wxString& sql, QueryResult* result, wxString* error) {
  DBPROCESS* dbproc = BeginOperation(error);
  if (!dbproc) return false;
  struct OpGuard {
    TdsConnection* self;
    ~OpGuard() { self->EndOperation(); }
  } opGuard{this};
  ArmStop(nullptr, false, Clock::time_point{});

  if (!result) return SetErrorText(error, "Internal error: null output");
  result->sets.clear();
  messages_.Clear(true);
  limitHit_ = false;

  wxString failure;
  bool ok = false;
  try {
    ok = SendBatch(dbproc, sql, &failure) && ReadResults(dbproc, result, &failure);
  } catch (const std::bad_alloc&) {
    ok = false;
    failure = "Not enough memory while reading SQL Server results.";
  } catch (...) {
    ok = false;
    failure = "Unexpected error while reading SQL Server results.";
  }
  DrainAfter(dbproc, ok);
  try {
    result->message = messages_.Text();
  } catch (...) {
  }
  if (stopReason_ != StopReason::None) return StopError(error);
  if (ok) return true;
  if (limitHit_) return FailWith(error, failure);
  return FailWith(error, result->message.empty() ? failure : result->message);
}

bool TdsConnection::ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                                     wxString* error) {
  DBPROCESS* dbproc = BeginOperation(error);
  if (!dbproc) return false;
  struct OpGuard {
    TdsConnection* self;
    ~OpGuard() { self->EndOperation(); }
  } opGuard{this};
  const StreamingOptions limits = options ? *options : StreamingOptions();
  // The deadline and the caller's flag also reach a statement that sends
  // nothing (a long WAITFOR, a slow plan, a silent server) through the
  // library's interrupt check.
  ArmStop(limits.cancelFlag, limits.timeoutMs > 0, Clock::now() + std::chrono::milliseconds(limits.timeoutMs));
  if (!sink) return SetErrorText(error, "Internal error: null output");
  messages_.Clear(true);
  if (ShouldStop()) return StopError(error);  // cancelled before the batch went out

  wxString failure;
  bool ok = false;
  bool sinkStopped = false;
  try {
    ok = SendBatch(dbproc, sql, &failure) && StreamResults(dbproc, sink, limits, &failure, &sinkStopped);
  } catch (const std::bad_alloc&) {
    ok = false;
    failure = "Not enough memory while reading SQL Server results.";
  } catch (...) {
    ok = false;
    failure = "Unexpected error while reading SQL Server results.";
  }
  DrainAfter(dbproc, ok);
  if (stopReason_ != StopReason::None) return StopError(error);
  if (ok) return true;
  if (sinkStopped) return FailWith(error, failure);  // a limit's text, or the sink's own text (or none)
  const wxString collected = messages_.Text();
  return FailWith(error, collected.empty() ? failure : collected);
}

bool TdsConnection::StreamResults(DBPROCESS* dbproc, IDbStreamSink* sink, const StreamingOptions& options,
                                  wxString* failure, bool* finalText) {
  uint64_t totalRows = 0;
  uint64_t totalBytes = 0;
  std::vector<StreamCell> cells;
  std::vector<int> types;
  ResultSet row;  // one row's cells, reused
  std::string scratch;
  auto sinkFailed = [&](const wxString& text) {
    *finalText = true;
    *failure = text;
    return false;
  };
  for (;;) {
    if (ShouldStop()) return false;
    const NextResult next = MoveToNextResult(dbproc, failure);
    if (next != NextResult::Ready) return next == NextResult::Done;
    const int columns = dbnumcols(dbproc);
    std::vector<ResultColumn> columnList;
    types.clear();
    for (int i = 1; i <= columns; ++i) {
      ResultColumn column;
      column.name = DecodeClientText(dbcolname(dbproc, i));
      column.type = TdsTypeName(dbcoltype(dbproc, i));
      columnList.push_back(std::move(column));
      types.push_back(dbcoltype(dbproc, i));
    }
    wxString sinkError;
    if (!sink->BeginResultSet(columnList, &sinkError)) return sinkFailed(sinkError);
    if (columns > 0) {
      row.columns = columnList;
      for (;;) {
        const STATUS status = dbnextrow(dbproc);
        if (status == NO_MORE_ROWS) break;
        if (status == FAIL || messages_.HasServerError()) {
          *failure = "Failed while reading rows from SQL Server.";
          return false;
        }
        if (ShouldStop()) return false;
        if (options.maxRows > 0 && totalRows >= options.maxRows) {
          *failure = "SQL Server streaming row limit exceeded.";
          *finalText = true;
          return false;
        }
        row.cells.clear();
        row.arena.clear();
        for (int i = 1; i <= columns; ++i) AppendCell(dbproc, i, types[static_cast<size_t>(i - 1)], &row, &scratch);
        const uint64_t rowBytes = row.arena.size();
        if (options.maxBytes > 0 && totalBytes + rowBytes > options.maxBytes) {
          *failure = "SQL Server streaming byte limit exceeded.";
          *finalText = true;
          return false;
        }
        cells.assign(static_cast<size_t>(columns), StreamCell());
        for (int i = 0; i < columns; ++i) {
          const ResultCellRef& ref = row.cells[static_cast<size_t>(i)];
          StreamCell& cell = cells[static_cast<size_t>(i)];
          if (ref.length < 0) {
            cell.isNull = true;
          } else {
            cell.data = row.arena.data() + ref.offset;
            cell.length = static_cast<uint32_t>(ref.length);
          }
        }
        if (!sink->Row(cells.data(), static_cast<uint32_t>(columns), &sinkError)) return sinkFailed(sinkError);
        ++totalRows;
        totalBytes += rowBytes;
      }
    }
    const DBINT count = dbcount(dbproc);
    if (count >= 0) {
      messages_.Append("(" + Decimal(count) + (count == 1 ? " row affected)" : " rows affected)"));
    }
    if (!sink->EndResultSet(columns > 0 ? -1 : count, &sinkError)) return sinkFailed(sinkError);
  }
}

bool TdsConnection::ReadResults(DBPROCESS* dbproc, QueryResult* result, wxString* failure) {
  for (;;) {
    if (ShouldStop()) return false;
    const NextResult next = MoveToNextResult(dbproc, failure);
    if (next != NextResult::Ready) return next == NextResult::Done;
    const int columns = dbnumcols(dbproc);
    if (columns > 0) {
      ResultSet set;
      set.columns.reserve(static_cast<size_t>(columns));
      for (int i = 1; i <= columns; ++i) {
        ResultColumn column;
        column.name = DecodeClientText(dbcolname(dbproc, i));
        column.type = TdsTypeName(dbcoltype(dbproc, i));
        set.columns.push_back(std::move(column));
      }
      set.cells.reserve(static_cast<size_t>(columns) * 8192);
      set.arena.reserve(columns <= 16 ? size_t{1} << 20 : static_cast<size_t>(columns) * 65536);
      if (!ReadRows(dbproc, &set, failure)) return false;
      result->sets.push_back(std::move(set));
    }
    const DBINT count = dbcount(dbproc);
    result->affected = count;
    if (count >= 0) {
      messages_.Append("(" + Decimal(count) + (count == 1 ? " row affected)" : " rows affected)"));
    }
  }
}

bool TdsConnection::ReadRows(DBPROCESS* dbproc, ResultSet* set, wxString* failure) {
  const int columns = static_cast<int>(set->columns.size());
  std::vector<int> types(static_cast<size_t>(columns));
  for (int i = 1; i <= columns; ++i) types[static_cast<size_t>(i - 1)] = dbcoltype(dbproc, i);
  std::string scratch;
  for (;;) {
    const STATUS status = dbnextrow(dbproc);
    if (status == NO_MORE_ROWS) return true;
    if (status == FAIL || messages_.HasServerError()) {
      *failure = "Failed while reading rows from SQL Server.";
      return false;
    }
    if (ShouldStop()) return false;
    // Offsets and the row count of a result set are 32-bit: stop at once
    // rather than wrap around.
    if (set->rowCount == UINT32_MAX) {
      *failure = "SQL Server result exceeds the row limit of a result set.";
      limitHit_ = true;
      return false;
    }
    for (int i = 1; i <= columns; ++i) AppendCell(dbproc, i, types[static_cast<size_t>(i - 1)], set, &scratch);
    if (set->arena.size() > kArenaLimit) {
      *failure = "SQL Server result exceeds the 4 GiB limit of a result set.";
      limitHit_ = true;
      return false;
    }
    ++set->rowCount;
  }
}

void TdsConnection::AppendCell(DBPROCESS* dbproc, int column, int type, ResultSet* set, std::string* scratch) {
  const BYTE* data = dbdata(dbproc, column);
  const DBINT length = dbdatlen(dbproc, column);
  ResultCellRef cell;
  if (!data) {
    set->cells.push_back(cell);  // NULL
    return;
  }
  const char* bytes = nullptr;
  size_t size = 0;
  char buffer[1024];
  scratch->clear();
  switch (type) {
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBTEXT:
    case SYBNVARCHAR:
    case SYBNTEXT:
      if (length > 0) {
        bytes = reinterpret_cast<const char*>(data);
        size = static_cast<size_t>(length);
      }
      break;
    case SYBINT1:
      *scratch = std::string(Decimal(*data).utf8_str());
      break;
    case SYBINT2: {
      int16_t v;
      std::memcpy(&v, data, sizeof(v));
      *scratch = std::string(Decimal(v).utf8_str());
      break;
    }
    case SYBINT4: {
      int32_t v;
      std::memcpy(&v, data, sizeof(v));
      *scratch = std::string(Decimal(v).utf8_str());
      break;
    }
    case SYBINT8: {
      int64_t v;
      std::memcpy(&v, data, sizeof(v));
      *scratch = std::string(Decimal(v).utf8_str());
      break;
    }
    case SYBBIT:
      *scratch = *data != 0 ? "1" : "0";
      break;
    case SYBREAL:
    case SYBFLT8: {
      double v;
      if (type == SYBREAL) {
        float f;
        std::memcpy(&f, data, sizeof(f));
        v = f;
      } else {
        std::memcpy(&v, data, sizeof(v));
      }
      char num[64];
      const auto r = std::to_chars(num, num + sizeof(num), v, std::chars_format::general, 15);
      scratch->assign(num, static_cast<size_t>(r.ptr - num));
      break;
    }
    case SYBDECIMAL:
    case SYBNUMERIC: {
      char num[256] = {};
      const DBINT n = dbconvert(dbproc, type, data, length, SYBCHAR, reinterpret_cast<BYTE*>(num), 255);
      if (n > 0) scratch->assign(num, static_cast<size_t>(n));
      break;
    }
    case SYBDATETIME:
    case SYBDATETIME4:
    case SYBMSDATE:
    case SYBMSTIME:
    case SYBMSDATETIME2:
      if (FormatDateValue(dbproc, type, data, scratch)) break;
      [[fallthrough]];
    default: {
      std::memset(buffer, 0, sizeof(buffer));
      const DBINT n = dbconvert(dbproc, type, data, length, SYBCHAR, reinterpret_cast<BYTE*>(buffer), 1023);
      if (n > 0) {
        scratch->assign(buffer, static_cast<size_t>(n));
      } else {
        std::snprintf(buffer, 64, "<type %d, %d bytes>", type, static_cast<int>(length));
        scratch->assign(buffer);
      }
      break;
    }
  }
  if (!bytes) {
    bytes = scratch->data();
    size = scratch->size();
  }
  cell.offset = static_cast<uint32_t>(set->arena.size() > kArenaLimit ? kArenaLimit : set->arena.size());
  cell.length = static_cast<int32_t>(size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : size);
  set->arena.insert(set->arena.end(), bytes, bytes + cell.length);
  set->cells.push_back(cell);
}

}  // namespace

wxString FreeTdsDriver::Name() const { return kFreeTdsDriverName; }

std::shared_ptr<IDbConnection> FreeTdsDriver::CreateConnection() const {
  try {
    return std::make_shared<TdsConnection>();
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<IDatabaseDriver> CreateFreeTdsDriver() { return std::make_unique<FreeTdsDriver>(); }

wxString GetApplicationName(const DbConnectionInfo& info) {
  static const char* const kKeys[] = {"application_name", "Application Name", "ApplicationName", "appname"};
  for (const auto& [key, value] : info.options) {
    bool named = false;
    for (const char* k : kKeys) named = named || DbEqualsNoCase(key, k);
    if (!named) continue;
    const wxString trimmed = Trimmed(value);
    if (!trimmed.empty()) return trimmed;
  }
  return "Quorvels";
}

wxString DecodeClientText(const char* bytes) {
  if (!bytes) return wxString();
  const size_t length = std::strlen(bytes);
  if (length == 0) return wxString();
  wxString text = DbFromUtf8Strict(bytes, length);
  if (!text.empty()) return text;
  text.reserve(length);
  for (size_t i = 0; i < length; ++i) text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
  return text;
}

wxString NormalizeMessageText(const wxString& text) {
  wxString s(text);
  s.Replace("\r\n", "\n");
  s.Replace("\r", "\n");
  while (!s.empty() && s.Last() == '\n') s.RemoveLast();
  return s;
}

wxString TdsTypeName(int code) {
  switch (code) {
    case 34: return "IMAGE";
    case 35: return "TEXT";
    case 37: return "VARBINARY";
    case 39: return "VARCHAR";
    case 40: return "DATE";
    case 41: return "TIME";
    case 42: return "DATETIME2";
    case 43: return "DATETIMEOFFSET";
    case 45: return "BINARY";
    case 47: return "CHAR";
    case 48: return "TINYINT";
    case 50: return "BIT";
    case 52: return "SMALLINT";
    case 56: return "INT";
    case 58: return "SMALLDATETIME";
    case 59: return "REAL";
    case 60: return "MONEY";
    case 61: return "DATETIME";
    case 62: return "FLOAT";
    case 99: return "NTEXT";
    case 103: return "NVARCHAR";
    case 106: return "DECIMAL";
    case 108: return "NUMERIC";
    case 122: return "SMALLMONEY";
    case 127: return "BIGINT";
    default: return "TDS_" + Decimal(code);
  }
}

wxString QuoteSqlServerIdentifier(const wxString& name) {
  wxString inner(name);
  inner.Replace("]", "]]");
  return "[" + inner + "]";
}

wxString AppendMessageParagraph(const wxString& messages, const wxString& text) {
  const wxString s = NormalizeMessageText(text);
  if (s.empty()) return messages;
  if (s.StartsWith("DB-Lib error 20002") && messages.Find("Msg ") != wxNOT_FOUND) return messages;
  if (("\n\n" + messages + "\n\n").Find("\n\n" + s + "\n\n") != wxNOT_FOUND) return messages;
  return messages.empty() ? s : messages + "\n\n" + s;
}

wxString FormatTdsServerMessage(int32_t msgno, int msgstate, int severity, const char* msgtext, const char* procname,
                                int line) {
  const wxString m = NormalizeMessageText(DecodeClientText(msgtext));
  wxString text;
  if (msgno <= 0) {
    text = m;
  } else {
    text = "Msg " + Decimal(msgno) + ", Level " + Decimal(severity) + ", State " + Decimal(msgstate);
    if (line != 0) text += ", Line " + Decimal(static_cast<uint16_t>(line));
    if (!m.empty()) text += "\n" + m;
  }
  if (procname && *procname) text += "\nProcedure: " + DecodeClientText(procname);
  return text;
}

wxString FormatTdsLibraryError(int dberr, const char* dberrstr, int oserr, const char* oserrstr) {
  wxString text = "DB-Lib error " + Decimal(dberr);
  if (dberrstr && *dberrstr) text += "\n" + DecodeClientText(dberrstr);
  if (oserr != 0 && oserrstr && *oserrstr) text += "\nOS error " + Decimal(oserr) + ": " + DecodeClientText(oserrstr);
  return text;
}

int TdsVersionCode(const wxString& versionText) {
  const wxString v = DbLower(Trimmed(versionText));
  if (v.empty() || v == "auto") return DBVERSION_UNKNOWN;
  if (v == "4.2") return DBVERSION_42;
  if (v == "7.0") return DBVERSION_70;
  if (v == "7.1") return DBVERSION_71;
  if (v == "7.2") return DBVERSION_72;
  if (v == "7.3") return DBVERSION_73;
  if (v == "7.4") return DBVERSION_74;
  return -1;
}

bool ResolveTdsAddress(const DbConnectionInfo& info, TdsAddress* address, wxString* error) {
  TdsAddress out;
  out.host = info.server;
  if (const wxString* instance = FindExactOption(info, kOptionServerInstance)) out.instance = *instance;
  int32_t parsedPort = 0;
  const wxString* inputOption = FindExactOption(info, kOptionServerInput);
  wxString input;
  if (inputOption && !inputOption->empty()) {
    input = *inputOption;
  } else if (!info.server.empty()) {
    input = info.server;
  }
  if (!input.empty()) ParseSqlServerInput(input, &out.host, &out.instance, &parsedPort);
  out.port = parsedPort > 0 ? parsedPort : info.port;
  if (parsedPort == 0 && out.instance.empty()) {
    wxString aliasHost;
    int32_t aliasPort = 0;
    wxString aliasError;
    if (LookupSqlServerAlias(out.host, &aliasHost, &aliasPort, &aliasError)) {
      if (!aliasError.empty()) return SetErrorText(error, aliasError);
      if (!aliasHost.empty()) out.host = aliasHost;
      if (aliasPort > 0) out.port = aliasPort;
    }
  }
  if (out.port <= 0) {
    out.port = 0;
    if (!out.instance.empty()) {
      int32_t browserPort = 0;
      wxString browserError;
      if (!QuerySqlBrowser(out.host, out.instance, &browserPort, &browserError)) {
        return SetErrorText(error, browserError);
      }
      out.port = browserPort;
    }
  }
  if (address) *address = out;
  return true;
}
