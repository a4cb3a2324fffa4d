#pragma once
// Geometry of elements on the design page and the hit tests over it, as
// plain functions of the model. All coordinates are page units.

#include <cstdint>

#include <wx/cursor.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class DragShape;
class Quorvel;

namespace ResizeHandle {
enum Value : std::int32_t {
  None = 0,
  TopLeft = 1,
  Top = 2,
  TopRight = 3,
  Right = 4,
  BottomRight = 5,
  Bottom = 6,
  BottomLeft = 7,
  Left = 8,
};
}

// What part of a Line a point grabs.
namespace LineHandle {
enum Value : std::int32_t { None = 0, FirstEnd = 1, Middle = 2, SecondEnd = 3 };
}

// (x, band top + y, width, height).
wxRect ShapePageRect(const DragShape* shape);
// The page rectangle one unit up and left, except for a Line.
wxRect ShapeCanvasRect(const DragShape* shape);
// The rectangle a point must fall in to hit the element: a thin Line gets a
// band five units thick.
wxRect ShapeHitRect(const DragShape* shape);

// Handle squares of an element; none for a Line or an element without a section.
wxRect HandleRect(const wxRect& canvasRect, std::int32_t handle);
std::int32_t HitTestHandle(const DragShape* shape, const wxPoint& point);
wxStockCursor CursorForHandle(std::int32_t handle);
std::int32_t DragModeForHandle(std::int32_t handle);

// Line handles: ends of a horizontal (height 1) or vertical (width 1) line and
// its middle; LineHandle::None for any other line or point.
bool IsHorizontalLine(const DragShape* shape);
bool IsVerticalLine(const DragShape* shape);
std::int32_t HitTestLineHandle(const DragShape* line, const wxPoint& point);
wxStockCursor LineHandleCursor(const DragShape* line, const wxPoint& point);

// Whether any section of report holds a subreport element other than except
// with exactly this name.
bool SubreportNameInUse(const Quorvel* report, const wxString& name, const DragShape* except);

// Keeps an element inside its section and the page width.
void ClampShapeToSection(DragShape* shape, int pageWidth);

wxString ElementKindCaption(std::int32_t kind);
wxString ElementCaptionName(const DragShape* shape);
