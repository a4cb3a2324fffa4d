/*
 * Gives real-number rows a text form that does not depend on the locale: RealNumberText writes
 * with std::to_chars and ReadRealNumber reads with std::from_chars, and both always use '.'.
 * RealNumberProperty puts the two into the grid's float row, and turns a text that does not read
 * into an unread value instead of refusing it itself.
 */
#include "inspector/real_number_property.h"

#include <charconv>
#include <cmath>
#include <string>

#include <wx/intl.h>

#include "inspector/number_keys.h"
#include "inspector/property_values.h"

wxString RealNumberText(double value) {
  char buffer[64];
  // to_chars with no format gives the shortest text that reads back as the same double; 64
  // characters are more than any double needs.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return wxString::FromAscii(buffer, static_cast<size_t>(result.ptr - buffer));
}

bool ReadRealNumber(const wxString& text, double& value) {
  std::string digits = text.Strip(wxString::both).ToStdString(wxConvUTF8);
  // from_chars takes a leading '-' but not '+', so one '+' is stripped here; "+-1" and "++1" are
  // refused.
  const bool plus = !digits.empty() && digits[0] == '+';
  if (plus) digits.erase(0, 1);
  if (digits.empty() || (plus && (digits[0] == '+' || digits[0] == '-'))) return false;
  double read = 0.0;
  const char* end = digits.data() + digits.size();
  const auto result = std::from_chars(digits.data(), end, read);
  // Refused when from_chars stops early ("1.5x") or reports out of range ("1e999"); "nan" and
  // "inf" do read, and isfinite refuses them.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(read)) return false;
  value = read;
  return true;
}

RealNumberProperty::RealNumberProperty(const wxString& label, const wxString& name, double value)
    : wxFloatProperty(label, name, value) {}

RealNumberProperty::~RealNumberProperty() = default;

wxString RealNumberProperty::ValueToString(wxVariant& value, int argFlags) const {
  if (value.IsNull() || value.GetType() != "double") return wxFloatProperty::ValueToString(value, argFlags);
  return RealNumberText(value.GetDouble());
}

bool RealNumberProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const {
  double value = 0.0;
  if (!ReadRealNumber(text, value)) {
    variant = UnreadNumberValue(
        wxString::Format(_("\"%s\" is not a number: digits with a \".\" as the decimal point, such as 1.5."), text));
    // Returning true with the unread value lets the change go on to the handler, which refuses it
    // whole with this message.
    return true;
  }
  // False reports no change when the text reads as the value already held ("1.50" over 1.5).
  if (!variant.IsNull() && variant.GetType() == "double" && variant.GetDouble() == value) return false;
  variant = value;
  return true;
}

bool RealNumberProperty::ValidateValue(wxVariant& value, wxPGValidationInfo& info) const {
  // An unread value passes here, so the change handler decides on it rather than the base class's
  // check.
  return IsUnreadNumber(value) || wxFloatProperty::ValidateValue(value, info);
}

wxValidator* RealNumberProperty::DoGetValidator() const { return RealNumberKeys(); }
