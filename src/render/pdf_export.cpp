#include "render/pdf_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "model/quorvel.h"
#include "render/pdf_writer.h"

namespace {

constexpr std::int64_t kMaxPagePixels = 64000000;
constexpr double kPointsPerMm = 72.0 / 25.4;

bool Fail(wxString* error, const wxString& message) {
  if (error != nullptr) *error = message;
  return false;
}

std::int64_t RoundedPixels(double units, double scale) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(units * scale + 0.5));
}

}  // namespace

double EffectivePdfScale(double scale, std::int32_t widthUnits, std::int32_t heightUnits) {
  const std::int64_t area = static_cast<std::int64_t>(widthUnits) * heightUnits;
  double effective = std::min(scale, std::sqrt(static_cast<double>(kMaxPagePixels) / static_cast<double>(area)));
  // Rounding each side half up can still overshoot the cap by a few pixels.
  while (RoundedPixels(widthUnits, effective) * RoundedPixels(heightUnits, effective) > kMaxPagePixels) {
    effective = std::nextafter(effective, 0.0) * (1.0 - 1e-9);
  }
  return effective;
}

bool RenderPdfPageImage(std::int32_t pageCount, std::int32_t widthUnits, std::int32_t heightUnits, double scale,
                        wxImage* out, wxString* error, Quorvel* report, std::int32_t page) {
  if (out == nullptr || report == nullptr) return Fail(error, "Cannot convert rendered page to image.");
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  const double width = widthUnits * scale;
  const double height = heightUnits * scale;
  auto valid = [](double v) { return std::isfinite(v) && v >= 1 && v <= 2147483646.0; };
  if (!valid(width) || !valid(height)) return Fail(error, "PDF page bitmap dimensions are invalid.");
  const int w = std::max(1, static_cast<int>(width + 0.5));
  const int h = std::max(1, static_cast<int>(height + 0.5));
  if (static_cast<std::int64_t>(w) * h > kMaxPagePixels) {
    return Fail(error, "PDF page bitmap exceeds the 64 million pixel limit.");
  }
  wxBitmap bitmap(w, h, 24);
  if (!bitmap.IsOk()) return Fail(error, "Cannot allocate PDF page bitmap.");
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 255, 255)));
    dc.Clear();
    dc.SetUserScale(scale, scale);
    report->RenderPage(dc, page, pageCount, 0, 0);
    dc.SetUserScale(1, 1);
    dc.SelectObject(wxNullBitmap);
  }
  *out = bitmap.ConvertToImage();
  if (!out->IsOk() || out->GetData() == nullptr) return Fail(error, "Cannot convert rendered page to image.");
  return true;
}

bool Quorvel::ExportPdf(double scale, const wxString& path, wxString* error) {
  if (error != nullptr) error->clear();
  if (path.empty()) return Fail(error, "PDF file path is empty.");
  if (!std::isfinite(scale) || scale <= 0) return Fail(error, "PDF render scale must be a positive finite number.");
  const wxSize printable = GetPrintableSize();
  if (printable.GetWidth() <= 0 || printable.GetHeight() <= 0) {
    return Fail(error, "Report margins leave no printable area.");
  }
  const std::int32_t widthUnits = std::max(1, printable.GetWidth() * 4);
  const std::int32_t heightUnits = std::max(1, printable.GetHeight() * 4);
  const double effective = EffectivePdfScale(scale, widthUnits, heightUnits);

  std::int32_t pageCount = 0;
  std::int32_t maxFooter = 0;
  std::int32_t headerHeight = 0;
  if (PreparePrinting(heightUnits, &pageCount, &maxFooter, &headerHeight, false) < 0) {
    return Fail(error, lastError.empty() ? wxString("Cannot prepare report for PDF export.") : lastError);
  }
  pageCount = std::max(1, pageCount);

  std::vector<PdfPageImage> pages;
  pages.reserve(static_cast<size_t>(pageCount));
  for (std::int32_t p = 1; p <= pageCount; ++p) {
    wxImage image;
    if (!RenderPdfPageImage(pageCount, widthUnits, heightUnits, effective, &image, error, this, p)) return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(image.GetWidth()) * image.GetHeight() * 3;
    if (bytes > UINT32_MAX) return Fail(error, "PDF page image buffer is too large.");
    PdfPageImage record;
    record.width = image.GetWidth();
    record.height = image.GetHeight();
    if (!DeflatePageImage(image.GetData(), static_cast<std::size_t>(bytes), &record.compressed, error)) return false;
    pages.push_back(std::move(record));
  }

  const bool landscape = GetOrientation() == 2;
  const wxSize paper = GetPaperSizeMm();
  const double pageWidth = landscape ? paper.GetHeight() : paper.GetWidth();
  const double pageHeight = landscape ? paper.GetWidth() : paper.GetHeight();
  const wxPoint topLeft = GetMarginTopLeft();
  const wxPoint bottomRight = GetMarginBottomRight();
  auto points = [](double mm) { return std::max(0.0, mm) * kPointsPerMm; };
  return WritePdfDocument(pageWidth * kPointsPerMm, pageHeight * kPointsPerMm, points(topLeft.x), points(bottomRight.x),
                          points(topLeft.y), points(bottomRight.y), error, path, pages);
}
