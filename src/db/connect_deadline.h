#pragma once

#include <cstdint>

#include "db/connection_info.h"

// How long a driver's Connect may take. The option is set by callers (the
// report engine sets it from the report's time-out), never read from a
// connection string; its value is whole seconds in decimal.
inline constexpr const char* kOptionConnectTimeout = "connect_timeout";

// Drivers' own bound when the option is absent or not a positive number.
inline constexpr uint32_t kDefaultConnectTimeoutSeconds = 15;

// The option's seconds, at most the default; the default when absent or invalid.
uint32_t ConnectTimeoutSeconds(const DbConnectionInfo& info);
