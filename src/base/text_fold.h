#pragma once

#include <wx/string.h>

// Case folding that does not depend on the C locale (GTK changes it).
wchar_t DbFoldChar(wchar_t c);
wxString DbLower(const wxString& text);
bool DbEqualsNoCase(const wxString& a, const wxString& b);
