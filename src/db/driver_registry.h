#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "db/connection_info.h"
#include "db/db_interfaces.h"

// The process-wide, ordered list of owned drivers (quorvels_db_core).
std::vector<std::unique_ptr<IDatabaseDriver>>& DriverRegistry();

// Appends the driver unless one with an equal Name() ignoring letter case is
// registered (the new one is then destroyed); an empty pointer is ignored.
// Returns true when the driver was added.
bool RegisterDriver(std::unique_ptr<IDatabaseDriver> driver);

// Name() of every registered driver, in registration order.
std::vector<wxString> GetDriverNames();

// First registered driver whose Name() equals the name ignoring letter case.
IDatabaseDriver* FindDriver(const wxString& name);

// Registers, once per process, the SQL Server, MySQL, Oracle, PostgreSQL and
// SQLite drivers in that order (quorvels_db). Safe to call from any thread.
void EnsureDriversRegistered();

// Parses the string, finds the driver, creates and connects a connection on
// the calling thread. Errors: the parser's, "Database driver is not available
// in this build.", "Cannot create database connection object.", the driver's.
// Outputs may be null and are written only on success (quorvels_db).
bool OpenConnection(const wxString& connectionString, std::shared_ptr<IDbConnection>* connection,
                    DbConnectionInfo* info, wxString* error);

// Column 0 of every row of the first result set (NULL gives an empty entry).
// A null list gives false without a message (quorvels_db).
bool QueryStringList(IDbConnection& connection, const wxString& sql, wxArrayString* list, wxString* error);
