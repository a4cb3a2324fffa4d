// An open preview tab and edits on the design page: the page the preview
// draws when its tab comes to the front shows the report as edited.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/dcmemory.h>
#include <wx/print.h>

#include "app/report_preview_page.h"
#include "base/debug_log.h"
#include "app_report_builder.h"
#include "frame_inspector_fixture.h"
#include "modal_script.h"
#include "preview_pixels.h"
#include "support/event_wait.h"

namespace {

using apptest::PixelsShown;
using apptest::PreviewRenders;
using apptest::Red;
using testsupport::PaintCount;
using testsupport::WaitForEvents;

bool Blue(int r, int g, int b) { return b > 200 && r < 80 && g < 80; }

class PreviewTabTest : public apptest::FrameInspectorTest {
 protected:
  void SetUp() override {
    FrameInspectorTest::SetUp();
    auto report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder_, "rows.db", 60));
    const wxString path = wxString::FromUTF8(folder_.File("rows.json"));
    wxString error;
    ASSERT_TRUE(SaveReportJson(path, report.get(), &error)) << error;
    frame_->OpenReport(path);
    ASSERT_NE(CurrentReport(), nullptr);
  }

  // Brings the tab to the front and waits until its window has painted.
  void Select(wxWindow* tab, wxWindow* painted) {
    PaintCount count(painted);
    wxAuiNotebook* notebook = frame_->GetNotebook();
    notebook->SetSelection(notebook->GetPageIndex(tab));
    EXPECT_TRUE(WaitForEvents([&] { return count.paints > 0; }));
    wxTheApp->ProcessIdle();
  }
};

// The marker frames turn from red to blue through the property grid while
// the preview tab is behind the design tab; the page the preview draws when
// it comes back shows them blue, with no page change needed and no data read.
TEST_F(PreviewTabTest, ThePageDrawnOnSwitchingBackShowsTheEdit) {
  ModalScript script;
  frame_->ShowPreview();
  ASSERT_EQ(script.generationDialogs, 1);
  wxAuiNotebook* notebook = frame_->GetNotebook();
  ASSERT_EQ(notebook->GetPageCount(), 2u);
  auto* preview = dynamic_cast<ReportPreviewPage*>(notebook->GetPage(notebook->GetSelection()));
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(WaitForEvents([&] { return preview->GetCanvas()->IsShownOnScreen(); }));
  ASSERT_TRUE(apptest::RunUntilPageDrawn(preview));
  EXPECT_GT(PixelsShown(preview, Red), 100);
  const int page = preview->GetPreview()->GetCurrentPage();

  MyScrolledWindow* design = frame_->GetCurrentDesignPage();
  Select(design, design->canvas);
  DragShape* marker = Shape("marker");
  ASSERT_NE(marker, nullptr);
  Click(marker);
  ASSERT_EQ(Inspector()->GetCurrentElement(), marker);
  wxVariant blue;
  blue << wxColour(0, 0, 255);
  ASSERT_TRUE(Change("Background color", blue));
  ASSERT_TRUE(Change("Border color", blue));
  ASSERT_EQ(marker->backgroundColor, wxColour(0, 0, 255));

  SetDebugLogFolderForTesting(wxString::FromUTF8(folder_.Path()));
  SetDebugLogEnabled(true);
  Select(preview, preview->GetCanvas());
  EXPECT_EQ(preview->GetPreview()->GetCurrentPage(), page);
  EXPECT_EQ(PixelsShown(preview, Red), 0);
  EXPECT_GT(PixelsShown(preview, Blue), 100);
  EXPECT_EQ(script.generationDialogs, 1);
  const int renders = PreviewRenders(DebugLogFilePath());
  EXPECT_EQ(renders, 1);

  // Once rendered anew, a repaint draws the page it has.
  PaintCount again(preview->GetCanvas());
  preview->GetCanvas()->Refresh();
  EXPECT_TRUE(WaitForEvents([&] { return again.paints > 0; }));
  wxTheApp->ProcessIdle();
  EXPECT_EQ(PreviewRenders(DebugLogFilePath()), renders);
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting("");
}

}  // namespace
