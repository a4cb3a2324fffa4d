#pragma once

#include <memory>

#include "db/db_interfaces.h"

// One factory per driver folder, registered explicitly by
// EnsureDriversRegistered (no static registration a static link could drop).
std::unique_ptr<IDatabaseDriver> CreateFreeTdsDriver();     // src/db/sqlserver/
std::unique_ptr<IDatabaseDriver> CreateMySqlDriver();       // src/db/mysql/
std::unique_ptr<IDatabaseDriver> CreateOracleDriver();      // src/db/oracle/
std::unique_ptr<IDatabaseDriver> CreatePostgreSqlDriver();  // src/db/postgresql/
std::unique_ptr<IDatabaseDriver> CreateSqliteDriver();      // src/db/sqlite/

// Display names, as Name() returns them.
inline constexpr const char* kFreeTdsDriverName = "SQL Server (FreeTDS)";
inline constexpr const char* kMySqlDriverName = "MySQL (MariaDB Connector/C)";
inline constexpr const char* kOracleDriverName = "Oracle (ODPI-C)";
inline constexpr const char* kPostgreSqlDriverName = "PostgreSQL (libpq)";
inline constexpr const char* kSqliteDriverName = "SQLite (sqlite3)";
