#pragma once

// A scripted stand-in for the Oracle client library. It plays back result
// sets, errors, time-outs and breaks the way the real client reports them,
// and records what it was asked, so that the driver can be tested without a
// server. Thread-safe; a statement may block until a break arrives.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/oracle_client.h"

struct FakeOracleError {
  int32_t code = 0;
  std::string message;  // UTF-8; empty plays back an error without a text
};

// What the real client reports on a break.
FakeOracleError FakeOracleBreakError();

struct FakeOracleValue {
  uint32_t nativeType = kOracleNativeBytes;
  bool isNull = false;
  bool noData = false;  // GetQueryValue succeeds but hands back no data
  int64_t int64Value = 0;
  uint64_t uint64Value = 0;
  float floatValue = 0;
  double doubleValue = 0;
  std::string bytes;
  OracleTimestamp timestamp;

  static FakeOracleValue Null(uint32_t nativeType = kOracleNativeBytes);
  static FakeOracleValue Text(std::string text);
  static FakeOracleValue Int64(int64_t value);
  static FakeOracleValue Uint64(uint64_t value);
  static FakeOracleValue Float(float value);
  static FakeOracleValue Double(double value);
  static FakeOracleValue Timestamp(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                   uint8_t second, uint32_t nanoseconds = 0);
  static FakeOracleValue Other(uint32_t nativeType);
};

struct FakeOracleColumn {
  std::string name;  // UTF-8
  uint32_t oracleType = kOracleTypeVarchar;
};

using FakeOracleRow = std::vector<FakeOracleValue>;

// What one statement does.
struct FakeOracleStatement {
  std::vector<FakeOracleColumn> columns;  // empty: not a query
  std::vector<FakeOracleRow> rows;
  // Rows made on demand after `rows`: rowGenerator(i) for i from 0 while i < generatedRows.
  std::function<FakeOracleRow(uint64_t)> rowGenerator;
  uint64_t generatedRows = 0;

  uint16_t statementType = kOracleStmtSelect;
  uint64_t rowCount = 0;
  bool statementInfoFails = false;
  bool rowCountFails = false;

  std::optional<FakeOracleError> prepareError;
  std::optional<FakeOracleError> executeError;
  bool prepareGivesNoStatement = false;  // success without a statement

  // The fetch of row `failFetchAt` (0-based) fails with `fetchError`.
  int64_t failFetchAt = -1;
  FakeOracleError fetchError;
  // GetQueryValue of (row, column) fails with `valueError`.
  int64_t failValueRow = -1;
  uint32_t failValueColumn = 0;
  FakeOracleError valueError;

  // Long statements: block in Execute, or before fetching row `blockAtFetch`,
  // until a break arrives; then fail with the break error.
  bool blockInExecute = false;
  int64_t blockAtFetch = -1;
};

// What the fake was asked by CreateConnection.
struct FakeOracleConnectCall {
  std::string user;
  std::string password;
  std::string connectString;
  std::string encoding;
  std::string nencoding;
};

class FakeOracleClient : public OracleClient {
 public:
  FakeOracleClient();
  ~FakeOracleClient() override;

  // --- Script (set before use) ---
  // CreateContext fails with this error (an empty message plays back a
  // failure without a text).
  std::optional<FakeOracleError> contextError;
  // CreateContext succeeds but gives no context.
  bool contextGivesNothing = false;
  // CreateConnection fails with this error.
  std::optional<FakeOracleError> connectError;
  bool connectGivesNothing = false;
  // Statements by exact SQL text; any other text plays `defaultStatement`.
  void AddStatement(const std::string& sql, FakeOracleStatement statement);
  FakeOracleStatement defaultStatement;
  // Called inside BreakExecution, before the break is delivered (may block).
  std::function<void()> onBreak;

  // --- Records ---
  std::vector<FakeOracleConnectCall> ConnectCalls() const;
  std::vector<std::string> PreparedSql() const;
  unsigned LastMajorVersion() const;
  unsigned LastMinorVersion() const;
  int BreakCount() const;
  int LiveContexts() const;
  int LiveConnections() const;
  int LiveStatements() const;
  // Faults of the caller: a handle used after its release, a connection
  // released while a break on it was in progress, and so on.
  std::vector<std::string> Violations() const;
  // Blocks until a statement is waiting for a break (or the time passes).
  bool WaitUntilBlocked(int timeoutMs);

  // --- OracleClient ---
  int CreateContext(unsigned majorVersion, unsigned minorVersion, OracleContext** context,
                    OracleErrorRecord* error) override;
  void GetError(OracleContext* context, OracleErrorRecord* error) override;
  int DestroyContext(OracleContext* context) override;
  int CreateConnection(OracleContext* context, std::string_view user, std::string_view password,
                       std::string_view connectString, const OracleConnectParams& params,
                       OracleConn** connection) override;
  int ReleaseConnection(OracleConn* connection) override;
  int BreakExecution(OracleConn* connection) override;
  int PrepareStatement(OracleConn* connection, bool scrollable, std::string_view sql,
                       OracleStmt** statement) override;
  int Execute(OracleStmt* statement, uint32_t* numQueryColumns) override;
  int GetQueryInfo(OracleStmt* statement, uint32_t position, OracleQueryInfo* info) override;
  int Fetch(OracleStmt* statement, int* found, uint32_t* bufferRowIndex) override;
  int GetQueryValue(OracleStmt* statement, uint32_t position, uint32_t* nativeType, OracleData** data) override;
  int GetStatementInfo(OracleStmt* statement, OracleStatementInfo* info) override;
  int GetRowCount(OracleStmt* statement, uint64_t* count) override;
  int ReleaseStatement(OracleStmt* statement) override;
  bool IsNull(OracleData* data) override;
  int64_t GetInt64(OracleData* data) override;
  uint64_t GetUint64(OracleData* data) override;
  float GetFloat(OracleData* data) override;
  double GetDouble(OracleData* data) override;
  OracleBytes GetBytes(OracleData* data) override;
  OracleTimestamp GetTimestamp(OracleData* data) override;

 private:
  struct Context;
  struct Conn;
  struct Stmt;
  struct Data;

  Context* FindContext(OracleContext* context);
  Conn* FindConn(OracleConn* connection, const char* call);
  Stmt* FindStmt(OracleStmt* statement, const char* call);
  int Fail(Context* context, const FakeOracleError& error);
  bool WaitForBreak(std::unique_lock<std::mutex>& lock, Conn* conn, int breaksBefore);
  void Violation(std::string text);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, FakeOracleStatement> statements_;
  std::set<Context*> contexts_;
  std::set<Conn*> conns_;
  std::set<Stmt*> stmts_;
  std::vector<std::unique_ptr<Context>> allContexts_;
  std::vector<std::unique_ptr<Conn>> allConns_;
  std::vector<std::unique_ptr<Stmt>> allStmts_;
  std::vector<FakeOracleConnectCall> connectCalls_;
  std::vector<std::string> preparedSql_;
  std::vector<std::string> violations_;
  unsigned lastMajor_ = 0;
  unsigned lastMinor_ = 0;
  int breakCount_ = 0;
  int blocked_ = 0;
  std::string contextErrorText_;
};
