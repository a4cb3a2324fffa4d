/*
 * Emulates an Oracle client library for driver tests. Each SQL text maps to a script that decides
 * how prepare, execute, fetch and value reads answer. Handles are internal Context, Conn and Stmt
 * pointers cast to the opaque client types. The owning vectors keep every object alive until the
 * fake goes, while the live sets say which are open. One mutex guards all state. The condition
 * variable changed_ carries blocked statements, breaks and WaitUntilBlocked between threads.
 * Misuse is recorded in violations_ for the test to read.
 */
#include "support/oracle_client_fake.h"

#include <chrono>

namespace {

// A statement that waits for a break gives up after this long, so that a
// driver that never breaks fails its test instead of hanging it.
constexpr auto kBreakWaitLimit = std::chrono::seconds(10);

}  // namespace

// The error that a statement blocked in Execute or Fetch fails with once its wait ends.
FakeOracleError FakeOracleBreakError() { return {1013, "ORA-01013: user requested cancel of current operation"}; }

// Keeps the native type, so GetQueryValue still reports the column's type while IsNull answers
// true.
FakeOracleValue FakeOracleValue::Null(uint32_t nativeType) {
  FakeOracleValue v;
  v.nativeType = nativeType;
  v.isNull = true;
  return v;
}

FakeOracleValue FakeOracleValue::Text(std::string text) {
  FakeOracleValue v;
  v.nativeType = kOracleNativeBytes;
  v.bytes = std::move(text);
  return v;
}

FakeOracleValue FakeOracleValue::Int64(int64_t value) {
  FakeOracleValue v;
  v.nativeType = kOracleNativeInt64;
  v.int64Value = value;
  return v;
}

FakeOracleValue FakeOracleValue::Uint64(uint64_t value) {
  FakeOracleValue v;
  v.nativeType = kOracleNativeUint64;
  v.uint64Value = value;
  return v;
}

FakeOracleValue FakeOracleValue::Float(float value) {
  FakeOracleValue v;
  v.nativeType = kOracleNativeFloat;
  v.floatValue = value;
  return v;
}

FakeOracleValue FakeOracleValue::Double(double value) {
  FakeOracleValue v;
  v.nativeType = kOracleNativeDouble;
  v.doubleValue = value;
  return v;
}

FakeOracleValue FakeOracleValue::Timestamp(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                           uint8_t second, uint32_t nanoseconds) {
  FakeOracleValue v;
  v.nativeType = kOracleNativeTimestamp;
  v.timestamp.year = year;
  v.timestamp.month = month;
  v.timestamp.day = day;
  v.timestamp.hour = hour;
  v.timestamp.minute = minute;
  v.timestamp.second = second;
  v.timestamp.fsecond = nanoseconds;
  return v;
}

FakeOracleValue FakeOracleValue::Other(uint32_t nativeType) {
  FakeOracleValue v;
  v.nativeType = nativeType;
  return v;
}

// Holds the last failure on this context, which GetError reads back; each Fail overwrites it.
struct FakeOracleClient::Context {
  FakeOracleError lastError;
};

// breaks counts finished BreakExecution calls and is what a blocked statement waits on.
// breaksInProgress counts calls between their two locked sections, so a release in that gap is
// reported.
struct FakeOracleClient::Conn {
  Context* context = nullptr;
  int breaks = 0;
  int breaksInProgress = 0;
};

// The OracleData handle. It points into its statement's current row, so each Fetch repoints it and
// the value it shows changes with the row.
struct FakeOracleClient::Data {
  const FakeOracleValue* value = nullptr;
};

// The script is copied at prepare time, so a later AddStatement for the same SQL leaves an open
// statement unchanged.
struct FakeOracleClient::Stmt {
  Conn* conn = nullptr;
  FakeOracleStatement script;
  bool executed = false;
  uint64_t nextRow = 0;
  FakeOracleRow current;
  std::vector<Data> values;
};

FakeOracleClient::FakeOracleClient() = default;
FakeOracleClient::~FakeOracleClient() = default;

// Keyed by the exact SQL text; a second call with the same text replaces the first script.
void FakeOracleClient::AddStatement(const std::string& sql, FakeOracleStatement statement) {
  std::lock_guard lock(mutex_);
  statements_[sql] = std::move(statement);
}

std::vector<FakeOracleConnectCall> FakeOracleClient::ConnectCalls() const {
  std::lock_guard lock(mutex_);
  return connectCalls_;
}

std::vector<std::string> FakeOracleClient::PreparedSql() const {
  std::lock_guard lock(mutex_);
  return preparedSql_;
}

unsigned FakeOracleClient::LastMajorVersion() const {
  std::lock_guard lock(mutex_);
  return lastMajor_;
}

unsigned FakeOracleClient::LastMinorVersion() const {
  std::lock_guard lock(mutex_);
  return lastMinor_;
}

int FakeOracleClient::BreakCount() const {
  std::lock_guard lock(mutex_);
  return breakCount_;
}

int FakeOracleClient::LiveContexts() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(contexts_.size());
}

int FakeOracleClient::LiveConnections() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(conns_.size());
}

int FakeOracleClient::LiveStatements() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(stmts_.size());
}

std::vector<std::string> FakeOracleClient::Violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

// Lets a test on another thread wait until some statement is inside WaitForBreak before it breaks;
// false when the timeout passes first.
bool FakeOracleClient::WaitUntilBlocked(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return blocked_ > 0; });
}

// Callers hold mutex_; it takes no lock itself.
void FakeOracleClient::Violation(std::string text) { violations_.push_back(std::move(text)); }

// The owning vector frees no context before the fake goes, so a destroyed handle's address never
// comes back for a new context and a stale handle cannot match a live one. No violation is
// recorded here; callers do that with their own wording.
FakeOracleClient::Context* FakeOracleClient::FindContext(OracleContext* context) {
  auto* c = reinterpret_cast<Context*>(context);
  return contexts_.count(c) ? c : nullptr;
}

FakeOracleClient::Conn* FakeOracleClient::FindConn(OracleConn* connection, const char* call) {
  auto* c = reinterpret_cast<Conn*>(connection);
  if (!conns_.count(c)) {
    Violation(std::string(call) + " on a connection that is not open");
    return nullptr;
  }
  return c;
}

FakeOracleClient::Stmt* FakeOracleClient::FindStmt(OracleStmt* statement, const char* call) {
  auto* s = reinterpret_cast<Stmt*>(statement);
  if (!stmts_.count(s)) {
    Violation(std::string(call) + " on a statement that is not open");
    return nullptr;
  }
  return s;
}

// Stores the error where GetError finds it and returns -1. With a null context the call still
// returns -1, but no error is stored.
int FakeOracleClient::Fail(Context* context, const FakeOracleError& error) {
  if (context) context->lastError = error;
  return -1;
}

// The caller passes the break count it saw on entry, so only a later break ends the wait: with
// breaks at 2, it ends when BreakExecution makes it 3. wait_for releases the mutex while waiting,
// and the notify wakes WaitUntilBlocked. After kBreakWaitLimit it records a violation and returns
// false.
bool FakeOracleClient::WaitForBreak(std::unique_lock<std::mutex>& lock, Conn* conn, int breaksBefore) {
  ++blocked_;
  changed_.notify_all();
  const bool broken = changed_.wait_for(lock, kBreakWaitLimit, [&] { return conn->breaks > breaksBefore; });
  --blocked_;
  if (!broken) Violation("a blocked statement saw no break");
  return broken;
}

// The requested versions are recorded before any failure. contextErrorText_ keeps the message
// inside the fake, so error->message stays valid after the call; an empty message is given as a
// null pointer with length 0. When contextGivesNothing is set, the call succeeds with a null
// handle.
int FakeOracleClient::CreateContext(unsigned majorVersion, unsigned minorVersion, OracleContext** context,
                                    OracleErrorRecord* error) {
  std::lock_guard lock(mutex_);
  lastMajor_ = majorVersion;
  lastMinor_ = minorVersion;
  if (context) *context = nullptr;
  if (contextError) {
    contextErrorText_ = contextError->message;
    if (error) {
      error->code = contextError->code;
      error->message = contextErrorText_.empty() ? nullptr : contextErrorText_.data();
      error->messageLength = static_cast<uint32_t>(contextErrorText_.size());
    }
    return -1;
  }
  if (contextGivesNothing) return 0;
  allContexts_.push_back(std::make_unique<Context>());
  Context* created = allContexts_.back().get();
  contexts_.insert(created);
  if (context) *context = reinterpret_cast<OracleContext*>(created);
  return 0;
}

// The record is cleared first, so an unknown context leaves code 0 and no message. The message
// points at the context's lastError and changes at its next failure.
void FakeOracleClient::GetError(OracleContext* context, OracleErrorRecord* error) {
  std::lock_guard lock(mutex_);
  if (!error) return;
  *error = OracleErrorRecord{};
  Context* c = FindContext(context);
  if (!c) {
    Violation("GetError on a context that is not open");
    return;
  }
  error->code = c->lastError.code;
  error->message = c->lastError.message.empty() ? nullptr : c->lastError.message.data();
  error->messageLength = static_cast<uint32_t>(c->lastError.message.size());
}

int FakeOracleClient::DestroyContext(OracleContext* context) {
  std::lock_guard lock(mutex_);
  Context* c = FindContext(context);
  if (!c) {
    Violation("DestroyContext on a context that is not open");
    return -1;
  }
  // Each connection still open on the context is reported, but the context is destroyed
  // regardless.
  for (Conn* conn : conns_) {
    if (conn->context == c) Violation("context destroyed before its connection was released");
  }
  contexts_.erase(c);
  return 0;
}

int FakeOracleClient::CreateConnection(OracleContext* context, std::string_view user, std::string_view password,
                                       std::string_view connectString, const OracleConnectParams& params,
                                       OracleConn** connection) {
  std::lock_guard lock(mutex_);
  if (connection) *connection = nullptr;
  Context* c = FindContext(context);
  if (!c) {
    Violation("CreateConnection on a context that is not open");
    return -1;
  }
  // Recorded before the error checks, so ConnectCalls also lists failing attempts.
  connectCalls_.push_back({std::string(user), std::string(password), std::string(connectString),
                           std::string(params.encoding), std::string(params.nencoding)});
  // connectError fails through the context, so GetError on it returns that error.
  // connectGivesNothing succeeds with a null handle.
  if (connectError) return Fail(c, *connectError);
  if (connectGivesNothing) return 0;
  allConns_.push_back(std::make_unique<Conn>());
  Conn* created = allConns_.back().get();
  created->context = c;
  conns_.insert(created);
  if (connection) *connection = reinterpret_cast<OracleConn*>(created);
  return 0;
}

int FakeOracleClient::ReleaseConnection(OracleConn* connection) {
  std::lock_guard lock(mutex_);
  Conn* conn = FindConn(connection, "ReleaseConnection");
  if (!conn) return -1;
  if (conn->breaksInProgress > 0) Violation("connection released while a break on it was in progress");
  // Each statement still open is reported, yet the connection is released anyway.
  for (Stmt* stmt : stmts_) {
    if (stmt->conn == conn) Violation("connection released before its statement");
  }
  conns_.erase(conn);
  return 0;
}

// The lock is dropped around onBreak, so the callback can call back into the fake, for example to
// release the connection, without deadlock. conn stays a valid object after such a release because
// allConns_ still owns it, and the live set is checked afterwards.
int FakeOracleClient::BreakExecution(OracleConn* connection) {
  Conn* conn;
  {
    std::lock_guard lock(mutex_);
    conn = FindConn(connection, "BreakExecution");
    if (!conn) return -1;
    ++conn->breaksInProgress;
  }
  if (onBreak) onBreak();
  std::lock_guard lock(mutex_);
  --conn->breaksInProgress;
  if (!conns_.count(conn)) Violation("connection released while a break on it was in progress");
  // The count is raised and waiters are woken only after the callback, so a blocked statement
  // fails only once onBreak has run.
  ++conn->breaks;
  ++breakCount_;
  changed_.notify_all();
  return 0;
}

int FakeOracleClient::PrepareStatement(OracleConn* connection, bool scrollable, std::string_view sql,
                                       OracleStmt** statement) {
  std::lock_guard lock(mutex_);
  if (statement) *statement = nullptr;
  Conn* conn = FindConn(connection, "PrepareStatement");
  if (!conn) return -1;
  // Every prepared text is recorded, also when prepare then fails. Text with no script uses
  // defaultStatement.
  preparedSql_.emplace_back(sql);
  auto it = statements_.find(std::string(sql));
  const FakeOracleStatement& script = it != statements_.end() ? it->second : defaultStatement;
  if (script.prepareError) return Fail(conn->context, *script.prepareError);
  if (script.prepareGivesNoStatement) return 0;
  allStmts_.push_back(std::make_unique<Stmt>());
  Stmt* created = allStmts_.back().get();
  created->conn = conn;
  created->script = script;
  stmts_.insert(created);
  if (statement) *statement = reinterpret_cast<OracleStmt*>(created);
  return 0;
}

int FakeOracleClient::Execute(OracleStmt* statement, uint32_t* numQueryColumns) {
  std::unique_lock lock(mutex_);
  Stmt* stmt = FindStmt(statement, "Execute");
  if (!stmt) return -1;
  Context* context = stmt->conn->context;
  if (stmt->script.blockInExecute) {
    // The count is read at entry. The statement fails with the break error whether the break came
    // or the wait timed out.
    WaitForBreak(lock, stmt->conn, stmt->conn->breaks);
    return Fail(context, FakeOracleBreakError());
  }
  if (stmt->script.executeError) return Fail(context, *stmt->script.executeError);
  stmt->executed = true;
  // One value slot per scripted column, each unset until the first Fetch points it at a row.
  stmt->values.assign(stmt->script.columns.size(), Data{});
  if (numQueryColumns) *numQueryColumns = static_cast<uint32_t>(stmt->script.columns.size());
  return 0;
}

int FakeOracleClient::GetQueryInfo(OracleStmt* statement, uint32_t position, OracleQueryInfo* info) {
  std::lock_guard lock(mutex_);
  Stmt* stmt = FindStmt(statement, "GetQueryInfo");
  if (!stmt) return -1;
  // Positions are 1-based, so position 1 is columns[0]; 0 or a position past the count fails.
  if (position < 1 || position > stmt->script.columns.size()) {
    return Fail(stmt->conn->context, {1028, "DPI-1028: query position " + std::to_string(position) + " is invalid"});
  }
  const FakeOracleColumn& column = stmt->script.columns[position - 1];
  if (info) {
    info->name = column.name.empty() ? nullptr : column.name.data();
    info->nameLength = static_cast<uint32_t>(column.name.size());
    info->oracleTypeNum = column.oracleType;
  }
  return 0;
}

int FakeOracleClient::Fetch(OracleStmt* statement, int* found, uint32_t* bufferRowIndex) {
  std::unique_lock lock(mutex_);
  Stmt* stmt = FindStmt(statement, "Fetch");
  if (!stmt) return -1;
  Context* context = stmt->conn->context;
  if (!stmt->executed) return Fail(context, {1029, "DPI-1029: no query has been executed"});
  const FakeOracleStatement& script = stmt->script;
  const int64_t row = static_cast<int64_t>(stmt->nextRow);
  // Checked before the end-of-rows test and without advancing nextRow. A block or failure at the
  // row just past the last still happens, and the next call hits the same row again.
  if (script.blockAtFetch == row) {
    WaitForBreak(lock, stmt->conn, stmt->conn->breaks);
    return Fail(context, FakeOracleBreakError());
  }
  if (script.failFetchAt == row) return Fail(context, script.fetchError);
  // Scripted rows come first, then generatedRows from the generator, counted only when a generator
  // is set. With 2 rows and 3 generated, rows 0 and 1 are scripted and rows 2 to 4 come from
  // generator(0) to generator(2).
  const uint64_t total = script.rows.size() + (script.rowGenerator ? script.generatedRows : 0);
  if (stmt->nextRow >= total) {
    if (found) *found = 0;
    return 0;
  }
  stmt->current = stmt->nextRow < script.rows.size() ? script.rows[stmt->nextRow]
                                                     : script.rowGenerator(stmt->nextRow - script.rows.size());
  // A short row is padded with nulls to the column count, so every value slot below has a cell to
  // point at.
  stmt->current.resize(script.columns.size(), FakeOracleValue::Null());
  ++stmt->nextRow;
  for (size_t i = 0; i < stmt->values.size(); ++i) stmt->values[i].value = &stmt->current[i];
  if (found) *found = 1;
  if (bufferRowIndex) *bufferRowIndex = 0;
  return 0;
}

int FakeOracleClient::GetQueryValue(OracleStmt* statement, uint32_t position, uint32_t* nativeType,
                                    OracleData** data) {
  std::lock_guard lock(mutex_);
  if (data) *data = nullptr;
  Stmt* stmt = FindStmt(statement, "GetQueryValue");
  if (!stmt) return -1;
  Context* context = stmt->conn->context;
  // nextRow of 0 means no row has been fetched yet, and nextRow-1 is the row just fetched. So
  // failValueRow 0 with column 2 fails the second value of the first row.
  if (position < 1 || position > stmt->values.size() || stmt->nextRow == 0) {
    return Fail(context, {1028, "DPI-1028: query position " + std::to_string(position) + " is invalid"});
  }
  if (stmt->script.failValueRow == static_cast<int64_t>(stmt->nextRow - 1) &&
      stmt->script.failValueColumn == position) {
    return Fail(context, stmt->script.valueError);
  }
  Data& value = stmt->values[position - 1];
  if (nativeType) *nativeType = value.value->nativeType;
  // A noData value reports its native type but leaves data null, which IsNull then reads as null.
  if (data && !value.value->noData) *data = reinterpret_cast<OracleData*>(&value);
  return 0;
}

int FakeOracleClient::GetStatementInfo(OracleStmt* statement, OracleStatementInfo* info) {
  std::lock_guard lock(mutex_);
  Stmt* stmt = FindStmt(statement, "GetStatementInfo");
  if (!stmt) return -1;
  if (stmt->script.statementInfoFails) return Fail(stmt->conn->context, {1002, "DPI-1002: invalid statement"});
  if (info) info->statementType = stmt->script.statementType;
  return 0;
}

int FakeOracleClient::GetRowCount(OracleStmt* statement, uint64_t* count) {
  std::lock_guard lock(mutex_);
  Stmt* stmt = FindStmt(statement, "GetRowCount");
  if (!stmt) return -1;
  if (stmt->script.rowCountFails) return Fail(stmt->conn->context, {1002, "DPI-1002: invalid statement"});
  if (count) *count = stmt->script.rowCount;
  return 0;
}

int FakeOracleClient::ReleaseStatement(OracleStmt* statement) {
  std::lock_guard lock(mutex_);
  Stmt* stmt = FindStmt(statement, "ReleaseStatement");
  if (!stmt) return -1;
  stmts_.erase(stmt);
  return 0;
}

bool FakeOracleClient::IsNull(OracleData* data) {
  std::lock_guard lock(mutex_);
  return !data || reinterpret_cast<Data*>(data)->value->isNull;
}

// Returns the matching field without checking the value's native type.
int64_t FakeOracleClient::GetInt64(OracleData* data) {
  std::lock_guard lock(mutex_);
  return reinterpret_cast<Data*>(data)->value->int64Value;
}

uint64_t FakeOracleClient::GetUint64(OracleData* data) {
  std::lock_guard lock(mutex_);
  return reinterpret_cast<Data*>(data)->value->uint64Value;
}

float FakeOracleClient::GetFloat(OracleData* data) {
  std::lock_guard lock(mutex_);
  return reinterpret_cast<Data*>(data)->value->floatValue;
}

double FakeOracleClient::GetDouble(OracleData* data) {
  std::lock_guard lock(mutex_);
  return reinterpret_cast<Data*>(data)->value->doubleValue;
}

// The bytes point into the current row and are replaced by the next Fetch.
OracleBytes FakeOracleClient::GetBytes(OracleData* data) {
  std::lock_guard lock(mutex_);
  const std::string& bytes = reinterpret_cast<Data*>(data)->value->bytes;
  return {bytes.data(), static_cast<uint32_t>(bytes.size())};
}

OracleTimestamp FakeOracleClient::GetTimestamp(OracleData* data) {
  std::lock_guard lock(mutex_);
  return reinterpret_cast<Data*>(data)->value->timestamp;
}
