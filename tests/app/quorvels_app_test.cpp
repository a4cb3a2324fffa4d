/*
 * Checks how the application starts and where it keeps its settings. The start test turns GTK
 * overlay scrolling on, as the toolkit has it at start, and points the settings at a fresh
 * temporary folder. It then starts the main window and checks that the window is shown and empty
 * with its report commands off, that the image handlers and five database drivers are registered
 * once, and that the toolkit logged no problem. The other test checks the XDG settings path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/command_ids.h"
#include "app/quorvels_app.h"
#include "app/quorvels_frame.h"
#include "db/driver_registry.h"
#include "platform/settings_store_location.h"
#include "support/glib_log_capture.h"

namespace {

// Whether GTK overlays the scroll bars of the scrolled windows shown from now on.
bool OverlayScrolling() {
  gboolean overlay = FALSE;
  // Reads the process-wide default GTK settings, so the answer holds for every scrolled window
  // made after the call, not for one window.
  g_object_get(gtk_settings_get_default(), "gtk-overlay-scrolling", &overlay, nullptr);
  return overlay;
}

TEST(StartUp, OpensTheMainWindowShownWithReportCommandsOff) {
  // As GTK starts: the test binaries keep the bars shown from their own start.
  g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", TRUE, nullptr);
  ASSERT_TRUE(OverlayScrolling());
  // CreateTempFileName makes a unique empty file; deleting it and making a folder of that name
  // gives this run a folder of its own.
  const wxString dir = wxFileName::CreateTempFileName("qvl_start");
  wxRemoveFile(dir);
  wxMkdir(dir);
  {
    // The settings file path holds only inside this block, which ends before the folder is
    // removed.
    platform::ScopedSettingsFile settings(wxFileName(dir, "quorvels.conf").GetFullPath());
    testsupport::GLibLogCapture log;
    QuorvelsFrame* frame = StartMainWindow(*wxTheApp);
    // Runs pending idle handlers so that work deferred at start has happened before the checks.
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(OverlayScrolling()) << "every scrolled window shown from the start keeps its scroll bars shown";
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 0u);
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(qvid::MenuPreview));
    EXPECT_FALSE(frame->GetMainToolBar()->GetToolEnabled(qvid::ToolPrint));
    for (wxBitmapType type : {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_ICO, wxBITMAP_TYPE_CUR,
                              wxBITMAP_TYPE_ANI, wxBITMAP_TYPE_XPM, wxBITMAP_TYPE_BMP}) {
      EXPECT_TRUE(wxImage::FindHandler(type)) << type;
    }
    const std::vector<wxString> drivers = GetDriverNames();
    EXPECT_EQ(drivers.size(), 5u);
    // Registering again must leave the same list, with no name added twice.
    EnsureDriversRegistered();
    EXPECT_EQ(GetDriverNames(), drivers) << "registered once per process";
    // Destroy only schedules deletion; the idle pass carries it out before the log is read.
    frame->Destroy();
    wxTheApp->ProcessIdle();
    EXPECT_THAT(log.Problems(), ::testing::IsEmpty()) << "the toolkit complained at start";
  }
  wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

TEST(SettingsLocation, XdgLayoutPutsTheFileUnderTheConfigFolder) {
  const wxString path = platform::XdgSettingsStoreLocation().FilePath();
  const wxFileName name(path);
  EXPECT_EQ(name.GetFullName(), wxTheApp->GetAppName() + ".conf");
  // When XDG_CONFIG_HOME is set the folder may be anywhere, so only the file name is checked then.
  EXPECT_TRUE(name.GetPath().EndsWith(".config") || wxGetenv("XDG_CONFIG_HOME")) << path;
}

}  // namespace
