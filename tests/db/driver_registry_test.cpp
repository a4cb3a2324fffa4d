/*
 * Checks the global driver registry and the OpenConnection path built on it.
 * EnsureDriversRegistered fills the registry with the five drivers and may be called more than
 * once. RegisterDriver, FindDriver and GetDriverNames are then checked for case rules and
 * ownership. OpenConnection is traced from a connection string through parsing and driver lookup
 * to a live SQLite connection in a temporary folder, where QueryStringList is exercised.
 */
#include <gtest/gtest.h>

#include "db/driver_factories.h"
#include "db/driver_registry.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/unavailable_driver.h"
#include "db/temp_folder.h"

namespace {

// The registration order that GetDriverNames must report.
const std::vector<wxString> kFiveDrivers = {"SQL Server (FreeTDS)", "MySQL (MariaDB Connector/C)", "Oracle (ODPI-C)",
                                            "PostgreSQL (libpq)", "SQLite (sqlite3)"};

// A driver that marks a flag when destroyed, so a test can see the registry free a driver it
// refused; the flag must outlive the driver.
class CountedDriver : public IDatabaseDriver {
 public:
  CountedDriver(const wxString& name, bool* destroyed) : name_(name), destroyed_(destroyed) {}
  ~CountedDriver() override { *destroyed_ = true; }
  wxString Name() const override { return name_; }
  std::shared_ptr<IDbConnection> CreateConnection() const override { return nullptr; }

 private:
  wxString name_;
  bool* destroyed_;
};

TEST(DriverRegistry, RegistersTheFiveDriversOnceInOrder) {
  EnsureDriversRegistered();
  // The second call must not add duplicates.
  EnsureDriversRegistered();
  EXPECT_EQ(GetDriverNames(), kFiveDrivers);
}

TEST(DriverRegistry, RefusesANameThatDiffersOnlyInCase) {
  EnsureDriversRegistered();
  bool destroyed = false;
  EXPECT_FALSE(RegisterDriver(std::make_unique<CountedDriver>("sqlite (SQLITE3)", &destroyed)));
  // RegisterDriver takes ownership even when it refuses, so the refused driver is already
  // destroyed on return.
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(RegisterDriver(nullptr));
  EXPECT_EQ(GetDriverNames(), kFiveDrivers);
}

TEST(DriverRegistry, FindDriverIgnoresCase) {
  EnsureDriversRegistered();
  IDatabaseDriver* driver = FindDriver("postgresql (LIBPQ)");
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->Name(), "PostgreSQL (libpq)");
  EXPECT_EQ(FindDriver("Nope"), nullptr);
  EXPECT_EQ(FindDriver(""), nullptr);
}

TEST(DriverRegistry, EveryDriverCreatesAConnection) {
  EnsureDriversRegistered();
  for (const wxString& name : GetDriverNames()) {
    // The registry keeps ownership; FindDriver hands back a plain pointer, and each connection it
    // creates is owned by the caller.
    std::shared_ptr<IDbConnection> connection = FindDriver(name)->CreateConnection();
    ASSERT_TRUE(connection) << name;
    EXPECT_FALSE(connection->IsConnected());
    // Cancel and Disconnect are called on a never-opened connection to check they are accepted in
    // that state.
    connection->Cancel();  // harmless while closed
    connection->Disconnect();
  }
}

TEST(UnavailableDriver, ConnectFailsWithItsName) {
  auto driver = MakeUnavailableDriver("Example (none)");
  auto connection = driver->CreateConnection();
  ASSERT_TRUE(connection);
  wxString error;
  DbConnectionInfo info;
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_EQ(error, "Example (none) is not available in this build.");
  QueryResult result;
  result.affected = 7;
  EXPECT_FALSE(connection->Execute("SELECT 1", &result, &error));
  // A failed Execute resets the caller's affected count from 7 to -1, not leaving the old value.
  EXPECT_EQ(result.affected, -1);
}

TEST(OpenConnection, UnknownDriverName) {
  std::shared_ptr<IDbConnection> connection;
  wxString error;
  EXPECT_FALSE(OpenConnection("Driver=Nobody;Server=h", &connection, nullptr, &error));
  EXPECT_EQ(error, "Database driver is not available in this build.");
  EXPECT_FALSE(connection);
  // Parsing fails first here, so the parser's message is reported instead of the driver one.
  EXPECT_FALSE(OpenConnection("", &connection, nullptr, &error));
  EXPECT_EQ(error, "Connection string is empty or invalid.");
}

TEST(OpenConnection, OpensASqliteFileAndListsStrings) {
  dbtest::TempFolder folder;
  const wxString path = folder.File("list.db");
  std::shared_ptr<IDbConnection> connection;
  DbConnectionInfo info;
  wxString error;
  ASSERT_TRUE(OpenConnection("Data Source=" + path + ";Version=3", &connection, &info, &error)) << error;
  ASSERT_TRUE(connection);
  // A use count of 1 shows the caller is the connection's only owner.
  EXPECT_EQ(connection.use_count(), 1);
  EXPECT_TRUE(connection->IsConnected());
  EXPECT_EQ(info.server, path);
  EXPECT_NE(dynamic_cast<IDbStreamingConnection*>(connection.get()), nullptr);

  wxArrayString list;
  // A null output list is refused.
  EXPECT_FALSE(QueryStringList(*connection, "SELECT 1", nullptr, &error));
  ASSERT_TRUE(QueryStringList(*connection,
                              "CREATE TABLE t(a TEXT, b INT); INSERT INTO t VALUES('x',1),(NULL,2),('ż',3);", &list,
                              &error))
      << error;
  EXPECT_TRUE(list.empty());
  // Only the first column of the first result set is collected: NULL becomes an empty string, and
  // the second SELECT is not returned.
  ASSERT_TRUE(QueryStringList(*connection, "SELECT a, b FROM t ORDER BY b; SELECT 'ignored';", &list, &error));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], "x");
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list[2], wxString::FromUTF8("ż"));
  EXPECT_FALSE(QueryStringList(*connection, "SELECT * FROM missing", &list, &error));
  EXPECT_EQ(error, "no such table: missing");
}

TEST(OpenConnection, DriverFailureIsReported) {
  std::shared_ptr<IDbConnection> connection;
  wxString error;
  // For SQLite, Server only fills server_input, so the file path stays empty and the driver's own
  // error is passed through.
  EXPECT_FALSE(OpenConnection("ServerType=SQLite;Server=x", &connection, nullptr, &error));  // no file given
  EXPECT_EQ(error, "SQLite file path is empty.");
  EXPECT_FALSE(connection);
}

}  // namespace
