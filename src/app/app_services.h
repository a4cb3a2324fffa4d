#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>
#include <wx/window.h>

// IsValidConnectionString comes from the model.
#include "model/connection_string_check.h"

struct DbConnectionInfo;
class Quorvel;

// The file name (with extension) of the report's path, else its name, else
// "report" (translated); "report" also for no report.
wxString GetReportBaseName(const Quorvel* report);

// "Quorvels JSON (*.json)|*.json|All files (*.*)|*.*", translated.
wxString GetReportFileWildcard();

// True when the first 4096 bytes of the file hold the quoted key "format" and
// the text QuorvelsData (a data export, not a report definition).
bool IsReportDataFile(const wxString& path);

// The server type of a valid connection string, else empty.
wxString GetConnectionServerType(const wxString& text);

// Trimmed, lower-cased, without spaces, underscores and dashes.
wxString SanitizeConfigKeyPart(const wxString& text);

// "/Database/LastWorkingConnectionString", followed by "/" and the sanitised
// type when that is not empty.
wxString LastConnectionConfigKey(const wxString& serverType);

// The stored string for the type (generic key for an empty type), when it is
// a valid connection string; else empty.
wxString LoadLastWorkingConnectionString(const wxString& serverType);

// Stores a valid connection string under the generic key and the key of its
// server type; anything else is ignored.
void SaveLastWorkingConnectionString(const wxString& text);

// The connection text of a chosen description, always without its password;
// with rememberPassword the password goes to the credential store instead.
wxString FormatConnectionString(const DbConnectionInfo& info, bool rememberPassword);

// What a connection chosen in the Connect dialog leaves behind: the text for
// the report and the settings, never with the password, and a sentence for
// the user when the credential store could not do what the tick asked
// (empty when it did).
struct KeptConnection {
  wxString text;
  wxString passwordNote;
};
// remember is the dialog's "Remember password" tick. Ticked with a password,
// the password is remembered; otherwise the one remembered for the chosen
// connection is forgotten, and so is the one the dialog was filled with
// (shownFromStore, when its password came from the store) when the user
// stayed on that server type.
KeptConnection KeepChosenConnection(const DbConnectionInfo& chosen, bool remember,
                                    const DbConnectionInfo* shownFromStore);

// A message that something went into the report, with a note after it when
// writing the report file was cancelled or failed.
wxString WithReportFileOutcome(const wxString& message, bool fileSaved);

// Sets the connection on the report and on each of its direct subreports
// (nested ones keep their own); a null report is ignored.
void ApplyConnectionToReportTree(Quorvel* report, const wxString& serverTypeHint, const wxString& text);

// 16 x 16 tile with "SQL" on it, for the SQL editor command.
wxBitmap CreateSqlIconBitmap();

// Grey copy of a bitmap; a null bitmap when it cannot be converted.
wxBitmap CreateGreyscaleBitmap(const wxBitmap& bitmap);

// Freezes a window for the guard's lifetime (null is allowed).
class FreezeGuard {
 public:
  explicit FreezeGuard(wxWindow* window);
  ~FreezeGuard();
  FreezeGuard(const FreezeGuard&) = delete;
  FreezeGuard& operator=(const FreezeGuard&) = delete;

 private:
  wxWindow* window_;
  bool frozen_ = false;
};
