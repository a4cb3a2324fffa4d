/*
 * Ties the pages-progress dialog to the layout heartbeat, which steps it with zero counts.
 */
#include "app/layout_progress.h"

LayoutProgress::LayoutProgress(wxWindow* parent, const Quorvel* report, const wxString& title)
    : progress(parent, report, title, _("Cancelling layout...")),
      heartbeat([this] { return progress.Step(0, 0); }) {}
