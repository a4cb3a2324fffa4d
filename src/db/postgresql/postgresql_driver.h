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
// Connect and statements use libpq's asynchronous calls, and every wait on the
// server is a poll() of its socket against the deadline and the cancel, so a
// server that stops answering cannot hold a call past its time.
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
  // Only raises a flag: the thread running the call sees it within a poll
  // slice, asks the server to cancel (from a worker) and ends the call.
  void Cancel() override;
  bool ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                        wxString* error) override;

  // What a server-side cancel needs, shared with the workers that send it.
  struct CancelChannel;

 private:
  bool Run(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options, bool streaming,
           wxString* error);
  void CloseLocked();

  PGconn* handle_ = nullptr;
  mutable std::mutex mutex_;  // Connect, Disconnect, IsConnected, Execute, destructor
  std::shared_ptr<CancelChannel> cancel_;  // used under mutex_ only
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
