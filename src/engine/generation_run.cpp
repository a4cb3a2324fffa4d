// One data generation of a report: the single-use control and its watchdog,
// the report's preparation lock, the data cache, the query into the row sink,
// the calculated columns and the chart data, with every ending of a run.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "db/connect_deadline.h"
#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "db/remembered_password.h"
#include "base/text_fold.h"
#include "base/utf8_text.h"
#include "engine/calculated_columns.h"
#include "base/debug_log.h"
#include "run_support/generation_control.h"
#include "run_support/parameter_filters.h"
#include "run_support/server_types.h"
#include "engine/generation_run_support.h"
#include "engine/row_sink.h"
#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {

using Clock = std::chrono::steady_clock;

// Used for any cancel that is not a timeout; a timeout takes kGenerationTimedOutText instead.
const char kCancelledText[] = "Report generation was cancelled.";

// Whole milliseconds on the steady clock since the given point, used only for the sqlMs and
// totalMs fields of the log lines.
std::int64_t ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Messages of libraries come in any encoding: invalid bytes become U+FFFD
// instead of losing the whole text.
wxString ExceptionText(const std::exception& e) { return DbFromUtf8(e.what()); }

// A timeout is also a cancel, so the timed-out flag is checked first; CancelStage and CancelResult
// make the same choice, so a run's text, stage and result always agree.
wxString CancelText(const QuorvelGenerationControl& control) {
  return wxString::FromUTF8(control.IsTimedOut() ? kGenerationTimedOutText : kCancelledText);
}

std::int32_t CancelStage(const QuorvelGenerationControl& control) {
  return control.IsTimedOut() ? GenerationStage::TimedOut : GenerationStage::Cancelled;
}

GenerationResult::Value CancelResult(const QuorvelGenerationControl& control) {
  return control.IsTimedOut() ? GenerationResult::TimedOut : GenerationResult::Cancelled;
}

// Every error out-parameter here may be null; callers write through this instead of checking each
// time.
void SetText(wxString* error, const wxString& text) {
  if (error) *error = text;
}

// Lower layers should never echo the connection, but a message that does
// must not show its password: the whole string is shown redacted, and the
// password itself (when long enough not to hit ordinary words) as "***".
wxString ScrubSecrets(const wxString& message, const wxString& connectionString, const wxString& password) {
  // The whole connection string is replaced first, then any bare occurrence of the password is
  // replaced with "***".
  wxString out = message;
  if (!connectionString.empty() && out.Contains(connectionString)) {
    out.Replace(connectionString, RedactConnectionString(connectionString));
  }
  // Passwords shorter than four characters are left alone: a password "abc" would otherwise mask
  // every "abc" in an unrelated message.
  if (password.length() >= 4 && out.Contains(password)) out.Replace(password, "***");
  return out;
}

// A null list counts as zero entries.
std::size_t VariableCount(const Quorvel& report) { return report.variables ? report.variables->GetCount() : 0; }
std::size_t SummaryCount(const Quorvel& report) { return report.summaries ? report.summaries->GetCount() : 0; }
std::size_t ParameterCount(const Quorvel& report) { return report.parameters ? report.parameters->GetCount() : 0; }

// Closes the run's connection when the query scope is left in any way and
// withdraws it as the control's cancel target, unless a newer one replaced it.
class QueryConnectionScope {
 public:
  // The connection is closed and withdrawn as the cancel target when the scope ends, so every
  // return or throw from RunQuery after this point releases it.
  QueryConnectionScope(std::shared_ptr<QuorvelGenerationControl> control, std::shared_ptr<IDbConnection> connection)
      : control(std::move(control)), connection(std::move(connection)) {}
  ~QueryConnectionScope() { CloseQueryConnection(); }
  QueryConnectionScope(const QueryConnectionScope&) = delete;
  QueryConnectionScope& operator=(const QueryConnectionScope&) = delete;

  // Can be called more than once: the reset at the end makes later calls return at once.
  void CloseQueryConnection() {
    if (!connection) return;
    // Disconnect errors are swallowed because this also runs from the destructor, where a throw
    // would end the process.
    try {
      connection->Disconnect();
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> lock(control->mutex);
      // The comparison is made under the control's mutex, so a connection that replaced this one
      // as target is not cleared.
      if (control->cancelTarget == connection) control->cancelTarget.reset();
    }
    connection.reset();
  }

 private:
  std::shared_ptr<QuorvelGenerationControl> control;
  std::shared_ptr<IDbConnection> connection;
};

// The state of one FillData call and its two endings.
class FillRun {
 public:
  // report and settings are held by reference and must outlive the run; control is shared so the
  // lambdas and the connection scope can reach it.
  FillRun(Quorvel& report, const GenerationSettings& settings, std::shared_ptr<QuorvelGenerationControl> control,
          wxString* error)
      : report(report), settings(settings), control(std::move(control)), error(error) {}

  GenerationResult::Value Run();

 private:
  GenerationResult::Value FinishCancelled();
  GenerationResult::Value FinishFailed(const wxString& text);
  // A cancel seen while the prepared data stay as they were.
  GenerationResult::Value CancelledUnchanged();
  // The build's data are dropped and text is the run's message.
  void DropBuild(const wxString& text);
  GenerationResult::Value ServeFromCache(const wxString& sql);
  GenerationResult::Value BuildWithoutQuery();
  // Steps from the connection to the end of the query; set ok and
  // queryError, or returns an ending through *ended.
  bool RunQuery(const wxString& filteredSql, const wxString& serverType, ReportStreamingSink& sink, bool* ok,
                wxString* queryError, GenerationResult::Value* ended);
  GenerationResult::Value Calculate(WorkingTable& table, std::size_t databaseColumns);
  GenerationResult::Value FailScrubbed(const wxString& text) {
    return FinishFailed(ScrubSecrets(text, connectionString, password));
  }

  Quorvel& report;
  const GenerationSettings& settings;
  std::shared_ptr<QuorvelGenerationControl> control;
  wxString* error;
  Clock::time_point totalStart;
  Clock::time_point sqlStart;
  // Of the running query, for scrubbing messages.
  wxString connectionString;
  wxString password;
};

// Clearing dataCacheKey and dataValid makes the next run rebuild instead of serving these dropped
// data from cache.
void FillRun::DropBuild(const wxString& text) {
  report.ClearPreparedData();
  report.dataValid = 0;
  report.dataCacheKey.clear();
  report.lastError = text;
  SetText(error, text);
}

// Leaves prepared data, dataValid and the cache key untouched and reports zero progress; used when
// the cancel comes before any build began or after a cache hit was prepared.
GenerationResult::Value FillRun::CancelledUnchanged() {
  const wxString text = CancelText(*control);
  SetText(error, text);
  report.lastError = text;
  control->UpdateProgress(CancelStage(*control), 0, 0, 0);
  return CancelResult(*control);
}

// Keeps the last percent, rows and bytes under the cancel stage, so a viewer sees how far the run
// got before it stopped.
GenerationResult::Value FillRun::FinishCancelled() {
  DropBuild(CancelText(*control));
  const GenerationProgress now = control->GetProgress();
  control->UpdateProgress(CancelStage(*control), now.percent, now.rows, now.bytes);
  return CancelResult(*control);
}

// If a cancel was seen, or MarkFinished reports that the run was already ended, the failure is
// reported as that cancel instead; otherwise the build is dropped and progress shows Failed at
// 100.
GenerationResult::Value FillRun::FinishFailed(const wxString& text) {
  if (control->IsCancelled() || !control->MarkFinished()) return FinishCancelled();
  DropBuild(text);
  const GenerationProgress now = control->GetProgress();
  control->UpdateProgress(GenerationStage::Failed, 100, now.rows, now.bytes);
  return GenerationResult::Failed;
}

// Chart data are prepared again even on a hit, since they depend on settings; a negative rowCount
// is reported as 0 rows.
GenerationResult::Value FillRun::ServeFromCache(const wxString& sql) {
  std::uint64_t chartBytes = 0;
  wxString chartError;
  const bool prepared = report.PrepareChartData(settings, control, &chartBytes, &chartError);
  const std::uint64_t rows = static_cast<std::uint64_t>(std::max(report.rowCount, 0));
  if (prepared && control->MarkFinished()) {
    wxString line = "[DataCache] hit report; sqlLength=";
    line << static_cast<unsigned long long>(sql.length());
    DebugLog(line);
    control->UpdateProgress(GenerationStage::DataReady, 100, rows, chartBytes);
    return GenerationResult::CacheHit;
  }
  // Chart data were prepared but MarkFinished refused, so another ending came first: the cached
  // data stay and the run reports a cancel.
  if (prepared) return CancelledUnchanged();
  // A chart failure caused by a cancel reports the cancel at 96 percent; the cached data are not
  // dropped.
  if (control->IsCancelled()) {
    SetText(error, CancelText(*control));
    control->UpdateProgress(CancelStage(*control), 96, rows, chartBytes);
    return CancelResult(*control);
  }
  // A chart failure that is not a cancel fails the run but leaves dataValid and the cache key as
  // they were.
  SetText(error, chartError);
  report.lastError = chartError;
  control->UpdateProgress(GenerationStage::Failed, 100, rows, chartBytes);
  return GenerationResult::Failed;
}

// The path for a report with no SQL: group keys and chart data are built from what the report
// already holds, and zero rows are reported.
GenerationResult::Value FillRun::BuildWithoutQuery() {
  control->UpdateProgress(GenerationStage::Finalizing, 95, 0, 0);
  report.ComputeGroupKeys();
  std::uint64_t bytes = 0;
  wxString chartError;
  if (!report.PrepareChartData(settings, control, &bytes, &chartError)) {
    if (control->IsCancelled()) return FinishCancelled();
    return FinishFailed(chartError);
  }
  // dataValid is set only after MarkFinished succeeds, so a run that loses to a cancel never marks
  // its data valid.
  if (control->IsCancelled() || !control->MarkFinished()) return FinishCancelled();
  report.dataValid = 1;
  ++report.dataRevision;
  control->UpdateProgress(GenerationStage::DataReady, 100, 0, 0);
  return GenerationResult::Built;
}

bool FillRun::RunQuery(const wxString& filteredSql, const wxString& serverType, ReportStreamingSink& sink, bool* ok,
                       wxString* queryError, GenerationResult::Value* ended) {
  // A connection string for the server type is preferred; an empty one falls back to the report's
  // own.
  connectionString = report.GetConnectionStringForServerType(serverType);
  if (connectionString.empty()) connectionString = report.connectionString;

  control->UpdateProgress(GenerationStage::Connecting, 2, 0, 0);
  EnsureDriversRegistered();
  DbConnectionInfo info;
  wxString parseError;
  // A parse failure during a cancel is reported as the cancel; otherwise its message is scrubbed
  // before it is shown.
  if (!ParseConnectionString(connectionString, &info, &parseError)) {
    *ended = control->IsCancelled() ? FinishCancelled() : FailScrubbed(parseError);
    return false;
  }
  // The password is recorded after the remembered one is filled in, so scrubbing also covers a
  // password the user never typed into the connection string.
  FillRememberedPassword(&info);
  password = info.password;
  // The watchdog's cancel ends a login at the report's bound; the driver's
  // own bound stands a second past it, in case that cancel came just before
  // Connect began.
  if (settings.timeoutSeconds > 0)
    SetConnectionOption(wxString::Format("%u", static_cast<unsigned>(settings.timeoutSeconds) + 1u), info.options,
                        kOptionConnectTimeout);
  // FindDriver may return null when the parsed driver name has no registered driver.
  IDatabaseDriver* driver = FindDriver(info.driver);
  if (!driver) {
    *ended = FinishFailed(wxString::FromUTF8("Database driver is not available in this build."));
    return false;
  }
  std::shared_ptr<IDbConnection> connection = driver->CreateConnection();
  if (!connection) {
    *ended = FinishFailed(wxString::FromUTF8("Cannot create database connection object."));
    return false;
  }
  // The target is set before the scope is built, so the scope's destructor withdraws exactly this
  // connection.
  control->SetCancelTarget(connection);
  QueryConnectionScope scope(control, connection);

  // Checked after the target is set: a cancel that came before then could not reach the
  // connection, so it is caught here before Connect starts.
  if (control->IsCancelled()) {
    *ended = FinishCancelled();
    return false;
  }
  wxString connectError;
  // A failed Connect during a cancel is reported as the cancel, since the cancel may be what broke
  // it; an empty driver message gets a generic text.
  if (!connection->Connect(info, &connectError)) {
    if (control->IsCancelled()) {
      *ended = FinishCancelled();
    } else {
      *ended = FailScrubbed(connectError.empty() ? wxString::FromUTF8("Cannot connect to report database.")
                                                 : connectError);
    }
    return false;
  }
  if (control->IsCancelled()) {
    *ended = FinishCancelled();
    return false;
  }
  control->UpdateProgress(GenerationStage::ExecutingQuery, 8, 0, 0);
  // Streaming is used when the connection also implements IDbStreamingConnection; otherwise the
  // whole result is buffered, then fed to the same sink.
  auto* streaming = dynamic_cast<IDbStreamingConnection*>(connection.get());

  wxString line = "[FillData] query report=";
  line << report.name << " server=" << serverType
       << " sqlLength=" << static_cast<unsigned long long>(filteredSql.length())
       << " mode=" << (streaming ? "streaming" : "buffered");
  DebugLog(line);

  if (streaming) {
    const StreamingOptions options = MakeStreamingOptions(settings, control->CancelFlag());
    *ok = streaming->ExecuteStreaming(filteredSql, &sink, &options, queryError);
  } else {
    QueryResult result;
    *ok = connection->Execute(filteredSql, &result, queryError);
    // The buffered result is fed only when Execute succeeded; a feeding failure sets ok false and
    // fills queryError.
    if (*ok) *ok = FeedQueryResultToSink(result, &sink, queryError);
  }
  // True means the query was attempted: success or failure is in ok and queryError, which Run
  // reads after the scope has closed the connection.
  return true;
}

// Calculation, then chart data, then MarkFinished, then the commit of dataValid and dataRevision;
// each step can still end the run as cancelled or failed.
GenerationResult::Value FillRun::Calculate(WorkingTable& table, std::size_t databaseColumns) {
  wxString calculationError;
  const CalculationOutcome outcome = CalculatePreparedData(report, table, settings, *control, &calculationError);
  if (outcome == CalculationOutcome::Cancelled) return FinishCancelled();
  if (outcome == CalculationOutcome::Failed) return FinishFailed(calculationError);

  // Starts from the table's bytes; whatever PrepareChartData leaves in it is what DataReady
  // reports.
  std::uint64_t bytes = table.usedBytes;
  wxString chartError;
  if (!report.PrepareChartData(settings, control, &bytes, &chartError)) {
    if (control->IsCancelled()) return FinishCancelled();
    return FinishFailed(chartError);
  }
  if (control->IsCancelled() || !control->MarkFinished()) return FinishCancelled();
  // Logging is guarded because MarkFinished has already succeeded: an exception here must not turn
  // finished data into a calculation failure.
  try {
    wxString line = "[FillData] finished report=\"";
    line << report.name << "\" rows=" << report.rowCount
         << " cols=" << static_cast<unsigned long long>(databaseColumns)
         << " totalMs=" << static_cast<long long>(ElapsedMs(totalStart));
    DebugLog(line);
  } catch (...) {
  }
  report.dataValid = 1;
  ++report.dataRevision;
  report.lastError.clear();
  control->UpdateProgress(GenerationStage::DataReady, 100, static_cast<std::uint64_t>(std::max(report.rowCount, 0)),
                          bytes);
  return GenerationResult::Built;
}

GenerationResult::Value FillRun::Run() {
  if (error) error->clear();
  // A cancel before any work keeps the previous data, so a cancelled request does not throw away a
  // valid build.
  if (control->IsCancelled()) return CancelledUnchanged();

  wxString key = report.BuildDataCacheKey(settings);
  const wxString sql = report.GetActiveSql();
  const wxString serverType = ServerTypeFromConnectionString(report.connectionString);

  // A hit needs both valid data and an equal key; a key from other settings or formulas rebuilds.
  if (report.dataValid == 1 && key == report.dataCacheKey) return ServeFromCache(sql);

  // From here until the commit, dataValid is 0 and the key already names the new build, so any
  // failing or cancelled ending leaves no data taken as valid.
  report.ClearPreparedData();
  // Moved, not copied: a key holds every formula of the report.
  report.dataCacheKey.swap(key);
  // The swap leaves the old cache key in key; swapping with an empty string releases that memory
  // now instead of when Run returns.
  wxString().swap(key);
  report.dataValid = 0;
  DebugLog("[DataCache] build");
  // Lives until Run returns, so it covers the query and the calculation alike.
  CurrentGenerationScope current(control.get());
  totalStart = Clock::now();

  if (control->IsCancelled()) return FinishCancelled();
  // An empty SQL text skips connection and query entirely.
  if (sql.empty()) return BuildWithoutQuery();

  wxString filteredSql;
  wxString filterError;
  // Parameters are applied to the SQL for this server type; an empty filter error gets a generic
  // message.
  if (!ApplyParameterFilters(sql, serverType, report.parameters, &filteredSql, &filterError)) {
    return FinishFailed(filterError.empty() ? wxString::FromUTF8("Cannot apply report SQL parameters.") : filterError);
  }

  WorkingTable table;
  // MiB to bytes: a maxDataMiB of 256 gives 268435456.
  const std::uint64_t maxBytes = static_cast<std::uint64_t>(settings.maxDataMiB) * 1048576u;
  // The sum of variables, summaries and parameters, clamped to the 32-bit count the sink takes.
  const std::size_t extra = VariableCount(report) + SummaryCount(report) + ParameterCount(report);
  // A raw pointer is captured because the lambdas live only as long as sink, which ends inside Run
  // while this FillRun still holds control.
  QuorvelGenerationControl* progressControl = control.get();
  ReportStreamingSink sink(
      &table, static_cast<std::uint32_t>(std::min<std::size_t>(extra, std::numeric_limits<std::uint32_t>::max())),
      settings.maxRows, maxBytes, settings.batchRows, [progressControl] { return progressControl->IsCancelled(); },
      [progressControl](std::uint32_t rows, std::uint64_t bytes) {
        // Row progress stays at 10 percent while rows and bytes grow; Run moves it to 12 once the
        // query ends.
        progressControl->UpdateProgress(GenerationStage::ProcessingRows, 10, rows, bytes);
      });

  sqlStart = Clock::now();
  bool ok = false;
  wxString queryError;
  try {
    // Read only when RunQuery returns false, and every such return sets it first.
    GenerationResult::Value ended = GenerationResult::Failed;
    if (!RunQuery(filteredSql, serverType, sink, &ok, &queryError, &ended)) return ended;
  } catch (const std::bad_alloc&) {
    return FinishFailed(wxString::FromUTF8("Not enough memory while reading report data."));
  } catch (const std::exception& e) {
    const wxString what = ExceptionText(e);
    if (!what.empty()) return FailScrubbed(wxString::FromUTF8("Unexpected database error: ") + what);
    return FinishFailed(wxString::FromUTF8("Unexpected database error while preparing report data."));
  } catch (...) {
    return FinishFailed(wxString::FromUTF8("Unexpected database error while preparing report data."));
  }

  // A cancel seen after the query wins over both its success and its failure.
  if (control->IsCancelled()) return FinishCancelled();
  if (!ok) {
    // A timeout reported by the driver is turned into the control's timeout, so it ends as
    // TimedOut: "Query Timeout expired" lowercases to contain "timeout".
    if (IsTimeoutMessage(queryError)) {
      control->Timeout();
      return FinishCancelled();
    }
    return FailScrubbed(queryError.empty() ? wxString::FromUTF8("Cannot execute report query.") : queryError);
  }
  // A statement that produced no result set, such as an update, fails here instead of building an
  // empty report.
  if (!table.hasColumns) return FinishFailed(wxString::FromUTF8("Report query returned no tabular result set."));

  const std::size_t databaseColumns = table.columns.size();
  wxString line = "[FillData] SQL ok rows=";
  line << static_cast<unsigned long long>(table.rows.size())
       << " cols=" << static_cast<unsigned long long>(databaseColumns)
       << " sqlMs=" << static_cast<long long>(ElapsedMs(sqlStart))
       << " totalMs=" << static_cast<long long>(ElapsedMs(totalStart));
  DebugLog(line);
  control->UpdateProgress(GenerationStage::ProcessingRows, 12, 0, table.usedBytes);

  // Calculation errors are not scrubbed: they come from the report's own data and formulas, not
  // from the connection.
  try {
    return Calculate(table, databaseColumns);
  } catch (const std::bad_alloc&) {
    return FinishFailed(wxString::FromUTF8("Not enough memory while calculating report data."));
  } catch (const std::exception& e) {
    const wxString what = ExceptionText(e);
    if (!what.empty()) return FinishFailed(wxString::FromUTF8("Unexpected report calculation error: ") + what);
    return FinishFailed(wxString::FromUTF8("Unexpected error while calculating report data."));
  } catch (...) {
    return FinishFailed(wxString::FromUTF8("Unexpected error while calculating report data."));
  }
}

// The ending of a run that never reached FillData: the report is untouched.
GenerationResult::Value FinishCancelledWhileWaiting(GenerationWatchdog& watchdog, QuorvelGenerationControl& control,
                                                    wxString* error) {
  // The watchdog is stopped here because the caller returns at once; lastError and the prepared
  // data are left as they were.
  watchdog.Stop();
  SetText(error, wxString::FromUTF8(control.IsTimedOut()
                                        ? "Report generation timed out while waiting for another preparation."
                                        : kCancelledText));
  control.UpdateProgress(CancelStage(control), 0, 0, 0);
  return CancelResult(control);
}

}  // namespace

// The driver's own limits, set just past the sink's: with maxDataMiB 100, the sink stops at
// 104857600 bytes and the driver at 157286400.
StreamingOptions MakeStreamingOptions(const GenerationSettings& settings, const DbCancelFlag* cancelFlag) {
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  StreamingOptions options;
  options.batchRows = settings.batchRows;
  // Seconds to milliseconds, clamped to 32 bits; a timeout of 0 stays 0.
  options.timeoutMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(settings.timeoutSeconds) * 1000u, kMax32));
  // The driver's own limits stand just past the sink's, so that the sink's
  // messages are the ones a user sees: one row more, and UTF-8 bytes, which
  // are at most 1.5 times the sink's charge of 2 bytes per UTF-16 unit.
  options.maxRows = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{settings.maxRows} + 1, kMax32));
  const std::uint64_t maxBytes = static_cast<std::uint64_t>(settings.maxDataMiB) * 1048576u;
  options.maxBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxBytes + maxBytes / 2, kMax32));
  options.cancelFlag = cancelFlag;
  return options;
}

// Case-insensitive, so "Timed Out" and "TIMEOUT" both match; any message merely mentioning a
// timeout is taken as one.
bool IsTimeoutMessage(const wxString& message) {
  const wxString lower = DbLower(message);
  return lower.Contains("timed out") || lower.Contains("timeout");
}

// A new control on each call, since a control can begin only once; both a fresh build and a cache
// hit count as success.
bool Quorvel::RunGeneration(wxString* error) {
  std::shared_ptr<QuorvelGenerationControl> control = std::make_shared<QuorvelGenerationControl>();
  const GenerationResult::Value result = GenerateWithControl(generation, control, error);
  return result == GenerationResult::Built || result == GenerationResult::CacheHit;
}

GenerationResult::Value Quorvel::GenerateWithControl(const GenerationSettings& settings,
                                                     std::shared_ptr<QuorvelGenerationControl>& control,
                                                     wxString* error) {
  // Settings are checked before Begin, so an invalid request does not spend the caller's control.
  if (!ValidateGenerationSettings(settings, error)) return GenerationResult::Failed;
  // A null control is replaced by a private one; the caller's pointer is not changed, so the
  // caller cannot cancel that run.
  std::shared_ptr<QuorvelGenerationControl> used = control ? control : std::make_shared<QuorvelGenerationControl>();
  if (!used->Begin()) {
    const wxString text = wxString::FromUTF8("Generation control objects are single-use.");
    SetText(error, text);
    lastError = text;
    return GenerationResult::Failed;
  }

  // The watchdog starts before the wait for the lock, so time spent waiting behind another
  // preparation counts against the timeout.
  GenerationWatchdog watchdog(used);
  if (settings.timeoutSeconds > 0) watchdog.Start(settings.timeoutSeconds);
  if (used->IsCancelled()) return FinishCancelledWhileWaiting(watchdog, *used, error);

  // The lock is made on first use, and a local copy of the shared pointer keeps it alive for the
  // whole wait.
  if (!preparationLock) preparationLock = std::make_shared<std::timed_mutex>();
  const std::shared_ptr<std::timed_mutex> lock = preparationLock;
  // The wait is split into 25 ms tries so that a cancel or timeout is seen within about 25 ms
  // while another preparation holds the lock.
  while (!lock->try_lock_for(std::chrono::milliseconds(25))) {
    if (used->IsCancelled()) return FinishCancelledWhileWaiting(watchdog, *used, error);
  }
  // adopt_lock takes over the lock try_lock_for already holds, so every return below releases it.
  std::unique_lock<std::timed_mutex> held(*lock, std::adopt_lock);
  // A cancel that arrived during the last try is caught before any data are touched.
  if (used->IsCancelled()) return FinishCancelledWhileWaiting(watchdog, *used, error);
  const GenerationResult::Value result = FillData(settings, used, error);
  // The watchdog is stopped before the lock is released, so it cannot time out a run that has
  // already ended.
  watchdog.Stop();
  held.unlock();
  return result;
}

GenerationResult::Value Quorvel::FillData(const GenerationSettings& settings,
                                          const std::shared_ptr<QuorvelGenerationControl>& control,
                                          wxString* error) {
  // A direct call without a control runs under a private, begun one.
  std::shared_ptr<QuorvelGenerationControl> used = control;
  // A direct call with no control runs under a private control that is begun at once; nobody else
  // holds it, so only the run itself can cancel it.
  if (!used) {
    used = std::make_shared<QuorvelGenerationControl>();
    used->Begin();
  }
  FillRun run(*this, settings, std::move(used), error);
  return run.Run();
}
