// Entry point of the designer.
#include <wx/app.h>
#include <wx/log.h>

#include "app/quorvels_app.h"
#include "platform/process_start.h"

wxIMPLEMENT_APP_NO_MAIN(QuorvelsApp);

int main(int argc, char** argv) {
  // Runs before wxEntry creates the application object.
  platform::PrepareProcessAtStart();
  wxDisableAsserts();
  // Verbose, debug and trace messages are not logged.
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
