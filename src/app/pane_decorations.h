#pragma once
// The main window's docking manager draws every caption, border, sash and
// background of the window at each paint of it, whatever was damaged, and
// GTK paints the window for damage anywhere inside it: each repaint of the
// design page (a hover, a selection) drew all of them again, after the
// toolkit had asked the theme for the window's font and colours (for the
// erase, which the manager takes without drawing, and again for the paint).

#include <wx/gdicmn.h>
#include <wx/region.h>

class wxAuiManager;
class wxAuiNotebook;
class wxWindow;

// Whether every part of damage lies inside cover.
bool DamageInside(const wxRegion& damage, const wxRegion& cover);

// The managed window asks for no erase, and its paints whose damage lies
// inside cover, one of its panes, draw nothing. cover must paint every pixel
// of itself at each of its paints, as the notebook does (its own docking
// manager paints its background under the pages): whatever the manager drew
// there would be drawn over.
void SkipPaintsUnder(wxAuiManager& manager, const wxWindow& cover);

// The notebook's own docking manager draws its pane border at each paint of
// the notebook, which GTK paints for damage anywhere inside it, as a hover
// or a selection on the design page damages the canvas: its paints whose
// damage lies inside the current design page's canvas and rulers draw
// nothing. Those paint every pixel of themselves at each of their paints.
void SkipNotebookPaintsUnderDesign(wxAuiNotebook& notebook);
