/*
 * Picks a name absent from a list: base itself, else base with a number from 2 upward.
 */
#include "base/unique_name.h"

namespace {

bool Holds(const wxArrayString& names, const wxString& text) {
  for (const wxString& name : names) {
    if (name == text) return true;
  }
  return false;
}

}  // namespace

wxString MakeUniqueName(const wxString& base, const wxArrayString& names) {
  if (!Holds(names, base)) return base;
  // For example, names {"A", "A 2"} give "A 3".
  for (long n = 2;; ++n) {
    const wxString candidate = wxString::Format("%s %ld", base, n);
    if (!Holds(names, candidate)) return candidate;
  }
}
