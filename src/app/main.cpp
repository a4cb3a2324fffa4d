// Entry point of the designer.
#include <wx/app.h>
#include <wx/log.h>

#include "app/quorvels_app.h"

wxIMPLEMENT_APP_NO_MAIN(QuorvelsApp);

int main(int argc, char** argv) {
  wxDisableAsserts();
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
