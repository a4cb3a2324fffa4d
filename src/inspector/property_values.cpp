/*
 * Turns the variant a grid row hands the change handler into a plain value, and reads typed whole
 * numbers strictly. ReadWholeNumber is the base: ReadWholeNumberPair reads both halves of a text
 * with it, and VariantNumber falls back to it for text. A text that fails to read can instead be
 * wrapped by UnreadNumberValue in a variant of its own data type that carries the message;
 * IsUnreadNumber and UnreadNumberMessage recognise it by that type, not by its content. A null
 * variant gives a neutral value from each reader: 0, false, empty text, an invalid colour or a
 * default font.
 */
#include "inspector/property_values.h"

#include <cmath>
#include <limits>

#include <wx/intl.h>
#include <wx/propgrid/advprops.h>

#include "inspector/real_number_property.h"

namespace {

// Only these six ASCII characters count as blanks; any other space character is text, which the
// digit check then refuses.
bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Holds the message of a typed text that did not read.
class UnreadNumberData : public wxVariantData {
 public:
  explicit UnreadNumberData(const wxString& message) : m_message(message) {}
  // Equal only when the other variant holds unread data too and the same message.
  bool Eq(wxVariantData& other) const override {
    auto* unread = dynamic_cast<UnreadNumberData*>(&other);
    return unread != nullptr && unread->m_message == m_message;
  }
  wxString GetType() const override { return "unread number"; }
  wxVariantData* Clone() const override { return new UnreadNumberData(m_message); }
  const wxString& Message() const { return m_message; }

 private:
  wxString m_message;
};

}  // namespace

bool ReadWholeNumber(const wxString& text, std::int32_t& number) {
  size_t i = 0;
  size_t end = text.length();
  while (i < end && IsBlank(text[i])) ++i;
  while (end > i && IsBlank(text[end - 1])) --end;
  bool negative = false;
  // One sign at most: in "+-1" the '-' is left for the digit loop, which refuses it.
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // A bare sign, or blanks alone, leaves nothing to read.
  if (i == end) return false;
  // Kept in 64 bits, which cannot overflow before the 32-bit bound is passed.
  std::int64_t magnitude = 0;
  // kBound is 2147483648, the size of the 32-bit minimum, so "-2147483648" can be read. The loop
  // stops as soon as the magnitude passes it, so a long run of digits never grows the value past
  // 2147483648 * 10 + 9.
  constexpr std::int64_t kBound = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + static_cast<int>(text[i] - '0');
    if (magnitude > kBound) return false;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Only the positive side can pass the range here: "2147483648" reaches exactly kBound, gets
  // through the loop and is refused now; "-2147483648" becomes the minimum and is kept.
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  number = static_cast<std::int32_t>(value);
  return true;
}

bool ReadWholeNumberPair(const wxString& text, wxSize& pair) {
  // Split at the first ';', so in "1;2;3" the second half is "2;3", which the digit check refuses.
  const int separator = text.Find(';');
  if (separator == wxNOT_FOUND) return false;
  std::int32_t first = 0;
  std::int32_t second = 0;
  if (!ReadWholeNumber(text.Left(static_cast<size_t>(separator)), first) ||
      !ReadWholeNumber(text.Mid(static_cast<size_t>(separator) + 1), second))
    return false;
  pair = wxSize(first, second);
  return true;
}

wxString NotWholeNumberMessage(const wxString& typed) {
  return wxString::Format(_("\"%s\" is not a whole number from -2147483648 to 2147483647."), typed);
}

wxString NotWholeNumberPairMessage(const wxString& typed) {
  return wxString::Format(
      _("\"%s\" is not two whole numbers separated by \";\", each from -2147483648 to 2147483647."), typed);
}

wxVariant UnreadNumberValue(const wxString& message) { return wxVariant(new UnreadNumberData(message)); }

bool IsUnreadNumber(const wxVariant& value) {
  return !value.IsNull() && dynamic_cast<UnreadNumberData*>(value.GetData()) != nullptr;
}

wxString UnreadNumberMessage(const wxVariant& value) {
  auto* unread = value.IsNull() ? nullptr : dynamic_cast<UnreadNumberData*>(value.GetData());
  return unread != nullptr ? unread->Message() : wxString();
}

std::int64_t VariantNumber(const wxVariant& value) {
  if (value.IsNull()) return 0;
  const wxString type = value.GetType();
  if (type == "long") return value.GetLong();
  if (type == "longlong") return value.GetLongLong().GetValue();
  if (type == "ulonglong") {
    const auto big = value.GetULongLong().GetValue();
    // A value above the 64-bit signed maximum saturates at that maximum.
    return big > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(big);
  }
  if (type == "bool") return value.GetBool() ? 1 : 0;
  if (type == "double") {
    const double d = value.GetDouble();
    if (!std::isfinite(d)) return 0;
    // Values at or beyond ±9.2e18, just inside the 64-bit range, saturate before the cast, which
    // is undefined out of range. Other finite values truncate toward zero: 2.9 gives 2, -2.9 gives
    // -2.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  std::int32_t number = 0;
  // Any other type is read as text; only a whole number within 32 bits counts, so "1.5" gives 0.
  return ReadWholeNumber(value.GetString(), number) ? number : 0;
}

// Saturates rather than wraps: 3000000000 gives 2147483647.
std::int32_t ClampToInt32(std::int64_t number) {
  if (number > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (number < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(number);
}

double VariantReal(const wxVariant& value) {
  if (value.IsNull()) return 0.0;
  const wxString type = value.GetType();
  if (type == "double") return value.GetDouble();
  if (type == "long" || type == "longlong" || type == "ulonglong" || type == "bool")
    return static_cast<double>(VariantNumber(value));
  double real = 0.0;
  return ReadRealNumber(value.GetString(), real) ? real : 0.0;
}

wxString VariantText(const wxVariant& value) {
  if (value.IsNull()) return wxString();
  if (value.GetType() == "string") return value.GetString();
  return value.MakeString();
}

bool VariantFlag(const wxVariant& value) {
  if (value.IsNull()) return false;
  if (value.GetType() == "bool") return value.GetBool();
  // Non-bool values are true when their whole number is nonzero: text "2" is true; "0" and
  // unreadable text are false.
  return VariantNumber(value) != 0;
}

wxColour VariantColour(const wxVariant& value) {
  if (value.IsNull()) return wxColour();
  const wxString type = value.GetType();
  if (type == "wxColour") {
    wxColour colour;
    colour << value;
    return colour;
  }
  if (type == "wxColourPropertyValue") {
    wxColourPropertyValue held;
    held << value;
    return held.m_colour;
  }
  // A text colour is parsed by wxColour's string constructor; any type not handled here gives an
  // invalid colour.
  if (type == "string") return wxColour(value.GetString());
  return wxColour();
}

wxFont VariantFont(const wxVariant& value) {
  wxFont font;
  if (!value.IsNull() && value.GetType() == "wxFont") font << value;
  return font;
}
