#include "inspector/property_values.h"

#include <cmath>
#include <limits>

#include <wx/propgrid/advprops.h>

#include "inspector/real_number_property.h"

std::int64_t ReadWholeNumber(const wxString& text) {
  size_t i = 0;
  const size_t n = text.length();
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' ||
                   text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = static_cast<int>(text[i] - '0');
    number = number > (kMax - digit) / 10 ? kMax : number * 10 + digit;
  }
  return negative ? -number : number;
}

std::int64_t VariantNumber(const wxVariant& value) {
  if (value.IsNull()) return 0;
  const wxString type = value.GetType();
  if (type == "long") return value.GetLong();
  if (type == "longlong") return value.GetLongLong().GetValue();
  if (type == "ulonglong") {
    const auto big = value.GetULongLong().GetValue();
    return big > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(big);
  }
  if (type == "bool") return value.GetBool() ? 1 : 0;
  if (type == "double") {
    const double d = value.GetDouble();
    if (!std::isfinite(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  return ReadWholeNumber(value.GetString());
}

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
  if (type == "string") return wxColour(value.GetString());
  return wxColour();
}

wxFont VariantFont(const wxVariant& value) {
  wxFont font;
  if (!value.IsNull() && value.GetType() == "wxFont") font << value;
  return font;
}
