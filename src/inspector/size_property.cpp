/*
 * Implements the pair row. The constructor stores the pair and adds two whole-number children, and
 * RefreshChildren copies the held pair into them. ChildChanged folds one child's edit back into
 * the pair. StringToValue reads the row's own text. A text that does not read becomes an unread
 * value, which is passed on as a change rather than refused here.
 */
#include "inspector/size_property.h"

#include "inspector/property_values.h"
#include "inspector/whole_number_property.h"

wxPG_IMPLEMENT_PROPERTY_CLASS(wxSizeProperty, wxPGProperty, TextCtrl)

wxSize SizeFromVariant(const wxVariant& value) {
  if (value.IsNull() || value.GetType() != "wxSize") return wxSize(0, 0);
  wxSize size;
  size << value;
  return size;
}

wxVariant SizeToVariant(const wxSize& size) {
  wxVariant value;
  value << size;
  return value;
}

wxSizeProperty::wxSizeProperty(const wxString& label, const wxString& name, const wxSize& value,
                               const wxString& firstLabel, const wxString& secondLabel)
    : wxPGProperty(label, name) {
  SetValue(SizeToVariant(value));
  // Children need names; the toolkit's factory gives no labels.
  AddPrivateChild(new WholeNumberProperty(firstLabel, firstLabel.empty() ? wxString("0") : firstLabel, value.x));
  AddPrivateChild(new WholeNumberProperty(secondLabel, secondLabel.empty() ? wxString("1") : secondLabel, value.y));
}

wxSizeProperty::~wxSizeProperty() = default;

void wxSizeProperty::RefreshChildren() {
  // Nothing to copy until both children have been added.
  if (GetChildCount() < 2) return;
  const wxSize size = SizeFromVariant(m_value);
  Item(0)->SetValue(static_cast<long>(size.x));
  Item(1)->SetValue(static_cast<long>(size.y));
}

bool wxSizeProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const {
  wxSize pair;
  if (!ReadWholeNumberPair(text, pair)) {
    variant = UnreadNumberValue(NotWholeNumberPairMessage(text));
    // Returning true reports a change, so the unread value reaches the change handler, which
    // refuses it.
    return true;
  }
  // No change is reported when the typed pair equals the one held, e.g. "3; 4" typed over (3, 4).
  if (!variant.IsNull() && variant.GetType() == "wxSize" && SizeFromVariant(variant) == pair) return false;
  variant = SizeToVariant(pair);
  return true;
}

wxVariant wxSizeProperty::ChildChanged(wxVariant& thisValue, int childIndex, wxVariant& childValue) const {
  // A child's text that did not read leaves no pair to make.
  if (IsUnreadNumber(childValue)) return childValue;
  wxSize size = SizeFromVariant(thisValue);
  // The child's number goes through ClampToInt32. Index 0 replaces x and index 1 replaces y; any
  // other index returns the pair unchanged.
  const std::int32_t number = ClampToInt32(VariantNumber(childValue));
  if (childIndex == 0) size.x = number;
  if (childIndex == 1) size.y = number;
  return SizeToVariant(size);
}
