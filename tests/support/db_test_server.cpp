/*
 * Reads a database server's connection settings from environment variables and supplies a result
 * sink that counts what a stream delivers. ServerFromEnvironment reads each variable through
 * EnvironmentValue, so an empty variable counts as unset.
 */
#include "support/db_test_server.h"

#include <cstdlib>
#include <string>

namespace testsupport {

const char* EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

namespace {

const char* Env(const std::string& name) { return EnvironmentValue(name.c_str()); }

}  // namespace

std::optional<DbConnectionInfo> ServerFromEnvironment(const char* prefix, const wxString& driver) {
  const std::string p = prefix;
  const char* host = Env(p + "_HOST");
  const char* port = Env(p + "_PORT");
  const char* user = Env(p + "_USER");
  const char* password = Env(p + "_PASSWORD");
  const char* database = Env(p + "_DB");
  // All five are required: one missing or empty variable makes the whole server absent rather than
  // partly filled.
  if (!host || !port || !user || !password || !database) return std::nullopt;
  DbConnectionInfo info;
  info.driver = driver;
  info.server = wxString::FromUTF8(host);
  info.port = std::atoi(port);
  info.user = wxString::FromUTF8(user);
  info.password = wxString::FromUTF8(password);
  info.database = wxString::FromUTF8(database);
  return info;
}

bool CountingSink::BeginResultSet(const std::vector<ResultColumn>&, wxString*) {
  ++sets;
  return true;
}

bool CountingSink::Row(const StreamCell*, uint32_t, wxString* error) {
  ++rows;
  // A refuseAt of 0 never matches, since rows is at least 1 here; with refuseAt 3 the third row is
  // counted and then refused with the error text.
  if (refuseAt && rows == refuseAt) {
    if (error) *error = "sink is full";
    return false;
  }
  return true;
}

bool CountingSink::EndResultSet(int32_t affected, wxString*) {
  lastAffected = affected;
  return true;
}

}  // namespace testsupport
