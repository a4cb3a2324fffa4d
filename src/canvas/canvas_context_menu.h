#pragma once
// The popup menu of a right click on the design page: a caption naming the
// element under the pointer, editing of a subreport, stacking order,
// clipboard, format painter and alignment.

#include <functional>
#include <memory>

#include <wx/gdicmn.h>
#include <wx/menu.h>

#include "canvas/canvas_commands.h"

class DragShape;
class MyCanvas;

// The element a right click at page point p is for, or null: the focused
// element when p is on it or within 4 units of it, else the element hit.
DragShape* ContextMenuTarget(const MyCanvas& canvas, const wxPoint& p);

// Selects target (keeping a selection it belongs to) and shows its page.
void FocusContextMenuTarget(MyCanvas& canvas, DragShape* target);

// The menu for target (null for a click beside every element), with the
// enabled states the canvas's state gives.
std::unique_ptr<wxMenu> BuildCanvasContextMenu(const MyCanvas& canvas, const DragShape* target);

// The whole right click at page point p: target, selection, menu, paste
// point, popup and repaint.
void ShowCanvasContextMenu(MyCanvas& canvas, const wxPoint& p);

// Pops the menu up over the canvas; tests put a stand-in here, since a
// real popup waits for a person.
using ContextMenuPopup = std::function<void(MyCanvas& canvas, wxMenu& menu)>;
void SetContextMenuPopupForTesting(ContextMenuPopup popup);
