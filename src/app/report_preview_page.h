#pragma once
// A notebook page with the print preview of one report: the toolkit's
// control bar and canvas, a refresh button with the time of the last page
// render, and a find box that jumps to the page of the next matching row.

#include <cstdint>

#include <wx/cmndata.h>
#include <wx/panel.h>
#include <wx/string.h>

#include "app/report_tabs.h"

class MyPrintout;
class Quorvel;
class wxBitmapButton;
class wxButton;
class wxBoxSizer;
class wxCommandEvent;
class wxPreviewCanvas;
class wxPreviewControlBar;
class wxPrintPreview;
class wxStaticText;
class wxTextCtrl;

// Builds the preview of a report from two printouts (one to show, one to
// print); printData becomes the report's page on top of what it held. Null
// with the message in *error when the printouts cannot be prepared
// (notReady set) or the preview is not usable.
wxPrintPreview* CreateReportPrintPreview(Quorvel* report, wxPrintData& printData, int zoom, wxString* error,
                                         bool* notReady);

// The first page (from 1) whose row range holds the row, 0 for none.
std::int32_t PageOfRow(const Quorvel& report, std::int32_t row);

class ReportPreviewPage : public wxPanel, public LinkedReportPage {
 public:
  ReportPreviewPage(wxWindow* notebook, Quorvel* report, const wxPrintData* printData, wxPrintPreview* preview);
  ~ReportPreviewPage() override;

  wxPrintPreview* CreatePreview(int zoom);
  void BuildPreviewControls(wxPrintPreview* preview);
  void ClearPreviewControls();
  void AddRefreshControls();
  static wxBitmap CreateRefreshBitmap();

  void PreviewRefresh(wxCommandEvent& event);
  void OnFind(wxCommandEvent& event);
  void OnClosePreview(wxCommandEvent& event);
  // The report was edited: the page the preview draws next shows the edit.
  void ShowEditAtNextPaint();

  // Closes with the design tab of its report.
  ReportTabKind GetTabKind() const override { return ReportTabKind::Preview; }
  Quorvel* GetLinkedReport() const override { return report; }

  Quorvel* GetReport() const { return report; }
  wxPrintPreview* GetPreview() const { return preview; }
  wxPreviewCanvas* GetCanvas() const { return canvas; }
  wxPreviewControlBar* GetControlBar() const { return controlBar; }
  wxBitmapButton* GetRefreshButton() const { return refreshButton; }
  wxStaticText* GetRenderTimeLabel() const { return renderTimeLabel; }
  wxTextCtrl* GetFindBox() const { return findBox; }
  wxButton* GetFindButton() const { return findButton; }
  std::int32_t GetNextFindRow() const { return nextFindRow; }

 private:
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
  void ShowCutShortPage();
  wxString DataKeyNow() const;

  wxWindow* notebook;
  Quorvel* report;
  wxPrintData printData;
  wxPrintPreview* preview = nullptr;
  wxPreviewCanvas* canvas = nullptr;
  wxPreviewControlBar* controlBar = nullptr;
  wxBitmapButton* refreshButton = nullptr;
  wxStaticText* renderTimeLabel = nullptr;
  wxTextCtrl* findBox = nullptr;
  wxButton* findButton = nullptr;
  std::int32_t nextFindRow = 0;
  // The page count a preview was last made again for, so that one that
  // cannot be made is not tried at every idle time.
  std::int32_t followedPageCount = -1;
  bool followQueued = false;
  // The data revision the shown pages were laid out from.
  std::uint64_t shownDataRevision = 0;
  // What the report's data were to be made from when preparing them again
  // at idle time failed: not tried again at idle time until that changes.
  wxString failedDataKey;
  // What the label said before it told of a page cut short.
  wxString labelBeforeCut;
  wxBoxSizer* mainSizer = nullptr;
  wxBoxSizer* topSizer = nullptr;
};
