#pragma once
// The pages of a preview or a print are laid out on the window's thread (text
// is measured through the toolkit), as the PDF export lays out its own: the
// window repaints meanwhile, a layout still running after the dialog's delay
// shows "Laying out pages..." with Cancel, and a quicker one shows nothing.

#include <wx/string.h>

#include "app/pdf_export_progress.h"
#include "render/layout_heartbeat.h"

class Quorvel;
class wxWindow;

// For the layouts the window's thread runs while the object lives; the
// dialog is owned by parent and has the title given.
class LayoutProgress {
 public:
  LayoutProgress(wxWindow* parent, const Quorvel* report, const wxString& title);
  LayoutProgress(const LayoutProgress&) = delete;
  LayoutProgress& operator=(const LayoutProgress&) = delete;

  // The user cancelled: the layout under way ended as cancelled.
  bool Cancelled() const { return progress.CancelRequested(); }

 private:
  PagesProgress progress;
  LayoutHeartbeatScope heartbeat;
};
