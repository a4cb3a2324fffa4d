#include "render/printout.h"

#include <algorithm>
#include <cmath>

#include <wx/stopwatch.h>

#include "base/debug_log.h"
#include "model/quorvel.h"

namespace {

constexpr std::int32_t kLandscape = 2;

}  // namespace

MyPrintout::MyPrintout(Quorvel* r) : wxPrintout("My printout"), report(r) {
  pageSetupData = std::make_unique<wxPageSetupDialogData>();
  UpdatePageSetup(false);
}

MyPrintout::~MyPrintout() = default;

bool MyPrintout::UpdatePageSetup(bool prepare) {
  if (report == nullptr) return false;
  pageSetupData = report->MakePageSetupData(nullptr);
  const wxPoint topLeft = report->GetMarginTopLeft();
  const wxPoint bottomRight = report->GetMarginBottomRight();
  marginLeft = topLeft.x;
  marginTop = topLeft.y;
  marginRight = bottomRight.x;
  marginBottom = bottomRight.y;
  const wxSize paper = report->GetPaperSizeMm();
  const bool landscape = report->GetOrientation() == kLandscape;
  const std::int32_t width = landscape ? paper.GetHeight() : paper.GetWidth();
  const std::int32_t height = landscape ? paper.GetWidth() : paper.GetHeight();
  const std::int32_t printableWidthMm = width - marginRight - marginLeft;
  const std::int32_t printableHeightMm = height - marginBottom - marginTop;
  if (printableWidthMm <= 0 || printableHeightMm <= 0) return false;
  printableWidth = std::max(1, printableWidthMm * 4);
  printableHeight = std::max(1, printableHeightMm * 4);
  if (!prepare) return true;
  return PrepareLayout();
}

bool MyPrintout::PrepareLayout() {
  if (report == nullptr || layoutStopped) return false;
  bool laidOut = false;
  const auto layOut = [this, &laidOut] { laidOut = LayOut(); };
  // Not the runner inside itself: a page drawn within its heartbeat.
  if (!layoutRunner || runningLayout) {
    layOut();
    return laidOut;
  }
  runningLayout = true;
  const bool whole = layoutRunner(layOut);
  runningLayout = false;
  if (whole) return laidOut;
  if (jobOpen) {
    layoutStopped = true;
    CutShort(CancelReason::Cancelled);
  }
  return false;
}

bool MyPrintout::LayOut() {
  std::int32_t maxFooter = 0;
  std::int32_t headerHeight = 0;
  std::int32_t pages = 0;
  layoutPrepared = report->PreparePrinting(printableHeight, &pages, &maxFooter, &headerHeight, false) >= 0;
  if (layoutPrepared) pageCount = std::max(1, pages);
  return layoutPrepared;
}

void MyPrintout::AdoptDevicePaper() {
  int ppiX = 0;
  int ppiY = 0;
  GetPPIPrinter(&ppiX, &ppiY);
  const wxRect paper = GetPaperRectPixels();
  if (ppiX < 1 || ppiY < 1 || paper.width < 1 || paper.height < 1) return;
  const auto paperWidthMm = static_cast<std::int32_t>(std::lround(paper.width * 25.4 / ppiX));
  const auto paperHeightMm = static_cast<std::int32_t>(std::lround(paper.height * 25.4 / ppiY));
  if (marginLeft + marginRight >= paperWidthMm || marginTop + marginBottom >= paperHeightMm) return;

  std::unique_ptr<wxPrintData> printData = report->MakePrintData(nullptr);
  printData->SetPaperSize(wxSize(paperWidthMm, paperHeightMm));
  printData->SetPaperId(wxPAPER_NONE);
  printData->SetOrientation(wxPORTRAIT);
  pageSetupData = std::make_unique<wxPageSetupDialogData>(*printData);
  pageSetupData->SetPaperSize(wxSize(paperWidthMm, paperHeightMm));
  pageSetupData->SetMarginTopLeft(wxPoint(marginLeft, marginTop));
  pageSetupData->SetMarginBottomRight(wxPoint(marginRight, marginBottom));
  pageSetupData->GetPrintData().SetPaperSize(wxSize(paperWidthMm, paperHeightMm));
  pageSetupData->GetPrintData().SetPaperId(wxPAPER_NONE);
  pageSetupData->GetPrintData().SetOrientation(wxPORTRAIT);
  printableWidth = std::max(1, (paperWidthMm - marginLeft - marginRight) * 4);
  printableHeight = std::max(1, (paperHeightMm - marginTop - marginBottom) * 4);
}

// The framework asks for the page count right after this, before
// OnBeginPrinting: the printer's paper must be in force by then, or pages
// laid out for a longer paper would be cut at the end.
void MyPrintout::OnPreparePrinting() {
  jobOpen = true;
  layoutStopped = false;
  drawingStop = CancelReason::None;
  if (!UpdatePageSetup(false)) return;
  AdoptDevicePaper();
  devicePaperAdopted = true;
  // A preview asks at its first page drawn, maybe long after it was made
  // and laid out: a run that has to read the database then belongs to the
  // progress dialog, not to a page drawn.
  if (IsPreview() && layoutPrepared && !DataCurrent()) return;
  PrepareLayout();
}

void MyPrintout::OnBeginPrinting() {
  drawing.reset();
  jobOpen = true;
  // A layout stopped as the job was prepared ends it.
  drawingStop = layoutStopped ? CancelReason::Cancelled : CancelReason::None;
  if (layoutStopped || (devicePaperAdopted && layoutPrepared)) return;
  if (!UpdatePageSetup(false)) return;
  AdoptDevicePaper();
  PrepareLayout();
}

bool MyPrintout::OnBeginDocument(int startPage, int endPage) {
  return wxPrintout::OnBeginDocument(startPage, endPage);
}

// A preview draws each page as a print job of its own: one cut short ends
// only itself, and the other pages stay there to be shown.
bool MyPrintout::HasPage(int page) {
  return page >= 1 && page <= pageCount && (drawingStop == CancelReason::None || IsPreview());
}

void MyPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  if (minPage) *minPage = 1;
  if (maxPage) *maxPage = pageCount;
  if (pageFrom) *pageFrom = 1;
  if (pageTo) *pageTo = pageCount;
}

// While a preview is open, an edit drops the report's laid-out pages, and an
// export or a print after new page settings lays them out for another page.
// They are laid out again for this printout's page when the prepared data
// would be reused as they are; a run that has to read the database belongs
// to the progress dialog, not to a paint.
bool MyPrintout::LaidOutForThisPage() const {
  return report != nullptr && report->layoutValid && report->layoutCacheValid &&
         report->layoutHeight == printableHeight && !report->layoutOmitHeaders;
}

bool MyPrintout::DataCurrent() const {
  return report != nullptr && report->dataValid == 1 &&
         report->BuildDataCacheKey(report->generation) == report->dataCacheKey &&
         report->BuildChartsKey() == report->chartsKey;
}

bool MyPrintout::LayoutDroppedOverCurrentData() const { return !LaidOutForThisPage() && DataCurrent(); }

bool MyPrintout::PagesNeedNewData() const { return report != nullptr && !LaidOutForThisPage() && !DataCurrent(); }

bool MyPrintout::RestoreDroppedLayout() { return !LayoutDroppedOverCurrentData() || PrepareLayout(); }

bool MyPrintout::OnPrintPage(int page) {
  if ((!layoutPrepared && !PrepareLayout()) || !RestoreDroppedLayout()) {
    if (drawingStop != CancelReason::None) DebugLog(wxString::Format("[PreviewRender] page=%d cut short: cancelled", page));
    return false;
  }
  wxDC* dc = GetDC();
  // Checked before any use; an unattended run must not wait on a message box,
  // so the reason goes to the report's last error for the caller to show.
  if (dc == nullptr || !dc->IsOk()) {
    if (report != nullptr) report->lastError = "DC is not Ok, interrupting printing";
    DebugLog("[PreviewRender] DC is not Ok, interrupting printing");
    return false;
  }
  // A print of many quick pages, none long enough for a beat inside it,
  // beats between them, as an export does.
  if (!IsPreview() && drawingHeartbeat) {
    drawingPage = page;
    const bool go = drawingHeartbeat();
    drawingPage = 0;
    if (!go) {
      CutShort(CancelReason::Cancelled);
      DebugLog(wxString::Format("[PreviewRender] page=%d cut short: cancelled", page));
      return false;
    }
  }
  FitThisSizeToPageMargins(wxSize(printableWidth, printableHeight), *pageSetupData);
  const wxRect margins = GetLogicalPageMarginsRect(*pageSetupData);
  OffsetLogicalOrigin((margins.width - printableWidth) / 2, (margins.height - printableHeight) / 2);
  wxStopWatch watch;
  if (!drawing) drawing = std::make_unique<PageDrawingControl>(report->generation.timeoutSeconds);
  {
    PageDrawingScope scope(*drawing, drawingHeartbeat);
    drawingPage = page;
    report->RenderPage(*dc, page, pageCount, 0, 0);
    drawingPage = 0;
  }
  if (drawing->Stopped()) {
    CutShort(drawing->TimedOut() ? CancelReason::TimedOut : CancelReason::Cancelled);
    if (drawingStop == CancelReason::TimedOut) report->lastError = kGenerationTimedOutText;
    DebugLog(wxString::Format("[PreviewRender] page=%d cut short: %s", page,
                              drawingStop == CancelReason::TimedOut ? "timed out" : "cancelled"));
    return false;
  }
  if (IsDebugLogEnabled()) {
    DebugLog(wxString::Format("[PreviewRender] page=%d/%d report=\"%s\" logicalSize=%dx%d elapsedMs=%ld", page,
                              static_cast<int>(pageCount), report->name, static_cast<int>(printableWidth),
                              static_cast<int>(printableHeight), watch.Time()));
  }
  return true;
}

void MyPrintout::CutShort(std::int32_t reason) {
  const bool first = drawingStop == CancelReason::None;
  drawingStop = reason;
  if (first && !IsPreview() && jobStopper) jobStopper();
}

void MyPrintout::OnEndPrinting() {
  if (drawing) drawing->Finish();
  drawing.reset();
  jobOpen = false;
  layoutStopped = false;
}
