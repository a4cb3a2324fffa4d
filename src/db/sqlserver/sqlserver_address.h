#pragma once
// Turns a SQL Server server text (host, host,port, host:port, host\instance,
// ".", "(local)", a client alias) into a host and a TCP port. Client aliases
// and local instance ports come from platform::SqlServerClientConfig; named
// instances elsewhere are asked of the SQL Server Browser over UDP.

#include <cstdint>

#include <wx/string.h>

namespace platform {
class SqlServerClientConfig;
}

// Trimmed; empty, "." and "(local)" (any case) give "localhost".
wxString NormalizeLocalServerName(const wxString& name);

// Splits "host[\instance][,port|:port]". Outputs may be null.
void ParseSqlServerInput(const wxString& input, wxString* host, wxString* instance, int32_t* port);

// The part before a trailing ",port" or ":port" (1..65535) and that port; the
// whole trimmed text and 0 otherwise. Shared with the Connect dialog.
void SplitHostPort(const wxString& input, wxString* host, int32_t* port);

bool IsLocalServerHost(const wxString& host);
bool IsLocalServerHost(const wxString& host, const platform::SqlServerClientConfig& config);

// The first run of digits of the text as a port 1..65535.
bool ParseTcpPortText(const wxString& text, int32_t* port);

// True when an alias entry exists; then host and port, or the error, are set.
bool LookupSqlServerAlias(const wxString& alias, wxString* host, int32_t* port, wxString* error);
bool LookupSqlServerAlias(const wxString& alias, wxString* host, int32_t* port, wxString* error,
                          const platform::SqlServerClientConfig& config);

// The TCP port of a named instance of this computer.
bool ResolveSqlServerInstance(const wxString& instance, int32_t* port, wxString* error);
bool ResolveSqlServerInstance(const wxString& instance, int32_t* port, wxString* error,
                              const platform::SqlServerClientConfig& config);

// The TCP port of a named instance: the local configuration first for a local
// host, then the SQL Server Browser (UDP, one request, about 2 s at most).
bool QuerySqlBrowser(const wxString& host, const wxString& instance, int32_t* port, wxString* error);
bool QuerySqlBrowser(const wxString& host, const wxString& instance, int32_t* port, wxString* error,
                     const platform::SqlServerClientConfig& config);

// The TCP port named in a Browser reply's data text ("...;tcp;1500;;").
bool FindBrowserTcpPort(const wxString& replyData, wxString* portText);
