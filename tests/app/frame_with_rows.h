#pragma once
// A main window and a report of rows (30 unless a test asks for more) read
// from a database of its own, with the window's settings in a file of the
// test's folder.

#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "app/quorvels_frame.h"
#include "app_report_builder.h"
#include "platform/settings_store_location.h"

namespace apptest {

class FrameWithRows : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<platform::ScopedSettingsFile>(wxString::FromUTF8(folder.File("quorvels.conf")));
    report = MakeRowsReport(MakeRowsDatabase(folder, "rows.db", rows));
    frame = new QuorvelsFrame();
  }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->ProcessIdle();
    report.reset();
    settings.reset();
  }

  int rows = 30;
  TempFolder folder;
  std::unique_ptr<platform::ScopedSettingsFile> settings;
  std::unique_ptr<Quorvel> report;
  QuorvelsFrame* frame = nullptr;
};

// A close asked for while work runs: one that cannot be refused, or one
// that can.
struct CloseCase {
  const char* what;
  bool force;
};

inline void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.what; }

}  // namespace apptest
