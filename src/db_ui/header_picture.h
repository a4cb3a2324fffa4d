#pragma once

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/string.h>

// The Connect dialog's header picture, drawn by the program: 2880 x 368
// pixels, a blue band with a database emblem at the left. Needs the toolkit.
wxImage MakeConnectHeaderPicture();

// Paints the header: the picture scaled to the client height, the rest filled
// with the colour of the scaled picture's last column, then the text.
// `scaled` caches the scaled picture between paints (rebuilt when the
// height changes).
void PaintConnectHeader(wxDC& dc, const wxImage& picture, wxImage& scaled, const wxSize& client,
                        const wxString& headerText);
