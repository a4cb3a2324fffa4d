#pragma once
// Reading numbers from chart value and category texts, and writing numbers
// with the decimals of a sample text. Neither depends on the C locale.

#include <wx/string.h>

namespace reportchart {

// Reads "1 234,5", "1.234,5", "1,234.5" and "12,5" alike: spaces are
// dropped, a lone comma is the decimal sign, and of a point and a comma the
// later one is. The rest must be a whole finite number in C notation
// (no hex, inf, nan, or values beyond the double range). value is written
// only on success.
bool ParseChartNumber(const wxString& text, double& value);

// The value in fixed notation with as many decimals as the sample has after
// its first point (2 for an empty sample, at most 8), a point as decimal
// sign, and the integer digits grouped by three with the user's thousands
// separator.
wxString FormatLikeSample(const wxString& sample, double value);
// The same with the given thousands separator (empty: no grouping).
wxString FormatLikeSample(const wxString& sample, double value, const wxString& thousandsSeparator);

// The thousands separator of the user's LC_NUMERIC locale, or empty when it
// groups no digits. A point would read as the decimal sign here, so it also
// gives empty.
wxString UserThousandsSeparator();

}  // namespace reportchart
