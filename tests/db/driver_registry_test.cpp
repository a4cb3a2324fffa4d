#include <gtest/gtest.h>

#include "db/driver_registry.h"

TEST(DriverRegistry, RegistersTheFiveDriversOnceInOrder) {
  EnsureDriversRegistered();
  EnsureDriversRegistered();
  const std::vector<wxString> expected = {"SQL Server (FreeTDS)", "MySQL (MariaDB Connector/C)", "Oracle (ODPI-C)",
                                          "PostgreSQL (libpq)", "SQLite (sqlite3)"};
  EXPECT_EQ(GetDriverNames(), expected);
}
