#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Lists the tables of the database the connection string names: schema.table
// for SQL Server and PostgreSQL, bare names for MySQL, Oracle and SQLite.
// Opens and closes a connection of its own. Null list: "Missing table output
// container."; otherwise the opener's or the driver's message.
bool ListTables(const wxString& connectionString, wxArrayString* tables, wxString* error);

// Lists the column names of one table, in column order. For SQL Server and
// PostgreSQL a "schema.name" text is split at its first dot (default schema
// "dbo" and "public"). Null list: "Missing column output container.".
bool ListColumns(const wxString& connectionString, const wxString& table, wxArrayString* columns, wxString* error);

// The catalogue queries, by server type (compared ignoring letter case; any
// unknown type is SQLite). The table text never changes the statement: it is
// written as a literal escaped for that server, or, for SQLite, as a quoted
// identifier.
wxString TablesQueryForServerType(const wxString& serverType);
wxString ColumnsQueryForServerType(const wxString& serverType, const wxString& table);

// A complete string literal (quotes included) that reads back as the text on
// the given server: MySQL also escapes backslashes, PostgreSQL uses an
// escape-string literal so the result does not depend on
// standard_conforming_strings, SQL Server uses a national literal.
wxString SchemaStringLiteral(const wxString& serverType, const wxString& text);

// A double-quoted identifier with inner double quotes doubled.
wxString QuoteDoubleQuotedIdentifier(const wxString& name);
