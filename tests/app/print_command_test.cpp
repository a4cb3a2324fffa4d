// Printing through the command. The GTK print dialog needs a person, so this
// binary switches the whole process to the toolkit's PostScript printer,
// whose dialog can be answered here.
#include <gtest/gtest.h>

#include <memory>

#include <wx/app.h>
#include <wx/generic/printps.h>
#include <wx/print.h>

#include "app/output_commands.h"
#include "app/quorvels_frame.h"
#include "app_report_builder.h"
#include "modal_script.h"
#include "platform/settings_store_location.h"

namespace {

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    settings = std::make_unique<platform::ScopedSettingsFile>(wxString::FromUTF8(folder.File("quorvels.conf")));
    report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder, "rows.db", 30));
    frame = new QuorvelsFrame();
  }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->ProcessIdle();
    report.reset();
    settings.reset();
  }

  TempFolder folder;
  std::unique_ptr<platform::ScopedSettingsFile> settings;
  std::unique_ptr<Quorvel> report;
  QuorvelsFrame* frame = nullptr;
};

TEST_F(PrintTest, CancellingThePrintDialogSaysSo) {
  ModalScript script;
  script.Cancel().Message();
  PrintReportPages(frame, report.get());
  EXPECT_EQ(script.generationDialogs, 1);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "You cancelled printing");
  EXPECT_EQ(script.messages[0].caption, "Printing");
}

TEST_F(PrintTest, AFailedPreparationPrintsNothingAfterItsMessage) {
  report->sql = "SELECT * FROM nowhere";
  ModalScript script;
  script.Message();
  PrintReportPages(frame, report.get());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].caption, "Generating report");
}

}  // namespace
