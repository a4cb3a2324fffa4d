/*
 * Reads numbers written with various grouping and decimal marks, writes them in fixed-point or by
 * a pattern, fits them to a column width, and spells integers and money amounts in Polish words.
 * Reading tries ParsePlainDecimal first; otherwise it runs NormalizeNumberText, then
 * CheckNumberGrammar, then from_chars, and uses the grammar's magnitude to tell overflow from
 * underflow. Writing goes through to_chars into a stack buffer and moves to the heap only for many
 * decimals. FormatNumberForDisplay chains FormatNumberByPattern, InsertThousandsSeparators and the
 * caller's width measure, while AmountInWords combines IntegerToPolishWords with PolishPluralForm.
 */
#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "base/utf16_length.h"

namespace {

bool IsAsciiDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Thirty-two bytes hold any int64_t: at most nineteen digits and a sign.
std::string IntegerDigits(std::int64_t value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The strict number grammar: [+-] (digits [. digits?] | . digits) [(e|E) [+-] digits].
// On success gives the text from_chars can take (no "+") and the power of ten
// of the leading significant digit with the exponent applied, for telling
// overflow from underflow.
bool CheckNumberGrammar(const std::string& s, std::string& forFromChars, long& magnitude,
                        bool& allZero) {
  size_t i = 0;
  // Only the minus is remembered, because the sign is dropped from the copy handed to from_chars,
  // which does not take a leading "+".
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t mantissaStart = i;
  size_t intDigits = 0, fracDigits = 0;
  long leading = 0;
  bool seenNonZero = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (!seenNonZero && s[i] != '0') {
      seenNonZero = true;
      leading = static_cast<long>(intDigits);  // index in the integer part
    }
    ++intDigits;
    ++i;
  }
  long firstSignificant = 0;
  // This is the power of ten of the first nonzero integer digit. For "0120", intDigits is 4 and
  // leading is 1, giving 2, as in 1.2e2.
  if (seenNonZero) firstSignificant = static_cast<long>(intDigits) - 1 - leading;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (!seenNonZero && s[i] != '0') {
        seenNonZero = true;
        // Handles a first nonzero digit in the fraction: in "0.003" the "3" comes after two
        // fraction digits, giving -3.
        firstSignificant = -static_cast<long>(fracDigits) - 1;
      }
      ++fracDigits;
      ++i;
    }
  }
  // Rejects a mantissa with no digits at all, such as ".", "-" or the empty text.
  if (intDigits + fracDigits == 0) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // The exponent stops growing past 1000000, so a long run of exponent digits cannot overflow
      // the long.
      if (exponent < 1000000) exponent = exponent * 10 + (s[i] - '0');
      ++expDigits;
      ++i;
    }
    if (expDigits == 0) return false;
    if (expNegative) exponent = -exponent;
  }
  const size_t end = i;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  if (i != s.size()) return false;
  forFromChars = (negative ? "-" : "") + s.substr(mantissaStart, end - mantissaStart);
  // For "1e400" this is 400, and for "0.5e-400" it is -401. ParseNumber uses the sign of this
  // value when from_chars reports out of range.
  magnitude = firstSignificant + exponent;
  allZero = !seenNonZero;
  return true;
}

// Polish number words; every word has one leading space, index 0 is empty.
const wchar_t* const kUnits[10] = {L"",       L" jeden", L" dwa",   L" trzy",  L" cztery",
                                   L" pięć", L" sześć", L" siedem", L" osiem", L" dziewięć"};
// Indexed by the units digit of 11 to 19. Ten itself comes from kTens[1], since a units digit of
// zero never takes the teen path.
const wchar_t* const kTeens[10] = {L"",
                                   L" jedenaście",
                                   L" dwanaście",
                                   L" trzynaście",
                                   L" czternaście",
                                   L" piętnaście",
                                   L" szesnaście",
                                   L" siedemnaście",
                                   L" osiemnaście",
                                   L" dziewiętnaście"};
const wchar_t* const kTens[10] = {L"",
                                  L" dziesięć",
                                  L" dwadzieścia",
                                  L" trzydzieści",
                                  L" czterdzieści",
                                  L" pięćdziesiąt",
                                  L" sześćdziesiąt",
                                  L" siedemdziesiąt",
                                  L" osiemdziesiąt",
                                  L" dziewięćdziesiąt"};
const wchar_t* const kHundreds[10] = {L"",        L" sto",     L" dwieście", L" trzysta",
                                      L" czterysta", L" pięćset", L" sześćset", L" siedemset",
                                      L" osiemset", L" dziewięćset"};
// By group (units, thousands, millions, billions) and form (one, few, many).
const wchar_t* const kScales[4][3] = {
    {L"", L"", L""},
    {L" tysiąc", L" tysiące", L" tysięcy"},
    {L" milion", L" miliony", L" milionów"},
    {L" miliard", L" miliardy", L" miliardów"},
};

// Values from 10^12 up are written as digits instead of words.
constexpr std::uint64_t kWordsLimit = 1000000000000ULL;  // four groups of three digits

}  // namespace

// Trims the text and drops no-break spaces, spaces and apostrophes as grouping, then picks the
// decimal mark. The later of comma and point is the decimal mark and the other is grouping; commas
// alone are decimal. For example, "1.234,5" and "1,234.5" both become "1234.5", and "1,5" becomes
// "1.5".
wxString NormalizeNumberText(const wxString& input) {
  wxString text = input;
  text.Trim(true).Trim(false);
  if (text.empty()) return "0";
  wxString compact;
  compact.reserve(text.length());
  for (wxUniChar c : text) {
    if (c == 0x00A0 || c == ' ' || c == '\'') continue;
    compact += c;
  }
  const size_t lastComma = compact.rfind(',');
  if (lastComma == wxString::npos) return compact;
  const size_t lastPoint = compact.rfind('.');
  if (lastPoint == wxString::npos) {
    compact.Replace(",", ".");
  } else if (lastPoint < lastComma) {
    compact.Replace(".", "");
    compact.Replace(",", ".");
  } else {
    compact.Replace(",", "");
  }
  return compact;
}

namespace {

// Plain decimal text ("-12.50", "7"), the usual cell of a summed column:
// read without the copies the general path makes. Such text passes the
// normalisation and the grammar unchanged, so the value is the same.
template <typename Char>
bool ParsePlainDecimal(const Char* text, size_t length, double& value) {
  constexpr size_t kMaxLength = 40;  // far below any overflow
  if (length == 0 || length > kMaxLength) return false;
  char buffer[kMaxLength];
  size_t i = 0;
  bool point = false;
  size_t digitsBefore = 0, digitsAfter = 0;
  // Accepts a minus only as the first character and a point only after a digit. So ".5" and "+5"
  // are refused here, and "5." is refused below, sending all three to the general path.
  for (size_t k = 0; k < length; ++k) {
    const auto v = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(text[k]));
    if (v >= '0' && v <= '9') {
      (point ? digitsAfter : digitsBefore) += 1;
    } else if (v == '-' && i == 0) {
    } else if (v == '.' && !point && digitsBefore > 0) {
      point = true;
    } else {
      return false;
    }
    buffer[i++] = static_cast<char>(v);
  }
  if (digitsBefore == 0 || (point && digitsAfter == 0)) return false;
  // The fixed format takes no exponent, and the whole buffer must be consumed.
  const auto result = std::from_chars(buffer, buffer + i, value, std::chars_format::fixed);
  return result.ec == std::errc() && result.ptr == buffer + i;
}

// The fixed form in buffer (kFixedStackBytes) or, for many decimals, in
// heap; empty when it cannot be written.
constexpr size_t kStackDecimals = 20;
// The largest double has 309 integer digits. With sign and point, 340 bytes leave room for them
// plus up to kStackDecimals decimals.
constexpr size_t kFixedStackBytes = kStackDecimals + 340;

std::string_view FixedChars(double value, int decimals, char* buffer, std::string& heap) {
  if (decimals < 0) decimals = 0;
  size_t size = kFixedStackBytes;
  if (static_cast<size_t>(decimals) > kStackDecimals) {
    heap.assign(static_cast<size_t>(decimals) + 340, '\0');
    buffer = heap.data();
    size = heap.size();
  }
  const auto result = std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::string_view();
  return std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
}

}  // namespace

// Plain decimal text is read directly; anything else is normalised, checked against the grammar
// and read by from_chars. Text that is empty after normalisation, such as a lone apostrophe, reads
// as zero.
bool ParseNumber(const wxString& text, double& value) {
  if (ParsePlainDecimal(text.wx_str(), text.length(), value)) return true;
  wxString normal = NormalizeNumberText(text);
  normal.Trim(true).Trim(false);
  if (normal.empty()) {
    value = 0.0;
    return true;
  }
  std::string ascii;
  ascii.reserve(normal.length());
  for (wxUniChar c : normal) {
    // Any non-ASCII character left after normalisation, such as a digit from another script, means
    // the text is not a number.
    if (c.GetValue() > 0x7F) return false;
    ascii += static_cast<char>(c.GetValue());
  }
  std::string digits;
  long magnitude = 0;
  bool allZero = false;
  if (!CheckNumberGrammar(ascii, digits, magnitude, allZero)) return false;
  double parsed = 0.0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed,
                                      std::chars_format::general);
  // Out of range with a positive magnitude is overflow and fails. Otherwise the value is below the
  // smallest double and becomes a zero with the sign of the text.
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude > 0 && !allZero) return false;  // too large for a double
    parsed = digits[0] == '-' ? -0.0 : 0.0;        // too small: it is zero
  } else if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
    return false;
  }
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Bytes of a multi-byte UTF-8 character fail the plain path, so such text is decoded and read by
// ParseNumber.
bool ParseNumberUtf8(std::string_view text, double& value) {
  if (ParsePlainDecimal(text.data(), text.size(), value)) return true;
  return ParseNumber(wxString::FromUTF8(text.data(), text.size()), value);
}

wxString FormatFixed(double value, int decimals) {
  // Running totals are written for every row: keep the usual case off the heap.
  char stackBuffer[kFixedStackBytes];
  std::string heapBuffer;
  const std::string_view text = FixedChars(value, decimals, stackBuffer, heapBuffer);
  // Up to kStackDecimals + 40 characters are widened by hand on the stack. to_chars writes ASCII
  // only, so each byte is its own character.
  if (text.size() <= kStackDecimals + 40) {
    wchar_t wide[kStackDecimals + 40];
    for (size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
    return wxString(wide, text.size());
  }
  return wxString::FromAscii(text.data(), text.size());
}

void FormatFixedUtf8(double value, int decimals, std::string& out) {
  char stackBuffer[kFixedStackBytes];
  std::string heapBuffer;
  const std::string_view text = FixedChars(value, decimals, stackBuffer, heapBuffer);
  out.assign(text.data(), text.size());
}

// Skips leading white space and one sign, then reads digits up to the first non-digit. No digits
// gives 0, and a value beyond int64_t saturates at its minimum or maximum.
std::int64_t LeadingInteger(const wxString& text) {
  auto it = text.begin();
  while (it != text.end() && (*it == ' ' || *it == '\t' || *it == '\n' || *it == '\r' ||
                              *it == '\v' || *it == '\f'))
    ++it;
  bool negative = false;
  if (it != text.end() && (*it == '+' || *it == '-')) {
    negative = *it == '-';
    ++it;
  }
  // Accumulate as a negative number: its range holds INT64_MIN.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool saturated = false;
  for (; it != text.end() && IsAsciiDigit(*it); ++it) {
    const int digit = static_cast<int>((*it).GetValue() - '0');
    if (saturated) continue;
    // True when value * 10 - digit would fall below INT64_MIN. Division rounding towards zero
    // makes this bound exact for a negative numerator.
    if (value < (kMin + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  // "9223372036854775808" accumulates to INT64_MIN without saturating and is clamped to the
  // maximum.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

wxString FormatNumberByPattern(const wxString& text, bool integerMode, const wxString& pattern,
                               const wxString& decimalSeparator) {
  if (pattern.empty()) return text;
  int decimals = 0;
  // Every pattern character other than '1' and '.' counts as one decimal, or two for a code point
  // above 0xFFFF. For example, "1.00" gives 2.
  for (wxUniChar c : pattern) {
    if (c == '1' || c == '.') continue;
    decimals += c.GetValue() > 0xFFFF ? 2 : 1;
  }
  wxString result;
  if (integerMode) {
    // Written from the integer itself, so that large values keep every digit.
    result = wxString::FromAscii(IntegerDigits(LeadingInteger(text)).c_str());
    if (decimals > 0) result << '.' << wxString(wxUniChar('0'), static_cast<size_t>(decimals));
  } else {
    double value = 0.0;
    // Text that is not a number is written as zero.
    if (!ParseNumber(text, value)) value = 0.0;
    result = FormatFixed(value, decimals);
  }
  if (!decimalSeparator.empty()) result.Replace(".", decimalSeparator, false);
  return result;
}

void InsertThousandsSeparators(wxString& text, const wxString& thousandsSeparator,
                               const wxString& decimalSeparator) {
  if (thousandsSeparator.empty()) return;
  // Grouping starts at the first digit, so a sign or other prefix is left alone.
  size_t start = 0;
  while (start < text.length() && !IsAsciiDigit(text[start])) ++start;
  if (start == text.length()) return;
  size_t end = decimalSeparator.empty() ? wxString::npos : text.find(decimalSeparator);
  if (end == wxString::npos) {
    // No separator to stop at: the integer part is the run of digits, so an
    // unreplaced point and its fraction stay ungrouped.
    end = start;
    while (end < text.length() && IsAsciiDigit(text[end])) ++end;
  }
  // Inserts a separator every three digits from the right. "1234567" with end 7 gets separators
  // before index 4 and then index 1, giving "1 234 567".
  while (end > start + 3) {
    text.insert(end - 3, thousandsSeparator);
    end -= 3;
  }
}

// Applies the pattern, then, given a measure, tries thousands grouping. If even the text without
// grouping is wider than format.width, it becomes a run of '#', one per UTF-16 unit.
void FormatNumberForDisplay(wxString& text, bool integerMode, const NumberDisplayFormat& format,
                            const TextWidthMeasure& measure) {
  if (format.pattern.empty()) return;
  text = FormatNumberByPattern(text, integerMode, format.pattern, format.decimalSeparator);
  if (!measure) return;
  // known tells whether tooWide already holds the measured result for the current text, which
  // saves a second measure.
  bool tooWide = true;
  bool known = false;
  if (!format.thousandsSeparator.empty()) {
    const wxString plain = text;
    InsertThousandsSeparators(text, format.thousandsSeparator, format.decimalSeparator);
    if (measure(text) > format.width) {
      // Back to the ungrouped text; removing every occurrence of the separator
      // would also eat a decimal separator that equals it.
      known = text == plain;
      text = plain;
    } else {
      tooWide = false;
      known = true;
    }
  }
  if (!known) tooWide = measure(text) > format.width;
  if (tooWide) text = wxString(wxUniChar('#'), Utf16Length(text));
}

wxString PolishPluralForm(std::int64_t n, const wxString& one, const wxString& few,
                          const wxString& many) {
  const std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  const std::uint64_t lastTwo = magnitude % 100;
  // Endings 12 to 14 take the many form before the last digit is checked, so 112 is many while 22
  // is few. Only exactly 1 takes the one form, so 21 is many.
  if (lastTwo >= 12 && lastTwo <= 14) return many;
  if (magnitude == 1) return one;
  const std::uint64_t last = magnitude % 10;
  if (last >= 2 && last <= 4) return few;
  return many;
}

wxString IntegerToPolishWords(std::int64_t n) {
  if (n == 0) return "zero";
  std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  if (magnitude >= kWordsLimit) return wxString::FromAscii(IntegerDigits(n).c_str());
  wxString words;
  // Works through groups of three digits from the lowest up, prepending each. A zero group writes
  // nothing, not even its scale word.
  for (int group = 0; group < 4 && magnitude > 0; ++group, magnitude /= 1000) {
    const int value = static_cast<int>(magnitude % 1000);
    if (value == 0) continue;
    const int hundreds = value / 100;
    int tens = value / 10 % 10;
    int units = value % 10;
    const wchar_t* teens = L"";
    if (tens == 1 && units != 0) {
      teens = kTeens[units];
      tens = 0;
      units = 0;
    }
    // The form depends on the group value: 1 takes the one form, units 2 to 4 the few form, and
    // everything else, teens included, the many form. For example, 2005 gives " dwa tysiące pięć".
    const int form = value == 1 ? 0 : (units >= 2 && units <= 4 ? 1 : 2);
    wxString part;
    part << kHundreds[hundreds] << kTens[tens] << teens << kUnits[units] << kScales[group][form];
    words.Prepend(part);
  }
  return n < 0 ? "minus" + words : words;
}

wxString AmountInWords(double amount) {
  if (!std::isfinite(amount) || std::fabs(amount) >= 1e12) return FormatFixed(amount, 2);
  std::int64_t cents = std::llround(amount * 100.0);  // halves away from zero
  const bool negative = cents < 0;
  // Amounts below 1e12 keep cents far inside the range of int64_t, so this negation cannot
  // overflow.
  if (negative) cents = -cents;
  const std::int64_t zloty = cents / 100;
  const std::int64_t grosze = cents % 100;
  // Rounding 999999999999.995 up leaves the range of the words.
  if (static_cast<std::uint64_t>(zloty) >= kWordsLimit) return FormatFixed(amount, 2);
  const wxString zlotyWords = IntegerToPolishWords(zloty);
  wxString result;
  if (negative) {
    // "zero" is the one word without a leading space of its own.
    result = zlotyWords.StartsWith(" ") ? "minus" : "minus ";
  }
  // Writes the zloty words and their form, then the grosze words and their form. For example, 2.5
  // gives zloty 2 and grosze 50.
  result << zlotyWords << PolishPluralForm(zloty, L" złoty ", L" złote ", L" złotych ")
         << IntegerToPolishWords(grosze) << PolishPluralForm(grosze, L" grosz", L" grosze", L" groszy");
  return result;
}
