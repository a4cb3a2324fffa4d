#pragma once
// The two rulers of a design page: millimetres along the top with the
// vertical guides, section captions and millimetres down the left with the
// horizontal guides.

#include <wx/string.h>
#include <wx/window.h>

#include "canvas/window_picture.h"

class MyCanvas;
class MyScrolledWindow;
class wxDC;
class wxMemoryDC;
class wxMenu;
class wxMouseCaptureLostEvent;
class QuorvelSection;

// Commands of the left ruler's section menu. Kept clear of the toolkit's
// stock ids (4999 to 5999): GTK shows a stock item's accelerator, so 5000 to
// 5003 would read "Ctrl+O", "Ctrl+W", "Ctrl+N" and "Ctrl+S" beside these items.
namespace SectionMenuId {
enum Value : int { Insert = 6000, Merge = 6001, Delete = 6002, SelectAll = 6003 };
}

class MyTopLabels : public wxWindow {
 public:
  MyTopLabels();
  MyTopLabels(MyScrolledWindow* page, wxWindowID id, const wxPoint& pos, const wxSize& size, int length);

  MyScrolledWindow* designPage = nullptr;
  int length = 0;  // page width in layout units at creation
  bool draggingGuide = false;
  int dragGuideIndex = -1;

  int ToPageX(int x) const;
  // Marks the design's pictures out of date, as the canvas's Refresh does.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  // Paints the whole ruler of the given size into dc.
  void Paint(wxDC& dc, const wxSize& size);
  // What the window's paint puts into the damaged part of window: the
  // ruler's picture, drawn again with Paint when something it shows may
  // have changed.
  void PaintWindow(wxDC& window, const wxRect& damaged);
  void DropPicture() { picture_.Drop(); }
  void OnPaint(wxPaintEvent& event);
  void OnMouseEvent(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);

 private:
  MyCanvas* Canvas() const;

  WindowPicture picture_;

  wxDECLARE_DYNAMIC_CLASS(MyTopLabels);
  wxDECLARE_EVENT_TABLE();
};

class MyRightLabels : public wxWindow {
 public:
  MyRightLabels();
  MyRightLabels(MyScrolledWindow* page, wxWindowID id, const wxPoint& pos, const wxSize& size, int length);

  MyScrolledWindow* designPage = nullptr;
  int length = 0;  // page height in layout units at creation
  bool draggingGuide = false;
  int dragGuideIndex = -1;
  int stripLeft = 0;
  int stripRight = 0;
  wxString toolTipText;
  QuorvelSection* menuSection = nullptr;

  wxPoint ToPagePoint(const wxPoint& point) const;
  QuorvelSection* SectionAtPoint(const wxPoint& pagePoint) const;
  // Left of the guide strip; before the first paint, left of width - 32.
  bool InSectionArea(int x) const;
  // The section menu for menuSection, with its items enabled as they apply.
  void BuildSectionMenu(wxMenu& menu) const;
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  void Paint(wxDC& dc, const wxSize& size);
  void PaintWindow(wxDC& window, const wxRect& damaged);
  void DropPicture() { picture_.Drop(); }
  void OnPaint(wxPaintEvent& event);
  void OnMouseEvent(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnInsertSection(wxCommandEvent& event);
  void OnMergeSection(wxCommandEvent& event);
  void OnDeleteSection(wxCommandEvent& event);
  void OnSelectSectionObjects(wxCommandEvent& event);

 private:
  MyCanvas* Canvas() const;
  void AfterSectionChange();

  WindowPicture picture_;

  wxDECLARE_DYNAMIC_CLASS(MyRightLabels);
  wxDECLARE_EVENT_TABLE();
};
