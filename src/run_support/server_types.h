#pragma once
// The five canonical database server types, their aliases, and the per-type
// SQL and connection-string maps read from a report file.

#include <rapidjson/document.h>
#include <wx/string.h>

#include <map>

inline const wxString kServerTypeSqlServer = "SQL Server";
inline const wxString kServerTypeSqlite = "SQLite";
inline const wxString kServerTypeMySql = "MySQL";
inline const wxString kServerTypePostgreSql = "PostgreSQL";
inline const wxString kServerTypeOracle = "Oracle";

// Lower-cased (ASCII and non-ASCII alike), every space, "_" and "-" removed.
wxString NormalizeServerType(const wxString& text);
// On normalised texts: equal, or a is the canonical name of b's alias.
bool ServerTypeMatchesAlias(const wxString& a, const wxString& b);
// One of the five canonical types, or empty for an unknown or empty text.
wxString CanonicalServerType(const wxString& text);
// Neither is empty and one matches the other as an alias.
bool ServerTypesMatch(const wxString& a, const wxString& b);
// The canonical type the connection string names; empty when it does not
// parse or names no known type.
wxString ServerTypeFromConnectionString(const wxString& connectionString);

// Fill the map (emptied first) from "sqlByServerType" ("sqlByDb",
// "sqlByDriver") of a report file object.
void ReadSqlByServerType(const rapidjson::Value& object, std::map<wxString, wxString>& map);
// Fill the map (emptied first) from "connectionStringByServerType"
// ("csByServerType"); the type named inside a string wins over its key.
void ReadConnectionStringByServerType(const rapidjson::Value& object, std::map<wxString, wxString>& map);
