/*
 * Registers the toolkit decoders for PNG, ICO, CUR, ANI and XPM, adding each only when its type
 * has no handler yet.
 */
#include "images/image_handlers.h"

#include <wx/image.h>

namespace {

template <typename Handler>
void AddHandlerOnce(wxBitmapType type) {
  // The lookup by type turns a repeat registration into a no-op.
  if (wxImage::FindHandler(type) == nullptr) wxImage::AddHandler(new Handler);
}

}  // namespace

void RegisterReportImageHandlers() {
  AddHandlerOnce<wxPNGHandler>(wxBITMAP_TYPE_PNG);
  AddHandlerOnce<wxICOHandler>(wxBITMAP_TYPE_ICO);
  AddHandlerOnce<wxCURHandler>(wxBITMAP_TYPE_CUR);
  AddHandlerOnce<wxANIHandler>(wxBITMAP_TYPE_ANI);
  AddHandlerOnce<wxXPMHandler>(wxBITMAP_TYPE_XPM);
}
