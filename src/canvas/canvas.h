#pragma once
// The design surface of one report: section bands with their elements,
// guides, extension lines and the rubber band, drawn at a zoom factor.

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/panel.h>

#include "canvas/canvas_history.h"

class DragShape;
class MyRightLabels;
class MyScrolledWindow;
class MyTopLabels;
class Quorvel;
class QuorvelSection;
class wxDC;

// Interaction state of the canvas; compare directly with the integer.
namespace CanvasDragMode {
enum Value : std::int32_t {
  None = 0,
  Pressed = 1,
  Moving = 2,
  ResizeTop = 3,
  ResizeBottom = 4,
  ResizeRight = 5,
  ResizeLeft = 6,
  SectionHeight = 7,
  ResizeTopLeft = 8,
  ResizeTopRight = 9,
  ResizeBottomLeft = 10,
  ResizeBottomRight = 11,
};
}

inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 4.0;
// Height of the separator strip under every section band, in layout units.
inline constexpr int kSectionSeparator = 4;

class MyCanvas : public wxPanel {
 public:
  MyCanvas();
  // size is the page size in layout units.
  MyCanvas(MyScrolledWindow* page, MyTopLabels* top, MyRightLabels* left, const wxPoint& pos, const wxSize& size,
           Quorvel* report);
  ~MyCanvas() override;

  MyCanvas(const MyCanvas&) = delete;
  MyCanvas& operator=(const MyCanvas&) = delete;

  void SetPageSizeMm(int widthMm, int heightMm);
  void MarkReportModified();
  void RefreshRulers(bool immediate = false);
  wxPoint DeviceToLogical(const wxPoint& windowPoint) const;
  void UpdateVirtualSize();
  void SetZoom(double newZoom, const wxPoint& anchor);
  void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;
  bool GetHighlightRect(wxRect& rect) const;
  // The design page's scroll offset in window pixels.
  wxPoint ScrollOffset() const;
  // Where the page's content starts inside the sunken border.
  wxPoint ContentOrigin() const;

  void SetVerticalGuide(int index, int x);
  void SetHorizontalGuide(int index, int y);
  int FindVerticalGuide(int x, int tolerance) const;
  int FindHorizontalGuide(int y, int tolerance) const;
  void SnapToGuides(DragShape* shape);

  // Paints the whole design (bands, elements, guides, extension lines,
  // rubber band) into dc, whose origin and scale this sets; gc is the same
  // surface wrapped for antialiased drawing.
  void PaintBody(wxDC& dc, wxDC& gc);
  void DrawSectionShapes(wxDC& dc, wxDC& gc, QuorvelSection* section);
  void OnPaint(wxPaintEvent& event);

  // Section operations.
  QuorvelSection* NextSection(QuorvelSection* section) const;
  int CountMatchingSections(QuorvelSection* section) const;
  void SortSections();
  bool InsertSectionBelow(QuorvelSection* section);
  bool MergeSectionBelow(QuorvelSection* section);
  bool DeleteSection(QuorvelSection* section);
  void SelectAllSectionObjects(QuorvelSection* section);
  // Gives every section its top and separator offset; returns the extent
  // (heights plus separators) and raises the page height to it.
  int LayoutSections();

  // History bookkeeping the section operations need.
  void ForgetShapeHistory(DragShape* shape);
  void DropHistoryOfSection(QuorvelSection* section);

  MyScrolledWindow* designPage = nullptr;
  Quorvel* report = nullptr;  // not owned
  QuorvelSection* selectedSection = nullptr;
  std::vector<int> sectionSeparators;
  MyTopLabels* topRuler = nullptr;
  MyRightLabels* leftRuler = nullptr;
  wxSize pageSize;  // layout units
  DragShape* clipboardShape = nullptr;  // owned
  DragShape* formatShape = nullptr;     // owned
  std::int32_t dragMode = CanvasDragMode::None;
  DragShape* activeShape = nullptr;
  DragShape* focusedShape = nullptr;
  DragShape* hoverShape = nullptr;
  std::vector<DragShape*> selection;
  std::vector<ShapeGeometry> pendingGeometry;
  std::vector<DragShape*> knownShapes;
  std::vector<CanvasUndoEntry> undoStack;
  std::vector<CanvasUndoEntry> redoStack;
  bool rubberBandActive = false;
  bool rubberBandAdditive = false;
  wxPoint rubberBandStart;
  wxPoint rubberBandEnd;
  bool multiMove = false;
  wxRect selectionBounds;
  wxPoint dragStartPosition;
  wxSize dragStartSize;
  wxPoint dragAnchor;
  double zoom = 1.0;
  std::vector<int> verticalGuides;
  std::vector<int> horizontalGuides;
  wxPoint dragOffset;

 private:
  void OnEraseBackground(wxEraseEvent& event);

  wxDECLARE_DYNAMIC_CLASS(MyCanvas);
  wxDECLARE_EVENT_TABLE();
};
