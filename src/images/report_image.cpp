/*
 * Turns stored base64 text, data URLs and image files into images, then fits and draws them in
 * report boxes. Every source goes through LoadImageFromBytes. It identifies and size-checks the
 * bytes with InspectImageBytes, asks an optional budget to admit the declared size, decodes
 * quietly, and rejects a decoded image larger than the headers declared. LoadImageFromValue keeps
 * decoded values in a per-thread cache bounded by entry count and total cost. FitValueImage is the
 * one reading of a value that both measuring and DrawImageScaled use. DrawImageScaled clips to the
 * visible part, aligns, flattens transparency and draws through helpers that keep any bitmap
 * within 4096 device pixels a side.
 */
#include "images/report_image.h"

#include <wx/base64.h>
#include <wx/brush.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/pen.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <vector>

namespace {

// Cache bounds are 16 entries and 64 MiB in total. A value costing more than 16 MiB by itself is
// returned to the caller but never cached.
constexpr std::uint64_t kCacheMaxEntries = 16;
constexpr std::uint64_t kCacheMaxTotal = 64ULL * 1024 * 1024;
constexpr std::uint64_t kCacheMaxEntryCost = 16ULL * 1024 * 1024;
// The file length is measured before reading, so a longer file is refused before any buffer is
// sized.
constexpr std::size_t kMaxImageFileBytes = 256u * 1024 * 1024;


// key is the trimmed value text. cost is two bytes per key character plus four per decoded pixel.
struct CacheEntry {
  wxString key;
  wxImage image;
  std::uint64_t cost = 0;
};

// total is kept equal to the sum of the entries' costs. A cache hit does not move its entry, so
// eviction follows insertion order.
struct ImageCache {
  std::deque<CacheEntry> entries;  // oldest first
  std::uint64_t total = 0;
};

// One per drawing thread; thread_local storage is freed when the thread ends.
ImageCache& ThreadCache() {
  thread_local ImageCache cache;
  return cache;
}

// Returning false lets callers write "return SetError(...)". A null error pointer simply drops the
// message.
bool SetError(wxString* error, const wxString& message) {
  if (error != nullptr) *error = message;
  return false;
}

// Compares case-insensitively. Any other word, empty included, gives wxBITMAP_TYPE_ANY, which
// LoadImageFromBytes treats as no constraint. The jpg, jpeg and gif words map to types
// TypeOfFormat never yields, so loading with those words fails the type check.
wxBitmapType TypeFromFormatWord(const wxString& format) {
  const wxString f = format.Lower();
  if (f == "png") return wxBITMAP_TYPE_PNG;
  if (f == "jpg" || f == "jpeg") return wxBITMAP_TYPE_JPEG;
  if (f == "gif") return wxBITMAP_TYPE_GIF;
  if (f == "bmp") return wxBITMAP_TYPE_BMP;
  return wxBITMAP_TYPE_ANY;
}

// kUnknown gives wxBITMAP_TYPE_INVALID, which equals no type a caller requests.
wxBitmapType TypeOfFormat(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng: return wxBITMAP_TYPE_PNG;
    case ImageFormat::kBmp: return wxBITMAP_TYPE_BMP;
    case ImageFormat::kIco: return wxBITMAP_TYPE_ICO;
    case ImageFormat::kCur: return wxBITMAP_TYPE_CUR;
    case ImageFormat::kAni: return wxBITMAP_TYPE_ANI;
    case ImageFormat::kUnknown: break;
  }
  return wxBITMAP_TYPE_INVALID;
}

// Refuses negative or over-limit lengths before resizing the string. A zero-length file succeeds
// here, and LoadImageFromFile then rejects it through bytes.empty().
bool ReadFileBytes(const wxString& path, std::string& bytes) {
  std::ifstream in(path.fn_str(), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0 || static_cast<std::uint64_t>(length) > kMaxImageFileBytes) return false;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(length));
  return static_cast<bool>(in.read(bytes.data(), length)) || length == 0;
}

// Transparent black counts as "no colour". UsableColour refuses it, and FlattenImageOnBackground
// puts white in its place.
bool IsTransparentBlack(const wxColour& c) {
  return c.IsOk() && c.Red() == 0 && c.Green() == 0 && c.Blue() == 0 && c.Alpha() == 0;
}

bool UsableColour(const wxColour& c) { return c.IsOk() && !IsTransparentBlack(c); }

}  // namespace

wxString ImageFileWildcard() {
  return "Supported image files|*.png;*.jpg;*.jpeg;*.gif;*.bmp|PNG files (*.png)|*.png|JPEG files "
         "(*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF files (*.gif)|*.gif|BMP files (*.bmp)|*.bmp|All files (*.*)|*.*";
}

bool EncodeImageAsPngData(const wxImage& image, wxBitmap* bitmap, wxString* base64, wxString* format,
                          wxString* error) {
  if (!image.IsOk()) return SetError(error, kUnreadableImageMessage);
  wxMemoryOutputStream out;
  {
    // Log output is silenced only for the save. The braces end the silence before the bitmap and
    // base64 text are built.
    wxLogNull quiet;
    if (!image.SaveFile(out, wxBITMAP_TYPE_PNG)) {
      return SetError(error, "Nie udalo sie zapisac obrazu do formatu PNG.");
    }
  }
  if (bitmap != nullptr) *bitmap = wxBitmap(image);
  if (base64 != nullptr) {
    // The bytes from the buffer start up to the current write position are exactly the PNG just
    // written.
    const wxStreamBuffer* buffer = out.GetOutputStreamBuffer();
    *base64 = wxBase64Encode(buffer->GetBufferStart(), buffer->GetIntPosition());
  }
  if (format != nullptr) *format = "png";
  return true;
}

std::string DecodeBase64Text(const wxString& text) {
  std::string ascii;
  ascii.reserve(text.length());
  for (wxUniChar ch : text) {
    const wxUniChar::value_type c = ch.GetValue();
    // A non-ASCII character becomes '_', which is not a base64 digit, so such text fails to decode
    // rather than being cut to some byte.
    ascii.push_back(c < 0x80 ? static_cast<char>(c) : '_');
  }
  size_t posErr = 0;
  const wxMemoryBuffer decoded =
      wxBase64Decode(ascii.data(), ascii.size(), wxBase64DecodeMode_SkipWS, &posErr);
  // A decode error and an empty result both come back as an empty string.
  if (decoded.GetDataLen() == 0) return std::string();
  return std::string(static_cast<const char*>(decoded.GetData()), decoded.GetDataLen());
}

bool LoadImageFromBytes(const void* data, std::size_t size, wxBitmapType type, wxImage& image, wxString* error,
                        ImageBudget* budget) {
  // Clearing the image first means every failure path below leaves it empty.
  image = wxImage();
  ImageBytesInfo info;
  wxString refusal;
  switch (InspectImageBytes(data, size, info, &refusal)) {
    case ImageBytesVerdict::kAccepted:
      break;
    case ImageBytesVerdict::kTooLarge:
      if (budget != nullptr) budget->NoteTooLarge(refusal);
      return SetError(error, refusal);
    case ImageBytesVerdict::kUnreadable:
      return SetError(error, kUnreadableImageMessage);
  }
  // A requested type must equal the type found in the bytes. For example, the word "bmp" on PNG
  // bytes fails here even though the bytes would decode.
  if (type != wxBITMAP_TYPE_ANY && type != TypeOfFormat(info.format)) return SetError(error, kUnreadableImageMessage);
  // The budget is asked with the header-declared largest size, before anything is decoded.
  if (budget != nullptr && !budget->Admits(info.width, info.height, error)) return false;
  // For animated cursors, decodeOffset and decodeSize select the first icon inside the bytes.
  // Otherwise they cover the whole input.
  wxMemoryInputStream in(static_cast<const char*>(data) + info.decodeOffset, info.decodeSize);
  bool loaded = false;
  {
    wxLogNull quiet;  // a decoder complaint must not open a message box
    loaded = image.LoadFile(in, info.decodeType);
  }
  // The decoder must not have found a larger image than the headers declared.
  if (!loaded || !image.IsOk() ||
      static_cast<std::int64_t>(image.GetWidth()) * image.GetHeight() > info.width * info.height ||
      CheckImageSize(image.GetWidth(), image.GetHeight()) != ImageBytesVerdict::kAccepted) {
    // For example, headers declaring 100x50 (5000 pixels) and a decode giving 200x50 (10000) is
    // refused, and the decoded image is dropped.
    image = wxImage();
    return SetError(error, kUnreadableImageMessage);
  }
  // The charge uses the size actually decoded, and happens only after success.
  if (budget != nullptr) budget->Charge(DecodedImageBytes(image.GetWidth(), image.GetHeight()));
  return true;
}

bool LoadBitmapFromImageData(const wxString& text, const wxString& format, wxBitmap* bitmap, wxString* error,
                             ImageBudget* budget) {
  // Empty stored text means "no image" and succeeds. Non-empty text that decodes to nothing is an
  // error.
  if (text.empty()) {
    if (bitmap != nullptr) *bitmap = wxBitmap();
    return true;
  }
  const std::string bytes = DecodeBase64Text(text);
  if (bytes.empty()) return SetError(error, kUnreadableImageMessage);
  wxImage image;
  if (!LoadImageFromBytes(bytes.data(), bytes.size(), TypeFromFormatWord(format), image, error, budget)) return false;
  if (bitmap != nullptr) *bitmap = wxBitmap(image);
  return true;
}

bool LoadImageFromFile(const wxString& path, wxImage& image, wxString* error, ImageBudget* budget) {
  image = wxImage();
  std::string bytes;
  if (!ReadFileBytes(path, bytes) || bytes.empty()) return SetError(error, kUnreadableImageMessage);
  return LoadImageFromBytes(bytes.data(), bytes.size(), wxBITMAP_TYPE_ANY, image, error, budget);
}

// No type constraint, no error text and no budget. Empty decoded bytes fail before the inspector
// runs.
bool DecodeImageFromBase64(const wxString& text, wxImage& image) {
  const std::string bytes = DecodeBase64Text(text);
  if (bytes.empty()) {
    image = wxImage();
    return false;
  }
  return LoadImageFromBytes(bytes.data(), bytes.size(), wxBITMAP_TYPE_ANY, image);
}

bool LoadImageFromValue(const wxString& value, wxImage& image) {
  image = wxImage();
  wxString v = value;
  v.Trim(true).Trim(false);
  if (v.empty()) return false;
  // Only the first 11 characters are compared, case-insensitively, so "DATA:IMAGE/png;base64,..."
  // also counts.
  const bool dataUrl = v.Left(11).Lower() == "data:image/";
  // Only values that are not data URLs and are at most 2048 characters are tried as paths. File
  // images bypass the cache and are read again on every call.
  if (!dataUrl && v.length() <= 2048 && wxFileName::FileExists(v)) return LoadImageFromFile(v, image, nullptr);

  ImageCache& cache = ThreadCache();
  // Searches newest first. A hit copies the cached image into the caller's image.
  for (auto it = cache.entries.rbegin(); it != cache.entries.rend(); ++it) {
    if (it->key == v) {
      image = it->image;
      return image.IsOk();
    }
  }
  wxString payload = v;
  if (dataUrl) {
    // Everything after the first comma is the payload. The media type and any ";base64" marker are
    // not checked.
    const int comma = v.Find(',');
    if (comma == wxNOT_FOUND) return false;
    payload = v.Mid(static_cast<size_t>(comma) + 1);
  }
  // A failed decode is not cached, so the same bad value is decoded again on each call.
  if (!DecodeImageFromBase64(payload, image)) return false;

  // Example: a 1000-character value decoding to 200x100 costs 2*1000 + 4*20000 = 82000.
  const std::uint64_t cost = 2ULL * v.length() + 4ULL * static_cast<std::uint64_t>(image.GetWidth()) *
                                                     static_cast<std::uint64_t>(image.GetHeight());
  if (cost <= kCacheMaxEntryCost) {
    // Oldest entries go until there are fewer than 16 and the new cost fits within 64 MiB. Because
    // cost is at most 16 MiB, an empty cache always has room.
    while (!cache.entries.empty() &&
           (cache.entries.size() >= kCacheMaxEntries || cache.total + cost > kCacheMaxTotal)) {
      cache.total -= cache.entries.front().cost;
      cache.entries.pop_front();
    }
    cache.entries.push_back(CacheEntry{v, image, cost});
    cache.total += cost;
  }
  return true;
}

// These read only the calling thread's cache. ImageCacheContains trims the value as
// LoadImageFromValue does, so the keys compare equal.
std::size_t ImageCacheEntryCount() { return ThreadCache().entries.size(); }
std::uint64_t ImageCacheTotalCost() { return ThreadCache().total; }
bool ImageCacheContains(const wxString& value) {
  wxString v = value;
  v.Trim(true).Trim(false);
  for (const CacheEntry& e : ThreadCache().entries) {
    if (e.key == v) return true;
  }
  return false;
}

void FlattenImageOnBackground(wxImage& image, const wxColour& background) {
  // Only images with alpha or a mask are flattened. The result replaces the image and has neither.
  if (!image.IsOk() || !(image.HasAlpha() || image.HasMask())) return;
  wxColour bg = background;
  // An invalid or transparent-black background becomes white.
  if (!bg.IsOk() || IsTransparentBlack(bg)) bg = *wxWHITE;
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  wxImage flat(w, h, false);
  const unsigned char* src = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  const bool mask = image.HasMask();
  const unsigned char mr = image.GetMaskRed(), mg = image.GetMaskGreen(), mb = image.GetMaskBlue();
  unsigned char* dst = flat.GetData();
  const unsigned bgc[3] = {bg.Red(), bg.Green(), bg.Blue()};
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned char* s = src + 3 * i;
    unsigned a = alpha != nullptr ? alpha[i] : 255u;
    // The mask colour overrides alpha: a pixel matching it is fully transparent.
    if (mask && s[0] == mr && s[1] == mg && s[2] == mb) a = 0;
    // Rounded blend per channel. Example: s=255, a=128, bg=0 gives (32640+127)/255 = 128.
    for (int c = 0; c < 3; ++c) dst[3 * i + c] = static_cast<unsigned char>((s[c] * a + bgc[c] * (255 - a) + 127) / 255);
  }
  image = flat;
}

bool ImageNaturalSizeUnits(const wxImage& image, std::int32_t* width, std::int32_t* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
  // Without a resolution unit of inches or centimetres there is no natural size.
  if (!image.HasOption(wxIMAGE_OPTION_RESOLUTIONUNIT)) return false;
  const int unit = image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONUNIT);
  if (unit != wxIMAGE_RESOLUTION_INCHES && unit != wxIMAGE_RESOLUTION_CM) return false;
  auto readResolution = [&](const wxString& name) {
    double v = 0;
    // The text is tried as a C-locale decimal first, and the integer reading is the fallback.
    if (!image.GetOption(name).ToCDouble(&v)) v = image.GetOptionInt(name);
    return v;
  };
  double rx = readResolution(wxIMAGE_OPTION_RESOLUTIONX);
  double ry = readResolution(wxIMAGE_OPTION_RESOLUTIONY);
  if (!(rx > 0) || !(ry > 0)) return false;
  // Pixels per inch become pixels per centimetre, and the size is pixels / per-cm * 40. Example:
  // 300 px at 300 dpi gives 118.11 per cm, 2.54 cm, 101.6, rounded to 102 units.
  if (unit == wxIMAGE_RESOLUTION_INCHES) {
    rx /= 2.54;
    ry /= 2.54;
  }
  const double w = image.GetWidth() / rx * 40.0;
  const double h = image.GetHeight() / ry * 40.0;
  // Sizes under one unit, NaN, or sizes beyond the int32 range give false.
  if (!(w >= 1) || !(h >= 1) || w > 2147483647.0 || h > 2147483647.0) return false;
  if (width != nullptr) *width = static_cast<std::int32_t>(w + 0.5);
  if (height != nullptr) *height = static_cast<std::int32_t>(h + 0.5);
  return true;
}

std::int32_t ImageHeightForWidth(const wxImage& image, const wxRect& box, bool grow, std::int32_t maxMultiple,
                                 std::int32_t maxHeight) {
  // Without grow, or with nothing to measure, the box height stands.
  if (!grow || box.width <= 0 || box.height <= 0 || !image.IsOk() || image.GetWidth() <= 0 ||
      image.GetHeight() <= 0) {
    return box.height;
  }
  const std::int64_t iw = image.GetWidth();
  // The height at the box width, rounded up. Example: a 400x300 image in a box 200 wide gives
  // ceil(60000/400) = 150.
  std::int64_t h = (static_cast<std::int64_t>(image.GetHeight()) * box.width + iw - 1) / iw;
  if (maxHeight > 0) h = std::min<std::int64_t>(h, maxHeight);
  // The box-height floor comes after the maxHeight cap, so the box height wins over a smaller
  // natural height.
  h = std::max<std::int64_t>(h, box.height);
  // A positive maxMultiple caps growth at that many box heights, for example 3 * 100 = 300.
  if (maxMultiple > 0) h = std::min<std::int64_t>(h, static_cast<std::int64_t>(maxMultiple) * box.height);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(h, 1, 2147483647));
}

wxRect FitSizeIntoRect(const wxSize& size, const wxRect& box) {
  // Keeps the aspect ratio and centres the result. Truncation can leave it one pixel short.
  // Example: 400x200 in a 100x100 box at the origin gives scale 0.25, so 100x50 at (0,25).
  if (size.x <= 0 || size.y <= 0 || box.width <= 0 || box.height <= 0) return box;
  const double scale = std::min(static_cast<double>(box.width) / size.x, static_cast<double>(box.height) / size.y);
  const int w = std::max(1, static_cast<int>(size.x * scale));
  const int h = std::max(1, static_cast<int>(size.y * scale));
  return wxRect(box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h);
}

namespace {

constexpr int kMaxPictureSide = 4096;

// The device pixels a logical w by h covers, and the size a picture is made
// in over them: bounded to 4096 pixels a side with both sides scaled alike,
// since a bound on one side alone would squash the picture.
struct PictureSize {
  int deviceW, deviceH;
  int dw, dh;
};

// Example: at unit scale, a logical 10000x2000 gives bound 0.4096, so 4096x819 device pixels.
PictureSize PictureSizeOver(const wxDC& dc, int w, int h) {
  PictureSize size{};
  size.deviceW = std::max(1, std::abs(dc.LogicalToDeviceXRel(w)));
  size.deviceH = std::max(1, std::abs(dc.LogicalToDeviceYRel(h)));
  const double bound =
      std::min({1.0, double(kMaxPictureSide) / size.deviceW, double(kMaxPictureSide) / size.deviceH});
  size.dw = std::clamp(static_cast<int>(size.deviceW * bound), 1, kMaxPictureSide);
  size.dh = std::clamp(static_cast<int>(size.deviceH * bound), 1, kMaxPictureSide);
  return size;
}

// The picture over the logical box (x, y, w, h) at the device size it
// covers, within the bound.
void DrawPictureOver(wxDC& dc, wxImage& image, int x, int y, int w, int h) {
  const auto [deviceW, deviceH, dw, dh] = PictureSizeOver(dc, w, h);
  // Draws directly when the device size needed equals the logical box.
  if (dw == w && dh == h) {
    if (image.GetWidth() != w || image.GetHeight() != h) image.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(image), x, y, true);
    return;
  }
  image.Rescale(dw, dh, wxIMAGE_QUALITY_HIGH);
  const int devX = dc.LogicalToDeviceX(x);
  const int devY = dc.LogicalToDeviceY(y);
  double sx = 1;
  double sy = 1;
  dc.GetUserScale(&sx, &sy);
  const wxPoint deviceOrigin = dc.GetDeviceOrigin();
  const wxPoint logicalOrigin = dc.GetLogicalOrigin();
  // Pixel for pixel; a bounded bitmap is stretched by the context over the
  // whole device area instead, so it still fills its box.
  const double stretchX = static_cast<double>(deviceW) / dw;
  const double stretchY = static_cast<double>(deviceH) / dh;
  // Scale and both origins are replaced so that the position, given in device pixels divided by
  // the stretch, lands at devX, devY. Example: devX 300 with stretch 2.0 is drawn at 150. All
  // three are restored afterwards.
  dc.SetUserScale(stretchX, stretchY);
  dc.SetDeviceOrigin(0, 0);
  dc.SetLogicalOrigin(0, 0);
  dc.DrawBitmap(wxBitmap(image), static_cast<int>(devX / stretchX), static_cast<int>(devY / stretchY), true);
  dc.SetUserScale(sx, sy);
  dc.SetDeviceOrigin(deviceOrigin.x, deviceOrigin.y);
  dc.SetLogicalOrigin(logicalOrigin.x, logicalOrigin.y);
}

// The part of the box (x, y, w, h) within limit, or the box itself without
// a limit; false when none of it is within.
bool PartWithin(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const wxRect* limit, wxRect* part) {
  // int64 arithmetic keeps x + w from overflowing for boxes grown near the int range.
  std::int64_t left = x, top = y, right = x + w, bottom = y + h;
  if (limit != nullptr) {
    left = std::max<std::int64_t>(left, limit->x);
    top = std::max<std::int64_t>(top, limit->y);
    right = std::min<std::int64_t>(right, std::int64_t{limit->x} + limit->width);
    bottom = std::min<std::int64_t>(bottom, std::int64_t{limit->y} + limit->height);
  }
  // An empty intersection, or a box with no positive size, gives false.
  if (left >= right || top >= bottom) return false;
  *part = wxRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
  return true;
}

// The picture over (x, y, w, h), drawn only where it lies within limit. A
// picture grown past the limit is sampled at the pixels of its part within,
// nearest source pixel for each: one source pixel may cover more than the
// context can draw.
void DrawPictureWithin(wxDC& dc, wxImage& image, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                       const wxRect* limit) {
  wxRect part;
  if (!PartWithin(x, y, w, h, limit, &part)) return;
  // The box lies wholly within the limit, so the full picture is drawn.
  if (part.x == x && part.y == y && part.width == w && part.height == h) {
    DrawPictureOver(dc, image, part.x, part.y, part.width, part.height);
    return;
  }
  // Only the visible part is resampled, at its bounded device size, so a picture grown far past
  // the limit is never rescaled whole.
  const PictureSize size = PictureSizeOver(dc, part.width, part.height);
  const int dw = size.dw;
  const int dh = size.dh;
  wxImage sampled(dw, dh, false);
  const bool alpha = image.HasAlpha();
  if (alpha) sampled.SetAlpha();
  const int iw = image.GetWidth();
  const int ih = image.GetHeight();
  // The centre of output pixel i lies offset + (i+0.5)*step into the box. Scaled to source pixels
  // and clamped, that gives the source index. Example: extent 1000, offset 500, step 1, 100 source
  // pixels: i=0 gives 50.05, so 50.
  auto source = [](std::int64_t offset, double step, int i, std::int64_t extent, int pixels) {
    const double at = (static_cast<double>(offset) + (i + 0.5) * step) * pixels / static_cast<double>(extent);
    return static_cast<int>(std::clamp(at, 0.0, pixels - 1.0));
  };
  for (int j = 0; j < dh; ++j) {
    const int sy = source(part.y - y, double(part.height) / dh, j, h, ih);
    for (int i = 0; i < dw; ++i) {
      const int sx = source(part.x - x, double(part.width) / dw, i, w, iw);
      sampled.SetRGB(i, j, image.GetRed(sx, sy), image.GetGreen(sx, sy), image.GetBlue(sx, sy));
      if (alpha) sampled.SetAlpha(i, j, image.GetAlpha(sx, sy));
    }
  }
  DrawPictureOver(dc, sampled, part.x, part.y, part.width, part.height);
}

}  // namespace

bool DrawImageInRect(wxDC& dc, const wxRect& box, const wxBitmap& bitmap, const wxColour& background,
                     const wxColour& border, std::int32_t borderWidth) {
  // Returns whether the bitmap was valid. The background and border are still drawn for an invalid
  // one.
  if (box.width <= 0 || box.height <= 0) return false;
  if (UsableColour(background)) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(box);
  }
  const bool valid = bitmap.IsOk();
  if (valid) {
    const wxRect fitted = FitSizeIntoRect(bitmap.GetSize(), box);
    wxImage image = bitmap.ConvertToImage();
    // Fits within 4096 a side are rescaled at logical size. Larger fits go through the bounding in
    // DrawPictureOver.
    if (fitted.width <= kMaxPictureSide && fitted.height <= kMaxPictureSide) {
      image.Rescale(fitted.width, fitted.height, wxIMAGE_QUALITY_HIGH);
      dc.DrawBitmap(wxBitmap(image), fitted.x, fitted.y, true);
    } else {
      DrawPictureOver(dc, image, fitted.x, fitted.y, fitted.width, fitted.height);
    }
  }
  // With no border width, the transparent pen draws the outline invisibly.
  dc.SetPen(borderWidth >= 1 ? wxPen(border, borderWidth, wxPENSTYLE_SOLID) : *wxTRANSPARENT_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(box);
  return valid;
}

bool FitValueImage(const wxString& value, const wxRect& box, bool grow, std::int32_t maxMultiple, ValueImage& out) {
  // out is reset first, so every failure leaves it empty.
  out = ValueImage();
  if (box.width <= 0 || box.height <= 0) return false;
  if (!LoadImageFromValue(value, out.image) || out.image.GetWidth() <= 0 || out.image.GetHeight() <= 0) {
    out.image = wxImage();
    return false;
  }
  out.natural = ImageNaturalSizeUnits(out.image, &out.naturalWidth, &out.naturalHeight);
  // A natural height, when present, becomes maxHeight, so growth stops there unless the box itself
  // is taller.
  out.height = ImageHeightForWidth(out.image, box, grow, maxMultiple, out.natural ? out.naturalHeight : 0);
  return true;
}

bool DrawImageScaled(const wxRect& box, std::int32_t alignment, const wxColour& background, const wxColour& border,
                     std::int32_t borderWidth, bool grow, std::int32_t maxMultiple, std::int32_t* heightOut, wxDC& dc,
                     const wxString& value, const wxRect* limit) {
  // heightOut starts as the box height, so a failed load still reports a height.
  if (heightOut != nullptr) *heightOut = box.height;
  ValueImage fit;
  if (!FitValueImage(value, box, grow, maxMultiple, fit)) return false;
  wxImage& image = fit.image;
  const bool natural = fit.natural;
  const std::int32_t naturalWidth = fit.naturalWidth;
  const std::int32_t drawnHeight = fit.height;
  if (heightOut != nullptr) *heightOut = drawnHeight;
  // Grown, the box may reach past the limit.
  wxRect drawn;
  // When nothing lies within the limit, this succeeds without drawing. heightOut is already set
  // for measuring.
  if (!PartWithin(box.x, box.y, box.width, drawnHeight, limit, &drawn)) return true;

  // Clipping to the visible part keeps the background and border inside it. The region is
  // destroyed at the end.
  dc.SetClippingRegion(drawn);
  if (UsableColour(background)) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(drawn);
  }
  double scale = std::min(static_cast<double>(box.width) / image.GetWidth(),
                          static_cast<double>(drawnHeight) / image.GetHeight());
  // A natural width caps the scale. Example: a natural width of 80 units for a 160-pixel image
  // caps the scale at 0.5.
  if (natural) scale = std::min(scale, static_cast<double>(naturalWidth) / image.GetWidth());
  const int w = std::max(1, static_cast<int>(image.GetWidth() * scale));
  const int h = std::max(1, static_cast<int>(image.GetHeight() * scale));
  std::int64_t x = box.x;
  // Right wins over horizontal centre, and bottom over vertical centre. With no bits set the image
  // goes top left.
  if (alignment & 512) {
    x = std::int64_t{box.x} + box.width - w;
  } else if (alignment & 256) {
    x = box.x + (std::int64_t{box.width} - w) / 2;
  }
  std::int64_t y = box.y;
  if (alignment & 1024) {
    y = std::int64_t{box.y} + drawnHeight - h;
  } else if (alignment & 2048) {
    y = box.y + (std::int64_t{drawnHeight} - h) / 2;
  }
  // Flattening onto the same background makes transparent pixels show it. Only the local copy held
  // in fit changes.
  FlattenImageOnBackground(image, background);

  DrawPictureWithin(dc, image, x, y, w, h, limit);
  // A border needs a width of at least 1 and a usable colour. It outlines only the visible part.
  if (borderWidth >= 1 && UsableColour(border)) {
    dc.SetPen(wxPen(border, borderWidth, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(drawn);
  }
  dc.DestroyClippingRegion();
  return true;
}
