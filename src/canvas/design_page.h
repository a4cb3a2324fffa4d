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
  // Lays the page out for the scroll bars it shows now; true when that gave
  // the canvas another size.
  bool FitCanvasToScrollBars();
  // Also tells GTK the size of all the page holds, so that it shows the bars
  // the canvas's view needs (scrolled_content_size.h).
  void AdjustScrollbars() override;
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  // A hidden tab keeps no pictures.
  void OnShow(wxShowEvent& event);

 protected:
  // The canvas's view when the page shows no scroll bar: the rulers and the
  // canvas's border take the rest. The toolkit takes both bars away only
  // when the canvas can show the whole page, not when the page's window can.
  wxSize GetSizeAvailableForScrollTarget(const wxSize& size) override;

 private:
  // What of the page's client area is not the canvas's view.
  wxSize RulersRoom() const;

  MyTopLabels* topRuler = nullptr;
  MyRightLabels* leftRuler = nullptr;

  wxDECLARE_DYNAMIC_CLASS(MyScrolledWindow);
  wxDECLARE_EVENT_TABLE();
};
