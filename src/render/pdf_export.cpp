/*
 * Exports a report as a PDF of page images. It checks the inputs and printable area, caps the
 * render scale by pixel count and lays the report out. Each page is then drawn in turn into one
 * reused canvas and handed to a pipeline whose workers compress it, while a streamed file takes
 * the pages in order. Progress is reported and can cancel at every stage, and the drawing time-out
 * fails the export. RenderPdfPageImage draws one page on its own into a wxImage.
 */
#include "render/pdf_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "model/quorvel.h"
#include "render/layout_heartbeat.h"
#include "render/page_drawing_control.h"
#include "render/pdf_page_canvas.h"
#include "render/pdf_page_pipeline.h"
#include "render/pdf_writer.h"

namespace {

// The same pixel cap and rounding that PdfPagePixelSize applies, so a scale from EffectivePdfScale
// passes its check.
constexpr std::int64_t kMaxPagePixels = 64000000;
// 72 points per inch over 25.4 mm per inch.
constexpr double kPointsPerMm = 72.0 / 25.4;

bool Fail(wxString* error, const wxString& message) {
  if (error != nullptr) *error = message;
  return false;
}

std::int64_t RoundedPixels(double units, double scale) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(units * scale + 0.5));
}

PdfExportResult Failed(wxString* error, const wxString& message) {
  Fail(error, message);
  return PdfExportResult::Failed;
}

}  // namespace

double EffectivePdfScale(double scale, std::int32_t widthUnits, std::int32_t heightUnits) {
  const std::int64_t area = static_cast<std::int64_t>(widthUnits) * heightUnits;
  // The square root shrinks both sides evenly: 2000 by 3000 units is 6,000,000, giving about
  // 3.266, so a requested 4 drops to that; rounding then gives 6532 by 9798, 536 pixels over the
  // cap, and the loop below lowers it further.
  double effective = std::min(scale, std::sqrt(static_cast<double>(kMaxPagePixels) / static_cast<double>(area)));
  // Rounding each side half up can still overshoot the cap by a few pixels.
  while (RoundedPixels(widthUnits, effective) * RoundedPixels(heightUnits, effective) > kMaxPagePixels) {
    // Each pass lowers the scale by at least one representable step and a relative billionth,
    // until the rounded sides fit.
    effective = std::nextafter(effective, 0.0) * (1.0 - 1e-9);
  }
  return effective;
}

// Uses the given scale as it is, without EffectivePdfScale, and a fresh canvas on each call.
bool RenderPdfPageImage(std::int32_t pageCount, std::int32_t widthUnits, std::int32_t heightUnits, double scale,
                        wxImage* out, wxString* error, Quorvel* report, std::int32_t page) {
  if (out == nullptr || report == nullptr) return Fail(error, "Cannot convert rendered page to image.");
  int w = 0;
  int h = 0;
  if (!PdfPagePixelSize(widthUnits, heightUnits, scale, &w, &h, error)) return false;
  PdfPageCanvas canvas(w, h);
  PdfPagePixels pixels;
  if (!canvas.Draw(*report, page, pageCount, scale, error) || !canvas.Pixels(&pixels, error)) return false;
  if (!out->Create(w, h, false) || out->GetData() == nullptr) {
    return Fail(error, "Cannot convert rendered page to image.");
  }
  CopyPdfPixelsAsRgb(pixels, 0, h, out->GetData());
  return true;
}

bool Quorvel::ExportPdf(double scale, const wxString& path, wxString* error) {
  // With no progress callback nothing can cancel, so false means failure.
  return ExportPdfWithProgress(*this, scale, path, nullptr, error) == PdfExportResult::Written;
}

PdfExportResult ExportPdfWithProgress(Quorvel& report, double scale, const wxString& path,
                                      const PdfExportProgress& progress, wxString* error) {
  constexpr PdfExportResult kFailed = PdfExportResult::Failed;
  // Cleared first, so a cancelled export leaves no error text.
  if (error != nullptr) error->clear();
  if (path.empty()) return Failed(error, "PDF file path is empty.");
  if (!std::isfinite(scale) || scale <= 0) {
    return Failed(error, "PDF render scale must be a positive finite number.");
  }
  const wxSize printable = report.GetPrintableSize();
  if (printable.GetWidth() <= 0 || printable.GetHeight() <= 0) {
    return Failed(error, "Report margins leave no printable area.");
  }
  auto proceed = [&progress](std::int32_t written, std::int32_t pageCount) {
    // Without a callback the export always goes on.
    return !progress || progress(written, pageCount);
  };
  if (!proceed(0, 0)) return PdfExportResult::Cancelled;
  // Layout units are four per printable unit, at least one on each side.
  const std::int32_t widthUnits = std::max(1, printable.GetWidth() * 4);
  const std::int32_t heightUnits = std::max(1, printable.GetHeight() * 4);
  const double effective = EffectivePdfScale(scale, widthUnits, heightUnits);

  std::int32_t pageCount = 0;
  std::int32_t maxFooter = 0;
  std::int32_t headerHeight = 0;
  {
    // Laying a long report out takes a while before the first page: the
    // caller goes on hearing from the export meanwhile.
    LayoutHeartbeatScope heartbeat(progress ? LayoutHeartbeat([&progress] { return progress(0, 0); })
                                            : LayoutHeartbeat());
    if (report.PreparePrinting(heightUnits, &pageCount, &maxFooter, &headerHeight, false) < 0) {
      // A negative result after the heartbeat was stopped counts as a cancel, not a failure.
      if (heartbeat.Stopped()) return PdfExportResult::Cancelled;
      return Failed(error,
                    report.lastError.empty() ? wxString("Cannot prepare report for PDF export.") : report.lastError);
    }
  }
  // An empty layout still exports as one page.
  pageCount = std::max(1, pageCount);
  if (!proceed(0, pageCount)) return PdfExportResult::Cancelled;

  int w = 0;
  int h = 0;
  if (!PdfPagePixelSize(widthUnits, heightUnits, effective, &w, &h, error)) return kFailed;
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 3 > UINT32_MAX) {
    return Failed(error, "PDF page image buffer is too large.");
  }

  const bool landscape = report.GetOrientation() == 2;
  const wxSize paper = report.GetPaperSizeMm();
  // Landscape swaps the paper's sides.
  const double pageWidth = landscape ? paper.GetHeight() : paper.GetWidth();
  const double pageHeight = landscape ? paper.GetWidth() : paper.GetHeight();
  const wxPoint topLeft = report.GetMarginTopLeft();
  const wxPoint bottomRight = report.GetMarginBottomRight();
  // Negative margins count as zero; millimetres become points.
  auto points = [](double mm) { return std::max(0.0, mm) * kPointsPerMm; };
  // The file takes each page as soon as it and those before it are
  // compressed; it replaces the target only once complete.
  PdfStreamedFile file(path);
  if (!file.Begin(pageWidth * kPointsPerMm, pageHeight * kPointsPerMm, points(topLeft.x), points(bottomRight.x),
                  points(topLeft.y), points(bottomRight.y), static_cast<std::uint64_t>(pageCount), error)) {
    return kFailed;
  }

  // Pages are drawn here, in order, all into one canvas, and compressed by
  // the pipeline's workers meanwhile.
  const PdfPipelinePlan plan = PlanPdfPipeline(w, h, pageCount, std::thread::hardware_concurrency());
  PdfPageCanvas canvas(w, h);
  {
    // The wait hook reads the pipeline through this pointer, which is assigned right after the
    // pipeline is built.
    const PdfPagePipeline* running = nullptr;
    PdfPagePipeline::WaitHook waiting;
    if (progress) waiting = [&] { return progress(running->PagesDone(), pageCount); };
    auto write = [&file](const PdfPageImage& page, wxString* pageError) { return file.WritePage(page, pageError); };
    PdfPagePipeline pipeline(pageCount, plan, write, waiting);
    running = &pipeline;
    // The report's time-out counts over the drawing of all pages, and the
    // caller goes on hearing from the export inside a page.
    PageDrawingControl drawing(report.generation.timeoutSeconds);
    for (std::int32_t p = 1; p <= pageCount; ++p) {
      // Each page takes a pipeline slot before it is drawn, and that slot goes with its pixels to
      // Submit.
      const int slot = pipeline.AcquireSlot();
      if (slot < 0) break;  // a page failed or the wait was given up: Finish tells which
      bool drawn = false;
      {
        PageDrawingScope scope(drawing, waiting);
        drawn = canvas.Draw(report, p, pageCount, effective, error);
      }
      // A page cut short is never written.
      if (drawing.TimedOut()) {
        report.lastError = kGenerationTimedOutText;
        return Failed(error, kGenerationTimedOutText);
      }
      if (drawing.Stopped()) return PdfExportResult::Cancelled;
      PdfPagePixels pixels;
      if (!drawn || !canvas.Pixels(&pixels, error)) return kFailed;
      if (!pipeline.Submit(slot, p - 1, pixels)) break;
      // Progress after each page, counting the pages the pipeline has finished.
      if (!proceed(pipeline.PagesDone(), pageCount)) return PdfExportResult::Cancelled;
    }
    drawing.Finish();
    // Cancelled tells a given-up wait apart from a failure.
    if (!pipeline.Finish(nullptr, error)) return pipeline.Cancelled() ? PdfExportResult::Cancelled : kFailed;
  }
  return file.Finish(error) ? PdfExportResult::Written : kFailed;
}
