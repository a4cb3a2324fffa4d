#include "app/preview/report_preview_page.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/print.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>
#include <wx/bookctrl.h>
#include <wx/aui/auibook.h>

#include "app/app_services.h"
#include "app/layout_progress.h"
#include "app/preparation_guard.h"
#include "app/report_generation.h"
#include "app/preview/report_preview_canvas.h"
#include "app/preview/report_print_preview.h"
#include "app/window_work.h"
#include "base/debug_log.h"
#include "model/quorvel.h"
#include "render/printout.h"
#include "run_support/generation_control.h"

namespace {

// Around the rows above the canvas.
constexpr int kTopBorder = 4;

wxString Ms(const wxStopWatch& watch) { return wxString::Format("%ld", watch.Time()); }

wxString Quoted(const Quorvel* report) { return "\"" + (report ? report->name : wxString()) + "\""; }

// Setting the same text again would still size and repaint the label. True
// when the label's size changed, so that its row is to be laid out again.
bool SetLabelIfNew(wxStaticText* label, const wxString& text) {
  if (label->GetLabel() == text) return false;
  const wxSize before = label->GetBestSize();
  label->SetLabel(text);
  return label->GetBestSize() != before;
}

// The bar writes its page box only when its own buttons change the page; a
// page chosen by Find or kept by a refresh is written here.
void ShowPageNumber(wxPreviewControlBar* bar, int page) {
  if (!bar) return;
  for (wxWindow* child : bar->GetChildren()) {
    if (auto* box = dynamic_cast<wxTextCtrl*>(child)) {
      box->ChangeValue(wxString::Format("%d", page));
      return;
    }
  }
}

}  // namespace

ReportPrintPreview* CreateReportPrintPreview(Quorvel* report, wxPrintData& printData, int zoom, wxString* error,
                                             bool* notReady) {
  error->clear();
  *notReady = false;
  if (!report) {
    *notReady = true;
    *error = _("Cannot prepare report preview.");
    return nullptr;
  }
  auto shown = std::make_unique<MyPrintout>(report);
  auto printing = std::make_unique<MyPrintout>(report);
  if (!shown->UpdatePageSetup(true) || !printing->UpdatePageSetup(false)) {
    *notReady = true;
    *error = report->GetLastError();
    if (error->empty()) *error = _("Cannot prepare report preview.");
    return nullptr;
  }
  printData = *report->MakePrintData(&printData);
  wxPrintDialogData dialogData(printData);
  auto* preview = new ReportPrintPreview(shown.release(), printing.release(), &dialogData, report);
  preview->SetZoom(zoom < 1 ? 100 : zoom);
  if (preview->IsOk()) return preview;
  *error = report->GetLastError();
  if (error->empty()) *error = _("The printer could not create the report preview.");
  preview->Discard();
  return nullptr;
}

std::int32_t PageOfRow(const Quorvel& report, std::int32_t row) {
  const size_t pages = std::min(report.pageFirstRows.size(), report.pageEndRows.size());
  for (size_t i = 0; i < pages; ++i) {
    if (row >= report.pageFirstRows[i] && row < report.pageEndRows[i]) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

ReportPreviewPage::ReportPreviewPage(wxWindow* notebook_, Quorvel* report_, const wxPrintData* base,
                                     ReportPrintPreview* preview_)
    : wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      notebook(notebook_),
      report(report_) {
  if (report) printData = *report->MakePrintData(base);
  mainSizer = new wxBoxSizer(wxVERTICAL);
  // The find box and Find go below the control bar where they have no room
  // beside it.
  topSizer = new wxWrapSizer(wxHORIZONTAL, 0);
  mainSizer->Add(topSizer, 0, wxEXPAND | wxALL, kTopBorder);
  // A row of its own: the control bar has no room left for them at the
  // main window's narrower widths.
  statusSizer = new wxBoxSizer(wxHORIZONTAL);
  // Once: the label and Cancel of each build go before it.
  statusSizer->AddStretchSpacer();
  mainSizer->Add(statusSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  SetSizer(mainSizer);
  BuildPreviewControls(preview_);
  Bind(wxEVT_IDLE, &ReportPreviewPage::OnIdleFollowReport, this);
}

ReportPreviewPage::~ReportPreviewPage() { ClearPreviewControls(); }

ReportPrintPreview* ReportPreviewPage::CreatePreview(int zoom) {
  wxStopWatch watch;
  DebugLog("[Preview] create start report=" + Quoted(report) + wxString::Format(" zoom=%d", zoom));
  if (!report) {
    DebugLog("[Preview] create skipped missing report elapsedMs=" + Ms(watch));
    return nullptr;
  }
  wxString error;
  bool notReady = false;
  ReportPrintPreview* created = nullptr;
  bool cancelled = false;
  {
    LayoutProgress layout(this, report, _("Previewing"));
    created = CreateReportPrintPreview(report, printData, zoom, &error, &notReady);
    cancelled = layout.Cancelled();
  }
  if (cancelled) {
    // The old preview stays, as the user asked, and is not made again at
    // idle time until what its data are made from changes.
    if (created) created->Discard();
    failedDataKey = DataKeyNow();
    ShowNotRefreshed(_("Layout was cancelled."));
    DebugLog("[Preview] create cancelled elapsedMs=" + Ms(watch));
    return nullptr;
  }
  if (created) {
    DebugLog("[Preview] create ok elapsedMs=" + Ms(watch));
    return created;
  }
  if (!notReady) DebugLog("[Preview] create error preview not ok elapsedMs=" + Ms(watch));
  wxMessageBox(error, _("Previewing"), wxOK | wxICON_ERROR, this);
  return nullptr;
}

void ReportPreviewPage::BuildPreviewControls(ReportPrintPreview* newPreview) {
  FreezeGuard frozen(this);
  wxStopWatch watch;
  DebugLog("[Preview] controls build start report=" + Quoted(report));
  ClearPreviewControls();
  preview = newPreview;
  if (!preview) {
    DebugLog("[Preview] controls build skipped null preview elapsedMs=" + Ms(watch));
    return;
  }
  shownDataRevision = report ? report->dataRevision : 0;
  failedDataKey.clear();

  long buttons = wxPREVIEW_PREVIOUS | wxPREVIEW_NEXT | wxPREVIEW_FIRST | wxPREVIEW_LAST | wxPREVIEW_GOTO |
                 wxPREVIEW_ZOOM;
  if (preview->GetPrintoutForPrinting()) buttons |= wxPREVIEW_PRINT;
  controlBar = new wxPreviewControlBar(preview, buttons, this, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                       "panel");
  controlBar->CreateButtons();
  // The bar's own close handler expects a preview frame as its parent.
  if (wxWindow* close = controlBar->FindWindow(wxID_PREVIEW_CLOSE))
    close->Bind(wxEVT_BUTTON, &ReportPreviewPage::OnClosePreview, this);
  AddRefreshControls();
  WrapControlBar();
  topSizer->Add(controlBar, 1, wxEXPAND);

  findBox = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(160, -1), wxTE_PROCESS_ENTER,
                           wxDefaultValidator, "text");
  findBox->SetToolTip(_("Find a value in the report data"));
  findBox->Bind(wxEVT_TEXT_ENTER, &ReportPreviewPage::OnFind, this);
  findButton = new wxButton(this, wxID_ANY, _("Find"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                            wxDefaultValidator, "button");
  findButton->Bind(wxEVT_BUTTON, &ReportPreviewPage::OnFind, this);
  topSizer->Add(findBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  topSizer->Add(findButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);

  canvas = new ReportPreviewCanvas(preview, this, controlBar);
  preview->SetCanvas(canvas);
  preview->SetHost({this, [this] { return MayDrawPages(); }, [this] { ShowDrawing(); }});
  mainSizer->Add(canvas, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);

  Layout();
  barMinPage = preview->GetMinPage();
  barMaxPage = preview->GetMaxPage();
  controlBar->SetPageInfo(barMinPage, barMaxPage);
  preview->AdjustScrollbars(canvas);
  canvas->SetFocus();
  // Again as its first page begins, once the page is in the notebook.
  focusAtFirstPage = true;
  // Not drawn here: the page is frozen, and may not be on screen yet; nor
  // inside the command, which a tab closed during its page would outlive.
  preview->DrawCurrentPageBeforePaint();
  DebugLog(wxString::Format("[Preview] controls build done pages=%d elapsedMs=", preview->GetMaxPage()) + Ms(watch));
}

void ReportPreviewPage::ClearPreviewControls() {
  if (canvas) {
    mainSizer->Detach(canvas);
    canvas->SetPreview(nullptr);
    canvas->Destroy();
    canvas = nullptr;
  }
  if (preview) preview->SetHost({});
  if (controlBar) {
    topSizer->Detach(controlBar);
    controlBar->Destroy();
    controlBar = nullptr;
    refreshButton = nullptr;
  }
  for (wxWindow** window : {reinterpret_cast<wxWindow**>(&findBox), reinterpret_cast<wxWindow**>(&findButton),
                            reinterpret_cast<wxWindow**>(&renderTimeLabel),
                            reinterpret_cast<wxWindow**>(&cancelButton)}) {
    if (*window) {
      (*window)->GetContainingSizer()->Detach(*window);
      (*window)->Destroy();
      *window = nullptr;
    }
  }
  if (preview) {
    preview->SetCanvas(nullptr);
    // One still being drawn goes once its drawing has ended.
    preview->Discard();
    preview = nullptr;
  }
}

void ReportPreviewPage::AddRefreshControls() {
  if (!controlBar || !controlBar->GetSizer()) return;
  wxSizer* sizer = controlBar->GetSizer();
  wxBitmapButton* other = nullptr;
  for (wxWindow* child : controlBar->GetChildren()) {
    if (auto* button = wxDynamicCast(child, wxBitmapButton)) {
      other = button;
      break;
    }
  }
  refreshButton = new wxBitmapButton(controlBar, wxID_ANY, CreateRefreshBitmap(), wxDefaultPosition, wxDefaultSize,
                                     wxBU_AUTODRAW, wxDefaultValidator, "button");
  if (other && other->GetSize().IsFullySpecified() && other->GetSize().x > 0 && other->GetSize().y > 0) {
    refreshButton->SetSize(other->GetSize());
    refreshButton->SetMinSize(other->GetSize());
  }
  refreshButton->SetToolTip(_("Refresh preview"));
  refreshButton->Bind(wxEVT_BUTTON, &ReportPreviewPage::PreviewRefresh, this);

  size_t index = sizer->GetItemCount();
  for (size_t i = 0; i < sizer->GetItemCount(); ++i) {
    wxSizerItem* item = sizer->GetItem(i);
    if (item && item->IsSpacer() && item->GetProportion() > 0) {
      index = i;
      break;
    }
  }
  renderTimeLabel = new wxStaticText(this, wxID_ANY, _("Generating time: -- ms"), wxDefaultPosition, wxDefaultSize,
                                     0, "staticText");
  cancelButton = new wxButton(this, wxID_ANY, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
  // As tall as Cancel, so that the row keeps its height when Cancel shows.
  renderTimeLabel->SetMinSize(wxSize(-1, cancelButton->GetBestSize().y));
  cancelButton->SetToolTip(_("Stop drawing this page (Escape)"));
  cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (preview) preview->StopDrawing();
  });
  cancelButton->Hide();
  sizer->Insert(index, refreshButton, wxSizerFlags().Border(wxLEFT | wxTOP | wxBOTTOM).Center());
  statusSizer->Insert(0, renderTimeLabel, wxSizerFlags().Border(wxLEFT | wxRIGHT).Center());
  statusSizer->Insert(1, cancelButton, wxSizerFlags().Border(wxRIGHT).Center());
  controlBar->Layout();
}

void ReportPreviewPage::WrapControlBar() {
  wxSizer* row = controlBar ? controlBar->GetSizer() : nullptr;
  if (!row) return;
  // A separator at the start of a row would only push its first control in.
  auto* rows = new wxWrapSizer(wxHORIZONTAL, wxREMOVE_LEADING_SPACES);
  while (!row->IsEmpty()) {
    const wxSizerItem* item = row->GetItem(static_cast<size_t>(0));
    const int proportion = item->GetProportion();
    const int flag = item->GetFlag();
    const int border = item->GetBorder();
    wxWindow* window = item->GetWindow();
    wxSizer* sizer = item->GetSizer();
    const wxSize spacer = item->GetSpacer();
    row->Detach(0);
    if (window)
      rows->Add(window, proportion, flag, border);
    else if (sizer)
      rows->Add(sizer, proportion, flag, border);
    else
      rows->Add(spacer.x, spacer.y, proportion, flag, border);
  }
  controlBar->SetSizer(rows);  // deletes the emptied row
}

void ReportPreviewPage::FitControlBar() {
  wxSizer* rows = controlBar ? controlBar->GetSizer() : nullptr;
  if (!rows) return;
  const int room = std::max(1, GetClientSize().x - 2 * kTopBorder);
  // Any height: the rows the width needs are what is asked.
  rows->InformFirstDirection(wxHORIZONTAL, room, std::numeric_limits<int>::max() / 2);
  controlBar->SetMinSize(rows->CalcMin());
}

bool ReportPreviewPage::Layout() {
  FitControlBar();
  return wxPanel::Layout();
}

wxBitmap ReportPreviewPage::CreateRefreshBitmap() {
  const wxBitmap art = wxArtProvider::GetBitmap(wxART_REDO, wxART_TOOLBAR, wxSize(16, 16));
  if (art.IsOk()) return art;
  wxBitmap bitmap(16, 16, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  const wxColour green(28, 120, 70);
  dc.SetPen(wxPen(green, 2));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawArc(12, 3, 5, 2, 8, 8);
  dc.DrawArc(4, 13, 11, 14, 8, 8);
  dc.SetBrush(wxBrush(green));
  const wxPoint head[] = {wxPoint(12, 2), wxPoint(15, 2), wxPoint(14, 5)};
  dc.DrawPolygon(3, head);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// The page's requests wait until the page being drawn, or other work, has
// ended, and are never carried out inside the click that asks for them: a
// refresh and a find replace the controls they come from, and a close
// deletes them. Clicked again while it waits, a request is carried out once
// (a find once for each text).
void ReportPreviewPage::Request(const std::string& key, std::function<void()> request) {
  if (preview) preview->StopDrawing();
  RequestAfterWork(this, key, std::move(request));
}

void ReportPreviewPage::PreviewRefresh(wxCommandEvent&) {
  Request("refresh", [this] { RefreshNow(); });
}

void ReportPreviewPage::RefreshNow() {
  wxStopWatch watch;
  const int zoom = preview ? preview->GetZoom() : 100;
  const int page = preview ? preview->GetCurrentPage() : 1;
  const wxString findText = findBox ? findBox->GetValue() : wxString();
  DebugLog("[PreviewRefresh] start report=" + Quoted(report) + wxString::Format(" page=%d zoom=%d", page, zoom));
  if (!report) return;
  if (!EnsureReportDataPrepared(report, this, true)) {
    ShowNotRefreshed(LastPreparationFailure());
    DebugLog("[PreviewRefresh] failed elapsedMs=" + Ms(watch));
    return;
  }
  ReportPrintPreview* created = CreatePreview(zoom);
  if (!created) {
    DebugLog("[PreviewRefresh] failed elapsedMs=" + Ms(watch));
    return;
  }
  BuildPreviewControls(created);
  if (findBox) findBox->ChangeValue(findText);
  if (preview && page >= preview->GetMinPage() && page <= preview->GetMaxPage() && page != preview->GetCurrentPage()) {
    preview->SetCurrentPage(page);
    if (controlBar) controlBar->SetPageInfo(preview->GetMinPage(), preview->GetMaxPage());
    ShowPageNumber(controlBar, page);
  }
  DebugLog("[PreviewRefresh] done elapsedMs=" + Ms(watch));
}

// The old preview stays; the label says why it is not new.
void ReportPreviewPage::ShowNotRefreshed(const wxString& why) {
  if (!renderTimeLabel) return;
  renderTimeLabel->SetLabel(_("Not refreshed: ") + why.BeforeFirst('\n'));
  renderTimeLabel->SetToolTip(why);
  statusSizer->Layout();
}

void ReportPreviewPage::OnFind(wxCommandEvent&) {
  if (!report || !preview || !findBox) return;
  const wxString text = findBox->GetValue();
  if (text.empty()) return;
  Request("find " + text.utf8_string(), [this, text] {
    // The rows searched must be those the pages show, so outdated pages
    // are made again first.
    if (!PagesOutdated() || BringPagesUpToDate()) FindText(text);
  });
}

void ReportPreviewPage::FindText(const wxString& text) {
  if (!report || !preview) return;
  std::int32_t row = report->FindRow(text, nextFindRow);
  if (row < 0 && nextFindRow > 0) row = report->FindRow(text, 0);
  if (row < 0) {
    nextFindRow = 0;
    wxMessageBox(_("No data row contains ") + text + ".", _("Find"), wxOK | wxICON_INFORMATION, this);
    return;
  }
  nextFindRow = row + 1;
  // The pages an edit dropped are needed to tell where the row is.
  if (MyPrintout* printout = ShownPrintout()) printout->RestoreDroppedLayout();
  const std::int32_t page = PageOfRow(*report, row);
  if (page >= preview->GetMinPage() && page <= preview->GetMaxPage() && page > 0) {
    preview->SetCurrentPage(page);
    if (controlBar) controlBar->SetPageInfo(preview->GetMinPage(), preview->GetMaxPage());
    ShowPageNumber(controlBar, page);
    if (canvas) canvas->Refresh();
  }
}

void ReportPreviewPage::ShowEdit() {
  if (preview) preview->PageEdited();
}

// While the worker replaces the report's data, or while the pages are gone
// with the data they were laid out from (until the page has them prepared
// again), the canvas shows the page it drew before (or a blank page) and
// draws nothing new: a page drawn then would show no rows.
bool ReportPreviewPage::MayDrawPages() const {
  if (IsReportDataBusy(report)) return false;
  const MyPrintout* printout = ShownPrintout();
  return !printout || !printout->PagesNeedNewData();
}

void ReportPreviewPage::ShowDrawing() {
  if (!preview || !renderTimeLabel) return;
  // The page the page box shows: the one asked for while another is drawn,
  // or one to be drawn in a moment.
  if (preview->IsDrawing() && std::exchange(focusAtFirstPage, false)) FocusCanvas();
  // The toolkit enables the bar's page buttons at idle time, which the page
  // being drawn holds back: they follow the page asked for now.
  if (controlBar) controlBar->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  bool cancelNow = false;
  bool resized = false;
  if (preview->IsDrawing() || !preview->PageDrawn()) {
    resized = SetLabelIfNew(renderTimeLabel, wxString::Format(_("Drawing page %d..."), preview->GetCurrentPage()));
    cancelNow = preview->DrawingForLong();
  } else {
    const std::int32_t stop = preview->LastStop();
    wxString label;
    if (stop == CancelReason::TimedOut) {
      label = _("Page cut short: ") + wxString(kGenerationTimedOutText);
    } else if (stop == CancelReason::Cancelled) {
      label = _("Page cut short: ") + _("drawing cancelled.");
    } else {
      label = wxString::Format(_("Generating time: %ld ms"), preview->LastDrawingMs());
    }
    resized = SetLabelIfNew(renderTimeLabel, label);
    DebugLog(wxString::Format("[Preview] page drawn page=%d elapsedMs=%ld ", preview->GetCurrentPage(),
                              preview->LastDrawingMs()) +
             label);
    // The toolkit counts the pages at its first page.
    if (controlBar && (preview->GetMinPage() != barMinPage || preview->GetMaxPage() != barMaxPage)) {
      barMinPage = preview->GetMinPage();
      barMaxPage = preview->GetMaxPage();
      controlBar->SetPageInfo(barMinPage, barMaxPage);
      ShowPageNumber(controlBar, preview->GetCurrentPage());
    }
  }
  // The row is laid out only when the label's size changes or Cancel beside
  // it comes or goes: a quick page changes only the label's text.
  const bool cancelChanged = cancelButton && cancelButton->Show(cancelNow);
  if (resized || cancelChanged) statusSizer->Layout();
}

// Taking a new page hides the old one, and GTK drops the focus of a window
// hidden; when the main window is not the active one then (the progress
// dialog has just closed), the toolkit is not told, still names the canvas,
// and takes the canvas's SetFocus for done. The main window is then left
// without a focus and no key, Escape included, reaches any window. The
// control bar first takes the focus, so that the canvas's is given anew.
void ReportPreviewPage::FocusCanvas() {
  if (!canvas || !controlBar || !canvas->IsShownOnScreen()) return;
  controlBar->SetFocus();
  canvas->SetFocus();
}

MyPrintout* ReportPreviewPage::ShownPrintout() const {
  return preview ? dynamic_cast<MyPrintout*>(preview->GetPrintout()) : nullptr;
}

bool ReportPreviewPage::PagesOutdated() const {
  const MyPrintout* printout = ShownPrintout();
  if (!report || !printout || !printout->LayoutPrepared()) return false;
  if (printout->PagesNeedNewData()) return true;
  return report->dataRevision != shownDataRevision && printout->DataCurrent();
}

wxString ReportPreviewPage::DataKeyNow() const {
  return report ? report->BuildDataCacheKey(report->generation) + report->BuildChartsKey() : wxString();
}

bool ReportPreviewPage::RemakePreview() {
  if (preview && preview->IsDrawing()) return false;
  const int zoom = preview ? preview->GetZoom() : 100;
  const int page = preview ? preview->GetCurrentPage() : 1;
  const wxString findText = findBox ? findBox->GetValue() : wxString();
  ReportPrintPreview* created = CreatePreview(zoom);
  if (!created) return false;
  BuildPreviewControls(created);
  if (findBox) findBox->ChangeValue(findText);
  const int shown = std::clamp(page, preview->GetMinPage(), std::max(preview->GetMinPage(), preview->GetMaxPage()));
  if (shown != preview->GetCurrentPage()) {
    preview->SetCurrentPage(shown);
    ShowPageNumber(controlBar, shown);
  }
  return true;
}

bool ReportPreviewPage::BringPagesUpToDate() {
  if (!report || !preview || preview->IsDrawing() || IsReportDataBusy(report)) return false;
  if (!PagesOutdated()) return true;
  const wxString wanted = DataKeyNow();
  // An edit took the data away (a new variable, summary, parameter or group
  // is a new column or new group keys): they are read again, as the next
  // print or export would.
  if (ShownPrintout()->PagesNeedNewData() && !EnsureReportDataPrepared(report, this, false)) {
    failedDataKey = wanted;
    ShowNotRefreshed(LastPreparationFailure());
    return false;
  }
  if (!RemakePreview()) {
    failedDataKey = wanted;
    return false;
  }
  return true;
}

// The preview follows the report: pages that went with their data are
// prepared and laid out again, pages laid out from older data than the
// report holds now are laid out from the new ones, and pages laid out again
// after an edit may be more or fewer than the preview counted when it was
// made (it is made again over the same data). Zoom and page stay.
void ReportPreviewPage::OnIdleFollowReport(wxIdleEvent& event) {
  event.Skip();
  if (!preview || followQueued || preview->IsDrawing() || IsReportDataBusy(report)) return;
  MyPrintout* printout = ShownPrintout();
  if (!printout || !printout->LayoutPrepared()) return;
  if (PagesOutdated()) {
    // Preparing data shows the progress dialog: only for pages the user
    // sees, not over another modal dialog, and not again for what failed.
    if (!ShownAndFree(this) || DataKeyNow() == failedDataKey) return;
    followQueued = true;
    RequestAfterWork(this, [this] {
      followQueued = false;
      BringPagesUpToDate();
    });
    return;
  }
  const std::int32_t count = printout->PageCount();
  if (count == preview->GetMaxPage() || count == followedPageCount) return;
  followedPageCount = count;
  followQueued = true;
  RequestAfterWork(this, [this] {
    followQueued = false;
    if (!preview || IsReportDataBusy(report)) return;
    RemakePreview();
  });
}

// Not from inside the close button's own click: deleting the page destroys
// the button. A page being drawn is cut short first.
void ReportPreviewPage::OnClosePreview(wxCommandEvent&) {
  Request("close", [this] { RemoveFromNotebook(); });
}

void ReportPreviewPage::RemoveFromNotebook() {
  if (auto* book = wxDynamicCast(notebook, wxAuiNotebook)) {
    const int index = book->GetPageIndex(this);
    if (index != wxNOT_FOUND) book->DeletePage(index);
    return;
  }
  if (auto* book = wxDynamicCast(notebook, wxBookCtrlBase)) {
    const int index = book->FindPage(this);
    if (index != wxNOT_FOUND) book->DeletePage(index);
  }
}
