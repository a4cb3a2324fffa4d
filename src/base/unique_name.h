#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// base itself when names does not hold it; otherwise "base N" with the first
// N from 2 upwards that is free. Compared exactly, letter case included.
wxString MakeUniqueName(const wxString& base, const wxArrayString& names);
