#pragma once

#include <cstdint>

#include <wx/string.h>

#include "db/connection_info.h"

// The SQL Server driver has a SplitHostPort of its own at global scope.
namespace connectui {

// The server types the Connect dialog offers, in this order.
inline constexpr const char* kConnectServerTypes[] = {"SQL Server", "MySQL", "Oracle", "PostgreSQL", "SQLite"};

// Stands in the database combo box for "no database"; never stored.
inline constexpr const char* kDefaultDatabasePlaceholder = "<default>";

// What the preview shows in place of a password that was typed.
inline constexpr const char* kMaskedPassword = "******";

// The text without white space at either end.
wxString TrimmedCopy(const wxString& text);

// Splits "host:port" or "host,port" at the rightmost separator. The port must
// be a decimal number from 1 to 65535. Outputs may be null; on failure the
// host output holds the trimmed input and the port 0.
bool SplitHostPort(const wxString& input, wxString* host, int32_t* port);

// "host[\instance][,port]"; "." and "(local)" become "localhost".
void ParseServerInput(const wxString& input, wxString* host, wxString* instance, int32_t* port);

// First registered driver name (registration order) for the type that is not
// a stand-in ("unavailable"); empty for another type or no such driver.
wxString ConnectDriverNameForServerType(const wxString& serverType);

// The dialog's starting entry for a server type.
DbConnectionInfo MakeDefaultConnectionInfo(const wxString& serverType);

// The type name of the five offered that equals the text ignoring case;
// empty when none does.
wxString CanonicalConnectServerType(const wxString& serverType);

// The connection-string preview. Takes only whether a password was typed,
// so the password itself can never reach it.
struct ConnectPreviewFields {
  wxString serverType;
  wxString server;    // trimmed
  wxString database;  // trimmed, "<default>" already emptied
  wxString login;     // trimmed
  bool hasPassword = false;
  bool windowsAuthentication = false;
  bool ssl = false;
};
wxString BuildConnectionStringPreview(const ConnectPreviewFields& fields);

// The message with every occurrence of the password replaced by the mask, so
// a driver or exception text that echoes it never shows it. Passwords shorter
// than four characters are left alone: they would mask ordinary words.
wxString HidePasswordInMessage(const wxString& message, const wxString& password);

}  // namespace connectui
