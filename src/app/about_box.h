#pragma once

#include <vector>

#include <wx/string.h>

class wxDialog;
class wxWindow;

// The details block of the About box: version, build time, toolkit, platform
// and the registered drivers' names, one line each.
wxString BuildAboutDetails(const std::vector<wxString>& driverNames);

// The About dialog holding the details, laid out but not shown.
wxDialog* CreateAboutDialog(wxWindow* parent, const wxString& details);

// Puts the text on the clipboard; nothing happens when it cannot be opened.
void CopyAboutDetails(const wxString& details);
