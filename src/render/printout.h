#pragma once
// A report in the toolkit's print framework: one object serves printing and
// the print preview. The report is not owned and must outlive the printout.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <wx/cmndata.h>
#include <wx/print.h>

#include "render/page_drawing_control.h"

class Quorvel;

class MyPrintout : public wxPrintout {
 public:
  explicit MyPrintout(Quorvel* report);
  ~MyPrintout() override;

  // Takes paper and margins from the report; with prepare, also the layout.
  bool UpdatePageSetup(bool prepare);
  bool PrepareLayout();
  // Lays the pages out again when an edit dropped them or they were laid out
  // for another page, and the prepared data would be reused as they are;
  // false only when that layout fails.
  bool RestoreDroppedLayout();
  // The pages are gone and the data they were made from with them (or those
  // no longer fit the report): only a new generation can lay them out again.
  bool PagesNeedNewData() const;
  // The report's prepared data fit its definition and would be reused as
  // they are.
  bool DataCurrent() const;

  void OnPreparePrinting() override;
  void OnBeginPrinting() override;
  bool OnBeginDocument(int startPage, int endPage) override;
  bool HasPage(int page) override;
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  // Pages are drawn under the report's time-out, which counts the time they
  // take to draw from OnBeginPrinting to OnEndPrinting (a print job, or one
  // page of a preview). A page that the time-out or a stop from the
  // heartbeat cut short is the last of a print job: there are no more pages
  // until the next OnBeginPrinting.
  bool OnPrintPage(int page) override;
  void OnEndPrinting() override;

  // Called between elements while a page is drawn (PageDrawingScope), and
  // before each page of a print job.
  void SetDrawingHeartbeat(DrawingHeartbeat heartbeat) { drawingHeartbeat = std::move(heartbeat); }
  // Runs a layout that the printout starts by itself (the print framework's
  // when the printer's paper differs from the report's, or one that a page
  // needs), so that the caller can show its progress and stop it: it calls
  // layOut and answers false when the layout was stopped. The print job, or
  // the preview's page, then lays out nothing more and is cut short. No
  // runner: such layouts run as they are.
  using LayoutRunner = std::function<bool(const std::function<void()>& layOut)>;
  void SetLayoutRunner(LayoutRunner runner) { layoutRunner = std::move(runner); }
  // Called once a print job is cut short (a page or its layout), so that
  // the print framework ends the job there rather than going on to pages
  // it has counted.
  void SetJobStopper(std::function<void()> stopper) { jobStopper = std::move(stopper); }
  // The page being drawn (or about to be, at a print's beat before it), 0
  // between pages.
  int DrawingPage() const { return drawingPage; }
  // CancelReason::TimedOut or Cancelled when a page was cut short since the
  // last OnBeginPrinting; after the time-out its message is the report's
  // last error, after a Cancel the report has none.
  std::int32_t DrawingStop() const { return drawingStop; }

  std::int32_t PageCount() const { return pageCount; }
  std::int32_t PrintableWidth() const { return printableWidth; }
  std::int32_t PrintableHeight() const { return printableHeight; }
  bool LayoutPrepared() const { return layoutPrepared; }

 private:
  // The layout itself, without the runner.
  bool LayOut();
  // Adopts the paper the device reports, when the margins fit on it.
  void AdoptDevicePaper();
  bool LaidOutForThisPage() const;
  bool LayoutDroppedOverCurrentData() const;
  // Sets how the job was cut short and tells the framework of a print's.
  void CutShort(std::int32_t reason);

  std::unique_ptr<wxPageSetupDialogData> pageSetupData;
  std::int32_t pageCount = 1;
  std::int32_t marginLeft = 0;
  std::int32_t marginRight = 0;
  std::int32_t marginTop = 0;
  std::int32_t marginBottom = 0;
  std::int32_t printableWidth = 1;
  std::int32_t printableHeight = 1;
  Quorvel* report;
  bool layoutPrepared = false;
  bool devicePaperAdopted = false;
  DrawingHeartbeat drawingHeartbeat;
  LayoutRunner layoutRunner;
  std::function<void()> jobStopper;
  int drawingPage = 0;
  bool runningLayout = false;
  // From the print framework's first call of a job (or a preview's page)
  // to its OnEndPrinting; a layout stopped meanwhile holds for the rest.
  bool jobOpen = false;
  bool layoutStopped = false;
  std::unique_ptr<PageDrawingControl> drawing;
  std::int32_t drawingStop = CancelReason::None;
};
