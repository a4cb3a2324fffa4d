#pragma once
// A real-number row that writes and reads its text with a "." decimal point
// whatever the locale. A text that is not a finite number becomes an unread
// value that the change handler refuses whole.

#include <wx/propgrid/props.h>

class RealNumberProperty : public wxFloatProperty {
 public:
  RealNumberProperty(const wxString& label, const wxString& name, double value);
  ~RealNumberProperty() override;

  wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
  bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
  bool ValidateValue(wxVariant& value, wxPGValidationInfo& info) const override;
  wxValidator* DoGetValidator() const override;
};

// The shortest text that reads back as the same number ("1.5", "-0.25").
wxString RealNumberText(double value);
// A finite number written with a "." decimal point, nothing else around it
// but blanks; false for anything else ("1,5", "nan", "inf", "").
bool ReadRealNumber(const wxString& text, double& value);
