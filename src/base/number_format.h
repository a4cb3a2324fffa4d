#pragma once
// Reading number texts in local forms, writing numbers by pattern with
// separators and the "#" overflow fill, and amounts in Polish words.
// Nothing here depends on the C locale.

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Trimmed, without spaces, no-break spaces and apostrophes, with the decimal
// comma or point made a point and the other separator removed; a blank text
// gives "0". The result need not be a number.
wxString NormalizeNumberText(const wxString& text);

// Reads a normalised number: an optional sign, digits with an optional point
// and fraction, an optional exponent; nothing else (no hex, inf, nan).
// A blank text reads as 0. value is written only on success.
bool ParseNumber(const wxString& text, double& value);
// The same for UTF-8 text.
bool ParseNumberUtf8(std::string_view text, double& value);

// The value in fixed notation with exactly `decimals` decimals and a point,
// like "%.*f" in the "C" locale (decimals below 0 count as 0).
wxString FormatFixed(double value, int decimals);
// The same as ASCII bytes into out (its memory is reused).
void FormatFixedUtf8(double value, int decimals, std::string& out);

// The text's leading integer as strtoll reads it (leading white space, an
// optional sign, decimal digits), saturated; 0 when there is none.
std::int64_t LeadingInteger(const wxString& text);

// The text written with as many decimals as the pattern has characters other
// than "1" and "."; integer mode takes the text's leading integer, decimal mode
// its number (0 when unreadable). A non-empty decimal separator replaces the
// point. An empty pattern returns the text unchanged.
wxString FormatNumberByPattern(const wxString& text, bool integerMode, const wxString& pattern,
                               const wxString& decimalSeparator);

// Groups the integer part (from its first digit to the decimal separator, or
// to the end of that run of digits) by three with the thousands separator.
void InsertThousandsSeparators(wxString& text, const wxString& thousandsSeparator,
                               const wxString& decimalSeparator);

// Width of a text in layout units, as drawn with the element's font.
using TextWidthMeasure = std::function<int(const wxString& text)>;

struct NumberDisplayFormat {
  wxString pattern;             // number pattern such as "1.00"; empty: no formatting
  wxString decimalSeparator;    // replaces the point when non-empty
  wxString thousandsSeparator;  // empty: no grouping
  int width = 0;                // available width in layout units
};

// The display form of an integer (integerMode) or decimal element value:
// pattern, then grouping when it fits the width, then "#" fill when even the
// ungrouped text does not fit. Measures at most twice; nothing when the
// pattern is empty.
void FormatNumberForDisplay(wxString& text, bool integerMode, const NumberDisplayFormat& format,
                            const TextWidthMeasure& measure);

// one when |n| is 1, few when |n| ends in 2..4 but not 12..14, else many.
wxString PolishPluralForm(std::int64_t n, const wxString& one, const wxString& few,
                          const wxString& many);

// " jeden tysiąc dwieście", "zero", "minus dwa"; every word has a leading
// space, except "zero" and "minus". Numbers of 10^12 or more in magnitude,
// beyond the words, are written in digits.
wxString IntegerToPolishWords(std::int64_t n);

// An amount in złoty and grosze words, rounded to the grosz:
// " jeden złoty zero groszy", "minus zero złotych  pięćdziesiąt groszy".
// Amounts of 10^12 or more, and non-finite ones, are written with two decimals.
wxString AmountInWords(double amount);
