#pragma once
// Embedded and run-time images: PNG encoding for storage, base64 decoding,
// a per-thread cache of decoded values, fitting and drawing.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

#include "images/image_budget.h"
#include "images/image_bytes_check.h"

inline constexpr char kUnreadableImageMessage[] = "Nie udalo sie odczytac obrazu.";

// The file-dialog filter text for picking an image.
wxString ImageFileWildcard();

// Writes the image as PNG; outputs are filled only when given.
bool EncodeImageAsPngData(const wxImage& image, wxBitmap* bitmap = nullptr, wxString* base64 = nullptr,
                          wxString* format = nullptr, wxString* error = nullptr);

// Decodes a stored image into the bitmap; an empty text gives an empty bitmap
// and succeeds. error (optional) explains a failure; budget (optional) is the
// report's, charged with the decoded image.
bool LoadBitmapFromImageData(const wxString& text, const wxString& format, wxBitmap* bitmap = nullptr,
                             wxString* error = nullptr, ImageBudget* budget = nullptr);

// Standard base64 skipping white space; empty when undecodable.
std::string DecodeBase64Text(const wxString& text);

// Loads image bytes after InspectImageBytes accepted them and the budget (when
// given) admits their size; the format comes from the bytes, and a type other
// than wxBITMAP_TYPE_ANY must agree with it. False for other formats, oversized
// or undecodable images; error then holds kUnreadableImageMessage, the size
// message (noted in the budget too) or the budget message.
bool LoadImageFromBytes(const void* data, std::size_t size, wxBitmapType type, wxImage& image,
                        wxString* error = nullptr, ImageBudget* budget = nullptr);

// Loads an image file the same way; files above 256 MiB are refused.
bool LoadImageFromFile(const wxString& path, wxImage& image, wxString* error = nullptr,
                       ImageBudget* budget = nullptr);

bool DecodeImageFromBase64(const wxString& text, wxImage& image);

// A "data:image/" URL, bare base64 text or an image file path; decoded values
// go through the calling thread's cache.
bool LoadImageFromValue(const wxString& value, wxImage& image);

// Entries and total cost of the calling thread's cache (for tests).
std::size_t ImageCacheEntryCount();
std::uint64_t ImageCacheTotalCost();
bool ImageCacheContains(const wxString& value);

void FlattenImageOnBackground(wxImage& image, const wxColour& background);

// Natural size in layout units (40 per cm) from the image's resolution.
bool ImageNaturalSizeUnits(const wxImage& image, std::int32_t* width = nullptr, std::int32_t* height = nullptr);

std::int32_t ImageHeightForWidth(const wxImage& image, const wxRect& box, bool grow, std::int32_t maxMultiple,
                                 std::int32_t maxHeight);

wxRect FitSizeIntoRect(const wxSize& size, const wxRect& box);

bool DrawImageInRect(wxDC& dc, const wxRect& box, const wxBitmap& bitmap, const wxColour& background,
                     const wxColour& border, std::int32_t borderWidth);

// How a value shows as an image in a box: the one reading of a value that
// drawing and band measuring share, so that a band is as tall as the image
// drawn in it.
struct ValueImage {
  wxImage image;
  bool natural = false;  // the image's resolution gives its natural size
  std::int32_t naturalWidth = 0;
  std::int32_t naturalHeight = 0;
  std::int32_t height = 0;  // the height it is drawn at, in layout units
};

// False, with nothing in out, when the box has no size or the value is not
// an image LoadImageFromValue reads.
bool FitValueImage(const wxString& value, const wxRect& box, bool grow, std::int32_t maxMultiple, ValueImage& out);

// Alignment bits: 256 centre horizontally, 512 right, 1024 bottom, 2048
// centre vertically. With limit, only what lies within it is handed to the
// context: a picture grown to its width may reach past what the context
// draws.
bool DrawImageScaled(const wxRect& box, std::int32_t alignment, const wxColour& background,
                     const wxColour& border, std::int32_t borderWidth, bool grow, std::int32_t maxMultiple,
                     std::int32_t* heightOut, wxDC& dc, const wxString& value, const wxRect* limit = nullptr);
