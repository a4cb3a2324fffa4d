#pragma once

#include <wx/app.h>

class QuorvelsFrame;

// The application object: prepares the toolkit, registers the database
// drivers and opens the main window.
class QuorvelsApp : public wxApp {
 public:
  bool OnInit() override;
};

// The start sequence of OnInit after the settings location is chosen: the
// toolkit's scroll bars kept shown, image handlers, drivers, the main window
// maximised, shown and made the top window. Returns the window.
QuorvelsFrame* StartMainWindow(wxApp& app);
