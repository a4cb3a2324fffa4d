#include "db/driver_factories.h"
#include "db/unavailable_driver.h"

// Placeholder until the driver lands: connections fail with a clear message.
std::unique_ptr<IDatabaseDriver> CreateMySqlDriver() { return MakeUnavailableDriver("MySQL (MariaDB Connector/C)"); }
