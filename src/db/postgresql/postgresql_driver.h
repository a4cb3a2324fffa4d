#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <wx/string.h>

#include "db/db_interfaces.h"
#include "db/postgresql/pq_api.h"

// "PostgreSQL (libpq)": libpq loaded at run time, UTF-8 on the wire, every
// result set of a batch. Rows are fetched one at a time (single-row mode), so
// the streaming limits stop a large result before it is held in memory.
class PostgreSqlConnection : public IDbConnection, public IDbStreamingConnection {
 public:
  PostgreSqlConnection() = default;
  ~PostgreSqlConnection() override;
  PostgreSqlConnection(const PostgreSqlConnection&) = delete;
  PostgreSqlConnection& operator=(const PostgreSqlConnection&) = delete;

  bool Connect(const DbConnectionInfo& info, wxString* error) override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool Execute(const wxString& sql, QueryResult* result, wxString* error) override;
  void Cancel() override;
  bool ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                        wxString* error) override;

 private:
  bool Run(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options, bool streaming,
           wxString* error);
  void CloseLocked();
  void SendCancel();

  PGconn* handle_ = nullptr;
  mutable std::mutex mutex_;  // Connect, Disconnect, IsConnected, Execute, destructor
  // Cancel never takes mutex_: it uses its own cancel object, which Disconnect
  // frees under cancelMutex_, so a cancel never touches a finished handle.
  std::mutex cancelMutex_;
  PGcancel* cancel_ = nullptr;
  std::atomic<bool> cancelRequested_{false};
};

class PostgreSqlDriver : public IDatabaseDriver {
 public:
  wxString Name() const override;
  std::shared_ptr<IDbConnection> CreateConnection() const override;
};

// Column type name for a type OID: the common built-in types by name, any
// other as "oid:<number>".
wxString PgTypeName(PgOid oid);

// A value for a libpq connection string: backslashes doubled, "'" escaped with
// a backslash, the whole in single quotes.
wxString QuotePgConnValue(const wxString& value);

// The application name sent at login: the first application-name option whose
// trimmed value is not empty, else "Quorvels".
wxString PgApplicationName(const DbConnectionInfo& info);

// The libpq connection string of a description.
wxString BuildPgConnInfo(const DbConnectionInfo& info);
