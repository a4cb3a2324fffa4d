#pragma once

// Our own thin layer over the Oracle C client (ODPI-C): exactly the calls the
// Oracle driver makes, with their arguments and the results it relies on.
// Two backends: the run-time binding of the real library (dlopen, so the
// program starts without it) and a scripted fake for the tests.
//
// Conventions follow the library: calls return 0 or more on success and a
// negative value on failure; the failure is then read with GetError. Texts
// are UTF-8 with explicit byte lengths.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Opaque handles; each backend knows what they point to.
struct OracleContext;
struct OracleConn;
struct OracleStmt;
struct OracleData;

// The last error of a context. `message` stays valid until the next call on
// that context.
struct OracleErrorRecord {
  int32_t code = 0;
  const char* message = nullptr;
  uint32_t messageLength = 0;
};

struct OracleQueryInfo {
  const char* name = nullptr;
  uint32_t nameLength = 0;
  uint32_t oracleTypeNum = 0;  // the Oracle type number the library reports
};

struct OracleStatementInfo {
  uint16_t statementType = 0;
};

struct OracleTimestamp {
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint32_t fsecond = 0;  // nanoseconds
  int8_t tzHourOffset = 0;
  int8_t tzMinuteOffset = 0;
};

struct OracleBytes {
  const char* ptr = nullptr;
  uint32_t length = 0;
};

// Parameters of a new connection; everything not named here is zero
// (default authentication, no pooling).
struct OracleConnectParams {
  std::string_view encoding;
  std::string_view nencoding;
};

// Interface version the driver is written against.
inline constexpr unsigned kOracleClientMajorVersion = 6;
inline constexpr unsigned kOracleClientMinorVersion = 0;

// Native type numbers of fetched values.
inline constexpr uint32_t kOracleNativeInt64 = 3000;
inline constexpr uint32_t kOracleNativeUint64 = 3001;
inline constexpr uint32_t kOracleNativeFloat = 3002;
inline constexpr uint32_t kOracleNativeDouble = 3003;
inline constexpr uint32_t kOracleNativeBytes = 3004;
inline constexpr uint32_t kOracleNativeTimestamp = 3005;
inline constexpr uint32_t kOracleNativeLob = 3008;

// Oracle type numbers the tests use when describing columns.
inline constexpr uint32_t kOracleTypeVarchar = 2001;
inline constexpr uint32_t kOracleTypeNativeFloat = 2007;
inline constexpr uint32_t kOracleTypeNativeDouble = 2008;
inline constexpr uint32_t kOracleTypeNumber = 2010;
inline constexpr uint32_t kOracleTypeDate = 2011;
inline constexpr uint32_t kOracleTypeTimestamp = 2012;
inline constexpr uint32_t kOracleTypeClob = 2017;

// Statement types that change rows.
inline constexpr uint16_t kOracleStmtSelect = 1;
inline constexpr uint16_t kOracleStmtUpdate = 2;
inline constexpr uint16_t kOracleStmtDelete = 3;
inline constexpr uint16_t kOracleStmtInsert = 4;
inline constexpr uint16_t kOracleStmtCreate = 5;
inline constexpr uint16_t kOracleStmtMerge = 16;

class OracleClient {
 public:
  virtual ~OracleClient() = default;

  // Context. When it cannot be created (the library is missing, say) the
  // result is negative and `error` holds the reason.
  virtual int CreateContext(unsigned majorVersion, unsigned minorVersion, OracleContext** context,
                            OracleErrorRecord* error) = 0;
  virtual void GetError(OracleContext* context, OracleErrorRecord* error) = 0;
  virtual int DestroyContext(OracleContext* context) = 0;

  // Connection.
  virtual int CreateConnection(OracleContext* context, std::string_view user, std::string_view password,
                               std::string_view connectString, const OracleConnectParams& params,
                               OracleConn** connection) = 0;
  virtual int ReleaseConnection(OracleConn* connection) = 0;
  // Interrupts a statement running on another thread.
  virtual int BreakExecution(OracleConn* connection) = 0;

  // Statements.
  virtual int PrepareStatement(OracleConn* connection, bool scrollable, std::string_view sql,
                               OracleStmt** statement) = 0;
  virtual int Execute(OracleStmt* statement, uint32_t* numQueryColumns) = 0;
  virtual int GetQueryInfo(OracleStmt* statement, uint32_t position, OracleQueryInfo* info) = 0;
  virtual int Fetch(OracleStmt* statement, int* found, uint32_t* bufferRowIndex) = 0;
  virtual int GetQueryValue(OracleStmt* statement, uint32_t position, uint32_t* nativeType, OracleData** data) = 0;
  virtual int GetStatementInfo(OracleStmt* statement, OracleStatementInfo* info) = 0;
  virtual int GetRowCount(OracleStmt* statement, uint64_t* count) = 0;
  virtual int ReleaseStatement(OracleStmt* statement) = 0;

  // Values of the data a GetQueryValue returned.
  virtual bool IsNull(OracleData* data) = 0;
  virtual int64_t GetInt64(OracleData* data) = 0;
  virtual uint64_t GetUint64(OracleData* data) = 0;
  virtual float GetFloat(OracleData* data) = 0;
  virtual double GetDouble(OracleData* data) = 0;
  virtual OracleBytes GetBytes(OracleData* data) = 0;
  virtual OracleTimestamp GetTimestamp(OracleData* data) = 0;
};

// The binding of the real client library, loaded on first use from the
// usual library names. Shared by every connection of the process.
std::shared_ptr<OracleClient> DefaultOracleClient();

// A binding that loads the first of the given libraries (names or paths).
std::shared_ptr<OracleClient> CreateDynamicOracleClient(std::vector<std::string> libraryNames);

// The library names the default binding tries, in order.
std::vector<std::string> DefaultOracleClientLibraryNames();
