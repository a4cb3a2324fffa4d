#pragma once
// The debug log: time-stamped lines appended to "Quorvels_debug.log" next to
// the executable while the switch is on. Safe to call from any thread.

#include <wx/string.h>

#include <ctime>
#include <string>

// Appends "<local date> <local time> <text>\r\n" (UTF-8) when the switch is on.
// Never fails towards the caller: a line that cannot be written is lost.
void DebugLog(const wxString& text);

// The process-wide switch, off at start.
void SetDebugLogEnabled(bool enabled);
bool IsDebugLogEnabled();

// The file the next line goes to.
wxString DebugLogFilePath();

// The folder part of an executable path, "." when it has none.
wxString DebugLogFolderForExecutable(const wxString& executablePath);

// One line as written: "%Y-%m-%d %H:%M:%S" in local time, a space, the text,
// CR LF, in UTF-8.
std::string FormatDebugLogLine(std::time_t when, const wxString& text);

// Test seam: writes the log into folder instead of the executable's folder;
// an empty folder restores the executable's folder.
void SetDebugLogFolderForTesting(const wxString& folder);
