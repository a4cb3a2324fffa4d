#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "db/db_interfaces.h"
#include "platform/oracle_client.h"

// Bounds of a buffered Execute, so that a huge result fails instead of
// exhausting memory. The defaults are the largest limits a report can set
// (5,000,000 rows, 2047 MiB); bytes count the cell texts and the cell table.
struct OracleBufferLimits {
  uint64_t maxRows = 5000000;
  uint64_t maxBytes = 2047ull * 1048576ull;
};

// The connect descriptor for a description: the server text, with
// ":port/database" or "/database" added for a bare host (Easy Connect); a
// server text holding "/" or a full "(DESCRIPTION=...)" is used unchanged.
wxString OracleConnectDescriptor(const DbConnectionInfo& info);

// Shortest text that reads back to the same value, "." as decimal point.
std::string FormatOracleDouble(double value);
std::string FormatOracleFloat(float value);

// One context and one server connection. Besides buffered Execute it streams
// under the caller's row, byte and time limits, so that report data need not
// be held twice.
class OracleConnection final : public IDbConnection, public IDbStreamingConnection {
 public:
  OracleConnection(std::shared_ptr<OracleClient> client, OracleBufferLimits limits);
  ~OracleConnection() override;

  bool Connect(const DbConnectionInfo& info, wxString* error) override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool Execute(const wxString& sql, QueryResult* result, wxString* error) override;
  void Cancel() override;
  bool ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                        wxString* error) override;

 private:
  struct RunLimits;
  class Watchdog;

  void CloseLocked();
  wxString LastErrorText();
  void BreakIfOpen();
  bool Run(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options, wxString* error);
  bool RunStatement(const std::string& sql, IDbStreamSink* sink, const StreamingOptions* options,
                    Watchdog* watchdog, wxString* error);

  std::shared_ptr<OracleClient> client_;
  OracleBufferLimits limits_;
  OracleContext* context_ = nullptr;
  OracleConn* handle_ = nullptr;
  OracleErrorRecord errorInfo_;
  // Held for the whole of Connect, Disconnect, IsConnected, Execute and the
  // destructor; never by Cancel.
  mutable std::mutex mutex_;
  // Guards handle_ between Cancel and the code that releases it; never held
  // while a statement runs, so Cancel does not wait for one.
  std::mutex handleMutex_;
  std::atomic<bool> cancelRequested_{false};
};

class OracleDriver final : public IDatabaseDriver {
 public:
  // A null client means the real client library, bound on first use.
  explicit OracleDriver(std::shared_ptr<OracleClient> client = nullptr, OracleBufferLimits limits = {});
  wxString Name() const override;
  std::shared_ptr<IDbConnection> CreateConnection() const override;

 private:
  std::shared_ptr<OracleClient> client_;
  OracleBufferLimits limits_;
};

// The driver on a client of the caller's choice (tests pass a fake).
std::unique_ptr<IDatabaseDriver> CreateOracleDriver(std::shared_ptr<OracleClient> client,
                                                    OracleBufferLimits limits = {});
