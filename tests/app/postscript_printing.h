#pragma once
// Printing driven headless: the GTK print dialog needs a person, so a test
// binary switches the whole process to the toolkit's PostScript printer,
// whose dialog is answered here, and looks at its progress dialog while the
// printing lets events through.

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/generic/prntdlgg.h>
#include <wx/print.h>
#include <wx/progdlg.h>

#include "modal_script.h"
#include "shown_dialog.h"

namespace apptest {

// Answers the print dialog as its controls would leave it to print every
// page to a PostScript file; adjust changes the print's data before that.
inline int AnswerPrintToFile(wxDialog* dialog, const std::string& file,
                             const std::function<void(wxPrintData&)>& adjust = nullptr) {
  auto* print = dynamic_cast<wxGenericPrintDialog*>(dialog);
  if (!print) {
    ADD_FAILURE() << "expected the print dialog, got " << dialog->GetTitle();
    return static_cast<int>(wxID_CANCEL);
  }
  wxPrintDialogData& pages = print->GetPrintDialogData();
  pages.SetAllPages(true);
  pages.SetFromPage(1);
  pages.SetToPage(pages.GetMaxPage());
  wxPrintData& data = pages.GetPrintData();
  if (adjust) adjust(data);
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(wxString::FromUTF8(file));
  return static_cast<int>(wxID_OK);
}

// Prints every page to a PostScript file.
inline ModalScript& PrintToFile(ModalScript& script, const std::string& file) {
  return script.Custom([file](wxDialog* dialog) { return AnswerPrintToFile(dialog, file); });
}

// Looks at the print's progress dialog while the printing lets events through.
using PrintWatcher = ShownDialogWatcher<wxGenericProgressDialog>;

}  // namespace apptest
