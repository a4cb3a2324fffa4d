#pragma once
// SQL Server through FreeTDS db-lib. The connection (inside the .cpp) is
// buffered through Execute and also streams (IDbStreamingConnection), so the
// report engine's row, byte and time limits stop a large result while it is
// read. These are the pieces other code and the tests use.

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "db/db_interfaces.h"

class FreeTdsDriver final : public IDatabaseDriver {
 public:
  wxString Name() const override;  // "SQL Server (FreeTDS)"
  std::shared_ptr<IDbConnection> CreateConnection() const override;
};

// Application name announced at login: the first options entry named
// application_name / Application Name / ApplicationName / appname (any case)
// with a non-blank value, trimmed; else "Quorvels".
wxString GetApplicationName(const DbConnectionInfo& info);

// Text from the client library: UTF-8, else ISO-8859-1; null gives empty.
wxString DecodeClientText(const char* bytes);

// CR LF and CR become LF; trailing LFs removed.
wxString NormalizeMessageText(const wxString& text);

// "INT", "NVARCHAR", ... or "TDS_<code>".
wxString TdsTypeName(int code);

// A T-SQL identifier in brackets with every "]" doubled.
wxString QuoteSqlServerIdentifier(const wxString& name);

// Adds a message paragraph to the collected messages (dropping repeats and the
// library's generic 20002 after a server message); returns the new text.
wxString AppendMessageParagraph(const wxString& messages, const wxString& text);

// The paragraph of a server message and of a library error.
wxString FormatTdsServerMessage(int32_t msgno, int msgstate, int severity, const char* msgtext, const char* procname,
                                int line);
wxString FormatTdsLibraryError(int dberr, const char* dberrstr, int oserr, const char* oserrstr);

// Where a connection goes: host (never with instance), instance, TCP port (0
// for the library's default). False with the resolution's message on failure.
struct TdsAddress {
  wxString host;
  wxString instance;
  int32_t port = 0;
};
bool ResolveTdsAddress(const DbConnectionInfo& info, TdsAddress* address, wxString* error);

// The protocol version code of a "tds_version" text, -1 when not supported.
int TdsVersionCode(const wxString& versionText);
