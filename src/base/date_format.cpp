#include "base/date_format.h"

#include <string>
#include <vector>

#include "platform/short_date_pattern.h"

namespace {

const char* const kMonthAbbreviations[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};

// Tried in this order; the first that reads the start of the text wins.
const char* const kReadingFormats[] = {
    "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d", "%d-%m-%Y", "%d.%m.%Y",
    "%d/%m/%Y",          "%b %d %Y %I:%M:%S:%p", "%b %d %Y %I:%M:%S %p",
};

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsAsciiSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

// Digits at the start of text, capped well above any day or year so that a
// long run cannot overflow.
int LeadingDigitsValue(const std::wstring& text, size_t* count = nullptr) {
  int value = 0;
  size_t i = 0;
  for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
    if (value < 1000000) value = value * 10 + (text[i] - L'0');
  }
  if (count) *count = i;
  return value;
}

bool IsWholeInteger(const std::wstring& text, int* value) {
  size_t count = 0;
  *value = LeadingDigitsValue(text, &count);
  return count > 0 && count == text.size();
}

bool IsExistingDate(int day, int month, int year) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year);
}

bool MakeDate(int day, int month, int year, int hour, int minute, int second, wxDateTime& out) {
  if (!IsExistingDate(day, month, year)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  wxDateTime value(static_cast<wxDateTime::wxDateTime_t>(day),
                   static_cast<wxDateTime::Month>(month - 1), year,
                   static_cast<wxDateTime::wxDateTime_t>(hour),
                   static_cast<wxDateTime::wxDateTime_t>(minute),
                   static_cast<wxDateTime::wxDateTime_t>(second));
  if (!value.IsValid()) return false;
  out = value;
  return true;
}

int MatchMonth(const std::wstring& text, size_t at) {
  if (text.size() < at + 3) return -1;
  for (int month = 0; month < 12; ++month) {
    const char* name = kMonthAbbreviations[month];
    if (AsciiLower(text[at]) == name[0] && AsciiLower(text[at + 1]) == name[1] &&
        AsciiLower(text[at + 2]) == name[2])
      return month;
  }
  return -1;
}

// Reads the start of text with one reading format. %Y takes exactly four
// digits (so "15-01-2024" is no %Y-%m-%d date), the other numbers one or two;
// a space matches any run of white space, other characters themselves.
bool ReadWithFormat(const std::wstring& text, const char* format, wxDateTime& out) {
  int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
  int hour12 = -1;
  int pm = -1;
  size_t pos = 0;
  for (const char* f = format; *f; ++f) {
    if (*f == ' ') {
      while (pos < text.size() && IsAsciiSpace(text[pos])) ++pos;
      continue;
    }
    if (*f != '%') {
      if (pos >= text.size() || text[pos] != static_cast<wchar_t>(*f)) return false;
      ++pos;
      continue;
    }
    const char directive = *++f;
    if (directive == 'b') {
      month = MatchMonth(text, pos);
      if (month < 0) return false;
      ++month;
      pos += 3;
      continue;
    }
    if (directive == 'p') {
      if (pos + 2 > text.size() || AsciiLower(text[pos + 1]) != L'm') return false;
      const wchar_t c = AsciiLower(text[pos]);
      if (c != L'a' && c != L'p') return false;
      pm = (c == L'p');
      pos += 2;
      continue;
    }
    const size_t width = directive == 'Y' ? 4 : 2;
    size_t digits = 0;
    int value = 0;
    while (digits < width && pos < text.size() && IsAsciiDigit(text[pos])) {
      value = value * 10 + (text[pos] - L'0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || (directive == 'Y' && digits != 4)) return false;
    switch (directive) {
      case 'Y': year = value; break;
      case 'm': month = value; break;
      case 'd': day = value; break;
      case 'H': hour = value; break;
      case 'I': hour12 = value; break;
      case 'M': minute = value; break;
      case 'S': second = value; break;
      default: return false;
    }
  }
  if (hour12 >= 0) {
    if (hour12 < 1 || hour12 > 12 || pm < 0) return false;
    hour = hour12 % 12 + (pm ? 12 : 0);
  }
  return MakeDate(day, month, year, hour, minute, second, out);
}

std::vector<std::wstring> SplitAtSpaces(const std::wstring& text) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L' ', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Every run of spaces becomes one space (in one pass: a text may be long).
void CollapseDoubleSpaces(std::wstring& text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L' ' && out > 0 && text[out - 1] == L' ') continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

std::wstring TrimAscii(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool EqualsAsciiNoCase(const wxString& text, const char* word) {
  const std::wstring wide = text.ToStdWstring();
  size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= wide.size() || AsciiLower(wide[i]) != AsciiLower(static_cast<wchar_t>(word[i])))
      return false;
  }
  return i == wide.size();
}

// Last resort of ParseDateTime: "Month day year" with whole-number pieces.
bool ReadMonthDayYearPieces(std::wstring text, wxDateTime& out) {
  for (auto& c : text)
    if (c == L',') c = L' ';
  CollapseDoubleSpaces(text);
  const std::vector<std::wstring> pieces = SplitAtSpaces(text);
  if (pieces.size() < 3) return false;
  const int month = MatchMonth(pieces[0], 0);
  int day = 0, year = 0;
  if (month < 0 || !IsWholeInteger(pieces[1], &day) || !IsWholeInteger(pieces[2], &year))
    return false;
  if (day > 31 || year < 1000) return false;
  return MakeDate(day, month + 1, year, 0, 0, 0, out);
}

// The toolkit hands a pattern to strftime with room for 4096 characters and
// fails on a NUL or on a longer result. A long pattern is written a few
// directives at a time, and a NUL is copied as it is, like any character
// that is no directive.
wxString FormatWithToolkit(const wxDateTime& date, const wxString& pattern) {
  if (pattern.empty()) return wxString();
  constexpr size_t kChunkLength = 32;
  const wxString translated = platform::TranslateStrftimePattern(pattern);
  if (translated.length() <= kChunkLength && translated.find(wxUniChar(0)) == wxString::npos)
    return date.Format(translated, wxDateTime::Local);
  wxString out;
  wxString chunk;
  const auto flush = [&] {
    if (!chunk.empty()) out += date.Format(chunk, wxDateTime::Local);
    chunk.clear();
  };
  for (size_t i = 0; i < translated.length(); ++i) {
    const wxUniChar c = translated[i];
    if (c == 0) {
      flush();
      out += c;
      continue;
    }
    chunk += c;
    // A translated "%" is always followed by the one character it takes.
    if (c == '%' && i + 1 < translated.length()) chunk += translated[++i];
    if (chunk.length() >= kChunkLength) flush();
  }
  flush();
  return out;
}

}  // namespace

int MatchMonthName(const wxString& text, int* matchedLength) {
  const int month = MatchMonth(text.ToStdWstring(), 0);
  if (month >= 0 && matchedLength) *matchedLength = 3;
  return month;
}

bool ParseLooseDate(const wxString& input, wxDateTime& out) {
  std::wstring text = input.ToStdWstring();
  for (auto& c : text)
    if (c == 0x00A0 || c == L',') c = L' ';
  CollapseDoubleSpaces(text);
  text = TrimAscii(text);
  if (text.empty()) return false;

  const std::vector<std::wstring> pieces = SplitAtSpaces(text);
  if (pieces.size() >= 3 && MatchMonth(pieces[0], 0) >= 0 && IsAsciiDigit(pieces[1][0]) &&
      IsAsciiDigit(pieces[2][0])) {
    const int month = MatchMonth(pieces[0], 0) + 1;
    const int day = LeadingDigitsValue(pieces[1]);
    const int year = LeadingDigitsValue(pieces[2]);
    if (day <= 31 && year >= 1000 && MakeDate(day, month, year, 0, 0, 0, out)) return true;
  }

  // "jan15 2024": the day runs on from the month, the year is the first four
  // digits after it.
  const int month = MatchMonth(text, 0);
  if (month < 0 || text.size() <= 3) return false;
  const std::wstring rest = text.substr(3);
  if (rest.size() <= 3 || !IsAsciiDigit(rest[0])) return false;
  // day: the leading digits of the rest before i, capped as
  // LeadingDigitsValue caps them, carried along so that a long text is
  // read once.
  int day = 0;
  bool dayDigits = true;
  for (size_t i = 0; i + 3 < rest.size(); ++i) {
    if (i > 0 && dayDigits) {
      if (IsAsciiDigit(rest[i - 1])) {
        if (day < 1000000) day = day * 10 + (rest[i - 1] - L'0');
      } else {
        dayDigits = false;
      }
    }
    if (!(IsAsciiDigit(rest[i]) && IsAsciiDigit(rest[i + 1]) && IsAsciiDigit(rest[i + 2]) &&
          IsAsciiDigit(rest[i + 3])))
      continue;
    const int year = ((rest[i] - L'0') * 10 + (rest[i + 1] - L'0')) * 100 + (rest[i + 2] - L'0') * 10 +
                     (rest[i + 3] - L'0');
    if (day >= 1 && day <= 31 && year >= 1000 && MakeDate(day, month + 1, year, 0, 0, 0, out))
      return true;
  }
  return false;
}

bool ParseDateTime(const wxString& input, wxDateTime& out) {
  const std::wstring text = TrimAscii(input.ToStdWstring());
  if (text.empty()) return false;

  std::vector<std::wstring> candidates{text};
  const size_t point = text.find(L'.');
  if (point != std::wstring::npos && text.find(L':') != std::wstring::npos)
    candidates.push_back(text.substr(0, point));  // a time with fractional seconds

  for (const auto& candidate : candidates)
    if (ParseLooseDate(wxString(candidate), out)) return true;
  for (const auto& candidate : candidates)
    for (const char* format : kReadingFormats)
      if (ReadWithFormat(candidate, format, out)) return true;
  for (const auto& candidate : candidates)
    if (ReadMonthDayYearPieces(candidate, out)) return true;
  return false;
}

wxString FormatShortDate(const wxDateTime& date) {
  const wxDateTime day(date.GetDay(), date.GetMonth(), date.GetYear());
  wxString text = FormatWithToolkit(day, platform::UserShortDatePattern());
  if (text.empty()) text = day.Format("%x", wxDateTime::Local);
  return text;
}

wxString FormatDateByPattern(const wxString& value, const wxString& pattern) {
  wxDateTime date;
  if (!ParseDateTime(value, date)) return value;
  if (EqualsAsciiNoCase(pattern, kDatePatternSystem)) return FormatShortDate(date);
  if (pattern == kDatePatternDayMonthYear) return date.Format("%d-%m-%Y", wxDateTime::Local);
  if (pattern == kDatePatternMonthDayYear) return date.Format("%m-%d-%Y", wxDateTime::Local);
  if (pattern == kDatePatternIso) return date.Format("%Y-%m-%d", wxDateTime::Local);
  return FormatWithToolkit(date, pattern);
}
