// The binding of the real Oracle client library. No such library exists on
// the build machines, so these tests cover what a user without it sees.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "db/driver_factories.h"
#include "db/oracle/oracle_driver.h"
#include "platform/oracle_client.h"

namespace {

DbConnectionInfo OracleInfo() {
  DbConnectionInfo info;
  info.server = "dbhost";
  info.port = 1521;
  info.database = "ORCL";
  info.user = "scott";
  info.password = "tiger";
  return info;
}

bool DefaultLibraryPresent() {
  for (const std::string& name : DefaultOracleClientLibraryNames()) {
    if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
      dlclose(handle);
      return true;
    }
  }
  return false;
}

TEST(OracleClientLibrary, MissingLibraryFailsConnectWithAClearMessage) {
  auto client = CreateDynamicOracleClient({"libquorvels-missing-oracle-client.so"});
  auto connection = CreateOracleDriver(client)->CreateConnection();
  wxString error;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_TRUE(error.StartsWith("Oracle client library was not found")) << error;
  EXPECT_TRUE(error.Contains("libquorvels-missing-oracle-client.so")) << error;
  EXPECT_FALSE(connection->IsConnected());

  // Asking again gives the same answer; nothing else is touched.
  wxString again;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &again));
  EXPECT_EQ(again, error);
  QueryResult result;
  EXPECT_FALSE(connection->Execute("SELECT 1 FROM DUAL", &result, &again));
  EXPECT_EQ(again, "Oracle is not connected.");
  connection->Cancel();
  connection->Disconnect();
}

TEST(OracleClientLibrary, DefaultDriverReportsTheMissingLibrary) {
  if (DefaultLibraryPresent()) GTEST_SKIP() << "an Oracle client library is installed here";
  auto connection = CreateOracleDriver()->CreateConnection();
  ASSERT_TRUE(connection);
  wxString error;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_TRUE(error.StartsWith("Oracle client library was not found")) << error;
}

TEST(OracleClientLibrary, LibraryWithoutTheInterfaceIsRefused) {
  // Any shared library that is not the client: its symbols are missing.
  auto client = CreateDynamicOracleClient({"libz.so.1"});
  auto connection = CreateOracleDriver(client)->CreateConnection();
  wxString error;
  EXPECT_FALSE(connection->Connect(OracleInfo(), &error));
  EXPECT_EQ(error, "Oracle client library libz.so.1 is not usable: it has no dpiContext_createWithParams.");
}

}  // namespace
