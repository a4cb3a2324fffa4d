#pragma once

#include <cstdint>
#include <map>

#include <wx/string.h>

// Orders option keys by ordinal UTF-16 code-unit comparison, so keys that
// differ only in letter case are distinct entries.
struct ConnectionOptionLess {
  bool operator()(const wxString& a, const wxString& b) const;
};

// Named options of a description, and the key map of a tokenized string.
using ConnectionOptionMap = std::map<wxString, wxString, ConnectionOptionLess>;

// Option keys written by the parser and the builder.
inline constexpr const char* kOptionServerType = "server_type";
inline constexpr const char* kOptionAuthentication = "authentication";
inline constexpr const char* kOptionServerInput = "server_input";
inline constexpr const char* kOptionServerInstance = "server_instance";
inline constexpr const char* kOptionCharset = "charset";
inline constexpr const char* kOptionApplicationName = "application_name";

// A parsed connection description. The password is a secret: never log or
// show it; use RedactConnectionString for a text meant for a log.
struct DbConnectionInfo {
  wxString driver;    // registered driver name, e.g. "SQLite (sqlite3)"
  wxString server;    // host; for SQLite the database file path
  int32_t port = 1433;
  wxString database;  // database, catalogue or Oracle service
  wxString user;
  wxString password;
  bool ssl = false;
  ConnectionOptionMap options;

  DbConnectionInfo() = default;
  DbConnectionInfo(const DbConnectionInfo&) = default;
  DbConnectionInfo& operator=(const DbConnectionInfo&) = default;
  // Moving takes the options over and leaves the source's map empty.
  DbConnectionInfo(DbConnectionInfo&& other) noexcept;
  DbConnectionInfo& operator=(DbConnectionInfo&& other) noexcept;
};

// Value of the first entry, in map order, whose key equals `key` ignoring
// letter case; empty when none.
wxString GetConnectionOption(const ConnectionOptionMap& options, const wxString& key);

// Sets options[key] = value when the value is non-empty; an empty value leaves
// the map unchanged.
void SetConnectionOption(const wxString& value, ConnectionOptionMap& options, const wxString& key);

// The text with every "'" doubled (no surrounding quotes added).
wxString QuoteSqlLiteral(const wxString& text);

// Name of the first registered driver (registration order) whose lower-cased
// name contains the type's pattern; empty for an unknown type or no match.
wxString DriverNameForServerType(const wxString& serverType);

// Splits "key=value;..." into the map (cleared first). True when at least one
// pair was found; false for a null map.
bool TokenizeConnectionString(const wxString& text, ConnectionOptionMap* keys);

// Fills the description from a tokenized key map (aliases, type inference,
// default ports). The description is reset to its defaults first.
void ParseConnectionInfo(const ConnectionOptionMap& keys, DbConnectionInfo* info);

// Makes sure the drivers are registered, tokenizes and parses. On failure the
// output is untouched and the error is one of "Missing DbConnectionInfo
// output.", "Connection string is empty or invalid.", "No compatible database
// driver found for the connection string.". Defined in quorvels_db (it needs
// the registered drivers).
bool ParseConnectionString(const wxString& text, DbConnectionInfo* info, wxString* error = nullptr);

// The key=value text of the description, password included as given; callers
// that store a string hand in a description with an empty password.
wxString BuildConnectionString(const DbConnectionInfo& info);

// The connection string with the value of every "Password" key replaced by
// "***" (for logs and messages).
wxString RedactConnectionString(const wxString& text);

// "SQL Server", "MySQL", "Oracle", "PostgreSQL" or "SQLite"; never empty.
wxString GetServerType(const DbConnectionInfo& info);

// The server_input option, else FormatServerInput.
wxString GetServerInput(const DbConnectionInfo& info);

// server, "\instance" when set, ":port" when it applies.
wxString FormatServerInput(const DbConnectionInfo& info);

// The default port of a server type: MySQL 3306, Oracle 1521, PostgreSQL
// 5432, SQLite 0, any other 1433.
int32_t DefaultPortForServerType(const wxString& serverType);
