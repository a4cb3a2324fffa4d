#pragma once
// The PDF file of a laid-out report: one compressed RGB image per page, placed
// over the printable area. Text is not selectable; the file has no fonts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/replacing_file.h"

struct PdfPageImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> compressed;  // zlib stream of RGB rows, top first (pdf_deflate.h)
};

// Thousandths, half up, trailing zeros dropped: 595.2755 -> "595.276".
std::string FormatPdfReal(double value);

// Builds the file's bytes up to the cross-reference table. Sizes in points.
// The bytes may be taken out piece by piece (to write them as pages come);
// offsets count from the start of the file all the same.
class PdfDocumentBuilder {
 public:
  // The header, the catalog and the page tree of pageCount pages.
  bool Begin(double pageWidthPt, double pageHeightPt, double marginLeftPt, double marginRightPt,
             double marginTopPt, double marginBottomPt, std::uint64_t pageCount, wxString* error);
  // The next page's three objects.
  void AddPage(const PdfPageImage& page);
  bool Build(double pageWidthPt, double pageHeightPt, double marginLeftPt, double marginRightPt,
             double marginTopPt, double marginBottomPt, const std::vector<PdfPageImage>& pages, wxString* error);
  // Appends the cross-reference table and the trailer.
  void Finish();
  // The bytes not yet taken.
  const std::string& Bytes() const { return bytes_; }
  // Moves the bytes not yet taken into out (its old content is dropped).
  void TakeBytes(std::string* out);

 private:
  void StartObject(std::uint64_t number);

  std::string bytes_;
  std::uint64_t taken_ = 0;
  std::vector<std::uint64_t> offsets_;
  std::uint64_t nextPage_ = 0;
  std::string mediaBox_;
  std::string content_;
};

// The file written while the pages come, in page order, into a temporary
// file beside the target that replaces it only when complete; dropped before
// Finish, it leaves the target as it was. Used by one thread at a time.
class PdfStreamedFile {
 public:
  explicit PdfStreamedFile(const wxString& path);
  // Checks the page, creates the temporary file and writes the head.
  bool Begin(double pageWidthPt, double pageHeightPt, double marginLeftPt, double marginRightPt,
             double marginTopPt, double marginBottomPt, std::uint64_t pageCount, wxString* error);
  bool WritePage(const PdfPageImage& page, wxString* error);
  // The cross-reference table and trailer, then flushed and renamed over the target.
  bool Finish(wxString* error);

 private:
  bool WritePending(wxString* error);

  wxString path_;
  platform::ReplacingFile file_;
  PdfDocumentBuilder builder_;
  std::string pending_;
  std::uint64_t writebackAt_ = 0;  // bytes written when the disk was last asked to catch up
};

// Builds and writes the file; the target is replaced only by a complete file.
bool WritePdfDocument(double pageWidthPt, double pageHeightPt, double marginLeftPt, double marginRightPt,
                      double marginTopPt, double marginBottomPt, wxString* error, const wxString& path,
                      const std::vector<PdfPageImage>& pages);

// Writes the bytes in chunks to a temporary file beside the target, flushes
// it and renames it over the target.
bool WritePdfFile(const wxString& path, const std::string& bytes, wxString* error);
