/*
 * Exercises the MySQL driver with no server behind it. A new connection reports itself closed and
 * refuses queries with a fixed message. A connect to a port where nothing listens fails with an
 * error that names the host, the linked client library and the TLS options tried. The SSL retry
 * list holds just the named host, and an empty server name is tried as localhost.
 */
#include <gtest/gtest.h>

#include <mysql.h>

#include "db/mysql/mysql_driver.h"

namespace {

TEST(MySqlDriverObject, NameAndClosedConnection) {
  MySqlDriver driver;
  EXPECT_EQ(driver.Name(), "MySQL (MariaDB Connector/C)");
  auto connection = driver.CreateConnection();
  ASSERT_TRUE(connection);
  EXPECT_FALSE(connection->IsConnected());
  QueryResult result;
  wxString error;
  EXPECT_FALSE(connection->Execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "MySQL is not connected.");
  error.clear();
  // The not-connected message does not depend on having a result to fill.
  EXPECT_FALSE(connection->Execute("SELECT 1", nullptr, &error));
  EXPECT_EQ(error, "MySQL is not connected.");
  connection->Cancel();  // harmless while closed
  connection->Disconnect();
  connection->Disconnect();
}

TEST(MySqlDriverObject, RefusedConnectionNamesClientLibraryAndTlsOptions) {
  struct Case {
    bool ssl;
    const char* optionsLine;
  } cases[] = {{false, "\nSSL options: verify=0 enforce=0 use_ssl=0 client_flag_ssl=0"},
               {true, "\nSSL options: verify=1 enforce=1 use_ssl=1"}};
  for (const Case& c : cases) {
    auto connection = MySqlDriver().CreateConnection();
    DbConnectionInfo info;
    info.server = "127.0.0.1";
    info.port = 1;  // nothing listens there
    info.user = "nobody";
    info.ssl = c.ssl;
    wxString error;
    EXPECT_FALSE(connection->Connect(info, &error));
    EXPECT_NE(error.Find("127.0.0.1"), wxNOT_FOUND) << error;
    // The expected version text comes from the linked library itself, so the check holds for
    // whichever version is installed.
    EXPECT_NE(error.Find(wxString("\nClient library: ") + mysql_get_client_info()), wxNOT_FOUND) << error;
    EXPECT_NE(error.Find(c.optionsLine), wxNOT_FOUND) << error;
    EXPECT_FALSE(connection->IsConnected());
  }
}

TEST(MySqlDriverObject, SslRetryGoesOnlyToTheNamedHost) {
  // The retry carries the password: never to a host the user did not name.
  for (const char* host : {"db.example.com", "localhost", "127.0.0.1", "10.0.0.5"}) {
    EXPECT_EQ(MySqlSslRetryHosts(host), std::vector<std::string>{host}) << host;
  }
}

TEST(MySqlDriverObject, EmptyServerMeansLocalhost) {
  auto connection = MySqlDriver().CreateConnection();
  DbConnectionInfo info;
  info.port = 0;  // the default port
  info.user = "nobody";
  wxString error;
  EXPECT_FALSE(connection->Connect(info, &error));
  EXPECT_NE(error.Find("localhost"), wxNOT_FOUND) << error;
}

}  // namespace
