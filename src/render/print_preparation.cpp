// The one entry point to a report's pages: refreshes the prepared data, then
// reuses the last layout while nothing it depends on changed, or paginates
// anew on a private measuring context.

#include <cstdint>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "base/debug_log.h"
#include "model/quorvel.h"
#include "render/layout_scope.h"
#include "run_support/generation_control.h"

namespace {

// A subreport prepared while its parent is laid out generates under the
// parent's layout: that layout's time limit and cancel stop it too.
bool GenerateData(Quorvel& report, wxString* error) {
  if (!IsAnyLayoutInProgress()) return report.RunGeneration(error);
  auto control = std::make_shared<QuorvelGenerationControl>();
  if (QuorvelGenerationControl* outer = CurrentGeneration()) outer->ForwardCancelTo(control);
  const GenerationResult::Value result = report.GenerateWithControl(report.generation, control, error);
  return result == GenerationResult::Built || result == GenerationResult::CacheHit;
}

}  // namespace

std::int32_t Quorvel::PreparePrinting(std::int32_t printableHeight, std::int32_t* outPageCount,
                                      std::int32_t* outMaxFooterHeight, std::int32_t* outReportHeaderHeight,
                                      bool omitHeaders) {
  if (!outPageCount || !outMaxFooterHeight || !outReportHeaderHeight) {
    lastError = "PreparePrinting requires valid output pointers.";
    return -1;
  }
  *outPageCount = 0;
  *outMaxFooterHeight = 0;
  *outReportHeaderHeight = 0;
  lastError.clear();

  wxString generationError;
  if (!GenerateData(*this, &generationError)) {
    lastError = generationError.empty() ? wxString("Cannot prepare report data.") : generationError;
    return -1;
  }

  const std::int32_t height = printableHeight < 1 ? 1 : printableHeight;
  const wxString fingerprint = ComputeLayoutFingerprint();
  if (layoutCacheValid && layoutValid && layoutDataRevision == dataRevision && layoutHeight == height &&
      layoutOmitHeaders == omitHeaders && layoutCacheKey == fingerprint) {
    DebugLog("[LayoutCache] hit");
    *outPageCount = cachedPageCount;
    *outMaxFooterHeight = cachedMaxFooterHeight;
    *outReportHeaderHeight = cachedReportHeaderHeight;
    return cachedTotalHeight;
  }

  InvalidateLayout();
  DebugLog("[LayoutCache] build");

  // Text extents need a device context; nothing is drawn into it.
  wxBitmap bitmap(1, 1, 24);
  if (!bitmap.IsOk()) {
    lastError = "Cannot allocate layout measurement bitmap.";
    return -1;
  }
  wxMemoryDC dc;
  dc.SelectObject(bitmap);

  BindShapesToColumns();
  // Locals, so that a failed build leaves the caller's outputs at 0.
  std::int32_t maxFooter = 0;
  std::int32_t reportHeader = 0;
  std::int32_t total = 0;
  bool ok = false;
  {
    // Laying out generates the subreports' data: the build runs under a
    // control of its own that the report's time limit and a cancel of the
    // run this layout belongs to both stop, and the subreports' runs follow it.
    auto control = std::make_shared<QuorvelGenerationControl>();
    control->Begin();
    if (QuorvelGenerationControl* outer = CurrentGeneration()) outer->ForwardCancelTo(control);
    GenerationWatchdog watchdog(control);
    watchdog.Start(generation.timeoutSeconds);
    CurrentGenerationScope current(control.get());
    ok = BuildLayout(&dc, height, omitHeaders, &maxFooter, &reportHeader, &total);
    watchdog.Stop();
    control->MarkFinished();
  }
  dc.SelectObject(wxNullBitmap);

  if (!ok) {
    lastError = layoutError.empty() ? wxString("Cannot build report page layout.") : layoutError;
    InvalidateLayout();
    return -1;
  }

  const std::int32_t pages = static_cast<std::int32_t>(layoutPages.size());
  cachedPageCount = pages < 1 ? 1 : pages;
  cachedMaxFooterHeight = maxFooter;
  cachedReportHeaderHeight = reportHeader;
  layoutDataRevision = dataRevision;
  cachedTotalHeight = total;
  // Taken after the build: preparing subreports changes their revisions.
  layoutCacheKey = ComputeLayoutFingerprint();
  layoutCacheValid = true;
  *outPageCount = cachedPageCount;
  *outMaxFooterHeight = maxFooter;
  *outReportHeaderHeight = reportHeader;
  return total;
}
