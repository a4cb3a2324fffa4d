#pragma once
// The main window's docking manager draws every caption, border, sash and
// background of the window at each paint of it, whatever was damaged, and
// GTK paints the window for damage anywhere inside it: each fade of the
// design page's overlay scroll bars drew all of them again, after the
// toolkit had asked the theme for the window's font and colours (for the
// erase, which the manager takes without drawing, and again for the paint).

#include <wx/gdicmn.h>
#include <wx/region.h>

class wxAuiManager;
class wxWindow;

// Whether every part of damage lies inside rect.
bool DamageInside(const wxRegion& damage, const wxRect& rect);

// The managed window asks for no erase, and its paints whose damage lies
// inside cover, one of its panes, draw nothing. cover must paint every pixel
// of itself at each of its paints, as the notebook does (its own docking
// manager paints its background under the pages): whatever the manager drew
// there would be drawn over.
void SkipPaintsUnder(wxAuiManager& manager, const wxWindow& cover);
