#include "inspector/number_keys.h"

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/valtext.h>

namespace {

class NumberKeys : public wxTextValidator {
 public:
  explicit NumberKeys(const wxString& keys) : wxTextValidator(wxFILTER_INCLUDE_CHAR_LIST) { SetCharIncludes(keys); }
  NumberKeys(const NumberKeys& other) = default;

  wxObject* Clone() const override { return new NumberKeys(*this); }
  bool Validate(wxWindow*) override { return true; }
};

}  // namespace

// The toolkit frees the validators it keeps at its end. Its macro names its
// argument three times: it is given a validator made once.
wxValidator* WholeNumberKeys() {
  WX_PG_DOGETVALIDATOR_ENTRY()
  wxValidator* keys = new NumberKeys("0123456789+-");
  WX_PG_DOGETVALIDATOR_EXIT(keys)
}

wxValidator* RealNumberKeys() {
  WX_PG_DOGETVALIDATOR_ENTRY()
  wxValidator* keys = new NumberKeys("0123456789+-.eE");
  WX_PG_DOGETVALIDATOR_EXIT(keys)
}
