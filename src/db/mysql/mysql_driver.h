#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/db_interfaces.h"

struct st_mysql;

// "MySQL (MariaDB Connector/C)": TCP, utf8mb4, optional verified TLS, batches
// of several statements. Rows are read one at a time from the server
// (mysql_use_result), so the streaming limits stop a large result before it
// is held in memory. Every call uses the client library's non-blocking
// interface, and every wait on the server is a poll() of its socket against
// the deadline and the cancel, so a server that stops answering cannot hold a
// call past its time. A cancel or time-out kills the running statement
// through a second, short connection ("KILL QUERY <id>") opened by a worker.
class MySqlConnection : public IDbConnection, public IDbStreamingConnection {
 public:
  MySqlConnection() = default;
  ~MySqlConnection() override;
  MySqlConnection(const MySqlConnection&) = delete;
  MySqlConnection& operator=(const MySqlConnection&) = delete;

  bool Connect(const DbConnectionInfo& info, wxString* error) override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool Execute(const wxString& sql, QueryResult* result, wxString* error) override;
  // Only raises a flag: the thread running the call sees it within a poll
  // slice, has the statement killed (from a worker) and ends the call.
  void Cancel() override;
  bool ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                        wxString* error) override;

  // What a kill needs: where the connection went and its server thread id.
  struct KillTarget {
    std::string host, user, password;
    unsigned int port = 0;
    bool ssl = false;
    unsigned long threadId = 0;
  };
  // The kills of one statement, shared with the workers that send them.
  struct KillChannel;

 private:
  bool Run(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options, bool streaming,
           wxString* error);
  void CloseLocked();

  st_mysql* handle_ = nullptr;
  mutable std::mutex mutex_;  // Connect, Disconnect, IsConnected, Execute, destructor
  KillTarget killTarget_;     // used under mutex_
  std::atomic<bool> cancelRequested_{false};
};

class MySqlDriver : public IDatabaseDriver {
 public:
  wxString Name() const override;
  std::shared_ptr<IDbConnection> CreateConnection() const override;
};

// The hosts tried again after an "ssl is required" refusal: only the one the
// user named, since the retry sends the user's password.
std::vector<std::string> MySqlSslRetryHosts(const std::string& host);
