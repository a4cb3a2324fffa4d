#include "images/image_bytes_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Only the formats whose handlers the program registers are decoded: PNG, the
// built-in BMP, ICO and CUR, and ANI. JPEG and GIF have no handler in the
// program. XPM is refused although its handler is registered: the toolkit's
// XPM reader copies overlapping memory on crafted input, and stored images
// are PNG anyway. An ANI file never reaches the toolkit's ANI decoder, which
// sizes arrays from its header and indexes them with unchecked frame numbers:
// the icon it would show first is cut out here and given to the icon decoder.
//
// Header fields are read where and how the toolkit's decoders read them, so
// the numbers checked here are the numbers the decoder will use.

namespace {

using Verdict = ImageBytesVerdict;

std::uint32_t Be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t Le16(const unsigned char* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t Le32u(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int32_t Le32(const unsigned char* p) { return static_cast<std::int32_t>(Le32u(p)); }

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool StartsWith(const unsigned char* p, std::size_t size, const void* magic, std::size_t length) {
  return size >= length && std::memcmp(p, magic, length) == 0;
}

// Sizes of one image the bytes hold; the largest one is reported.
struct Extent {
  std::int64_t width = 0;
  std::int64_t height = 0;
  void Keep(std::int64_t w, std::int64_t h) {
    if (w * h > width * height || (width == 0 && height == 0)) {
      width = w;
      height = h;
    }
  }
};

// IHDR must be the first chunk; the decoder allocates from its two sizes.
Verdict CheckPng(const unsigned char* p, std::size_t size, Extent& extent, wxString* error) {
  if (size < 33 || Be32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return Verdict::kUnreadable;
  const std::int64_t width = Be32(p + 16);
  const std::int64_t height = Be32(p + 20);
  if (width == 0 || height == 0) return Verdict::kUnreadable;
  const Verdict verdict = CheckImageSize(width, height, error);
  if (verdict == Verdict::kAccepted) extent.Keep(width, height);
  return verdict;
}

// A palette shorter than the pixel depth allows is indexed without a bound by
// the decoder: every index in the rows must fall inside it.
bool IndicesWithinPalette(const unsigned char* p, std::size_t size, std::size_t pixels, std::int64_t width,
                          std::int64_t rows, int bpp, std::int64_t colours) {
  const std::int64_t stride = ((width * bpp + 31) / 32) * 4;
  const unsigned mask = (1u << bpp) - 1;
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::uint64_t rowStart = pixels + static_cast<std::uint64_t>(row * stride);
    for (std::int64_t column = 0; column < width; ++column) {
      const std::int64_t bit = column * bpp;
      const std::uint64_t at = rowStart + static_cast<std::uint64_t>(bit / 8);
      if (at >= size) return true;  // the decoder stops at the end of the bytes
      const unsigned index = (p[at] >> (8 - bpp - static_cast<int>(bit % 8))) & mask;
      if (static_cast<std::int64_t>(index) >= colours) return false;
    }
  }
  return true;
}

// The decoder reads a 40-byte information header at dib whatever size it
// claims, then the palette or the three bit masks, then (for a BMP file)
// skips forward to pixelOffset. Icons hold the colour image and a mask of
// twice the height.
Verdict CheckDib(const unsigned char* p, std::size_t size, std::size_t dib, std::size_t pixelOffset, bool icon,
                 Extent& extent, wxString* error) {
  if (dib > size || size - dib < 40) return Verdict::kUnreadable;
  const unsigned char* d = p + dib;
  const std::int64_t width = Le32(d + 4);
  std::int64_t height = Le32(d + 8);
  if (icon) height = static_cast<std::int32_t>(height) / 2;
  const int bpp = static_cast<int>(Le16(d + 14));
  const std::int32_t compression = Le32(d + 16);
  const std::int64_t declaredColours = Le32(d + 32);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Verdict::kUnreadable;
  // 0 plain, 3 bit fields. The run-length codings (1, 2) are refused: the
  // decoder writes runs and jumps past the end of the image.
  if (compression != 0 && compression != 3) return Verdict::kUnreadable;
  if (compression == 3 && bpp != 16 && bpp != 32) return Verdict::kUnreadable;
  // A negative height is a top-down image; a width of 0 or less makes the
  // decoder create an invalid image.
  if (width <= 0 || height == 0) return Verdict::kUnreadable;
  const std::int64_t rows = height < 0 ? -height : height;
  const Verdict verdict = CheckImageSize(width, rows, error);
  if (verdict != Verdict::kAccepted) return verdict;
  if (bpp < 16) {
    // The decoder allocates the palette from this count.
    const std::int64_t full = std::int64_t(1) << bpp;
    if (declaredColours < 0 || declaredColours > full) return Verdict::kUnreadable;
    const std::int64_t colours = declaredColours == 0 ? full : declaredColours;
    if (colours < full) {
      const std::size_t paletteEnd = dib + 40 + static_cast<std::size_t>(colours) * 4;
      const std::size_t pixels = std::max(paletteEnd, pixelOffset);
      if (!IndicesWithinPalette(p, size, pixels, width, rows, bpp, colours)) return Verdict::kUnreadable;
    }
  }
  extent.Keep(width, rows);
  return Verdict::kAccepted;
}

Verdict CheckBmp(const unsigned char* p, std::size_t size, Extent& extent, wxString* error) {
  if (size < 54) return Verdict::kUnreadable;
  return CheckDib(p, size, 14, Le32u(p + 10), false, extent, error);
}

bool IsIconDirectory(const unsigned char* p, std::size_t size, std::uint32_t type) {
  return size >= 6 && Le16(p) == 0 && Le16(p + 2) == type && Le16(p + 4) != 0;
}

// Every entry of the directory is checked, not only the one the decoder
// picks; each holds a PNG or a DIB at its offset from the directory's start.
Verdict CheckIcon(const unsigned char* p, std::size_t size, Extent& extent, wxString* error) {
  const std::size_t count = Le16(p + 4);
  if (size < 6 + 16 * count) return Verdict::kUnreadable;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = Le32u(p + 6 + 16 * i + 12);
    if (offset >= size) return Verdict::kUnreadable;
    const Verdict verdict =
        StartsWith(p + offset, size - offset, kPngSignature, sizeof kPngSignature)
            ? CheckPng(p + offset, size - offset, extent, error)
            : CheckDib(p, size, offset, 0, true, extent, error);
    if (verdict != Verdict::kAccepted) return verdict;
  }
  return Verdict::kAccepted;
}

struct Span {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The chunks are walked as the toolkit walks them: RIFF and LIST headers are
// stepped into, every other chunk is stepped over (sizes padded to even).
Verdict CheckAni(const unsigned char* p, std::size_t size, ImageBytesInfo& info, Extent& extent, wxString* error) {
  std::vector<Span> icons;
  bool header = false;
  bool sequence = false;
  std::uint64_t firstShown = 0;
  std::uint64_t at = 0;
  while (at + 8 <= size) {
    const unsigned char* chunk = p + at;
    std::uint64_t length = Le32u(chunk + 4);
    length += length % 2;
    if (std::memcmp(chunk, "RIFF", 4) == 0 || std::memcmp(chunk, "LIST", 4) == 0) {
      at += 12;
      continue;
    }
    const std::uint64_t data = at + 8;
    const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - data));
    if (std::memcmp(chunk, "anih", 4) == 0) {
      if (length != 36 || available != 36) return Verdict::kUnreadable;
      header = true;
    } else if (std::memcmp(chunk, "seq ", 4) == 0) {
      if (!sequence && available >= 4) firstShown = Le32u(p + data);
      sequence = true;
    } else if (std::memcmp(chunk, "icon", 4) == 0) {
      icons.push_back(Span{static_cast<std::size_t>(data), available});
    }
    at = data + length;
  }
  if (!header || icons.empty() || firstShown >= icons.size()) return Verdict::kUnreadable;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const unsigned char* icon = p + icons[i].offset;
    const std::size_t iconSize = icons[i].size;
    const bool cursor = IsIconDirectory(icon, iconSize, 2);
    if (!cursor && !IsIconDirectory(icon, iconSize, 1)) return Verdict::kUnreadable;
    const Verdict verdict = CheckIcon(icon, iconSize, extent, error);
    if (verdict != Verdict::kAccepted) return verdict;
    if (i == firstShown) {
      info.decodeOffset = icons[i].offset;
      info.decodeSize = iconSize;
      info.decodeType = cursor ? wxBITMAP_TYPE_CUR : wxBITMAP_TYPE_ICO;
    }
  }
  return Verdict::kAccepted;
}

}  // namespace

ImageBytesVerdict CheckImageSize(std::int64_t width, std::int64_t height, wxString* error) {
  if (width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels) return Verdict::kAccepted;
  if (error != nullptr) *error = ImageTooLargeMessage(width, height);
  return Verdict::kTooLarge;
}

wxString ImageTooLargeMessage(std::int64_t width, std::int64_t height) {
  return wxString::Format("The image is %lld x %lld pixels; at most %lld pixels a side and %lld pixels in all can "
                          "be loaded.",
                          static_cast<long long>(width), static_cast<long long>(height),
                          static_cast<long long>(kMaxImageSide), static_cast<long long>(kMaxImagePixels));
}

ImageBytesVerdict InspectImageBytes(const void* data, std::size_t size, ImageBytesInfo& info, wxString* error) {
  info = ImageBytesInfo();
  if (data == nullptr || size == 0) return Verdict::kUnreadable;
  const auto* p = static_cast<const unsigned char*>(data);
  Extent extent;
  ImageFormat format = ImageFormat::kUnknown;
  Verdict verdict = Verdict::kUnreadable;
  info.decodeSize = size;
  if (StartsWith(p, size, kPngSignature, sizeof kPngSignature)) {
    format = ImageFormat::kPng;
    info.decodeType = wxBITMAP_TYPE_PNG;
    verdict = CheckPng(p, size, extent, error);
  } else if (StartsWith(p, size, "BM", 2)) {
    format = ImageFormat::kBmp;
    info.decodeType = wxBITMAP_TYPE_BMP;
    verdict = CheckBmp(p, size, extent, error);
  } else if (IsIconDirectory(p, size, 1) || IsIconDirectory(p, size, 2)) {
    format = Le16(p + 2) == 1 ? ImageFormat::kIco : ImageFormat::kCur;
    info.decodeType = format == ImageFormat::kIco ? wxBITMAP_TYPE_ICO : wxBITMAP_TYPE_CUR;
    verdict = CheckIcon(p, size, extent, error);
  } else if (size >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "ACON", 4) == 0) {
    format = ImageFormat::kAni;
    verdict = CheckAni(p, size, info, extent, error);
  }
  if (verdict != Verdict::kAccepted) {
    info = ImageBytesInfo();
    return verdict;
  }
  info.format = format;
  info.width = extent.width;
  info.height = extent.height;
  return verdict;
}
