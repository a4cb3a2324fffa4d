#pragma once
// Reads what image bytes are and how large the images they hold are, from
// their headers alone, so that nothing reaches a decoder that the program does
// not decode or that would make it allocate without bound.

#include <wx/image.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

// Images whose size exceeds these are refused before decoding.
inline constexpr std::int64_t kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;

// The formats decoded from reports and picked files, told apart by their
// first bytes. JPEG, GIF and XPM are not among them (see the .cpp).
enum class ImageFormat { kUnknown, kPng, kBmp, kIco, kCur, kAni };

struct ImageBytesInfo {
  ImageFormat format = ImageFormat::kUnknown;
  // The largest image the bytes hold (every entry of an icon or cursor).
  std::int64_t width = 0;
  std::int64_t height = 0;
  // What goes to the decoder: the whole bytes, or for an animated cursor the
  // one icon it shows first, given to the icon or cursor decoder.
  std::size_t decodeOffset = 0;
  std::size_t decodeSize = 0;
  wxBitmapType decodeType = wxBITMAP_TYPE_INVALID;
};

enum class ImageBytesVerdict { kAccepted, kUnreadable, kTooLarge };

// Identifies the bytes by content and checks every image they declare against
// the bounds above, reading each header field the way the toolkit's decoder
// reads it. kTooLarge comes with a message in error; kUnreadable covers other
// formats and headers the decoder would mishandle.
ImageBytesVerdict InspectImageBytes(const void* data, std::size_t size, ImageBytesInfo& info,
                                    wxString* error = nullptr);

// kAccepted or kTooLarge (with the message) for an image of this size.
ImageBytesVerdict CheckImageSize(std::int64_t width, std::int64_t height, wxString* error = nullptr);

// The message for an image above the bounds.
wxString ImageTooLargeMessage(std::int64_t width, std::int64_t height);
