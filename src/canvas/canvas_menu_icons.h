#pragma once
// The 16 by 16 pictures of the canvas context menu's entries.

#include <wx/bitmap.h>

// id is one of CanvasCommandId; an id without a picture gives an empty bitmap.
wxBitmap CanvasMenuIcon(int id);
