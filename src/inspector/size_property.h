#pragma once
// A pair of whole numbers (position or size) edited through two child rows.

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

  wxVariant ChildChanged(wxVariant& thisValue, int childIndex, wxVariant& childValue) const override;
  void RefreshChildren() override;
};

// The pair held in a size row's value; (0, 0) for anything else.
wxSize SizeFromVariant(const wxVariant& value);
wxVariant SizeToVariant(const wxSize& size);
