#include "db/driver_factories.h"
#include "db/unavailable_driver.h"

// Placeholder until the driver lands: connections fail with a clear message.
std::unique_ptr<IDatabaseDriver> CreateOracleDriver() { return MakeUnavailableDriver("Oracle (ODPI-C)"); }
