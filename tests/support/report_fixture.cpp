/*
 * Makes a uniquely named temporary folder that deletes itself with its content, fills a SQLite
 * file by running an SQL script, and builds a connection string naming that file.
 */
#include "support/report_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <sqlite3.h>

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp rewrites the six X's in place, so the pattern is
  // copied into a writable, null-terminated buffer.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvels-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary folder");
  path = buffer.data();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error-code overload keeps the destructor from throwing when removal fails or the folder is
  // already gone.
  std::filesystem::remove_all(path, ignored);
}

bool CreateSqliteDatabase(const std::string& file, const std::string& script, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    // A failed open may still return a handle. Its message is taken before sqlite3_close frees it,
    // and closing a null handle does nothing.
    if (error) *error = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return false;
  }
  char* message = nullptr;
  const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok && error) *error = message ? message : "script failed";
  // sqlite3_free accepts null, so this runs whether or not the script failed.
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

wxString SqliteConnectionString(const std::string& file) {
  return "Data Source=" + wxString::FromUTF8(file) + ";Version=3";
}
