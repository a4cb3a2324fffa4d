#pragma once
// The real main window, shown, with its settings in a temporary file and its
// message boxes recorded instead of shown; a toolkit assertion fails the test.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/app.h>

#include "app/quorvels_frame.h"
#include "platform/settings_store_location.h"
#include "support/report_fixture.h"
#include "support/test_locale.h"

class ShownFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wxSetAssertHandler(FailOnAssert);
    QuorvelsFrame::SetMessageBoxHandler([this](const wxString& m, const wxString& c, long) {
      messages_.push_back(c + ": " + m);
      return wxOK;
    });
    settings_ = std::make_unique<platform::ScopedSettingsFile>(folder_.File("quorvels.conf"));
    frame_ = new QuorvelsFrame();
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    wxTheApp->ProcessIdle();
    settings_.reset();
    QuorvelsFrame::SetMessageBoxHandler(nullptr);
    testsupport::UseTestLocale();
  }

  static void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                           const wxString& msg) {
    ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
  }

  TempFolder folder_;
  std::unique_ptr<platform::ScopedSettingsFile> settings_;
  QuorvelsFrame* frame_ = nullptr;
  std::vector<wxString> messages_;
};
