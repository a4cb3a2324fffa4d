// The number and date readers and writers: nothing crashes or asserts, the
// two number readers agree, a plain decimal reads as the standard library
// reads it, writing with decimals matches it, and integers read as strtoll
// reads them.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/date_format.h"
#include "base/number_format.h"
#include "support/fuzz_toolkit.h"

namespace {

// Plain == treats 0.0 and -0.0 as equal, so the sign bits are compared too. A NaN never equals
// itself, so two NaNs count as different.
bool SameNumber(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// [+-]digits[.digits][(e|E)[+-]digits], nothing else.
bool IsPlainDecimal(const std::string& text) {
  // For example, "-1.5e+3" passes, while "1.", ".5" and "1e" fail, because digits() must consume
  // at least one digit wherever it is called.
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

void CheckNumberText(const wxString& text, const std::string& bytes) {
  double wide = 0, narrow = 0;
  const bool wideOk = ParseNumber(text, wide);
  const bool narrowOk = ParseNumberUtf8(bytes, narrow);
  if (wideOk != narrowOk || (wideOk && !SameNumber(wide, narrow)))
    fuzzsupport::Fail("the two number readers disagree on: " + bytes);
  if (wideOk && !std::isfinite(wide)) fuzzsupport::Fail("a number that is not finite: " + bytes);

  if (IsPlainDecimal(bytes)) {
    // from_chars takes no leading '+', so it is skipped and "+2.5" is read as "2.5". bytes[0]
    // exists because a plain decimal has at least one digit.
    const char* begin = bytes.data() + (bytes[0] == '+' ? 1 : 0);
    double expected = 0;
    const auto result = std::from_chars(begin, bytes.data() + bytes.size(), expected);
    // Out-of-range text such as "1e400" gives an error code from from_chars and sets no
    // expectation.
    if (result.ec == std::errc()) {
      if (!wideOk || !SameNumber(wide, expected)) fuzzsupport::Fail("a plain decimal reads wrong: " + bytes);
    }
  }

  // Integers as strtoll reads them (white space, sign, digits, saturated).
  errno = 0;
  // On overflow strtoll saturates to LLONG_MAX or LLONG_MIN, and LeadingInteger must match that
  // too.
  const long long expected = std::strtoll(bytes.c_str(), nullptr, 10);
  // The strlen test skips inputs with an embedded NUL, where strtoll stops reading but the decoded
  // text goes on.
  if (std::strlen(bytes.c_str()) == bytes.size() && LeadingInteger(text) != expected)
    fuzzsupport::Fail("the leading integer reads wrong: " + bytes);

  // Its result is unused: it runs only so that crashes and assertions surface.
  NormalizeNumberText(text);
}

void CheckFixed(double value, int decimals) {
  const std::string written = fuzzsupport::Utf8Bytes(FormatFixed(value, decimals));
  std::string utf8;
  FormatFixedUtf8(value, decimals, utf8);
  if (utf8 != written) fuzzsupport::Fail("the two fixed writers disagree: " + written + " " + utf8);
  // Infinities and NaN are compared only between the two writers, not against to_chars.
  if (!std::isfinite(value)) return;
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // If to_chars cannot fit the result in the buffer, the comparison is skipped.
  if (result.ec != std::errc()) return;
  if (std::string(buffer, result.ptr) != written)
    fuzzsupport::Fail("fixed writing differs: " + written + " for " + std::string(buffer, result.ptr));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::FailOnToolkitAssertions();
  return 0;
}

// The input is a text, then optionally a 0xFF byte and a pattern for the
// pattern writers (number and date).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Without a 0xFF byte, find gives npos, substr(0, npos) keeps the whole input as text, and the
  // pattern is empty.
  const size_t split = input.find('\xff');
  const std::string bytes = input.substr(0, split);
  const std::string patternBytes = split == std::string::npos ? std::string() : input.substr(split + 1);
  wxString text, pattern;
  if (!fuzzsupport::Utf8Text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &text)) return -1;
  if (!fuzzsupport::Utf8Text(reinterpret_cast<const std::uint8_t*>(patternBytes.data()), patternBytes.size(),
                             &pattern))
    return -1;

  CheckNumberText(text, bytes);
  double value = 0;
  if (ParseNumber(text, value)) {
    // Decimals come from the pattern length mod 24, so 0 to 23. A 30-character pattern gives 6.
    CheckFixed(value, static_cast<int>(pattern.length() % 24));
    AmountInWords(value);
    // fmod keeps the magnitude below 1e15, so the cast to int64 fits and the sign is kept. For
    // example, 2.5e15 becomes 5e14.
    IntegerToPolishWords(static_cast<std::int64_t>(std::fmod(value, 1e15)));
  }
  // The first eight bytes are also read as a raw double, which reaches NaNs, infinities and
  // subnormals that text rarely yields. The last byte mod 40 gives 0 to 39 decimals.
  if (bytes.size() >= sizeof(double)) {
    double raw = 0;
    std::memcpy(&raw, bytes.data(), sizeof raw);
    CheckFixed(raw, static_cast<int>(static_cast<unsigned char>(bytes.back()) % 40));
    AmountInWords(raw);
  }
  IntegerToPolishWords(LeadingInteger(text));

  // Each formatter runs in both integer and non-integer mode.
  for (const bool integerMode : {true, false}) {
    wxString formatted = FormatNumberByPattern(text, integerMode, pattern, ",");
    InsertThousandsSeparators(formatted, " ", ",");
    NumberDisplayFormat format{pattern, ",", ".", static_cast<int>(bytes.size())};
    wxString shown = text;
    FormatNumberForDisplay(shown, integerMode, format, [](const wxString& t) { return static_cast<int>(t.length()); });
  }

  wxDateTime date;
  // A successful date read must always give a valid wxDateTime.
  if (ParseDateTime(text, date) && !date.IsValid()) fuzzsupport::Fail("an invalid date read: " + bytes);
  wxDateTime loose;
  if (ParseLooseDate(text, loose) && !loose.IsValid()) fuzzsupport::Fail("an invalid loose date read: " + bytes);
  MatchMonthName(text);
  FormatDateByPattern(text, pattern);
  // A fixed, valid date exercises the pattern writer even when the input text is no date.
  FormatDateByPattern("2024-03-05 13:07:09", pattern);
  return 0;
}
