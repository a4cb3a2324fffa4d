#include "inspector/row_entry_fit.h"

#include <wx/propgrid/propgrid.h>

namespace {

// The toolkit's HasFlag gives the flag's bit, not a bool, in its 3.0
// compatible form.
bool OffersNoEntry(const wxPGProperty& row) { return (row.GetFlags() & wxPG_PROP_NOEDITOR) != 0; }

}  // namespace

bool FitsRowEntry(const wxString& shown) {
  std::size_t bytes = 0;
  for (const wxUniChar c : shown) {
    const auto code = c.GetValue();
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (bytes > kRowEntryBytes) return false;
  }
  return true;
}

void OfferEntryWhenWhole(wxPGProperty& row, const wxString& shown) {
  const bool noEntry = !FitsRowEntry(shown);
  if (OffersNoEntry(row) == noEntry) return;
  row.ChangeFlag(wxPG_PROP_NOEDITOR, noEntry);
  wxPropertyGrid* grid = row.GetGrid();
  if (grid == nullptr || grid->GetSelection() != &row) return;
  // The value is set from inside the grid's event, whose editor must not
  // go meanwhile. The row is looked up again: the page may be gone by then.
  grid->CallAfter([grid] {
    wxPGProperty* selected = grid->GetSelection();
    if (selected == nullptr) return;
    const bool hasEntry = grid->GetEditorControl() != nullptr;
    if (hasEntry == OffersNoEntry(*selected)) grid->RefreshProperty(selected);
  });
}
