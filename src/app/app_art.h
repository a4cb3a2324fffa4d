#pragma once

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

// The pictures the program draws itself instead of loading resources.

// A 16 x 15 toolbar image by its resource name ("QuorvelsFrm_NewTB",
// "QuorvelsFrm_OpenTB", "QuorvelsFrm_SaveTB", "QuorvelsFrm_PrewiewTB",
// "QuorvelsFrm_PrintTB"); a null bitmap for any other name.
wxBitmap LoadToolBitmap(const wxString& resourceName);

// The application icon "icon" in 16, 32, 48 and 256 pixels.
wxIconBundle CreateAppIconBundle();

// Our own 16 x 16 hard-disk picture, used when the art provider has none.
wxBitmap CreateHardDiskBitmap();

// The stock image, or the fallback when the art provider gives none.
wxBitmap StockBitmapOr(const wxArtID& id, const wxArtClient& client, const wxSize& size,
                       const wxBitmap& fallback);
