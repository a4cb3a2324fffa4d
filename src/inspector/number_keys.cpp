#include "inspector/number_keys.h"

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/textentry.h>
#include <wx/valtext.h>

namespace {

class NumberKeys : public wxTextValidator {
 public:
  explicit NumberKeys(const wxString& keys) : wxTextValidator(wxFILTER_INCLUDE_CHAR_LIST) {
    SetCharIncludes(keys);
    Bind(wxEVT_KEY_DOWN, &NumberKeys::OnKeyDown, this);
  }
  // The toolkit gives each editor a copy: a copy binds its own handler.
  NumberKeys(const NumberKeys& other) : wxTextValidator(other) {
    Bind(wxEVT_KEY_DOWN, &NumberKeys::OnKeyDown, this);
  }

  wxObject* Clone() const override { return new NumberKeys(*this); }
  bool Validate(wxWindow*) override { return true; }

 private:
  // GTK gives the keypad's decimal key the locale's separator (a comma in
  // many), or the separator key of the keypad; both mean the decimal point.
  void OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    auto* entry = dynamic_cast<wxTextEntry*>(GetWindow());
    if ((key != WXK_NUMPAD_DECIMAL && key != WXK_NUMPAD_SEPARATOR) || entry == nullptr) {
      event.Skip();
      return;
    }
    entry->WriteText(".");
  }
};

}  // namespace

// The toolkit frees the validators it keeps at its end. Its macro names its
// argument three times: it is given a validator made once.
wxValidator* WholeNumberKeys() {
  WX_PG_DOGETVALIDATOR_ENTRY()
  wxValidator* keys = new NumberKeys("0123456789+-.,");
  WX_PG_DOGETVALIDATOR_EXIT(keys)
}

wxValidator* RealNumberKeys() {
  WX_PG_DOGETVALIDATOR_ENTRY()
  wxValidator* keys = new NumberKeys("0123456789+-.,eE");
  WX_PG_DOGETVALIDATOR_EXIT(keys)
}
