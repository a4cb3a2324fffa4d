/*
 * Registers the five built-in drivers once, then turns a connection string into parsed info, an
 * open connection, or a string list from a query. Parsing and opening each trigger the one-time
 * registration first, so driver names resolve whichever path runs first. Both write their outputs
 * only after every step succeeded, so a failed call leaves the caller's objects as they were.
 */
#include <mutex>

#include "db/driver_factories.h"
#include "db/driver_registry.h"
#include "db/error_text.h"
#include "db/remembered_password.h"

void EnsureDriversRegistered() {
  // call_once instead of a plain flag: the parser calls this from worker threads too.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterDriver(CreateFreeTdsDriver());
    RegisterDriver(CreateMySqlDriver());
    RegisterDriver(CreateOracleDriver());
    RegisterDriver(CreatePostgreSqlDriver());
    RegisterDriver(CreateSqliteDriver());
  });
}

// Parses into a local DbConnectionInfo and moves it out only once a driver name was found, so an
// unmatched string reports an error and leaves *info untouched.
bool ParseConnectionString(const wxString& text, DbConnectionInfo* info, wxString* error) {
  if (!info) return SetErrorText(error, "Missing DbConnectionInfo output.");
  EnsureDriversRegistered();
  ConnectionOptionMap keys;
  if (!TokenizeConnectionString(text, &keys)) return SetErrorText(error, "Connection string is empty or invalid.");
  DbConnectionInfo parsed;
  ParseConnectionInfo(keys, &parsed);
  if (parsed.driver.empty())
    return SetErrorText(error, "No compatible database driver found for the connection string.");
  *info = std::move(parsed);
  return true;
}

bool OpenConnection(const wxString& connectionString, std::shared_ptr<IDbConnection>* connection,
                    DbConnectionInfo* info, wxString* error) {
  EnsureDriversRegistered();
  DbConnectionInfo parsed;
  if (!ParseConnectionString(connectionString, &parsed, error)) return false;
  // A store that cannot be asked is no reason to give up: the server says
  // whether it needs the password.
  FillRememberedPassword(&parsed);
  IDatabaseDriver* driver = FindDriver(parsed.driver);
  if (!driver) return SetErrorText(error, "Database driver is not available in this build.");
  std::shared_ptr<IDbConnection> created = driver->CreateConnection();
  if (!created) return SetErrorText(error, "Cannot create database connection object.");
  // On a failed Connect the driver has already written the error text, and the unconnected object
  // is released when `created` leaves scope.
  if (!created->Connect(parsed, error)) return false;
  if (connection) *connection = std::move(created);
  if (info) *info = std::move(parsed);
  return true;
}

bool QueryStringList(IDbConnection& connection, const wxString& sql, wxArrayString* list, wxString* error) {
  if (!list) return false;
  // Emptied before executing, so a failed query leaves an empty list rather than stale entries.
  list->clear();
  QueryResult result;
  if (!connection.Execute(sql, &result, error)) return false;
  if (!result.sets.empty()) {
    const ResultSet& set = result.sets.front();
    // Growing the list copies every text already in it.
    list->Alloc(set.rowCount);
    for (uint32_t row = 0; row < set.rowCount; ++row) list->push_back(GetCellText(set, row, 0));
  }
  return true;
}
