#pragma once
// The 16 by 16 pictures of the left ruler's section menu.

#include <wx/bitmap.h>

// id is one of SectionMenuId; an unknown id gives an empty bitmap.
wxBitmap SectionMenuIcon(int id);
