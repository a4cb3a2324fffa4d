/*
 * Turns what the Connect dialog's fields hold into connection data and display text.
 * ParseServerInput relies on SplitHostPort to take off a trailing port before it splits off an
 * instance name. MakeDefaultConnectionInfo builds a type's starting entry, using
 * ConnectDriverNameForServerType and CanonicalConnectServerType to match the type name.
 * BuildConnectionStringPreview and HidePasswordInMessage produce text for display, and neither
 * lets a typed password appear in it.
 */
#include "db_ui/connect_fields.h"

#include "db/driver_registry.h"
#include "base/text_fold.h"

namespace connectui {

wxString TrimmedCopy(const wxString& text) {
  wxString copy = text;
  // Trim(true) strips the right end and Trim(false) the left.
  copy.Trim(true).Trim(false);
  return copy;
}

bool SplitHostPort(const wxString& input, wxString* host, int32_t* port) {
  const wxString trimmed = TrimmedCopy(input);
  if (host) *host = trimmed;
  if (port) *port = 0;
  if (trimmed.empty()) return false;
  // Uses the rightmost comma or colon, whichever comes later. For "db01, 1433" the digits are
  // "1433", giving host "db01" and port 1433; "a:1,x" fails because "x" follows the last
  // separator.
  const size_t comma = trimmed.find_last_of(',');
  const size_t colon = trimmed.find_last_of(':');
  size_t separator = wxString::npos;
  if (comma != wxString::npos) separator = comma;
  if (colon != wxString::npos && (separator == wxString::npos || colon > separator)) separator = colon;
  if (separator == wxString::npos) return false;
  const wxString digits = TrimmedCopy(trimmed.Mid(separator + 1));
  // Five digits at most keeps value below 100000, so the loop cannot overflow; "0" still fails the
  // range check below.
  if (digits.empty() || digits.length() > 5) return false;
  int32_t value = 0;
  for (wxUniChar c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<int32_t>(c.GetValue() - '0');
  }
  if (value < 1 || value > 65535) return false;
  if (host) *host = TrimmedCopy(trimmed.Left(separator));
  if (port) *port = value;
  return true;
}

void ParseServerInput(const wxString& input, wxString* host, wxString* instance, int32_t* port) {
  wxString hostPart;
  int32_t parsedPort = 0;
  // Without a valid port the whole input is the host part, and port stays 0.
  if (!SplitHostPort(input, &hostPart, &parsedPort)) hostPart = input;
  hostPart = TrimmedCopy(hostPart);
  wxString parsedInstance;
  // Splits at the first backslash. "(local)\SQLEXPRESS,1500" gives port 1500, instance
  // "SQLEXPRESS" and host "(local)", which becomes "localhost" on the next line.
  const int backslash = hostPart.Find('\\');
  if (backslash != wxNOT_FOUND) {
    parsedInstance = hostPart.Mid(static_cast<size_t>(backslash) + 1);
    hostPart = hostPart.Left(static_cast<size_t>(backslash));
  }
  if (hostPart == "." || DbEqualsNoCase(hostPart, "(local)")) hostPart = "localhost";
  if (host) *host = hostPart;
  if (instance) *instance = parsedInstance;
  if (port) *port = parsedPort;
}

wxString CanonicalConnectServerType(const wxString& serverType) {
  for (const char* type : kConnectServerTypes)
    if (DbEqualsNoCase(serverType, type)) return type;
  return wxString();
}

wxString ConnectDriverNameForServerType(const wxString& serverType) {
  static const struct {
    const char* type;
    const char* key;
  } keys[] = {{"SQL Server", "sql server"},
              {"MySQL", "mysql"},
              {"PostgreSQL", "postgresql"},
              {"SQLite", "sqlite"},
              {"Oracle", "oracle"}};
  wxString key;
  // Matching ignores case, and the key is the lowercase text looked for inside driver names.
  for (const auto& entry : keys)
    if (DbEqualsNoCase(serverType, entry.type)) key = entry.key;
  if (key.empty()) return wxString();
  // Drivers are registered before the names are listed, so the first lookup does not find an empty
  // registry.
  EnsureDriversRegistered();
  for (const wxString& name : GetDriverNames()) {
    const wxString lower = DbLower(name);
    // A substring test on the lowercased name: the first listed driver whose name contains the key
    // wins unless its name contains "unavailable".
    if (lower.Contains(key) && !lower.Contains("unavailable")) return name;
  }
  return wxString();
}

DbConnectionInfo MakeDefaultConnectionInfo(const wxString& serverType) {
  DbConnectionInfo info;
  info.driver = ConnectDriverNameForServerType(serverType);
  info.ssl = false;
  SetConnectionOption(serverType, info.options, kOptionServerType);
  SetConnectionOption("sql", info.options, kOptionAuthentication);
  SetConnectionOption("UTF-8", info.options, kOptionCharset);
  // Unrecognised text leaves type empty and falls to the final else, which keeps port 1433 and
  // skips the server input option.
  const wxString type = CanonicalConnectServerType(serverType);
  wxString serverInput;
  if (type == "SQL Server") {
    info.server = "localhost";
    info.port = 1433;
    info.user = "sa";
    serverInput = "(local)";
  } else if (type == "MySQL") {
    info.server = "localhost";
    info.port = 3306;
    info.user = "root";
    serverInput = "localhost";
  } else if (type == "Oracle") {
    info.port = 1521;
  } else if (type == "PostgreSQL") {
    info.server = "localhost";
    info.port = 5432;
    info.database = "postgres";
    info.user = "postgres";
    serverInput = "localhost";
  } else if (type == "SQLite") {
    info.port = 0;
  } else {
    info.port = 1433;
    return info;  // no server_input for a type the dialog does not offer
  }
  // SetConnectionOption skips empty values; Oracle and SQLite keep an empty entry.
  info.options[kOptionServerInput] = serverInput;
  return info;
}

wxString BuildConnectionStringPreview(const ConnectPreviewFields& f) {
  const wxString type = CanonicalConnectServerType(f.serverType);
  // Only the fixed mask or nothing goes into the text, never the typed characters.
  const wxString password = f.hasPassword ? wxString(kMaskedPassword) : wxString();
  // The login segment always includes "Password=", with nothing after it when no password was
  // typed.
  const wxString login = "User Id=" + f.login + ";Password=" + password + ";";
  wxString text;
  if (type == "SQL Server") {
    text = "Server=" + f.server + ";";
    if (!f.database.empty()) text += "Database=" + f.database + ";";
    text += f.windowsAuthentication ? wxString("Authentication=Windows;") : login;
  } else if (type == "MySQL") {
    text = "Server=" + f.server + ";";
    if (!f.database.empty()) text += "Database=" + f.database + ";";
    // For MySQL, server "db", no database, login "root", a typed password and SSL off this gives
    // "Server=db;User Id=root;Password=******;SSL/TLS=Off;".
    text += login + "SSL/TLS=" + (f.ssl ? "On" : "Off") + ";";
  } else if (type == "Oracle") {
    text = "Connect String=" + f.server + ";";
    if (!f.database.empty()) text += "Service=" + f.database + ";";
    text += login;
  } else if (type == "PostgreSQL") {
    text = "Host=" + f.server + ";";
    if (!f.database.empty()) text += "Database=" + f.database + ";";
    text += login + "SSL/TLS=" + (f.ssl ? "On" : "Prefer") + ";";
  } else {
    // SQLite and any type not recognised get only a data source.
    text = "Data Source=" + f.server + ";";
  }
  return text;
}

wxString HidePasswordInMessage(const wxString& message, const wxString& password) {
  if (password.length() < 4) return message;
  wxString hidden = message;
  // Replaces every occurrence; the match is case-sensitive.
  hidden.Replace(password, kMaskedPassword, true);
  return hidden;
}

}  // namespace connectui
