/*
 * Keeps a report's connection string and SQL per server type beside the main connectionString and
 * sql, with the main connection's server type choosing which SQL is active.
 */
#include "model/quorvel.h"

#include "db/connection_info.h"
#include "base/text_fold.h"
#include "run_support/server_types.h"

// An empty type gives the main string; otherwise the first map entry whose key matches, then the
// main string if its own type matches, else an empty string.
wxString Quorvel::GetConnectionStringForServerType(const wxString& serverType) const {
  if (serverType.empty()) return connectionString;
  for (const auto& [key, value] : connectionStringByServerType) {
    if (ServerTypesMatch(key, serverType)) return value;
  }
  if (ServerTypesMatch(ServerTypeFromConnectionString(connectionString), serverType)) return connectionString;
  return wxString();
}

// Returns true when the text does not parse; the text becomes the main string either way and is
// filed under its canonical type only when it parses.
bool Quorvel::SetConnectionString(const wxString& text) {
  connectionString = text;
  DbConnectionInfo info;
  if (!ParseConnectionString(text, &info)) {
    dataSourceText.clear();
    return true;
  }
  const wxString serverType = GetServerType(info);
  const wxString canonical = CanonicalServerType(serverType);
  if (!canonical.empty()) connectionStringByServerType[canonical] = text;
  dataSourceText = DbEqualsNoCase(serverType, "SQLite") ? info.server : GetServerInput(info);
  return false;
}

// Returns 1 for unparsable text and 0 otherwise; the type read from the text wins over the hint.
std::int32_t Quorvel::SetConnectionStringForServerType(const wxString& serverTypeHint,
                                                       const wxString& connectionStringText) {
  wxString type = ServerTypeFromConnectionString(connectionStringText);
  if (type.empty()) type = CanonicalServerType(serverTypeHint);
  const std::int32_t result = SetConnectionString(connectionStringText) ? 1 : 0;
  if (!type.empty() && result == 0) connectionStringByServerType[type] = connectionStringText;
  return result;
}

wxString Quorvel::GetSqlForServerType(const wxString& serverType) const {
  if (!serverType.empty()) {
    for (const auto& [key, value] : sqlByServerType) {
      if (ServerTypesMatch(key, serverType)) return value;
    }
  }
  return sql;
}

// When neither the argument nor the main connection yields a type, only sql changes.
void Quorvel::SetSqlForServerType(const wxString& serverType, const wxString& text) {
  wxString type = CanonicalServerType(serverType);
  const wxString mainType = ServerTypeFromConnectionString(connectionString);
  if (type.empty()) type = mainType;
  if (type.empty()) {
    sql = text;
    return;
  }
  sqlByServerType[type] = text;
  if (mainType.empty() || ServerTypesMatch(mainType, type)) sql = text;
}

wxString Quorvel::GetActiveSql() const {
  return GetSqlForServerType(ServerTypeFromConnectionString(connectionString));
}
