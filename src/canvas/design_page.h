#pragma once
// The notebook page that shows one report for editing: the millimetre ruler
// on top, the section ruler on the left and the design canvas.

#include <wx/scrolwin.h>

class DesignHost;
class MyCanvas;
class MyRightLabels;
class MyTopLabels;
class Quorvel;

class MyScrolledWindow : public wxScrolledWindow {
 public:
  MyScrolledWindow();
  // widthMm and heightMm are the printable page size. The page owns report
  // unless it is a subreport, which belongs to its parent report.
  MyScrolledWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, int widthMm, int heightMm,
                   Quorvel* report, DesignHost* frame);
  ~MyScrolledWindow() override;

  MyScrolledWindow(const MyScrolledWindow&) = delete;
  MyScrolledWindow& operator=(const MyScrolledWindow&) = delete;

  DesignHost* frame = nullptr;
  MyCanvas* canvas = nullptr;
  bool ownsReport = false;

  // Marks the design's pictures out of date, as the canvas's Refresh does:
  // a repaint asked of the page reaches the canvas and the rulers it holds.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  // A hidden tab keeps no pictures.
  void OnShow(wxShowEvent& event);

 private:
  MyTopLabels* topRuler = nullptr;
  MyRightLabels* leftRuler = nullptr;

  wxDECLARE_DYNAMIC_CLASS(MyScrolledWindow);
  wxDECLARE_EVENT_TABLE();
};
