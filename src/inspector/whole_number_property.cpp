/*
 * Implements the two whole-number rows. Each reads its text with ReadWholeNumber and turns an
 * unreadable text into an unread value, which it reports as a change. Each reports no change when
 * the number read equals the value held. WholeNumberProperty holds a long and lets unread values
 * past validation; WholeNumberTextProperty holds the number's own text.
 */
#include "inspector/whole_number_property.h"

#include "inspector/number_keys.h"
#include "inspector/property_values.h"

WholeNumberProperty::WholeNumberProperty(const wxString& label, const wxString& name, long value)
    : wxIntProperty(label, name, value) {}

WholeNumberProperty::~WholeNumberProperty() = default;

bool WholeNumberProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const {
  std::int32_t number = 0;
  if (!ReadWholeNumber(text, number)) {
    variant = UnreadNumberValue(NotWholeNumberMessage(text));
    return true;
  }
  // Comparing with the held long avoids a change when, say, "007" is typed over 7.
  if (!variant.IsNull() && variant.GetType() == "long" && variant.GetLong() == number) return false;
  variant = static_cast<long>(number);
  return true;
}

bool WholeNumberProperty::ValidateValue(wxVariant& value, wxPGValidationInfo& info) const {
  // Without the unread check, the base class would judge a value that is not a number.
  return IsUnreadNumber(value) || wxIntProperty::ValidateValue(value, info);
}

wxValidator* WholeNumberProperty::DoGetValidator() const { return WholeNumberKeys(); }

WholeNumberTextProperty::WholeNumberTextProperty(const wxString& label, const wxString& name, const wxString& text)
    : wxStringProperty(label, name, text) {}

WholeNumberTextProperty::~WholeNumberTextProperty() = default;

bool WholeNumberTextProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const {
  std::int32_t number = 0;
  if (!ReadWholeNumber(text, number)) {
    variant = UnreadNumberValue(NotWholeNumberMessage(text));
    return true;
  }
  // The row shows the number it holds, not the blanks or zeros around it.
  const wxString shown = wxString::Format("%d", number);
  // Typing " 007 " over a held "7" yields "7" again, so no change is reported.
  if (!variant.IsNull() && variant.GetType() == "string" && variant.GetString() == shown) return false;
  variant = shown;
  return true;
}
