#pragma once

#include <wx/bitmap.h>
#include <wx/imaglist.h>

// Number of icons of the explorer tree.
inline constexpr int kTreeIconCount = 19;
inline constexpr int kTreeIconSize = 16;

// Draws explorer-tree icon `number` (0..18) into a 16 x 16 bitmap; any other
// number gives icon 1.
wxBitmap MakeTreeIcon(int number);

// A new 16 x 16 image list without masks holding icons 0 to 18 in order.
// The caller owns it (the tree takes it through AssignImageList).
wxImageList* CreateTreeImageList();
