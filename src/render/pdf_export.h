#pragma once
// Drawing one laid-out page into an RGB image for the PDF file.

#include <cstdint>
#include <functional>

#include <wx/image.h>
#include <wx/string.h>

class Quorvel;

// The scale that keeps a page image of wUnits x hUnits layout units within
// 64,000,000 pixels after rounding, never above the asked scale.
double EffectivePdfScale(double scale, std::int32_t widthUnits, std::int32_t heightUnits);

bool RenderPdfPageImage(std::int32_t pageCount, std::int32_t widthUnits, std::int32_t heightUnits, double scale,
                        wxImage* out, wxString* error, Quorvel* report, std::int32_t page);

enum class PdfExportResult { Written, Failed, Cancelled };

// Told on the calling thread how many pages are written out of the page count
// (0 until the pages are laid out): before the work starts, every so many
// rows and pages while they are laid out, once they are, after each page
// drawn, and every few tens of milliseconds while a page is drawn (between
// its elements) and while the export waits for its workers. False stops the
// export, which then leaves the target as it was; a formula running in the
// page then stops too.
using PdfExportProgress = std::function<bool(std::int32_t written, std::int32_t pageCount)>;

// Quorvel::ExportPdf with progress and cancel; a cancelled export sets no
// error text. The report's time-out bounds the drawing of all pages taken
// together (the layout has its own): past it the export fails with the
// generation's time-out message.
PdfExportResult ExportPdfWithProgress(Quorvel& report, double scale, const wxString& path,
                                      const PdfExportProgress& progress, wxString* error);
