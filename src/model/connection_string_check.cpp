/*
 * Checks a connection string by parsing it, and strips password values from one while keeping
 * every other character.
 */
#include "model/connection_string_check.h"

#include "db/connection_info.h"
#include "model/text_case.h"

bool IsValidConnectionString(const wxString& connectionString) {
  // An empty string counts as invalid without being parsed.
  if (connectionString.empty()) return false;
  DbConnectionInfo info;
  return ParseConnectionString(connectionString, &info, nullptr);
}

wxString RemoveConnectionStringPassword(const wxString& connectionString) {
  wxString out;
  size_t start = 0;
  // The <= keeps a trailing ';' as a final empty piece, so the separator survives.
  while (start <= connectionString.length()) {
    size_t stop = connectionString.find(';', start);
    const bool last = stop == wxString::npos;
    if (last) stop = connectionString.length();
    wxString piece = connectionString.substr(start, stop - start);
    const size_t eq = piece.find('=');
    if (eq != wxString::npos) {
      wxString key = piece.substr(0, eq);
      key.Trim(true).Trim(false);
      // Keys are compared trimmed and case-insensitively, and the value is cut after '=', so " pwd
      // = x" becomes " pwd =".
      if (quorvelmodel::EqualsNoCase(key, "Password") || quorvelmodel::EqualsNoCase(key, "Pwd"))
        piece = piece.substr(0, eq + 1);
    }
    out += piece;
    if (last) break;
    out += ';';
    start = stop + 1;
  }
  return out;
}
