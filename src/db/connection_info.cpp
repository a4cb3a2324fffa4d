/*
 * Converts between connection strings and DbConnectionInfo. TokenizeConnectionString splits text
 * into a key map, ParseConnectionInfo resolves aliases, infers the server type and stores the
 * chosen values as fields and named options, and BuildConnectionString writes a description back
 * as text. GetServerType, GetServerInput and FormatServerInput read the options first and fall
 * back to the plain fields. Keys are ordered case-sensitively but looked up ignoring case, so one
 * name may have several case variants and the first in map order wins.
 */
#include "db/connection_info.h"

#include <charconv>
#include <initializer_list>
#include <string>

#include "db/driver_registry.h"
#include "base/text_fold.h"

namespace {

// Position of a code point in UTF-16 code-unit order: U+E000..U+FFFF sort
// after the supplementary planes, whose high surrogates come first.
unsigned long Utf16Weight(unsigned long cp) {
  // U+E000 weighs 0x11E000, after U+10000 at 0x10000, as in UTF-16 where 0xE000 follows the high
  // surrogate 0xD800.
  if (cp >= 0xE000 && cp <= 0xFFFF) return cp + 0x110000;
  return cp;
}

// Treats tab through carriage return, next line, the no-break and U+2000 block spaces, the line
// and paragraph separators and U+FEFF as space when trimming keys and values.
bool IsSpace(wxUniChar c) {
  const wxUint32 u = c.GetValue();
  return u == ' ' || (u >= 0x09 && u <= 0x0D) || u == 0x85 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 ||
         u == 0xFEFF;
}

// Indices move inward from both ends; text of spaces only gives an empty string.
wxString TrimText(const wxString& text) {
  size_t begin = 0;
  size_t end = text.length();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// An alias present with an empty value is skipped like an absent one.
wxString FirstValue(const ConnectionOptionMap& keys, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    wxString value = GetConnectionOption(keys, name);
    if (!value.empty()) return value;
  }
  return wxString();
}

// 32 bytes hold any long long, which needs at most 20 characters.
wxString DecimalText(long long value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return wxString::FromAscii(buffer, static_cast<size_t>(end - buffer));
}

// A decimal integer in [0, 65535] made only of ASCII digits; -1 otherwise.
int32_t ParsePort(const wxString& text) {
  // "08080" gives 8080, while "70000", "+1" and " 1" give -1.
  if (text.empty() || text.length() > 9) return -1;
  std::string digits;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const wxUint32 c = (*it).GetValue();
    if (c < '0' || c > '9') return -1;
    digits += static_cast<char>(c);
  }
  int value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size() || value > 65535) return -1;
  return value;
}

// The first match wins, so a driver named "MySQL over SQLite" gives "SQLite".
wxString TypeFromDriverName(const wxString& driver, const wxString& fallback) {
  const wxString lower = DbLower(driver);
  if (lower.Contains("sqlite")) return "SQLite";
  if (lower.Contains("mysql")) return "MySQL";
  if (lower.Contains("oracle")) return "Oracle";
  if (lower.Contains("postgres")) return "PostgreSQL";
  return fallback;
}

}  // namespace

// Compares weights position by position: "Port" sorts before "port" because 'P' is 0x50 and 'p' is
// 0x70.
bool ConnectionOptionLess::operator()(const wxString& a, const wxString& b) const {
  wxString::const_iterator ia = a.begin();
  wxString::const_iterator ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    const unsigned long wa = Utf16Weight((*ia).GetValue());
    const unsigned long wb = Utf16Weight((*ib).GetValue());
    if (wa != wb) return wa < wb;
  }
  // A proper prefix sorts first; equal strings compare false both ways.
  return ia == a.end() && ib != b.end();
}

// Copies the string fields and takes the options, then clears the source so its map is empty
// whatever the moved-from state of std::map.
DbConnectionInfo::DbConnectionInfo(DbConnectionInfo&& other) noexcept
    : driver(other.driver),
      server(other.server),
      port(other.port),
      database(other.database),
      user(other.user),
      password(other.password),
      ssl(other.ssl),
      options(std::move(other.options)) {
  other.options.clear();
}

DbConnectionInfo& DbConnectionInfo::operator=(DbConnectionInfo&& other) noexcept {
  // Without this guard the final clear would wipe the object's own options.
  if (this == &other) return *this;
  driver = other.driver;
  server = other.server;
  port = other.port;
  database = other.database;
  user = other.user;
  password = other.password;
  ssl = other.ssl;
  options = std::move(other.options);
  other.options.clear();
  return *this;
}

// Linear scan, so "PORT" finds the entry stored as "Port".
wxString GetConnectionOption(const ConnectionOptionMap& options, const wxString& key) {
  for (const auto& [name, value] : options) {
    if (DbEqualsNoCase(name, key)) return value;
  }
  return wxString();
}

// An empty value never erases an existing entry.
void SetConnectionOption(const wxString& value, ConnectionOptionMap& options, const wxString& key) {
  if (!value.empty()) options[key] = value;
}

// "O'Brien" becomes "O''Brien".
wxString QuoteSqlLiteral(const wxString& text) {
  wxString out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    if (*it == '\'') out += '\'';
    out += *it;
  }
  return out;
}

// Only the five known types have a pattern; "postgresql" searches for "postgres".
wxString DriverNameForServerType(const wxString& serverType) {
  const wxString type = DbLower(serverType);
  wxString pattern;
  if (type == "sql server") pattern = "sql server";
  else if (type == "mysql") pattern = "mysql";
  else if (type == "oracle") pattern = "oracle";
  else if (type == "postgresql") pattern = "postgres";
  else if (type == "sqlite") pattern = "sqlite";
  else return wxString();
  for (const wxString& name : GetDriverNames()) {
    if (DbLower(name).Contains(pattern)) return name;
  }
  return wxString();
}

// The loop runs while start <= length, so a last piece without a trailing ';' is still read and
// empty text makes one empty pass.
bool TokenizeConnectionString(const wxString& text, ConnectionOptionMap* keys) {
  if (!keys) return false;
  keys->clear();
  size_t start = 0;
  while (start <= text.length()) {
    size_t stop = text.find(';', start);
    if (stop == wxString::npos) stop = text.length();
    const wxString piece = TrimText(text.substr(start, stop - start));
    // After the last piece start becomes length + 1, which ends the loop.
    start = stop + 1;
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c"; pieces without '=' are
    // dropped.
    if (eq == wxString::npos) continue;
    const wxString key = TrimText(piece.substr(0, eq));
    // A later key with the same spelling overwrites the earlier one; a case variant becomes a
    // separate entry.
    if (key.empty()) continue;
    (*keys)[key] = TrimText(piece.substr(eq + 1));
  }
  return !keys->empty();
}

// Compared ignoring case; SQL Server and unknown types get 1433.
int32_t DefaultPortForServerType(const wxString& serverType) {
  const wxString type = DbLower(serverType);
  if (type == "mysql") return 3306;
  if (type == "oracle") return 1521;
  if (type == "postgresql") return 5432;
  if (type == "sqlite") return 0;
  return 1433;
}

void ParseConnectionInfo(const ConnectionOptionMap& keys, DbConnectionInfo* info) {
  if (!info) return;
  // Each field takes the first non-empty value among its aliases.
  const wxString type = FirstValue(keys, {"ServerType", "server_type"});
  const wxString driver = FirstValue(keys, {"Driver"});
  const wxString dataSource = FirstValue(keys, {"Data Source"});
  const wxString server = FirstValue(keys, {"Server", "Host"});
  const wxString service = FirstValue(keys, {"Service"});
  const wxString database = FirstValue(keys, {"Database"});
  const wxString catalog = FirstValue(keys, {"Initial Catalog"});
  const wxString user = FirstValue(keys, {"User ID"});
  const wxString password = FirstValue(keys, {"Password"});
  const wxString authentication = FirstValue(keys, {"Authentication"});
  const wxString integrated = FirstValue(keys, {"Integrated Security"});
  const wxString tls = FirstValue(keys, {"SSL/TLS"});
  const wxString serverInput = FirstValue(keys, {"ServerInput", "server_input"});
  const wxString serverInstance = FirstValue(keys, {"ServerInstance", "server_instance"});
  const wxString port = FirstValue(keys, {"Port"});
  const wxString applicationName =
      FirstValue(keys, {"Application Name", "ApplicationName", "application_name", "appname"});
  const wxString charset = FirstValue(keys, {"Charset"});
  const bool integratedTrue = DbEqualsNoCase(integrated, "True");

  // Inference order: Service gives Oracle, SSL/TLS gives MySQL, Data Source with Version=3 gives
  // SQLite, Data Source with Initial Catalog or Integrated Security=True gives SQL Server, then
  // the driver name, else SQLite. "Data Source=a.db;Version=3" gives SQLite.
  wxString serverType = type;
  if (serverType.empty()) {
    if (!service.empty()) serverType = "Oracle";
    else if (!tls.empty()) serverType = "MySQL";
    else if (!dataSource.empty() && FirstValue(keys, {"Version"}) == "3") serverType = "SQLite";
    else if (!dataSource.empty() && (!catalog.empty() || integratedTrue)) serverType = "SQL Server";
    else if (!driver.empty()) {
      // A driver name matching no known word but containing "sql server" gives SQL Server; any
      // other unknown driver falls to SQLite below.
      serverType = TypeFromDriverName(driver, DbLower(driver).Contains("sql server") ? "SQL Server" : "");
      if (serverType.empty()) serverType = "SQLite";
    } else serverType = "SQLite";
  }
  const bool isSqlite = DbEqualsNoCase(serverType, "SQLite");

  DbConnectionInfo result;
  SetConnectionOption(serverType, result.options, kOptionServerType);
  // Without Authentication this is "windows" for Integrated Security=True and "sql" otherwise, so
  // the option is always set.
  SetConnectionOption(!authentication.empty() ? authentication : wxString(integratedTrue ? "windows" : "sql"),
                      result.options, kOptionAuthentication);
  wxString input = serverInput;
  // SQLite prefers Data Source over Server; other types prefer Server.
  if (input.empty()) {
    if (isSqlite) input = !dataSource.empty() ? dataSource : server;
    else input = !server.empty() ? server : dataSource;
  }
  SetConnectionOption(input, result.options, kOptionServerInput);
  SetConnectionOption(serverInstance, result.options, kOptionServerInstance);
  SetConnectionOption(charset, result.options, kOptionCharset);
  SetConnectionOption(applicationName, result.options, kOptionApplicationName);

  // The driver is looked up by type only when none is given, and may stay empty.
  result.driver = !driver.empty() ? driver : DriverNameForServerType(serverType);
  // For SQLite only Data Source sets the path; a Server value alone leaves it empty.
  result.server = isSqlite ? dataSource : (!server.empty() ? server : dataSource);
  // Database, then Initial Catalog, then Oracle's Service.
  result.database = !database.empty() ? database : (!catalog.empty() ? catalog : service);
  result.user = user;
  result.password = password;
  // SSL/TLS=On in any case, or SSL exactly "1", turns SSL on.
  if (DbEqualsNoCase(tls, "On")) result.ssl = true;
  else result.ssl = FirstValue(keys, {"SSL"}) == "1";
  const int32_t parsedPort = ParsePort(port);
  // A missing or invalid port takes the type's default: "Port=abc" with MySQL gives 3306.
  result.port = parsedPort >= 0 ? parsedPort : DefaultPortForServerType(serverType);
  *info = std::move(result);
}

// The stored option wins; otherwise the driver name decides, with SQL Server as the fallback.
wxString GetServerType(const DbConnectionInfo& info) {
  const wxString type = GetConnectionOption(info.options, kOptionServerType);
  if (!type.empty()) return type;
  return TypeFromDriverName(info.driver, "SQL Server");
}

// Server "db", instance "SQLEXPRESS", port 1433 on SQL Server gives "db\SQLEXPRESS"; MySQL server
// "db", port 3306 gives "db:3306".
wxString FormatServerInput(const DbConnectionInfo& info) {
  wxString text = info.server;
  const wxString instance = GetConnectionOption(info.options, kOptionServerInstance);
  if (!instance.empty()) text << "\\" << instance;
  const bool sqliteOption = DbEqualsNoCase(GetConnectionOption(info.options, kOptionServerType), "SQLite");
  const bool sqlServer = DbEqualsNoCase(GetServerType(info), "SQL Server");
  // The SQLite test reads only the stored option, not an inferred type; a port is omitted for SQL
  // Server with an instance and whenever it is 0 or less.
  if (info.port > 0 && !sqliteOption && (!sqlServer || instance.empty())) text << ":" << DecimalText(info.port);
  return text;
}

wxString GetServerInput(const DbConnectionInfo& info) {
  const wxString input = GetConnectionOption(info.options, kOptionServerInput);
  return !input.empty() ? input : FormatServerInput(info);
}

wxString BuildConnectionString(const DbConnectionInfo& info) {
  const wxString type = GetServerType(info);
  wxString text;
  // Fixed fields are always written, even when empty.
  text << "Driver=" << info.driver << ";";
  text << "ServerType=" << type << ";";
  text << "Server=" << info.server << ";";
  text << "Port=" << DecimalText(info.port) << ";";
  text << "Database=" << info.database << ";";
  text << "User ID=" << info.user << ";";
  text << "Password=" << info.password << ";";
  text << "SSL=" << (info.ssl ? "1" : "0") << ";";
  static const char* const kWritten[] = {kOptionServerType,     kOptionAuthentication, kOptionServerInput,
                                         kOptionServerInstance, kOptionCharset,        kOptionApplicationName};
  // Only the six known options are written, under their stored key spelling and in map order; any
  // other option is dropped.
  for (const auto& [key, value] : info.options) {
    for (const char* written : kWritten) {
      if (DbEqualsNoCase(key, written)) {
        text << key << "=" << value << ";";
        break;
      }
    }
  }
  // Re-parsing SQLite takes the path from Data Source, not Server, so the path is written there
  // too when the server input is the path itself.
  if (DbEqualsNoCase(type, "SQLite") && info.server == GetServerInput(info))
    text << "Data Source=" << info.server << ";Version=3;";
  return text;
}

// The text is kept character for character except masked values; keys are trimmed and matched
// ignoring case, and an empty or space-only value is left as is. "Server=a;Pwd=x" gives
// "Server=a;Pwd=***".
wxString RedactConnectionString(const wxString& text) {
  wxString out;
  size_t start = 0;
  while (start <= text.length()) {
    size_t stop = text.find(';', start);
    const bool last = stop == wxString::npos;
    if (last) stop = text.length();
    wxString piece = text.substr(start, stop - start);
    const size_t eq = piece.find('=');
    if (eq != wxString::npos) {
      const wxString key = TrimText(piece.substr(0, eq));
      if ((DbEqualsNoCase(key, "Password") || DbEqualsNoCase(key, "Pwd")) && !TrimText(piece.substr(eq + 1)).empty())
        piece = piece.substr(0, eq + 1) + "***";
    }
    out += piece;
    // The last piece adds no ';', so a trailing ';' in the input survives only as an empty final
    // piece.
    if (last) break;
    out += ';';
    start = stop + 1;
  }
  return out;
}
