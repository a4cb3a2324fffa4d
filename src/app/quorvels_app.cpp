#include "app/quorvels_app.h"

#include "app/quorvels_frame.h"
#include "db/driver_registry.h"
#include "platform/scroll_bars_shown.h"
#include "platform/settings_store_location.h"
#include "images/image_handlers.h"

QuorvelsFrame* StartMainWindow(wxApp& app) {
  platform::KeepScrollBarsShown();
  RegisterReportImageHandlers();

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
