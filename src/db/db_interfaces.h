#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "db/connection_info.h"
#include "db/result_set.h"

// The caller's cancel flag: written by the caller's threads, read without a
// lock by the driver's threads; non-zero means cancel.
using DbCancelFlag = std::atomic<uint8_t>;

// Limits of one streamed call. 0 means no limit.
struct StreamingOptions {
  uint32_t batchRows = 256;   // caller's progress batch; drivers do not read it
  uint32_t timeoutMs = 0;     // for the whole call, from its start
  uint32_t maxRows = 0;       // over all statements of the call
  uint32_t maxBytes = 0;      // cell bytes over all statements
  const DbCancelFlag* cancelFlag = nullptr;  // owned by the caller
};

// True when options and their cancel flag are given and the flag is non-zero.
bool IsCancelRequested(const StreamingOptions* options);
bool IsCancelRequested(const StreamingOptions& options);

// One streamed cell, valid only during IDbStreamSink::Row. NULL: isNull true,
// data null, length 0. Empty text: isNull false, length 0.
struct StreamCell {
  const char* data = nullptr;  // UTF-8, not necessarily terminated
  uint32_t length = 0;
  bool isNull = false;
};

// Receiver of a streamed result. Per statement: BeginResultSet once (columns
// empty for a statement without columns), Row per row (count == columns),
// EndResultSet once (changed rows, or -1 for a statement with columns).
// A false return stops the query; the driver then reports the sink's error
// text (empty when it wrote none).
class IDbStreamSink {
 public:
  virtual ~IDbStreamSink() = default;
  virtual bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) = 0;
  virtual bool Row(const StreamCell* cells, uint32_t count, wxString* error) = 0;
  virtual bool EndResultSet(int32_t affected, wxString* error) = 0;
};

// An open connection, shared-owned by whoever opened it.
// Every implementation guarantees: no exception leaves these operations;
// failure is false with a message; a cancelled call is false with an empty
// message. Connect on a connected object closes the old connection first;
// Disconnect may be called any number of times; the destructor disconnects.
// Connect, Execute, ExecuteStreaming and Disconnect are used by one thread
// at a time; Cancel and IsConnected may come from any thread at any time and
// Cancel never waits for a running statement.
class IDbConnection {
 public:
  virtual ~IDbConnection() = default;
  virtual bool Connect(const DbConnectionInfo& info, wxString* error) = 0;
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  // Empties result->sets first, runs the SQL text (may hold several
  // statements) and stores every result set. Read the result only on true.
  virtual bool Execute(const wxString& sql, QueryResult* result, wxString* error) = 0;
  // Asks a running Execute/ExecuteStreaming to stop; harmless at any time.
  virtual void Cancel() = 0;
};

// Second base of connections that can stream; found by dynamic_cast on the
// IDbConnection.
class IDbStreamingConnection {
 public:
  virtual ~IDbStreamingConnection() = default;
  // options may be null (no limits).
  virtual bool ExecuteStreaming(const wxString& sql, IDbStreamSink* sink, const StreamingOptions* options,
                                wxString* error) = 0;
};

// A registered driver: a display name, unique in the registry ignoring
// letter case, and a factory for unconnected connections.
class IDatabaseDriver {
 public:
  virtual ~IDatabaseDriver() = default;
  virtual wxString Name() const = 0;
  // An empty pointer when the connection cannot be made.
  virtual std::shared_ptr<IDbConnection> CreateConnection() const = 0;
};
