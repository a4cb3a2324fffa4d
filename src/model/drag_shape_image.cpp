#include "model/drag_shape.h"

#include "images/report_image.h"

bool DragShape::LoadImageFile(const wxString& path, wxString* error) {
  wxImage image;
  wxString loadError;
  if (!LoadImageFromFile(path, image, &loadError)) {
    // An oversized image keeps its own message; anything else is unsupported.
    if (error != nullptr) {
      *error = loadError.StartsWith("Obraz jest zbyt duzy") ? loadError
                                                            : wxString("Wybrany plik nie jest obslugiwanym obrazem.");
    }
    return false;
  }
  wxBitmap newBitmap;
  wxString data;
  wxString format;
  if (!EncodeImageAsPngData(image, &newBitmap, &data, &format, error)) return false;
  bitmap = newBitmap;
  imageData = data;
  imageFormat = format;
  imagePath = path;
  return true;
}
