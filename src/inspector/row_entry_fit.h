#pragma once
// Whether a row's one-line entry can hold its text whole. GTK's entry keeps
// its text in a buffer of at most 65,535 bytes of UTF-8, the last a NUL,
// and cuts a longer text silently: an edit in place would then write the
// cut text back. Such a row offers no entry; the editor behind its button
// edits the text whole.

#include <cstddef>

#include <wx/string.h>

class wxPGProperty;

inline constexpr std::size_t kRowEntryBytes = 65534;

// `shown` is the text as the entry would show it, escapes applied.
bool FitsRowEntry(const wxString& shown);

// Offers the entry only while `shown` fits it. When that changes while the
// row is selected, its editor is made again once the grid's event is over.
void OfferEntryWhenWhole(wxPGProperty& row, const wxString& shown);
