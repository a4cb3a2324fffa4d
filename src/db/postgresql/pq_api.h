#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

// libpq is not linked: it is loaded on the first connection attempt, so the
// program starts on machines without it. Only the opaque handle types and the
// few status codes the driver reads are declared here.
struct pg_conn;
struct pg_result;
struct pg_cancel;
using PGconn = pg_conn;
using PGresult = pg_result;
using PGcancel = pg_cancel;
using PgOid = unsigned int;

inline constexpr int kPgConnectionOk = 0;
inline constexpr int kPgEmptyQuery = 0;
inline constexpr int kPgCommandOk = 1;
inline constexpr int kPgTuplesOk = 2;
inline constexpr int kPgCopyOut = 3;
inline constexpr int kPgCopyIn = 4;
inline constexpr int kPgCopyBoth = 8;
inline constexpr int kPgSingleTuple = 9;

// PQconnectPoll results.
inline constexpr int kPgPollingFailed = 0;
inline constexpr int kPgPollingReading = 1;
inline constexpr int kPgPollingWriting = 2;
inline constexpr int kPgPollingOk = 3;

// The entry points of libpq, resolved once and then used without a lock.
class PqApi {
 public:
  PGconn* (*PQconnectdb)(const char* conninfo) = nullptr;
  void (*PQfinish)(PGconn* conn) = nullptr;
  int (*PQstatus)(const PGconn* conn) = nullptr;
  char* (*PQerrorMessage)(const PGconn* conn) = nullptr;
  PGresult* (*PQexec)(PGconn* conn, const char* query) = nullptr;
  int (*PQsendQuery)(PGconn* conn, const char* query) = nullptr;
  PGresult* (*PQgetResult)(PGconn* conn) = nullptr;
  void (*PQclear)(PGresult* res) = nullptr;
  int (*PQresultStatus)(const PGresult* res) = nullptr;
  char* (*PQresultErrorMessage)(const PGresult* res) = nullptr;
  int (*PQntuples)(const PGresult* res) = nullptr;
  int (*PQnfields)(const PGresult* res) = nullptr;
  char* (*PQfname)(const PGresult* res, int column) = nullptr;
  PgOid (*PQftype)(const PGresult* res, int column) = nullptr;
  int (*PQgetisnull)(const PGresult* res, int row, int column) = nullptr;
  char* (*PQgetvalue)(const PGresult* res, int row, int column) = nullptr;
  int (*PQgetlength)(const PGresult* res, int row, int column) = nullptr;
  char* (*PQcmdTuples)(PGresult* res) = nullptr;
  PGcancel* (*PQgetCancel)(PGconn* conn) = nullptr;
  void (*PQfreeCancel)(PGcancel* cancel) = nullptr;
  int (*PQcancel)(PGcancel* cancel, char* errbuf, int errbufsize) = nullptr;
  // Used only to end a COPY the driver does not support.
  int (*PQputCopyEnd)(PGconn* conn, const char* errormsg) = nullptr;
  int (*PQgetCopyData)(PGconn* conn, char** buffer, int async) = nullptr;
  void (*PQfreemem)(void* ptr) = nullptr;
  // The asynchronous interface: every wait on the server is the driver's own
  // poll() on the socket, so a deadline or a cancel always ends it.
  PGconn* (*PQconnectStartParams)(const char* const* keywords, const char* const* values,
                                  int expandDbname) = nullptr;
  int (*PQconnectPoll)(PGconn* conn) = nullptr;
  int (*PQsocket)(const PGconn* conn) = nullptr;
  int (*PQconsumeInput)(PGconn* conn) = nullptr;
  int (*PQisBusy)(PGconn* conn) = nullptr;
  int (*PQsetnonblocking)(PGconn* conn, int arg) = nullptr;
  int (*PQflush)(PGconn* conn) = nullptr;
  // Optional (libpq 9.2 and later): rows arrive one by one instead of the
  // whole result being held in memory. Without it results come whole.
  int (*PQsetSingleRowMode)(PGconn* conn) = nullptr;

  // Library file names tried in order; the default list is the executable's
  // folder joined with "libpq.so.5", then "libpq.so.5" on the search path.
  explicit PqApi(std::vector<std::string> candidates);
  ~PqApi();
  PqApi(const PqApi&) = delete;
  PqApi& operator=(const PqApi&) = delete;

  // Makes the entry points usable; false with the reason otherwise. A failed
  // load is not repeated: later calls report the same reason at once.
  bool Load(wxString* error);

  // The process-wide instance, created on first use.
  static PqApi& Instance();
  static std::vector<std::string> DefaultCandidates();

 private:
  std::vector<std::string> candidates_;
  void* library_ = nullptr;
  std::mutex mutex_;
  bool loaded_ = false;
  bool attempted_ = false;
  wxString loadError_;
};

// Shown when no candidate loads.
extern const char* const kPqNotFoundMessage;
