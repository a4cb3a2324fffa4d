#pragma once
// The bitmap a PDF page is drawn into, and its pixels read in place.
//
// On GTK 3 a bitmap drawn through a memory DC keeps its pixels in a cairo
// image surface; converting it to an image first copies them into a pixbuf
// and then again into the image. The canvas reads the surface directly and
// keeps one bitmap for many pages, so no page pays for fresh memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

class Quorvel;
class wxMemoryDC;

// The pixels of a drawn page, valid until the canvas draws again. Plain
// memory: any thread may read it while the canvas is left alone.
struct PdfPagePixels {
  enum class Layout { Xrgb32, Rgb24 };  // native 0x00RRGGBB words, or packed R, G, B bytes
  const std::uint8_t* data = nullptr;
  std::size_t stride = 0;  // bytes from one row to the next
  std::int32_t width = 0;
  std::int32_t height = 0;
  Layout layout = Layout::Rgb24;
};

// Asks the kernel to back a large block with huge pages: a page's worth of
// small pages costs thousands of page faults on first touch. Only a hint.
void AdviseHugePages(void* data, std::size_t bytes);

// A block of page memory that is not cleared and that first touches in huge
// pages where the system allows; it stays mapped until released.
class PdfPageBuffer {
 public:
  PdfPageBuffer() = default;
  ~PdfPageBuffer();
  PdfPageBuffer(const PdfPageBuffer&) = delete;
  PdfPageBuffer& operator=(const PdfPageBuffer&) = delete;

  // At least bytes; false when the memory cannot be had.
  bool Reserve(std::size_t bytes);
  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Rows [firstRow, firstRow + rows) as packed RGB bytes into out.
void CopyPdfPixelsAsRgb(const PdfPagePixels& pixels, std::int32_t firstRow, std::int32_t rows, std::uint8_t* out);

// The pixel size of a page of wUnits x hUnits at scale: false with the
// message when the size is not usable.
bool PdfPagePixelSize(std::int32_t widthUnits, std::int32_t heightUnits, double scale, int* width, int* height,
                      wxString* error);

class PdfPageCanvas {
 public:
  // The bitmap is made on the first Draw.
  PdfPageCanvas(int width, int height);
  ~PdfPageCanvas();
  PdfPageCanvas(const PdfPageCanvas&) = delete;
  PdfPageCanvas& operator=(const PdfPageCanvas&) = delete;

  // Clears to white and draws the page at scale.
  bool Draw(Quorvel& report, std::int32_t page, std::int32_t pageCount, double scale, wxString* error);
  // The pixels of the last drawn page.
  bool Pixels(PdfPagePixels* out, wxString* error);

 private:
  int width_;
  int height_;
  wxBitmap bitmap_;
  // Kept from page to page with the bitmap selected, as a preview keeps its
  // context: a context made anew for every page sets up its fonts again.
  std::unique_ptr<wxMemoryDC> dc_;
  std::vector<std::uint8_t> converted_;  // only when the surface cannot be read in place
};
