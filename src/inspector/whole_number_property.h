#pragma once
// Rows of one whole number. Their text is read whole as a 32-bit number;
// a text that does not read becomes an unread value that the change handler
// refuses whole. The toolkit's own row would read an empty text as no value
// (0), keep a wider number and show boxes of its own for the rest.

#include <wx/propgrid/props.h>

class WholeNumberProperty : public wxIntProperty {
 public:
  WholeNumberProperty(const wxString& label, const wxString& name, long value);
  ~WholeNumberProperty() override;

  bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
  // An unread value goes on to the change handler; others keep the row's
  // own limits.
  bool ValidateValue(wxVariant& value, wxPGValidationInfo& info) const override;
  wxValidator* DoGetValidator() const override;
};

// A whole number shown and held as text (a section's height). A typed text
// that reads becomes the number's own text, one that does not an unread
// value.
class WholeNumberTextProperty : public wxStringProperty {
 public:
  WholeNumberTextProperty(const wxString& label, const wxString& name, const wxString& text);
  ~WholeNumberTextProperty() override;

  bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
};
