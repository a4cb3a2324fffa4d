#pragma once
// The PDF file of a laid-out report: one compressed RGB image per page, placed
// over the printable area. Text is not selectable; the file has no fonts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

struct PdfPageImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> compressed;  // zlib stream of RGB rows, top first
};

// Thousandths, half up, trailing zeros dropped: 595.2755 -> "595.276".
std::string FormatPdfReal(double value);

// A zlib (RFC 1950) stream of the bytes at level 6.
bool DeflatePageImage(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                      wxString* error);

// One zlib stream at level 6 fed in parts, reusable for the next page without
// a new compressor. The bytes are those of the toolkit's zlib output stream at
// that level (same window and memory settings, no flush before the end).
// One instance is used by one thread at a time.
class PdfImageDeflater {
 public:
  PdfImageDeflater() = default;
  ~PdfImageDeflater();
  PdfImageDeflater(const PdfImageDeflater&) = delete;
  PdfImageDeflater& operator=(const PdfImageDeflater&) = delete;

  bool Begin(wxString* error);
  bool Add(const std::uint8_t* data, std::size_t size, wxString* error);
  // The whole stream, sized exactly, into out.
  bool Finish(std::vector<std::uint8_t>* out, wxString* error);

 private:
  bool Run(int flush, wxString* error);

  void* stream_ = nullptr;  // z_stream, kept out of this header
  bool open_ = false;
  std::vector<std::uint8_t> buffer_;  // grows to the largest page and stays
  std::size_t used_ = 0;
};

// Builds the file's bytes up to the cross-reference table. Sizes in points.
class PdfDocumentBuilder {
 public:
  bool Build(double pageWidthPt, double pageHeightPt, double marginLeftPt, double marginRightPt,
             double marginTopPt, double marginBottomPt, const std::vector<PdfPageImage>& pages, wxString* error);
  // Appends the cross-reference table and the trailer.
  void Finish();
  const std::string& Bytes() const { return bytes_; }

 private:
  void StartObject(std::uint64_t number);

  std::string bytes_;
  std::vector<std::uint64_t> offsets_;
};

// Builds and writes the file; the target is replaced only by a complete file.
bool WritePdfDocument(double pageWidthPt, double pageHeightPt, double marginLeftPt, double marginRightPt,
                      double marginTopPt, double marginBottomPt, wxString* error, const wxString& path,
                      const std::vector<PdfPageImage>& pages);

// Writes the bytes in chunks to a temporary file beside the target, flushes
// it and renames it over the target.
bool WritePdfFile(const wxString& path, const std::string& bytes, wxString* error);
