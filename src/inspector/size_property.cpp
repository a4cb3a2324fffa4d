#include "inspector/size_property.h"

#include "inspector/property_values.h"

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
  AddPrivateChild(new wxIntProperty(firstLabel, firstLabel.empty() ? wxString("0") : firstLabel, value.x));
  AddPrivateChild(new wxIntProperty(secondLabel, secondLabel.empty() ? wxString("1") : secondLabel, value.y));
}

wxSizeProperty::~wxSizeProperty() = default;

void wxSizeProperty::RefreshChildren() {
  if (GetChildCount() < 2) return;
  const wxSize size = SizeFromVariant(m_value);
  Item(0)->SetValue(static_cast<long>(size.x));
  Item(1)->SetValue(static_cast<long>(size.y));
}

wxVariant wxSizeProperty::ChildChanged(wxVariant& thisValue, int childIndex, wxVariant& childValue) const {
  wxSize size = SizeFromVariant(thisValue);
  const std::int32_t number = ClampToInt32(VariantNumber(childValue));
  if (childIndex == 0) size.x = number;
  if (childIndex == 1) size.y = number;
  return SizeToVariant(size);
}
