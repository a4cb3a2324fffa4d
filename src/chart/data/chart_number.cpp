/*
 * Reads numbers from chart texts whatever the user's grouping and decimal signs. It compacts the
 * text to the characters of a C number, rewrites commas and points into one decimal point, and
 * parses the result with from_chars, which ignores the C locale. Formatting takes its decimal
 * count from a sample text, writes with FormatFixed, then groups the integer digits with
 * InsertThousandsSeparators.
 */
#include "chart/data/chart_number.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "base/number_format.h"
#include "platform/thousands_separator.h"

namespace reportchart {

namespace {

// The no-break spaces are what locales group digits with.
bool IsSpace(wxUniChar::value_type v) { return v == ' ' || v == 0x00A0 || v == 0x202F; }

// Blanks are trimmed only at the ends; inside the text only IsSpace characters are skipped, so a
// tab between digits makes the text no number.
bool IsBlank(wxUniChar::value_type v) {
  return IsSpace(v) || v == '\t' || v == '\n' || v == '\r' || v == '\v' || v == '\f';
}

}  // namespace

bool ParseChartNumber(const wxString& text, double& value) {
  std::string compact;
  compact.reserve(text.length());
  bool hasComma = false;
  size_t lastComma = 0;
  // npos marks a text with no point; lastComma is only read when hasComma is set.
  size_t lastPoint = std::string::npos;
  size_t begin = 0;
  size_t end = text.length();
  while (begin < end && IsBlank(text[begin].GetValue())) ++begin;
  while (end > begin && IsBlank(text[end - 1].GetValue())) --end;
  for (size_t i = begin; i < end; ++i) {
    const wxUniChar::value_type v = text[i].GetValue();
    if (IsSpace(v)) continue;
    // Only the characters of a C number can take part; anything else (letters
    // of inf or nan, hex digits, other scripts) makes the text no number.
    const bool allowed = (v >= '0' && v <= '9') || v == '+' || v == '-' || v == '.' || v == ',' || v == 'e' ||
                         v == 'E';
    if (!allowed) return false;
    if (v == ',') {
      hasComma = true;
      lastComma = compact.size();
    } else if (v == '.') {
      lastPoint = compact.size();
    }
    compact.push_back(static_cast<char>(v));
  }
  if (compact.empty()) return false;

  if (hasComma) {
    std::string cleaned;
    cleaned.reserve(compact.size());
    // Without a point, every comma becomes the decimal sign: "12,5" reads as 12.5, and "1,234,567"
    // becomes "1.234.567", which from_chars rejects.
    if (lastPoint == std::string::npos) {
      for (char c : compact) cleaned.push_back(c == ',' ? '.' : c);
    } else if (lastPoint < lastComma) {
      for (char c : compact) {
        if (c == '.') continue;
        cleaned.push_back(c == ',' ? '.' : c);
      }
    } else {
      // The point came last, so commas are grouping: "1,234.5" becomes "1234.5".
      for (char c : compact) {
        if (c != ',') cleaned.push_back(c);
      }
    }
    compact.swap(cleaned);
  }

  const char* first = compact.data();
  const char* last = compact.data() + compact.size();
  // from_chars takes no plus sign; the C format allows one.
  if (first != last && *first == '+') {
    ++first;
    // Stops "+-5", which from_chars would otherwise accept as -5 once the plus is skipped.
    if (first != last && (*first == '+' || *first == '-')) return false;
  }
  if (first == last) return false;
  double parsed = 0.0;
  const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
  // Requiring the whole text to be consumed rejects leftovers such as "1-2" or a trailing "e".
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

wxString FormatLikeSample(const wxString& sample, double value, const wxString& thousandsSeparator) {
  int decimals = 2;
  if (!sample.empty()) {
    const size_t point = sample.find('.');
    // Decimals are counted after the first point: "0.00" gives 2, "1" gives 0, and more than 8 is
    // capped at 8.
    decimals = point == wxString::npos ? 0 : static_cast<int>(sample.length() - point - 1);
    if (decimals > 8) decimals = 8;
  }
  wxString text = FormatFixed(value, decimals);
  InsertThousandsSeparators(text, thousandsSeparator, ".");
  return text;
}

wxString FormatLikeSample(const wxString& sample, double value) {
  return FormatLikeSample(sample, value, UserThousandsSeparator());
}

wxString UserThousandsSeparator() {
  const wxString separator = platform::UserThousandsSeparator();
  // A point separator is dropped, so formatted numbers never contain two kinds of point.
  return separator == "." ? wxString() : separator;
}

}  // namespace reportchart
