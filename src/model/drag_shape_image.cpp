/*
 * Loads an image file into an element. The report's other images are charged to a budget first,
 * the file is decoded within that budget and then PNG-encoded. Bitmap, data, format and path are
 * replaced together only when every step succeeds.
 */
#include "model/drag_shape.h"

#include "images/report_image.h"
#include "model/report_image_memory.h"

bool DragShape::LoadImageFile(const wxString& path, wxString* error, const Quorvel* report) {
  ImageBudget budget;
  if (report != nullptr) budget.Charge(ReportImageBytes(*report, this));
  wxImage image;
  wxString loadError;
  if (!LoadImageFromFile(path, image, &loadError, &budget)) {
    // An oversized image and a full budget keep their own message; anything
    // else is an unsupported file.
    if (error != nullptr) {
      *error = loadError == kUnreadableImageMessage ? wxString("Wybrany plik nie jest obslugiwanym obrazem.")
                                                    : loadError;
    }
    return false;
  }
  wxBitmap newBitmap;
  wxString data;
  wxString format;
  // On an encoding failure the element keeps its previous image, and error holds whatever the
  // encoder set.
  if (!EncodeImageAsPngData(image, &newBitmap, &data, &format, error)) return false;
  bitmap = newBitmap;
  imageData = data;
  imageFormat = format;
  imagePath = path;
  return true;
}
