/*
 * Draws report pages into one page-sized bitmap through a memory DC kept between pages. When the
 * bitmap is a cairo RGB24 image surface, the drawn pixels are exposed without copying; otherwise
 * they come as a packed RGB copy through wxImage. CopyPdfPixelsAsRgb turns either layout into
 * packed R, G, B rows, using an SSSE3 shuffle for 32-bit words where the CPU has it. PdfPageBuffer
 * is an anonymous mapping that only grows, and both it and the bitmap's surface are advised to use
 * 2 MiB huge pages. PdfPagePixelSize rounds a page to pixels and enforces the 64 million pixel
 * cap.
 */
#include "render/pdf_page_canvas.h"

#include <cairo.h>
#include <sys/mman.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "model/quorvel.h"

namespace {

constexpr std::int64_t kMaxPagePixels = 64000000;

bool Fail(wxString* error, const wxString& message) {
  if (error != nullptr) *error = message;
  return false;
}

// 2 MiB, the huge page size used to align madvise ranges and round mapping sizes.
constexpr std::uintptr_t kHugePage = 2u << 20;

// One row of native 0x00RRGGBB words as R, G, B bytes.
void WordsAsRgbOneByOne(const std::uint8_t* row, std::int32_t from, std::int32_t width, std::uint8_t* out) {
  for (std::int32_t x = from; x < width; ++x, out += 3) {
    std::uint32_t word;
    // memcpy reads the word whatever the row's alignment; its top byte is ignored, so 0x00FF8000
    // gives FF, 80, 00.
    std::memcpy(&word, row + 4 * static_cast<std::size_t>(x), 4);
    out[0] = static_cast<std::uint8_t>(word >> 16);
    out[1] = static_cast<std::uint8_t>(word >> 8);
    out[2] = static_cast<std::uint8_t>(word);
  }
}

#if defined(__x86_64__)
// Four words to twelve bytes in one shuffle. Each store writes four bytes
// more, which the next store overwrites, so it stops six pixels before the
// row's end.
__attribute__((target("ssse3"))) void WordsAsRgbShuffled(const std::uint8_t* row, std::int32_t width,
                                                         std::uint8_t* out) {
  // Takes bytes 2, 1, 0 of each little-endian word, which hold R, G, B; -1 zeroes the last four
  // output bytes.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::int32_t x = 0;
  // With width 10 the shuffle covers x 0 and 4, writing output bytes up to 27 of 30, and pixels 8
  // and 9 go one by one.
  for (; x + 5 < width; x += 4, out += 12) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * static_cast<std::size_t>(x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(words, order));
  }
  WordsAsRgbOneByOne(row, x, width, out);
}
#endif

void WordsAsRgb(const std::uint8_t* row, std::int32_t width, std::uint8_t* out) {
#if defined(__x86_64__)
  // Tested once; a function-local static is initialised thread-safely.
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) {
    WordsAsRgbShuffled(row, width, out);
    return;
  }
#endif
  WordsAsRgbOneByOne(row, 0, width, out);
}

}  // namespace

void AdviseHugePages(void* data, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Only whole 2 MiB pages inside the range are advised: a range starting at 1 MiB and 5 MiB long
  // gives 2 MiB to 6 MiB.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

PdfPageBuffer::~PdfPageBuffer() {
  if (data_ != nullptr) munmap(data_, size_);
}

bool PdfPageBuffer::Reserve(std::size_t bytes) {
  // Only grows; a larger request drops the old mapping and its contents instead of copying them.
  if (bytes <= size_) return true;
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  // The rounding wrapped around for a size near the top of size_t.
  if (rounded < bytes) return false;
  void* block = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // On failure the buffer stays empty, so the next Reserve maps afresh.
  if (block == MAP_FAILED) return false;
  data_ = static_cast<std::uint8_t*>(block);
  size_ = rounded;
  AdviseHugePages(data_, size_);
  return true;
}

void CopyPdfPixelsAsRgb(const PdfPagePixels& pixels, std::int32_t firstRow, std::int32_t rows, std::uint8_t* out) {
  const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * 3;
  // Output rows are packed at width times 3 bytes; source rows step by the stride, which may
  // include padding.
  for (std::int32_t y = firstRow; y < firstRow + rows; ++y, out += rowBytes) {
    const std::uint8_t* row = pixels.data + static_cast<std::size_t>(y) * pixels.stride;
    if (pixels.layout == PdfPagePixels::Layout::Rgb24) {
      std::memcpy(out, row, rowBytes);
    } else {
      WordsAsRgb(row, pixels.width, out);
    }
  }
}

bool PdfPagePixelSize(std::int32_t widthUnits, std::int32_t heightUnits, double scale, int* width, int* height,
                      wxString* error) {
  // A bad scale falls back to 1 instead of failing.
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  const double w = widthUnits * scale;
  const double h = heightUnits * scale;
  // The upper bound keeps the value plus 0.5 within int.
  auto valid = [](double v) { return std::isfinite(v) && v >= 1 && v <= 2147483646.0; };
  if (!valid(w) || !valid(h)) return Fail(error, "PDF page bitmap dimensions are invalid.");
  *width = std::max(1, static_cast<int>(w + 0.5));
  *height = std::max(1, static_cast<int>(h + 0.5));
  if (static_cast<std::int64_t>(*width) * *height > kMaxPagePixels) {
    return Fail(error, "PDF page bitmap exceeds the 64 million pixel limit.");
  }
  return true;
}

// The bitmap and DC are made on the first Draw and kept for later pages.
PdfPageCanvas::PdfPageCanvas(int width, int height) : width_(width), height_(height) {}

PdfPageCanvas::~PdfPageCanvas() {
  // Releases the bitmap from the DC before either is destroyed.
  if (dc_) dc_->SelectObject(wxNullBitmap);
}

bool PdfPageCanvas::Draw(Quorvel& report, std::int32_t page, std::int32_t pageCount, double scale, wxString* error) {
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  if (!bitmap_.IsOk()) {
    // A failed Create is reset to an empty bitmap, so IsOk below reports it.
    if (!bitmap_.Create(width_, height_, 24)) bitmap_ = wxBitmap();
    if (!bitmap_.IsOk()) return Fail(error, "Cannot allocate PDF page bitmap.");
    // The surface is made here, still untouched, so that its first clearing
    // can take huge pages.
    if (cairo_t* context = bitmap_.CairoCreate()) {
      cairo_surface_t* surface = cairo_get_target(context);
      if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE && cairo_image_surface_get_data(surface)) {
        AdviseHugePages(cairo_image_surface_get_data(surface),
                        static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * height_);
      }
      cairo_destroy(context);
    }
  }
  // Made once and kept for later pages; Pixels drops it when it falls back to wxImage, and this
  // line makes a new one.
  if (!dc_) dc_ = std::make_unique<wxMemoryDC>(bitmap_);
  wxMemoryDC& dc = *dc_;
  if (!dc.IsOk()) {
    dc_.reset();
    return Fail(error, "Cannot allocate PDF page bitmap.");
  }
  // Each page starts from white, and the scale is set only while the report renders, so later DC
  // use is unscaled.
  dc.SetBackground(wxBrush(wxColour(255, 255, 255)));
  dc.Clear();
  dc.SetUserScale(scale, scale);
  report.RenderPage(dc, page, pageCount, 0, 0);
  dc.SetUserScale(1, 1);
  return true;
}

bool PdfPageCanvas::Pixels(PdfPagePixels* out, wxString* error) {
  if (!bitmap_.IsOk()) return Fail(error, "Cannot convert rendered page to image.");
  *out = PdfPagePixels{};
  out->width = width_;
  out->height = height_;
  // The surface the memory DC drew into; a new context on it copies nothing.
  cairo_t* context = bitmap_.CairoCreate();
  cairo_surface_t* surface = context != nullptr ? cairo_get_target(context) : nullptr;
  // Cairo's RGB24 keeps each pixel as a native 32-bit word with an unused top byte, which is the
  // Xrgb32 layout.
  if (surface != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 &&
      cairo_image_surface_get_width(surface) == width_ && cairo_image_surface_get_height(surface) == height_) {
    // Flushes pending drawing into memory before the bytes are read.
    cairo_surface_flush(surface);
    // Points into the bitmap's own memory, so the next Draw overwrites what it shows.
    out->data = cairo_image_surface_get_data(surface);
    out->stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    out->layout = PdfPagePixels::Layout::Xrgb32;
  }
  if (context != nullptr) cairo_destroy(context);
  if (out->data != nullptr) return true;

  // Any other kind of bitmap goes through the toolkit's image, once no
  // context holds it.
  if (dc_) dc_->SelectObject(wxNullBitmap);
  dc_.reset();
  const wxImage image = bitmap_.ConvertToImage();
  if (!image.IsOk() || image.GetData() == nullptr || image.GetWidth() != width_ || image.GetHeight() != height_) {
    return Fail(error, "Cannot convert rendered page to image.");
  }
  const std::size_t bytes = static_cast<std::size_t>(width_) * height_ * 3;
  try {
    // Copied into converted_, which outlives the local image and keeps its capacity for later
    // pages.
    converted_.assign(image.GetData(), image.GetData() + bytes);
  } catch (const std::bad_alloc&) {
    return Fail(error, "Cannot convert rendered page to image.");
  }
  out->data = converted_.data();
  out->stride = static_cast<std::size_t>(width_) * 3;
  out->layout = PdfPagePixels::Layout::Rgb24;
  return true;
}
