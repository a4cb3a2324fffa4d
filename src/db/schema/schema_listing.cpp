#include "db/schema/schema_listing.h"

#include <memory>

#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "db/error_text.h"
#include "db/result_set.h"
#include "base/text_fold.h"

namespace {

enum class SchemaServer { SqlServer, MySql, Oracle, PostgreSql, Sqlite };

// Compared ignoring letter case; "sqlite", an empty text or any other name all fall through to
// Sqlite.
SchemaServer ServerKind(const wxString& serverType) {
  if (DbEqualsNoCase(serverType, "SQL Server")) return SchemaServer::SqlServer;
  if (DbEqualsNoCase(serverType, "MySQL")) return SchemaServer::MySql;
  if (DbEqualsNoCase(serverType, "Oracle")) return SchemaServer::Oracle;
  if (DbEqualsNoCase(serverType, "PostgreSQL")) return SchemaServer::PostgreSql;
  return SchemaServer::Sqlite;
}

// Splits "schema.name" at the first dot; without a dot the whole text is the name.
void SplitSchemaAndName(const wxString& table, const wxString& defaultSchema, wxString* schema, wxString* name) {
  // Only the first dot splits: "sales.q1.data" gives schema "sales" and name "q1.data".
  const int dot = table.Find('.');
  if (dot == wxNOT_FOUND) {
    *schema = defaultSchema;
    *name = table;
  } else {
    *schema = table.Left(static_cast<size_t>(dot));
    *name = table.Mid(static_cast<size_t>(dot) + 1);
  }
}

// Doubles every "'" and, when asked, every backslash.
wxString EscapeLiteralBody(const wxString& text, bool escapeBackslash) {
  wxString out;
  out.reserve(text.length() + 8);
  for (wxUniChar c : text) {
    if (c == '\'') out += "''";
    else if (escapeBackslash && c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

}  // namespace

wxString SchemaStringLiteral(const wxString& serverType, const wxString& text) {
  switch (ServerKind(serverType)) {
    case SchemaServer::SqlServer:
      return "N'" + EscapeLiteralBody(text, false) + "'";
    case SchemaServer::MySql:
      // The default sql_mode reads a backslash as an escape; "''" is a quote in every mode.
      return "'" + EscapeLiteralBody(text, true) + "'";
    case SchemaServer::PostgreSql:
      // E'' reads backslashes as escapes whatever standard_conforming_strings says.
      return "E'" + EscapeLiteralBody(text, true) + "'";
    // Oracle and SQLite share the plain literal after the switch, with only quotes doubled: O'Hara
    // becomes 'O''Hara'.
    case SchemaServer::Oracle:
    case SchemaServer::Sqlite:
      break;
  }
  return "'" + EscapeLiteralBody(text, false) + "'";
}

// Inner double quotes are doubled: a"b becomes "a""b".
wxString QuoteDoubleQuotedIdentifier(const wxString& name) {
  wxString out = "\"";
  for (wxUniChar c : name) {
    if (c == '"') out += "\"\"";
    else out += c;
  }
  out += "\"";
  return out;
}

wxString TablesQueryForServerType(const wxString& serverType) {
  switch (ServerKind(serverType)) {
    case SchemaServer::SqlServer:
      // Joins schema and name so each row reads schema.table, the form ColumnsQueryForServerType
      // splits again.
      return "SELECT TABLE_SCHEMA + '.' + TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE' "
             "ORDER BY TABLE_SCHEMA, TABLE_NAME";
    case SchemaServer::MySql:
      // DATABASE() limits the list to the database the connection is using.
      return "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME";
    case SchemaServer::Oracle:
      return "SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME";
    case SchemaServer::PostgreSql:
      // Skips the system catalog schemas so only user tables remain.
      return "SELECT table_schema || '.' || table_name FROM information_schema.tables WHERE table_type='BASE TABLE' "
             "AND table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY table_schema, table_name";
    case SchemaServer::Sqlite:
      break;
  }
  return "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name";
}

wxString ColumnsQueryForServerType(const wxString& serverType, const wxString& table) {
  wxString schema;
  wxString name;
  switch (ServerKind(serverType)) {
    case SchemaServer::SqlServer:
      SplitSchemaAndName(table, "dbo", &schema, &name);
      return "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
             SchemaStringLiteral(serverType, schema) + " AND TABLE_NAME=" + SchemaStringLiteral(serverType, name) +
             " ORDER BY ORDINAL_POSITION";
    case SchemaServer::MySql:
      return "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME=" +
             SchemaStringLiteral(serverType, table) + " ORDER BY ORDINAL_POSITION";
    case SchemaServer::Oracle:
      // Upper-cased to match how the catalogue stores unquoted names.
      return "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME=" +
             SchemaStringLiteral(serverType, table.Upper()) + " ORDER BY COLUMN_ID";
    case SchemaServer::PostgreSql:
      SplitSchemaAndName(table, "public", &schema, &name);
      return "SELECT column_name FROM information_schema.columns WHERE table_schema=" +
             SchemaStringLiteral(serverType, schema) + " AND table_name=" + SchemaStringLiteral(serverType, name) +
             " ORDER BY ordinal_position";
    case SchemaServer::Sqlite:
      break;
  }
  return "PRAGMA table_info(" + QuoteDoubleQuotedIdentifier(table) + ")";
}

bool ListTables(const wxString& connectionString, wxArrayString* tables, wxString* error) {
  // A null list fails before any connection is opened.
  if (!tables) return SetErrorText(error, "Missing table output container.");
  tables->clear();
  std::shared_ptr<IDbConnection> connection;
  DbConnectionInfo info;
  // On a failed open the list is already empty and error carries the opener's text.
  if (!OpenConnection(connectionString, &connection, &info, error)) return false;
  const bool ok = QueryStringList(*connection, TablesQueryForServerType(GetServerType(info)), tables, error);
  // Emptied on failure so the caller never sees rows from a query that failed.
  if (!ok) tables->clear();
  connection->Disconnect();
  return ok;
}

bool ListColumns(const wxString& connectionString, const wxString& table, wxArrayString* columns, wxString* error) {
  if (!columns) return SetErrorText(error, "Missing column output container.");
  columns->clear();
  std::shared_ptr<IDbConnection> connection;
  DbConnectionInfo info;
  if (!OpenConnection(connectionString, &connection, &info, error)) return false;
  const wxString serverType = GetServerType(info);
  QueryResult result;
  const bool ok = connection->Execute(ColumnsQueryForServerType(serverType, table), &result, error);
  // A successful statement with no result set leaves the list empty and still returns true.
  if (ok && !result.sets.empty()) {
    // The pragma's second column holds the name.
    const uint32_t column = ServerKind(serverType) == SchemaServer::Sqlite ? 1 : 0;
    const ResultSet& set = result.sets.front();
    // NULL names come out as empty texts rather than being skipped, keeping one entry per row.
    for (uint32_t row = 0; row < set.rowCount; ++row) columns->push_back(GetCellText(set, row, column));
  }
  connection->Disconnect();
  return ok;
}
