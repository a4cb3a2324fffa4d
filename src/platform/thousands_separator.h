#pragma once
// The user's thousands separator, for grouping the digits of chart numbers.
//
// Read from LC_NUMERIC of the user's locale without touching the process's
// own locale, so that no number parsing or formatting elsewhere changes.

#include <string>

#include <wx/string.h>

namespace platform {

// The separator of the locale that LC_ALL, LC_NUMERIC or LANG names (the
// first one set), read once and kept; empty when that locale groups no digits
// or cannot be read.
wxString UserThousandsSeparator();

// The same, read now.
wxString ThousandsSeparatorFromEnvironment();

// The thousands separator of a named locale, decoded from the locale's own
// character set; empty when the locale does not exist or has none.
wxString ThousandsSeparatorForLocale(const std::string& localeName);

}  // namespace platform
