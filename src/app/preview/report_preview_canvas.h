#pragma once
// The preview's canvas on a page of the main window's notebook. The
// toolkit's canvas takes its parent for a preview frame when it handles a
// key or the wheel, and would read a frame's control bar out of our panel:
// here the same keys and the wheel go to the page's own control bar, and
// never to the toolkit's handlers. The keys the canvas does not use go on to
// the window's menus, accelerators and focus navigation.

#include <wx/print.h>

class ReportPreviewCanvas : public wxPreviewCanvas {
 public:
  ReportPreviewCanvas(wxPrintPreviewBase* preview, wxWindow* parent, wxPreviewControlBar* bar);

  bool ProcessEvent(wxEvent& event) override;

 protected:
  bool TryBefore(wxEvent& event) override;

 private:
  // True when the canvas used the key.
  bool TakeKey(wxKeyEvent& event);
  void OnWheel(wxMouseEvent& event);

  wxPreviewControlBar* bar_;
  bool keyDeclined_ = false;
};
