/*
 * Loads libpq at run time and fills PqApi's function pointers from it. Instance makes one
 * process-wide PqApi whose candidates are libpq.so.5 in the executable's folder, then libpq.so.5
 * on the search path. Load opens the first candidate dlopen accepts and binds every required
 * symbol. Under the mutex it decides success or failure once, and later calls return that stored
 * outcome. PQsetSingleRowMode is optional and may stay null.
 */
#include "db/postgresql/pq_api.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <utility>

#include "db/error_text.h"

const char* const kPqNotFoundMessage =
    "PostgreSQL client library libpq was not found. Place libpq.so.5 next to the program executable "
    "or add the PostgreSQL client library directory to LD_LIBRARY_PATH.";

namespace {

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink does not terminate the buffer, so the string is built from the returned length n; n
  // <= 0 gives no folder.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  // For example "/opt/app/bin/tool" gives "/opt/app/bin"; a path without a slash gives an empty
  // folder, and DefaultCandidates then skips that candidate.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

template <typename Fn>
bool Bind(void* library, const char* name, Fn& target) {
  void* symbol = dlsym(library, name);
  if (!symbol) return false;
  target = reinterpret_cast<Fn>(symbol);
  return true;
}

}  // namespace

PqApi::PqApi(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

PqApi::~PqApi() {
  if (library_) dlclose(library_);
}

std::vector<std::string> PqApi::DefaultCandidates() {
  std::vector<std::string> names;
  const std::string folder = ExecutableFolder();
  if (!folder.empty()) names.push_back(folder + "/libpq.so.5");
  names.push_back("libpq.so.5");
  return names;
}

PqApi& PqApi::Instance() {
  // Never destroyed: connections may still be finished by static destructors.
  static PqApi* api = new PqApi(DefaultCandidates());
  return *api;
}

bool PqApi::Load(wxString* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (loaded_) return true;
  if (attempted_) return SetErrorText(error, loadError_);
  attempted_ = true;

  void* library = nullptr;
  for (const std::string& name : candidates_) {
    // RTLD_NOW resolves all symbols at open, so an unusable library fails here rather than at a
    // later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) break;
  }
  if (!library) {
    loadError_ = wxString::FromUTF8(kPqNotFoundMessage);
    return SetErrorText(error, loadError_);
  }

  const char* missing = nullptr;
// Once a symbol is missing the later binds are skipped, so the message names the first missing
// one.
#define QUORVELS_PQ_BIND(fn) \
  if (!missing && !Bind(library, #fn, fn)) missing = #fn;
  QUORVELS_PQ_BIND(PQconnectdb)
  QUORVELS_PQ_BIND(PQfinish)
  QUORVELS_PQ_BIND(PQstatus)
  QUORVELS_PQ_BIND(PQerrorMessage)
  QUORVELS_PQ_BIND(PQexec)
  QUORVELS_PQ_BIND(PQsendQuery)
  QUORVELS_PQ_BIND(PQgetResult)
  QUORVELS_PQ_BIND(PQclear)
  QUORVELS_PQ_BIND(PQresultStatus)
  QUORVELS_PQ_BIND(PQresultErrorMessage)
  QUORVELS_PQ_BIND(PQntuples)
  QUORVELS_PQ_BIND(PQnfields)
  QUORVELS_PQ_BIND(PQfname)
  QUORVELS_PQ_BIND(PQftype)
  QUORVELS_PQ_BIND(PQgetisnull)
  QUORVELS_PQ_BIND(PQgetvalue)
  QUORVELS_PQ_BIND(PQgetlength)
  QUORVELS_PQ_BIND(PQcmdTuples)
  QUORVELS_PQ_BIND(PQgetCancel)
  QUORVELS_PQ_BIND(PQfreeCancel)
  QUORVELS_PQ_BIND(PQcancel)
  QUORVELS_PQ_BIND(PQputCopyEnd)
  QUORVELS_PQ_BIND(PQgetCopyData)
  QUORVELS_PQ_BIND(PQfreemem)
  QUORVELS_PQ_BIND(PQconnectStartParams)
  QUORVELS_PQ_BIND(PQconnectPoll)
  QUORVELS_PQ_BIND(PQsocket)
  QUORVELS_PQ_BIND(PQconsumeInput)
  QUORVELS_PQ_BIND(PQisBusy)
  QUORVELS_PQ_BIND(PQsetnonblocking)
  QUORVELS_PQ_BIND(PQflush)
#undef QUORVELS_PQ_BIND
  if (missing) {
    loadError_ = wxString::Format("PostgreSQL client library is missing symbol: %s", missing);
    // library_ stays null on this path, so the destructor has nothing to close.
    dlclose(library);
    return SetErrorText(error, loadError_);
  }
  // The result is ignored: without this symbol the pointer stays null and results come whole.
  Bind(library, "PQsetSingleRowMode", PQsetSingleRowMode);
  library_ = library;
  loaded_ = true;
  return true;
}
