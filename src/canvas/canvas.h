#pragma once
// The design surface of one report: section bands with their elements,
// guides, extension lines and the rubber band, drawn at a zoom factor.

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/panel.h>

#include "canvas/canvas_commands.h"
#include "canvas/canvas_history.h"
#include "canvas/theme_text_watch.h"
#include "canvas/window_picture.h"

class DragShape;
class MyRightLabels;
class MyScrolledWindow;
class MyTopLabels;
class Quorvel;
class QuorvelSection;
class wxCommandEvent;
class wxDC;
class wxKeyEvent;
class wxMemoryDC;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxSysColourChangedEvent;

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
// The context menu's Delete command.
inline constexpr int kCanvasDeleteCommand = CanvasCommandId::Delete;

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
  // Every change on the page comes here to be shown: the pictures of the
  // design windows are out of date (window_picture.h), then the toolkit's
  // repaint is asked for.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  void RefreshRulers(bool immediate = false);
  wxPoint DeviceToLogical(const wxPoint& windowPoint) const;
  // What the design page scrolls over, in window pixels: the page at the
  // zoom inside the canvas's border, held within an int.
  wxSize PageSpan() const;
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
  // surface wrapped for antialiased drawing. Only the rows of the page that
  // dc shows at the scroll position are drawn.
  void PaintBody(wxDC& dc, wxDC& gc);
  // The page rows, in units, that dc shows at the scroll position and zoom,
  // with a margin of a few units either way.
  struct PageRows {
    std::int64_t top = 0;
    std::int64_t bottom = 0;
  };
  PageRows VisibleRows(const wxDC& dc) const;
  void DrawSectionShapes(wxDC& dc, wxDC& gc, QuorvelSection* section);
  // The client area as the window shows it: the background colour, then
  // PaintBody. dc is as large as the client area.
  void PaintClientArea(wxMemoryDC& dc);
  // What the window's paint puts into the damaged part of window: its
  // picture, drawn again with PaintClientArea when something it shows may
  // have changed.
  void PaintWindow(wxDC& window, const wxRect& damaged);
  // Frees the picture while the page is hidden.
  void DropPicture();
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
  // (heights plus separators, held within what the page can scroll) and
  // raises the page height to it.
  int LayoutSections();

  // Inserts what a drop names at the window point (element_insertion.cpp);
  // the names the kind does not use may be empty.
  void InsertElement(const wxPoint& windowPoint, const wxString& kind, const wxString& table,
                     const wxString& column, const wxString& variable, const wxString& parameter,
                     const wxString& summary);

  // Selection (none of these repaints).
  bool IsSelected(const DragShape* shape) const;
  void EnsureFocusSelected();
  void ClearSelection();
  void ResetInteraction();
  void SelectOnly(DragShape* shape);
  void ToggleSelection(DragShape* shape);
  void UpdateSelectionBounds();
  void FinishRubberBand();

  // Hit tests and lookups in page coordinates.
  QuorvelSection* SectionAtPoint(const wxPoint& point) const;
  QuorvelSection* SectionAtIndex(int index) const;
  DragShape* HitTestElement(const wxPoint& point) const;
  // Index of the section whose separator strip holds the point, or -1.
  int SeparatorAtPoint(const wxPoint& point) const;
  void SetDragOffset(std::int32_t mode, const wxRect& pageRect, const wxPoint& point);
  Quorvel* FindSubreportByName(const wxString& name) const;
  std::vector<DragShape*> CollectAllShapes() const;

  // Deletes the focused element; false when there is nothing to delete.
  bool DeleteSelected();
  void OnDelete(wxCommandEvent& event);

  // Editing with the mouse and the keyboard.
  void OnMouseEvent(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);

  // Clipboard, format painter, stacking order, alignment and zoom. The
  // command-event forms are the canvas's menu handlers; they ignore the event.
  void CopySelected();
  void CopySelected(wxCommandEvent& event);
  void CutSelected();
  void CutSelected(wxCommandEvent& event);
  void PasteAtCursor();
  void PasteAtCursor(wxCommandEvent& event);
  // Whether Paste has an element to put down.
  bool HasClipboardShape() const;
  // Where the next Paste puts the element's top left corner (a page point);
  // nothing when the clipboard is empty.
  void SetPastePoint(const wxPoint& pagePoint);
  void CopyFormat();
  void CopyFormat(wxCommandEvent& event);
  void PasteFormat();
  void PasteFormat(wxCommandEvent& event);
  bool HasFormatShape() const;
  void EditSubreport();
  void EditSubreport(wxCommandEvent& event);
  bool CanMoveForward(const DragShape* shape) const;
  void BringForward();
  void BringForward(wxCommandEvent& event);
  void BringToFront();
  void BringToFront(wxCommandEvent& event);
  // mode is an AlignMode; AlignSelection is false, changing nothing, when
  // CanAlign is.
  bool CanAlign(std::int32_t mode) const;
  bool AlignSelection(std::int32_t mode);
  // Menu ids CanvasCommandId::AlignFirst to AlignLast.
  void OnAlignCommand(wxCommandEvent& event);
  // factor > 0 multiplies the zoom, anything else resets it to 1.0.
  void ZoomBy(double factor);

  // Undo and redo. An entry owning elements deletes them when released.
  void PushUndoState(CanvasUndoEntry entry);
  void ClearRedo();
  void DetachShapes(CanvasUndoEntry& entry);
  void ReattachShapes(CanvasUndoEntry& entry);
  void BeginGeometryChange();
  void EndGeometryChange();
  void SnapshotShapeList();
  void RecordAddedShapes();
  bool Undo();
  bool Redo();

  // History bookkeeping for elements and sections destroyed outside the history.
  void ForgetShapeHistory(DragShape* shape);
  void DropHistoryOfSection(QuorvelSection* section);
  // The elements and sections are about to be freed, or taken into another
  // canvas's history: drops every pointer this canvas holds to them (history,
  // selection, focus, hover, the dragged element, the selected section, the
  // section menu, the clipboard's section) and releases what its own history
  // owns in the sections. Reached through ForgetInEveryCanvas.
  void ForgetLeaving(const std::vector<DragShape*>& shapes, const std::vector<QuorvelSection*>& sections);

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
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnSysColourChanged(wxSysColourChangedEvent& event);

  WindowPicture picture_;
  // A new theme font shows on the canvas and on its rulers; a new theme's
  // colours come as the toolkit's colour-change event.
  ThemeTextWatch themeText_{[this] {
    Refresh(false);
    RefreshRulers(false);
  }};

  wxDECLARE_DYNAMIC_CLASS(MyCanvas);
  wxDECLARE_EVENT_TABLE();
};
