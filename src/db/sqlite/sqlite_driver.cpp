/*
 * Makes the SQLite backend available: CreateSqliteDriver returns a driver named kSqliteDriverName,
 * and each CreateConnection call on it gives a new SqliteConnection with no handle open.
 */
#include "db/driver_factories.h"
#include "db/sqlite/sqlite_connection.h"

namespace {

class SqliteDriver : public IDatabaseDriver {
 public:
  wxString Name() const override { return kSqliteDriverName; }
  std::shared_ptr<IDbConnection> CreateConnection() const override { return std::make_shared<SqliteConnection>(); }
};

}  // namespace

std::unique_ptr<IDatabaseDriver> CreateSqliteDriver() { return std::make_unique<SqliteDriver>(); }
