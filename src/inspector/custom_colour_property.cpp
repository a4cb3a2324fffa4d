/*
 * A colour row offering five fixed named colours plus "Custom" and "None". The constructor
 * replaces the inherited choice list with its own, putting Custom at 5 and None at 6. GetColour
 * maps choice numbers to colours, ColourToString shows None as empty text, and IntToValue sends
 * Custom to the colour dialog instead of the base behaviour.
 */
#include "inspector/custom_colour_property.h"

namespace {

struct NamedColour {
  const char* label;
  unsigned char red, green, blue;
};

// The positions 0 to 4 in this table are the choice numbers, so kColourChoiceCustom = 5 comes
// right after them.
constexpr NamedColour kFixedColours[] = {
    {"White", 255, 255, 255}, {"Black", 0, 0, 0}, {"Red", 255, 0, 0}, {"Green", 0, 255, 0}, {"Blue", 0, 0, 255},
};

}  // namespace

// The base row is built with white. The real colour is set only after the choices have been
// replaced, so it is matched against this list.
CustomColourProperty::CustomColourProperty(const wxString& label, const wxColour& colour)
    : wxColourProperty(label, wxPG_LABEL, *wxWHITE) {
  // Our own list replaces the toolkit's shared one; the shared cache stays as it was.
  m_choices = wxPGChoices();
  int number = 0;
  for (const NamedColour& entry : kFixedColours) m_choices.Add(entry.label, number++);
  m_choices.Add("Custom", kColourChoiceCustom);
  m_choices.Add("None", kColourChoiceNone);
  SetIndex(0);
  wxVariant value;
  value << colour;
  SetValue(value);
}

CustomColourProperty::~CustomColourProperty() = default;

wxString CustomColourProperty::ColourToString(const wxColour& colour, int index, int argFlags) const {
  if (index == kColourChoiceNone) return wxString();
  return wxColourProperty::ColourToString(colour, index, argFlags);
}

// With 7 choices this gives 7 - 2 = 5, which is kColourChoiceCustom.
int CustomColourProperty::GetCustomColourIndex() const { return static_cast<int>(m_choices.GetCount()) - 2; }

wxColour CustomColourProperty::GetColour(int index) const {
  if (index >= 0 && index < static_cast<int>(std::size(kFixedColours))) {
    const NamedColour& entry = kFixedColours[index];
    return wxColour(entry.red, entry.green, entry.blue);
  }
  if (index == kColourChoiceCustom) {
    // When asked for Custom while another choice is selected, the answer is white instead of the
    // held colour.
    if (GetIndex() != kColourChoiceCustom) return *wxWHITE;
    if (m_value.IsNull()) return wxColour();
    wxColour held;
    if (m_value.GetType() == "wxColour") {
      // The held value can arrive either as a plain wxColour or as a wxColourPropertyValue; any
      // other type yields an invalid colour.
      held << m_value;
    } else if (m_value.GetType() == "wxColourPropertyValue") {
      wxColourPropertyValue cpv;
      cpv << m_value;
      held = cpv.m_colour;
    }
    return held;
  }
  // None and any unknown number give an invalid wxColour, which stands for no colour.
  return wxColour();
}

bool CustomColourProperty::IntToValue(wxVariant& variant, int number, int argFlags) const {
  if (number != GetCustomColourIndex()) return wxColourProperty::IntToValue(variant, number, argFlags);
  // Without wxPG_PROPERTY_SPECIFIC the user is asked for a colour right away.
  if (!(argFlags & wxPG_PROPERTY_SPECIFIC)) return QueryColourFromUser(variant);
  // From the editor's event: the colour dialog follows in OnEvent.
  wxColourPropertyValue current = GetVal();
  variant = DoTranslateVal(current);
  return true;
}
