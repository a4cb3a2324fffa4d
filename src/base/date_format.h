#pragma once
// Reading date texts as servers write them, and writing dates by pattern.

#include <wx/datetime.h>
#include <wx/string.h>

// Patterns with a fixed meaning; any other pattern is a strftime-style
// pattern of the toolkit's formatter.
inline constexpr const char* kDatePatternSystem = "SYSTEM";  // any case
inline constexpr const char* kDatePatternDayMonthYear = "DD-MM-YYYY";
inline constexpr const char* kDatePatternMonthDayYear = "MM-DD-YYYY";
inline constexpr const char* kDatePatternIso = "YYYY-MM-DD";

// Index 0..11 of the English month abbreviation the text begins with (ASCII
// case ignored), or -1; matchedLength (optional) gets 3 on a match.
int MatchMonthName(const wxString& text, int* matchedLength = nullptr);

// The month-name reader: "Jan 15 2024 ...", "January 15, 2024", "jan15 2024".
// The result is at 00:00:00 local time. out is written only on success.
bool ParseLooseDate(const wxString& text, wxDateTime& out);

// Reads a date or date-time text (local time). out is written only on success.
bool ParseDateTime(const wxString& text, wxDateTime& out);

// The date in the user's short-date pattern ("%x" when none can be had).
wxString FormatShortDate(const wxDateTime& date);

// The value read as a date and written with the pattern; a value that is no
// date comes back unchanged, the empty pattern gives the empty text.
wxString FormatDateByPattern(const wxString& value, const wxString& pattern);
