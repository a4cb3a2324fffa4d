#pragma once
// A colour row with a short fixed list of named colours, "Custom" (the
// toolkit's colour dialog) and "None" (no colour, an invalid wxColour).

#include <wx/propgrid/advprops.h>

class CustomColourProperty : public wxColourProperty {
 public:
  CustomColourProperty(const wxString& label, const wxColour& colour);
  ~CustomColourProperty() override;

  wxString ColourToString(const wxColour& colour, int index, int argFlags = 0) const override;
  int GetCustomColourIndex() const override;
  wxColour GetColour(int index) const override;
  // "Custom" carries its own number, not the toolkit's custom marker, so the
  // choice is recognised here: it asks for a colour instead of taking white.
  bool IntToValue(wxVariant& variant, int number, int argFlags = 0) const override;
};

// Choice numbers of CustomColourProperty.
inline constexpr int kColourChoiceCustom = 5;
inline constexpr int kColourChoiceNone = 6;
