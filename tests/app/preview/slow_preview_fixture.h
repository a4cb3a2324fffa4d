#pragma once
// A preview whose pages are slow to draw (every row runs a formula to its
// limit, about a second each: most of a minute a page), and a watcher that
// looks at the preview tabs while one draws a page. Cases with such pages
// run each in a new process of their own (report_print_preview_test.cpp).

#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "../app_report_builder.h"
#include "../modal_script.h"
#include "../shown_frame_fixture.h"
#include "app/output_commands.h"
#include "app/preview/report_preview_page.h"
#include "app/report_generation.h"
#include "preview_pixels.h"
#include "base/debug_log.h"
#include "model/quorvel.h"

namespace apptest {

// Looks at the preview tabs every 15 ms while one draws a page (its
// heartbeat lets the timer through).
class DrawingWatcher : public wxTimer {
 public:
  DrawingWatcher(wxAuiNotebook* notebook, std::function<void(ReportPreviewPage&)> look)
      : notebook(notebook), look(std::move(look)) {
    Start(15);
  }
  void Notify() override {
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
      auto* page = dynamic_cast<ReportPreviewPage*>(notebook->GetPage(i));
      if (!page || !page->GetPreview() || !page->GetPreview()->IsDrawing()) continue;
      look(*page);  // which may close the page
      return;
    }
  }

 private:
  wxAuiNotebook* notebook;
  std::function<void(ReportPreviewPage&)> look;
};

class SlowPreviewPage : public ShownFrameTest {
 protected:
  void SetUp() override {
    ShownFrameTest::SetUp();
    // Room for the whole control bar, Cancel included.
    frame_->SetSize(wxSize(1400, 1000));
    report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder_, "rows.db", 80));
    apptest::MakeRowsSlowToDraw(*report);
    {
      ModalScript prepare;
      ASSERT_TRUE(EnsureReportDataPrepared(report.get(), frame_, false));
    }
    SetDebugLogFolderForTesting(wxString::FromUTF8(folder_.Path()));
    SetDebugLogEnabled(true);
  }
  void TearDown() override {
    SetDebugLogEnabled(false);
    SetDebugLogFolderForTesting("");
    ShownFrameTest::TearDown();
    report.reset();
  }

  // Opens the preview tab, whose first page is drawn in a deferred call
  // from the main loop, and runs that call.
  ReportPreviewPage* OpenAndDraw() {
    ReportPreviewPage* page = ShowReportPreview(frame_, report.get());
    EXPECT_NE(page, nullptr);
    if (page) {
      EXPECT_TRUE(apptest::RunUntilPageDrawn(page));
    }
    return page;
  }

  wxString Label(const ReportPreviewPage* page) const { return page->GetRenderTimeLabel()->GetLabel(); }

  std::unique_ptr<Quorvel> report;
};

}  // namespace apptest
