#pragma once
// One page printed as the toolkit prints on GTK, without a dialog or a print
// service: a GTK print operation exports its page to a PDF file and hands
// its print context to the toolkit's printer context, on which draw draws.

#include <functional>
#include <string>

#include <wx/dcprint.h>
#include <wx/gdicmn.h>

namespace testsupport {

// False with the reason when the operation did not print; draw's own
// failures are its own to report.
bool PrintPageThroughGtk(const std::string& pdf, const wxSize& paperMm, const std::function<void(wxPrinterDC&)>& draw,
                         std::string* error);

}  // namespace testsupport
