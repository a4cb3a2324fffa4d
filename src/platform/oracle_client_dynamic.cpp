// Run-time binding of the Oracle C client library. The library is looked up
// on the first CreateContext; when it is missing, that call fails with a
// message saying so and nothing else is ever called.
//
// Records the library fills or reads are passed as zeroed buffers larger
// than any version of them, and only the leading members the driver relies
// on are read or written, at their places in the library's interface.

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "platform/oracle_client.h"

namespace {

using CreateContextFn = int (*)(unsigned, unsigned, void*, void**, void*);
using GetErrorFn = void (*)(const void*, void*);
using DestroyContextFn = int (*)(void*);
using ConnCreateFn = int (*)(const void*, const char*, uint32_t, const char*, uint32_t, const char*, uint32_t,
                             const void*, void*, void**);
using HandleFn = int (*)(void*);
using PrepareFn = int (*)(void*, int, const char*, uint32_t, const char*, uint32_t, void**);
using ExecuteFn = int (*)(void*, uint32_t, uint32_t*);
using QueryInfoFn = int (*)(void*, uint32_t, void*);
using FetchFn = int (*)(void*, int*, uint32_t*);
using QueryValueFn = int (*)(void*, uint32_t, uint32_t*, void**);
using StmtInfoFn = int (*)(void*, void*);
using RowCountFn = int (*)(void*, uint64_t*);
using Int64Fn = int64_t (*)(void*);
using Uint64Fn = uint64_t (*)(void*);
using FloatFn = float (*)(void*);
using DoubleFn = double (*)(void*);
using PtrFn = void* (*)(void*);

// Places of the members read or written (64-bit layout of the interface).
constexpr size_t kRecordSize = 1024;
// Byte offsets inside the records; each Read or Write copies sizeof(T) bytes at that offset, so
// these values fit only the 64-bit layout.
constexpr size_t kErrorCodeAt = 0;
constexpr size_t kErrorMessageAt = 8;
constexpr size_t kErrorMessageLengthAt = 16;
constexpr size_t kCommonEncodingAt = 8;
constexpr size_t kCommonNencodingAt = 16;
constexpr size_t kQueryNameAt = 0;
constexpr size_t kQueryNameLengthAt = 8;
constexpr size_t kQueryOracleTypeAt = 16;
constexpr size_t kStmtTypeAt = 16;
constexpr size_t kBytesPtrAt = 0;
constexpr size_t kBytesLengthAt = 8;

// Zero-initialised and 16-byte aligned so the library can fill its members in place and members it
// leaves alone read as zero.
struct alignas(16) Record {
  unsigned char bytes[kRecordSize] = {};
  template <typename T>
  T Read(size_t at) const {
    T value;
    std::memcpy(&value, bytes + at, sizeof(T));
    return value;
  }
  template <typename T>
  void Write(size_t at, T value) {
    std::memcpy(bytes + at, &value, sizeof(T));
  }
};

// Copies the code, message pointer and length; the message still points into library memory, which
// is why it is valid only until the next call on that context.
void FillError(const Record& record, OracleErrorRecord* error) {
  if (!error) return;
  error->code = record.Read<int32_t>(kErrorCodeAt);
  error->message = record.Read<const char*>(kErrorMessageAt);
  error->messageLength = record.Read<uint32_t>(kErrorMessageLengthAt);
}

// Handle methods return -1 without calling the library when it is not loaded or the handle is
// null; the value getters do no such checks.
class DynamicOracleClient : public OracleClient {
 public:
  explicit DynamicOracleClient(std::vector<std::string> names) : names_(std::move(names)) {}
  ~DynamicOracleClient() override {
    // The library stays loaded: its own threads may still run at exit.
  }

  int CreateContext(unsigned major, unsigned minor, OracleContext** context, OracleErrorRecord* error) override {
    if (context) *context = nullptr;
    if (!Load()) {
      if (error) {
        error->code = 0;
        // The message points into loadError_, which lives as long as this client; the code is 0
        // because no library error exists.
        error->message = loadError_.data();
        error->messageLength = static_cast<uint32_t>(loadError_.size());
      }
      return -1;
    }
    Record record;
    void* handle = nullptr;
    // Null parameters leave the library at its defaults; the context is passed back whatever rc
    // is, and the error record is read only on failure.
    const int rc = createContext_(major, minor, nullptr, &handle, record.bytes);
    if (rc < 0) FillError(record, error);
    if (context) *context = static_cast<OracleContext*>(handle);
    return rc;
  }

  void GetError(OracleContext* context, OracleErrorRecord* error) override {
    if (!error) return;
    *error = OracleErrorRecord{};
    // Before loading, or without a context, the caller gets the zeroed record: code 0, null
    // message, length 0.
    if (!loaded_ || !context) return;
    Record record;
    getError_(context, record.bytes);
    FillError(record, error);
  }

  int DestroyContext(OracleContext* context) override { return loaded_ && context ? destroyContext_(context) : -1; }

  int CreateConnection(OracleContext* context, std::string_view user, std::string_view password,
                       std::string_view connectString, const OracleConnectParams& params,
                       OracleConn** connection) override {
    if (connection) *connection = nullptr;
    if (!loaded_ || !context) return -1;
    // Owned nul-terminated copies, because the record takes C strings and a string_view need not
    // end in one; they must outlive the connCreate_ call.
    const std::string encoding(params.encoding);
    const std::string nencoding(params.nencoding);
    Record common;
    // An empty encoding is passed as null so the library chooses its own.
    common.Write<const char*>(kCommonEncodingAt, encoding.empty() ? nullptr : encoding.c_str());
    common.Write<const char*>(kCommonNencodingAt, nencoding.empty() ? nullptr : nencoding.c_str());
    // Left all zero, so every creation parameter keeps its zero value.
    Record create;
    void* handle = nullptr;
    const int rc = connCreate_(context, user.data(), static_cast<uint32_t>(user.size()), password.data(),
                               static_cast<uint32_t>(password.size()), connectString.data(),
                               static_cast<uint32_t>(connectString.size()), common.bytes, create.bytes, &handle);
    if (connection) *connection = static_cast<OracleConn*>(handle);
    return rc;
  }

  int ReleaseConnection(OracleConn* connection) override { return Call(connRelease_, connection); }
  int BreakExecution(OracleConn* connection) override { return Call(connBreak_, connection); }

  int PrepareStatement(OracleConn* connection, bool scrollable, std::string_view sql,
                       OracleStmt** statement) override {
    if (statement) *statement = nullptr;
    if (!loaded_ || !connection) return -1;
    void* handle = nullptr;
    // The null pointer and 0 are the statement tag and its length, so no tag is used.
    const int rc = prepare_(connection, scrollable ? 1 : 0, sql.data(), static_cast<uint32_t>(sql.size()), nullptr,
                            0, &handle);
    if (statement) *statement = static_cast<OracleStmt*>(handle);
    return rc;
  }

  int Execute(OracleStmt* statement, uint32_t* numQueryColumns) override {
    // Mode 0 runs the statement in the library's default execution mode.
    return loaded_ && statement ? execute_(statement, 0, numQueryColumns) : -1;
  }

  int GetQueryInfo(OracleStmt* statement, uint32_t position, OracleQueryInfo* info) override {
    if (!loaded_ || !statement) return -1;
    Record record;
    const int rc = queryInfo_(statement, position, record.bytes);
    // info is filled only on success; name points into the library's record and is read with
    // nameLength, as texts here carry explicit lengths.
    if (info && rc >= 0) {
      info->name = record.Read<const char*>(kQueryNameAt);
      info->nameLength = record.Read<uint32_t>(kQueryNameLengthAt);
      info->oracleTypeNum = record.Read<uint32_t>(kQueryOracleTypeAt);
    }
    return rc;
  }

  int Fetch(OracleStmt* statement, int* found, uint32_t* bufferRowIndex) override {
    return loaded_ && statement ? fetch_(statement, found, bufferRowIndex) : -1;
  }

  int GetQueryValue(OracleStmt* statement, uint32_t position, uint32_t* nativeType, OracleData** data) override {
    if (data) *data = nullptr;
    if (!loaded_ || !statement) return -1;
    void* value = nullptr;
    const int rc = queryValue_(statement, position, nativeType, &value);
    // data is written even on failure, when it may be null.
    if (data) *data = static_cast<OracleData*>(value);
    return rc;
  }

  int GetStatementInfo(OracleStmt* statement, OracleStatementInfo* info) override {
    if (!loaded_ || !statement) return -1;
    Record record;
    const int rc = stmtInfo_(statement, record.bytes);
    // Only the statement type is taken, for comparison with the kOracleStmt constants.
    if (info && rc >= 0) info->statementType = record.Read<uint16_t>(kStmtTypeAt);
    return rc;
  }

  int GetRowCount(OracleStmt* statement, uint64_t* count) override {
    return loaded_ && statement ? rowCount_(statement, count) : -1;
  }

  int ReleaseStatement(OracleStmt* statement) override { return Call(stmtRelease_, statement); }

  // A value record starts with its NULL flag (an int).
  bool IsNull(OracleData* data) override {
    // Null data counts as NULL; otherwise the leading int of the value record decides.
    if (!data) return true;
    int isNull = 0;
    std::memcpy(&isNull, data, sizeof isNull);
    return isNull != 0;
  }
  // These getters check neither loaded_ nor data, so they must only receive data from a successful
  // GetQueryValue of the matching native type.
  int64_t GetInt64(OracleData* data) override { return getInt64_(data); }
  uint64_t GetUint64(OracleData* data) override { return getUint64_(data); }
  float GetFloat(OracleData* data) override { return getFloat_(data); }
  double GetDouble(OracleData* data) override { return getDouble_(data); }

  OracleBytes GetBytes(OracleData* data) override {
    OracleBytes out;
    const void* bytes = getBytes_(data);
    // A null result gives an empty OracleBytes; otherwise ptr refers to the library's buffer
    // rather than a copy.
    if (!bytes) return out;
    std::memcpy(&out.ptr, static_cast<const char*>(bytes) + kBytesPtrAt, sizeof out.ptr);
    std::memcpy(&out.length, static_cast<const char*>(bytes) + kBytesLengthAt, sizeof out.length);
    return out;
  }

  OracleTimestamp GetTimestamp(OracleData* data) override {
    OracleTimestamp out;
    const auto* ts = static_cast<const unsigned char*>(getTimestamp_(data));
    if (!ts) return out;
    // Read field by field: the year as two bytes at 0, month to second one byte each at 2 to 6,
    // nanoseconds as four bytes at 8, and the time-zone hour and minute offsets as signed bytes at
    // 12 and 13.
    std::memcpy(&out.year, ts, sizeof out.year);
    out.month = ts[2];
    out.day = ts[3];
    out.hour = ts[4];
    out.minute = ts[5];
    out.second = ts[6];
    std::memcpy(&out.fsecond, ts + 8, sizeof out.fsecond);
    out.tzHourOffset = static_cast<int8_t>(ts[12]);
    out.tzMinuteOffset = static_cast<int8_t>(ts[13]);
    return out;
  }

 private:
  template <typename Handle>
  int Call(HandleFn fn, Handle* handle) {
    // Shared by the release and break calls, which take only a handle.
    return loaded_ && handle ? fn(handle) : -1;
  }

  template <typename Fn>
  bool Bind(void* library, const char* symbol, Fn* out, std::string* missing) {
    void* address = dlsym(library, symbol);
    if (!address) {
      // Only the first missing symbol is kept, so the message names one symbol even when several
      // are absent.
      if (missing->empty()) *missing = symbol;
      return false;
    }
    *out = reinterpret_cast<Fn>(address);
    return true;
  }

  bool Load() {
    // Loading runs at most once per client, even with concurrent callers; a failed load is never
    // retried, so later calls keep reporting the same loadError_.
    std::call_once(loadOnce_, [this] { loaded_ = LoadLibrary(); });
    return loaded_;
  }

  bool LoadLibrary() {
    void* library = nullptr;
    std::string loadedName;
    for (const std::string& name : names_) {
      // RTLD_NOW resolves the library's own dependencies at once, so a broken install fails here
      // rather than on a later call; RTLD_LOCAL keeps its symbols out of the global namespace; the
      // first name that opens wins.
      library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library) {
        loadedName = name;
        break;
      }
    }
    if (!library) {
      std::string tried;
      for (const std::string& name : names_) {
        if (!tried.empty()) tried += ", ";
        tried += name;
      }
      // Lists every name tried, or "nothing" when names_ is empty.
      loadError_ = "Oracle client library was not found (tried " + (tried.empty() ? std::string("nothing") : tried) +
                   "). Install the Oracle client and ODPI-C.";
      return false;
    }
    std::string missing;
    bool ok = true;
    // &= evaluates every Bind, so all pointers are tried, and any single failure fails the whole
    // load.
    ok &= Bind(library, "dpiContext_createWithParams", &createContext_, &missing);
    ok &= Bind(library, "dpiContext_getError", &getError_, &missing);
    ok &= Bind(library, "dpiContext_destroy", &destroyContext_, &missing);
    ok &= Bind(library, "dpiConn_create", &connCreate_, &missing);
    ok &= Bind(library, "dpiConn_release", &connRelease_, &missing);
    ok &= Bind(library, "dpiConn_breakExecution", &connBreak_, &missing);
    ok &= Bind(library, "dpiConn_prepareStmt", &prepare_, &missing);
    ok &= Bind(library, "dpiStmt_execute", &execute_, &missing);
    ok &= Bind(library, "dpiStmt_getQueryInfo", &queryInfo_, &missing);
    ok &= Bind(library, "dpiStmt_fetch", &fetch_, &missing);
    ok &= Bind(library, "dpiStmt_getQueryValue", &queryValue_, &missing);
    ok &= Bind(library, "dpiStmt_getInfo", &stmtInfo_, &missing);
    ok &= Bind(library, "dpiStmt_getRowCount", &rowCount_, &missing);
    ok &= Bind(library, "dpiStmt_release", &stmtRelease_, &missing);
    ok &= Bind(library, "dpiData_getInt64", &getInt64_, &missing);
    ok &= Bind(library, "dpiData_getUint64", &getUint64_, &missing);
    ok &= Bind(library, "dpiData_getFloat", &getFloat_, &missing);
    ok &= Bind(library, "dpiData_getDouble", &getDouble_, &missing);
    ok &= Bind(library, "dpiData_getBytes", &getBytes_, &missing);
    ok &= Bind(library, "dpiData_getTimestamp", &getTimestamp_, &missing);
    if (!ok) {
      loadError_ = "Oracle client library " + loadedName + " is not usable: it has no " + missing + ".";
      // A library lacking a symbol is closed and loaded_ stays false, so no bound pointer is ever
      // called.
      dlclose(library);
      return false;
    }
    return true;
  }

  // Set by the constructor and read only by LoadLibrary.
  std::vector<std::string> names_;
  std::once_flag loadOnce_;
  // Written once inside call_once; handle methods test it before calling any pointer.
  bool loaded_ = false;
  std::string loadError_;

  CreateContextFn createContext_ = nullptr;
  GetErrorFn getError_ = nullptr;
  DestroyContextFn destroyContext_ = nullptr;
  ConnCreateFn connCreate_ = nullptr;
  HandleFn connRelease_ = nullptr;
  HandleFn connBreak_ = nullptr;
  PrepareFn prepare_ = nullptr;
  ExecuteFn execute_ = nullptr;
  QueryInfoFn queryInfo_ = nullptr;
  FetchFn fetch_ = nullptr;
  QueryValueFn queryValue_ = nullptr;
  StmtInfoFn stmtInfo_ = nullptr;
  RowCountFn rowCount_ = nullptr;
  HandleFn stmtRelease_ = nullptr;
  Int64Fn getInt64_ = nullptr;
  Uint64Fn getUint64_ = nullptr;
  FloatFn getFloat_ = nullptr;
  DoubleFn getDouble_ = nullptr;
  PtrFn getBytes_ = nullptr;
  PtrFn getTimestamp_ = nullptr;
};

}  // namespace

// Tried in this order, the versioned name first.
std::vector<std::string> DefaultOracleClientLibraryNames() { return {"libodpic.so.6", "libodpic.so"}; }

std::shared_ptr<OracleClient> CreateDynamicOracleClient(std::vector<std::string> libraryNames) {
  return std::make_shared<DynamicOracleClient>(std::move(libraryNames));
}

std::shared_ptr<OracleClient> DefaultOracleClient() {
  // Created once as a function-local static, which is thread-safe, so all callers share one
  // library load and one load error.
  static const std::shared_ptr<OracleClient> client = CreateDynamicOracleClient(DefaultOracleClientLibraryNames());
  return client;
}
