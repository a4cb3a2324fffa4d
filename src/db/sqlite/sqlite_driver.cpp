#include "db/driver_factories.h"
#include "db/unavailable_driver.h"

std::unique_ptr<IDatabaseDriver> CreateSqliteDriver() { return MakeUnavailableDriver(kSqliteDriverName); }
