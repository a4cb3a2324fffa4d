#include "app/quorvels_app.h"

#include <wx/image.h>

#include "app/quorvels_frame.h"
#include "db/driver_registry.h"
#include "platform/settings_store_location.h"

QuorvelsFrame* StartMainWindow(wxApp& app) {
  // PNG, ICO, CUR, ANI and XPM; BMP is built in. No JPEG or GIF decoder.
  wxImage::AddHandler(new wxPNGHandler);
  wxImage::AddHandler(new wxICOHandler);
  wxImage::AddHandler(new wxCURHandler);
  wxImage::AddHandler(new wxANIHandler);
  wxImage::AddHandler(new wxXPMHandler);

  EnsureDriversRegistered();

  auto* frame = new QuorvelsFrame();
  frame->Maximize(true);
  frame->Show(true);
  app.SetTopWindow(frame);
  return frame;
}

bool QuorvelsApp::OnInit() {
  // The per-user settings store follows the XDG layout (~/.config). The
  // command line and the environment are not looked at.
  platform::UseXdgSettingsLayout();
  StartMainWindow(*this);
  return true;
}
