#pragma once
// Letter-case folding for names and keys that does not depend on the C locale
// (GTK calls setlocale at start-up, so towlower and wxString::Lower vary).

#include <wx/string.h>

namespace quorvelmodel {

// Small letter of c for Latin (Basic, Latin-1, Extended-A), Greek and
// Cyrillic capitals; every other character unchanged.
wxUniChar FoldChar(wxUniChar c);
wxString FoldCase(const wxString& text);
bool EqualsNoCase(const wxString& a, const wxString& b);

}  // namespace quorvelmodel
