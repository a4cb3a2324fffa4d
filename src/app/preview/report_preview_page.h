#pragma once
// A notebook page with the print preview of one report: the toolkit's
// control bar and canvas, a refresh button with the time of the last page
// render, and a find box that jumps to the page of the next matching row.
// Pages are drawn outside paint handlers (ReportPrintPreview): while one is
// drawn the label says so, and Cancel (shown once the page has taken a
// while) or Escape cuts it short.

#include <cstdint>
#include <functional>
#include <string>

#include <wx/cmndata.h>
#include <wx/panel.h>
#include <wx/string.h>

#include "app/preview/report_print_preview.h"
#include "app/report_tabs.h"

class MyPrintout;
class Quorvel;
class wxBitmapButton;
class wxButton;
class wxBoxSizer;
class wxCommandEvent;
class wxPreviewCanvas;
class wxPreviewControlBar;
class wxStaticText;
class wxTextCtrl;

// Builds the preview of a report from two printouts (one to show, one to
// print); printData becomes the report's page on top of what it held. Null
// with the message in *error when the printouts cannot be prepared
// (notReady set) or the preview is not usable.
ReportPrintPreview* CreateReportPrintPreview(Quorvel* report, wxPrintData& printData, int zoom, wxString* error,
                                             bool* notReady);

// The first page (from 1) whose row range holds the row, 0 for none.
std::int32_t PageOfRow(const Quorvel& report, std::int32_t row);

class ReportPreviewPage : public wxPanel, public LinkedReportPage {
 public:
  ReportPreviewPage(wxWindow* notebook, Quorvel* report, const wxPrintData* printData, ReportPrintPreview* preview);
  ~ReportPreviewPage() override;

  ReportPrintPreview* CreatePreview(int zoom);
  // The page is drawn from the main loop once the controls are built,
  // before the tab's first paint where the loop allows.
  void BuildPreviewControls(ReportPrintPreview* preview);
  void ClearPreviewControls();
  void AddRefreshControls();
  static wxBitmap CreateRefreshBitmap();
  // Gives the control bar, before the page is laid out, the rows its
  // controls need at the page's width.
  bool Layout() override;

  void PreviewRefresh(wxCommandEvent& event);
  void OnFind(wxCommandEvent& event);
  void OnClosePreview(wxCommandEvent& event);
  // The report was edited: the page shown is drawn again (as a request,
  // once the page being drawn, if any, has ended).
  void ShowEdit();

  // Closes with the design tab of its report.
  ReportTabKind GetTabKind() const override { return ReportTabKind::Preview; }
  Quorvel* GetLinkedReport() const override { return report; }

  Quorvel* GetReport() const { return report; }
  ReportPrintPreview* GetPreview() const { return preview; }
  wxPreviewCanvas* GetCanvas() const { return canvas; }
  wxPreviewControlBar* GetControlBar() const { return controlBar; }
  wxBitmapButton* GetRefreshButton() const { return refreshButton; }
  wxStaticText* GetRenderTimeLabel() const { return renderTimeLabel; }
  // Shown while a page that has taken a while is drawn.
  wxButton* GetCancelButton() const { return cancelButton; }
  wxTextCtrl* GetFindBox() const { return findBox; }
  wxButton* GetFindButton() const { return findButton; }
  std::int32_t GetNextFindRow() const { return nextFindRow; }

 private:
  // The toolkit lays its control bar out in one row, wider than the page at
  // the main window's narrower widths: its controls, in their order, go
  // into as many rows as the width needs instead.
  void WrapControlBar();
  void FitControlBar();
  void RemoveFromNotebook();
  void OnIdleFollowReport(wxIdleEvent& event);
  MyPrintout* ShownPrintout() const;
  // The pages shown are gone with their data, or were made from older data
  // than the report holds now.
  bool PagesOutdated() const;
  // Prepares the data again when the pages need them (behind the progress
  // dialog) and makes the preview again over them, keeping zoom, page and
  // the find text; false when that failed (the reason was shown).
  bool BringPagesUpToDate();
  // A new preview over the report's current data, keeping zoom and page
  // (the nearest one when there are fewer pages now).
  bool RemakePreview();
  void FindText(const wxString& text);
  void ShowNotRefreshed(const wxString& why);
  // While a page is drawn: the label says so, and Cancel shows once the page
  // has taken a while; after it, the label tells its drawing time, or that
  // it was cut short.
  void ShowDrawing();
  // Gives the canvas the keyboard focus, also where the toolkit thinks it
  // has it already.
  void FocusCanvas();
  bool MayDrawPages() const;
  // Cuts the page being drawn short and carries the request out once no
  // work runs, unless the page is gone by then; one of the same key asked
  // again meanwhile replaces it.
  void Request(const std::string& key, std::function<void()> request);
  void RefreshNow();
  wxString DataKeyNow() const;

  wxWindow* notebook;
  Quorvel* report;
  wxPrintData printData;
  ReportPrintPreview* preview = nullptr;
  wxPreviewCanvas* canvas = nullptr;
  wxPreviewControlBar* controlBar = nullptr;
  wxBitmapButton* refreshButton = nullptr;
  wxStaticText* renderTimeLabel = nullptr;
  wxButton* cancelButton = nullptr;
  wxTextCtrl* findBox = nullptr;
  wxButton* findButton = nullptr;
  std::int32_t nextFindRow = 0;
  // The canvas takes the focus again as the first page of a build begins.
  bool focusAtFirstPage = false;
  // The page count a preview was last made again for, so that one that
  // cannot be made is not tried at every idle time.
  std::int32_t followedPageCount = -1;
  bool followQueued = false;
  // The data revision the shown pages were laid out from.
  std::uint64_t shownDataRevision = 0;
  // What the report's data were to be made from when preparing them again
  // at idle time failed: not tried again at idle time until that changes.
  wxString failedDataKey;
  // The page numbers the control bar was given.
  int barMinPage = 0;
  int barMaxPage = 0;
  wxBoxSizer* mainSizer = nullptr;
  wxBoxSizer* topSizer = nullptr;
  // The render-time label and Cancel.
  wxBoxSizer* statusSizer = nullptr;
};
