#pragma once
// A pair of whole numbers (position or size), edited through two child rows
// or as the row's own text "x; y". A text, the row's or a child's, that
// does not read whole becomes an unread value that the change handler
// refuses whole; the toolkit's own reading would take the part that reads.

#include <wx/gdicmn.h>
#include <wx/propgrid/property.h>
#include <wx/propgrid/props.h>

class wxSizeProperty : public wxPGProperty {
  WX_PG_DECLARE_PROPERTY_CLASS(wxSizeProperty)
 public:
  wxSizeProperty(const wxString& label = wxEmptyString, const wxString& name = wxPG_LABEL,
                 const wxSize& value = wxSize(0, 0), const wxString& firstLabel = wxEmptyString,
                 const wxString& secondLabel = wxEmptyString);
  ~wxSizeProperty() override;

  bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
  wxVariant ChildChanged(wxVariant& thisValue, int childIndex, wxVariant& childValue) const override;
  void RefreshChildren() override;
};

// The pair held in a size row's value; (0, 0) for anything else.
wxSize SizeFromVariant(const wxVariant& value);
wxVariant SizeToVariant(const wxSize& size);
