// The orders report against the PostgreSQL and MariaDB servers that the test
// script starts: both must give the same prepared table.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "run_support/generation_control.h"
#include "generation_run_test_support.h"
#include "model/quorvel.h"
#include "support/db_test_server.h"
#include "support/detached_workers_end.h"

namespace {

using generationtest::PreparedTable;
using Table = std::vector<std::vector<std::string>>;

// Each entry names the prefix of the environment variables that describe the server, the driver
// the connection asks for, and text appended to the CREATE TABLE statement for that server.
struct Server {
  const char* name;
  const char* prefix;
  const char* driver;
  const char* tableOptions;
};

// The MariaDB table is created with utf8mb4 so that the non-ASCII city names in the orders rows
// can be stored there as well as on PostgreSQL.
const Server kServers[] = {
    {"PostgreSQL", "QUORVELS_PG", "PostgreSQL (libpq)", ""},
    {"MariaDB", "QUORVELS_MY", "MySQL (MariaDB Connector/C)", " DEFAULT CHARSET=utf8mb4"},
};

// Both servers use this one table name, and each run drops and recreates it, so rows left by an
// earlier run never reach the comparison.
const char kTable[] = "quorvels_generation_orders";

// The prepared table of the orders report on that server; false with the
// reason when the server is not there or the run failed.
bool PrepareOrders(const Server& server, Table* table, std::string* why) {
  // There is no info when the prefix's variables are unset. The caller checks this same call again
  // to tell a missing server (skip) from a failing one (fail).
  const auto info = testsupport::ServerFromEnvironment(server.prefix, server.driver);
  if (!info) {
    *why = std::string(server.prefix) + "_* not set: start the servers with scripts/test.sh";
    return false;
  }
  const wxString connectionString = BuildConnectionString(*info);
  std::shared_ptr<IDbConnection> connection;
  wxString error;
  if (!OpenConnection(connectionString, &connection, nullptr, &error)) {
    *why = "connect: " + error.utf8_string();
    return false;
  }
  // The setup statements go through a direct connection to the server, one at a time. The first
  // one that fails stops the setup and reports that statement's text.
  std::vector<std::string> script = {
      std::string("DROP TABLE IF EXISTS ") + kTable,
      std::string("CREATE TABLE ") + kTable +
          " (id INTEGER PRIMARY KEY, region VARCHAR(20), city VARCHAR(20), amount DECIMAL(10,2), qty INTEGER)" +
          server.tableOptions};
  for (const std::string& insert : generationtest::OrdersInserts(kTable)) script.push_back(insert);
  for (const std::string& statement : script) {
    QueryResult ignored;
    if (!connection->Execute(wxString::FromUTF8(statement), &ignored, &error)) {
      *why = statement + ": " + error.utf8_string();
      return false;
    }
  }
  // The setup connection is closed here, and the report below gets only the connection string.
  connection->Disconnect();

  Quorvel report("Orders");
  report.SetConnectionString(connectionString);
  generationtest::AddOrdersDefinition(report, kTable);
  GenerationSettings settings;
  std::shared_ptr<QuorvelGenerationControl> control = std::make_shared<QuorvelGenerationControl>();
  // Any result other than Built counts as a failed run, and the report's error is passed on as the
  // reason.
  if (report.GenerateWithControl(settings, control, &error) != GenerationResult::Built) {
    *why = "generation: " + error.utf8_string();
    return false;
  }
  EXPECT_EQ(generationtest::Utf8(report.columnNames), generationtest::kOrdersColumnNames) << server.name;
  // The index stays below both sizes, so a report with more or fewer group keys than expected is
  // never read past either end.
  for (std::size_t r = 0; r < report.groupKeys.size() && r < generationtest::kOrdersGroupKeys.size(); ++r) {
    EXPECT_EQ(generationtest::Utf8(report.groupKeys.RowKeys(r)), generationtest::kOrdersGroupKeys[r]) << server.name;
  }
  *table = PreparedTable(report);

  // The driver's own row limit stands past the sink's: one row too many
  // gives the report's message, not the driver's.
  settings.maxRows = 4;
  // A new control is made because a control can serve only one generation.
  control = std::make_shared<QuorvelGenerationControl>();
  // The orders table has five rows, so a limit of four is exceeded by exactly one. That row must
  // be refused by the report with its own message rather than by the driver.
  EXPECT_EQ(report.GenerateWithControl(settings, control, &error), GenerationResult::Failed) << server.name;
  EXPECT_EQ(error.utf8_string(), "Report row limit exceeded.") << server.name;
  return true;
}

TEST(GenerationServerTest, PostgreSqlAndMariaDbGiveTheSameTable) {
  std::map<std::string, Table> tables;
  for (const Server& server : kServers) {
    std::string why;
    Table table;
    if (!PrepareOrders(server, &table, &why)) {
      // A server that is configured but cannot be reached, or whose run fails, is a failure; only
      // a server missing from the environment skips the test.
      if (!testsupport::ServerFromEnvironment(server.prefix, server.driver)) GTEST_SKIP() << why;
      FAIL() << server.name << ": " << why;
    }
    tables[server.name] = table;
  }

  // Both servers write DECIMAL(10,2) with two decimals.
  const Table data = {{"North", "Gdańsk", "4.50", "3"},
                      {"North", "Sopot", "5.25", "2"},
                      {"South", "Kraków", "7.25", "4"},
                      {"South", "Kraków", "2.75", "2"},
                      {"South", "Zakopane", "1.00", "5"}};
  // Each expected row is the server's data columns followed by the calculated columns for that
  // row, from the shared orders expectations.
  Table expected;
  for (std::size_t r = 0; r < data.size(); ++r) {
    std::vector<std::string> row = data[r];
    row.insert(row.end(), generationtest::kOrdersCalculated[r].begin(), generationtest::kOrdersCalculated[r].end());
    expected.push_back(row);
  }
  EXPECT_EQ(tables["PostgreSQL"], expected);
  // MariaDB is compared with PostgreSQL rather than with the expected table, so any difference
  // reads as one between the two servers.
  EXPECT_EQ(tables["MariaDB"], tables["PostgreSQL"]);
}

}  // namespace
