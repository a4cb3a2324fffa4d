#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "db/db_interfaces.h"

struct sqlite3;
struct SqliteDeadline;
class SqliteExecutionWatchdog;

// A SQLite database file. Streams; Execute is the streaming path feeding a
// LegacyResultCollector. Lock order: executeMutex_ before stateMutex_; Cancel
// and IsConnected take only stateMutex_.
class SqliteConnection : public IDbConnection, public IDbStreamingConnection {
 public:
  SqliteConnection() = default;
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  bool Connect(const DbConnectionInfo& info, wxString* error) override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool Execute(const wxString& sql, QueryResult* result, wxString* error) override;
  void Cancel() override;
  bool ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                        wxString* error) override;

 private:
  bool BeginOperation(sqlite3** handle, wxString* error);
  void EndOperation();
  void EndStateChange();
  bool CheckContinue(SqliteDeadline& deadline, const SqliteExecutionWatchdog* watchdog, wxString* error) const;
  bool ReportStatementFailure(sqlite3* handle, SqliteDeadline& deadline, const SqliteExecutionWatchdog* watchdog,
                              wxString* error) const;
  bool StreamStatements(sqlite3* handle, const wxString& sql, IDbStreamSink* sink, const StreamingOptions& options,
                        SqliteDeadline& deadline, SqliteExecutionWatchdog* watchdog, wxString* error);

  sqlite3* handle_ = nullptr;
  mutable std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  std::mutex executeMutex_;
  uint32_t activeOperations_ = 0;
  bool closing_ = false;
  // Written under stateMutex_; read without it by the progress handler and
  // the per-row checks of the running call.
  std::atomic<bool> cancelRequested_{false};
};
