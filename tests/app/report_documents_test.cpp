// Report documents through the real main window: New, Open, Save, Save as,
// the save-changes prompt, closing tabs and the window, recent files. Every
// dialog is answered through the toolkit's modal expectations.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/testing.h>
#include <wx/textfile.h>

#include "app/command_ids.h"
#include "app/quorvels_frame.h"
#include "app/report_tabs.h"
#include "base/debug_log.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"
#include "platform/settings_store_location.h"
#include "support/event_wait.h"
#include "support/test_locale.h"
#include "modal_script.h"

namespace {

// Each test's files go into a folder of their own. The folders stay until
// the test binary ends: GTK's file chooser keeps reading the last folder it
// was pointed at, and a folder that vanished makes it open an error box of
// its own, which no expectation can answer.
class TempDir {
 public:
  // Each TempDir takes the next number from one counter shared by all instances, so successive
  // tests get test1, test2 and so on under the same root folder. The result of wxMkdir is not
  // checked, so a folder that could not be made shows up only when a test writes into it.
  TempDir() {
    static int count = 0;
    path_ = wxFileName(Root(), wxString::Format("test%d", ++count)).GetFullPath();
    wxMkdir(path_);
  }
  // Only joins the name onto this test's folder and touches no disk; for the third TempDir,
  // File("sales.json") gives <root>/test3/sales.json.
  wxString File(const wxString& name) const { return wxFileName(path_, name).GetFullPath(); }

 private:
  // The root name comes from CreateTempFileName, which creates a file with a unique name. That
  // file is removed and a folder of the same name is made, so the root is unique. The destructor
  // removes the whole tree.
  struct RootFolder {
    RootFolder() {
      path = wxFileName::CreateTempFileName("qvl_docs");
      wxRemoveFile(path);
      wxMkdir(path);
    }
    ~RootFolder() { wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE); }
    wxString path;
  };
  // A function-local static is built on the first call and destroyed only after main returns, so
  // every test folder under it lasts until the binary ends, as the class comment requires.
  static const wxString& Root() {
    static RootFolder root;
    return root.path;
  }
  wxString path_;
};

// SetUp installs this as the wx assert handler, so a failed wxASSERT inside the frame becomes a
// non-fatal gtest failure with its location, and the test carries on.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

// What a message dialog showed.
struct Shown {
  wxString message;
  wxString caption;
  // The dialog's style flags; tests check single bits such as wxICON_ERROR or wxCANCEL with &.
  long style = 0;
  // Button labels as set on the dialog; the close prompt, for example, is expected to show "Save"
  // and "Discard".
  wxString yesLabel;
  wxString noLabel;
};

// Answers a message dialog with id and records what it showed.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  // answer is wxYES, wxNO, wxCANCEL or wxOK, as with wxExpectModal.
  ExpectMessage(int answer, std::vector<Shown>* log) : id_(ButtonId(answer)), log_(log) {}

 protected:
  // Turns the wxYES/wxNO/wxCANCEL answer flags into the button ids a modal dialog returns. Any
  // other value, wxOK included, becomes wxID_OK. For example, wxNO gives wxID_NO.
  static int ButtonId(int answer) {
    switch (answer) {
      case wxYES: return wxID_YES;
      case wxNO: return wxID_NO;
      case wxCANCEL: return wxID_CANCEL;
      default: return wxID_OK;
    }
  }
  // The modal hook calls this instead of showing the dialog. It appends a record rather than
  // replacing one, so a test's shown_ holds every message dialog in the order shown: after two
  // quit rounds with two and one prompts it has 3 entries.
  int OnInvoked(wxMessageDialog* dialog) const override {
    log_->push_back({dialog->GetMessage(), dialog->GetCaption(), dialog->GetMessageDialogStyle(),
                     dialog->GetYesLabel(), dialog->GetNoLabel()});
    return id_;
  }

 private:
  // Already converted to a button id by ButtonId, so OnInvoked can return it as it is.
  int id_;
  // Not owned; the vector must outlive the expectation. Tests pass the fixture's shown_.
  std::vector<Shown>* log_;
};

// Answers a file dialog: records the folder and name it proposed, then
// chooses path (with OK) or cancels.
struct Proposed {
  // Read from the dialog before SetPath runs, so these hold what the program proposed and not the
  // chosen path.
  wxString folder;
  wxString name;
};
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
 public:
  // path is used only when id is wxID_OK; for a cancel, tests pass "". proposed may be nullptr
  // when the test does not care what was proposed.
  ExpectFile(const wxString& path, int id = wxID_OK, Proposed* proposed = nullptr)
      : path_(path), id_(id), proposed_(proposed) {}

 protected:
  // The proposal is copied first because SetPath below would overwrite the directory and file name
  // the dialog reports.
  int OnInvoked(wxFileDialog* dialog) const override {
    if (proposed_) *proposed_ = {dialog->GetDirectory(), dialog->GetFilename()};
    if (id_ == wxID_OK) {
      dialog->SetPath(path_);
      // GTK's chooser takes an existing file in only once it has read the
      // file's folder, which happens in the event loop.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // Waits at most 10 seconds, yielding so the chooser can read the folder, and sleeping 5 ms
      // between rounds so the loop does not spin. If the path never matches, wxID_OK is still
      // returned after the deadline, and the program gets whatever path the dialog reports.
      while (dialog->GetPath() != path_ && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return id_;
  }

 private:
  wxString path_;
  int id_;
  Proposed* proposed_;
};

// A preview-like page: shows a report it does not own. When given a flag it
// notes whether that flag (set when the report is deleted) was already set
// as the page went.
class LinkedPage : public wxPanel, public LinkedReportPage {
 public:
  // Both flag pointers are optional. The check in the destructor runs only when both are given, so
  // plain previews pass neither.
  LinkedPage(wxWindow* parent, Quorvel* report, const bool* reportGone = nullptr, bool* goneFirst = nullptr)
      : wxPanel(parent), report_(report), reportGone_(reportGone), goneFirst_(goneFirst) {}
  // Reads the flag at the moment the page is destroyed. goneFirst ends true only if the report had
  // already been deleted by then.
  ~LinkedPage() override {
    if (reportGone_ && goneFirst_) *goneFirst_ = *reportGone_;
  }
  // Reporting the Preview kind and the linked report is what lets the frame treat this page as a
  // dependent tab of report_. The dependent-tab tests rely on that to have it closed along with
  // its report.
  ReportTabKind GetTabKind() const override { return ReportTabKind::Preview; }
  Quorvel* GetLinkedReport() const override { return report_; }

 private:
  // Not owned: the page never deletes the report it shows.
  Quorvel* report_;
  const bool* reportGone_;
  bool* goneFirst_;
};

// A report that says when it is deleted.
class TrackedReport : public Quorvel {
 public:
  // deleted must stay valid for the report's whole life, because the destructor writes through it
  // without a null check.
  TrackedReport(const wxString& name, bool* deleted) : Quorvel(name), deleted_(deleted) {}
  ~TrackedReport() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// Runs code that must show no dialog at all.
template <class Code>
void WithoutDialogs(Code code) {
  // While code runs, the hook is active with no expectations, so any modal dialog shown has
  // nothing to answer it and is reported as a failure. The final check has no expectations left to
  // find.
  wxTestingModalHook hook(__FILE__, __LINE__, "WithoutDialogs");
  code();
  hook.CheckUnmetExpectations();
}

// A missing file and an empty file both give an empty string. The size comes from Length, the
// whole file is read in one call, and the result of Read is not checked.
std::string ReadBytes(const wxString& path) {
  wxFFile file(path, "rb");
  std::string bytes;
  if (!file.IsOpened()) return bytes;
  bytes.resize(static_cast<size_t>(file.Length()));
  if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
  return bytes;
}

// ASSERT_TRUE in a void helper returns only from this helper. A test that calls it goes on running
// after the failure is recorded.
void WriteBytes(const wxString& path, const std::string& bytes) {
  wxFFile file(path, "wb");
  ASSERT_TRUE(file.IsOpened()) << path;
  file.Write(bytes.data(), bytes.size());
}

// A small report written by the program's own writer.
void WriteReportFile(const wxString& path, const wxString& name, bool withSubreport = false) {
  // Builds one Details section of height 80 with a single label named Title.
  // OpenShowsTheReportUnmodifiedAndRemembersTheFile checks that label after the file is read back.
  Quorvel report(name);
  auto* details = new QuorvelSection("Details", 80, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  details->shapes.push_back(new DragShape(ShapeKind::Label, "Title", "Hello", details));
  report.sections.push_back(details);
  // With withSubreport, a subreport named "Sub" is added to subReports and a SubReport shape named
  // "Sub" is placed in the details section. DependentTabsTest reads the subreport back as
  // subReports[0].
  if (withSubreport) {
    auto* sub = new Quorvel("Sub");
    sub->isSubreport = true;
    sub->sections.push_back(new QuorvelSection("Details", 40, 0, SectionKind::Details, true, 0, *wxWHITE, "", ""));
    report.subReports.push_back(sub);
    details->shapes.push_back(new DragShape(ShapeKind::SubReport, "Sub", "", details));
  }
  wxString error;
  // Writes through the program's own writer, so the file has the format OpenReport reads. On
  // failure the writer's error text is added to the assertion message.
  ASSERT_TRUE(SaveReportJson(path, &report, &error)) << error;
}

class DocumentsTest : public ::testing::Test {
 protected:
  // The assert handler goes in first, so asserts during frame construction are caught as well. The
  // message handler is cleared in case an earlier test left one. The settings file is set up
  // before the frame is built, so the frame starts with this test's own settings file.
  void SetUp() override {
    wxSetAssertHandler(FailOnAssert);
    QuorvelsFrame::SetMessageBoxHandler(nullptr);  // real message dialogs, answered by the expectations
    settings_ = std::make_unique<platform::ScopedSettingsFile>(dir_.File("quorvels.conf"));
    frame_ = new QuorvelsFrame();
    frame_->Show();
  }
  // frame_ is null when a test already destroyed the frame itself. Destroy only schedules the
  // deletion; ProcessIdle carries it out. The settings are reset after that, so the frame is gone
  // before its settings file is released.
  void TearDown() override {
    if (frame_) {
      // Whatever a test left modified is discarded without a prompt.
      frame_->Destroy();
      wxTheApp->ProcessIdle();
    }
    settings_.reset();
    testsupport::UseTestLocale();
  }

  // Processes the menu event synchronously through the frame's own handlers, as a menu selection
  // would, without any menu shown.
  void SendCommand(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }

  wxAuiNotebook* Notebook() { return frame_->GetNotebook(); }
  wxString Caption(size_t index) { return Notebook()->GetPageText(index); }
  // The dynamic_cast gives nullptr for pages that are not design pages, such as a LinkedPage
  // preview.
  MyScrolledWindow* Page(size_t index) { return dynamic_cast<MyScrolledWindow*>(Notebook()->GetPage(index)); }
  // Gives nullptr for a non-design page or a page without a canvas, so callers can ASSERT on it.
  Quorvel* ReportOf(size_t index) {
    MyScrolledWindow* page = Page(index);
    return page && page->canvas ? page->canvas->report : nullptr;
  }
  // Goes through GetCurrentDesignPage and not the notebook selection, so with a preview selected
  // it yields the report of the last design tab.
  Quorvel* CurrentReport() {
    MyScrolledWindow* page = frame_->GetCurrentDesignPage();
    return page && page->canvas ? page->canvas->report : nullptr;
  }
  // Checks the menu item and the toolbar tool together. A mismatch is a non-fatal failure, and the
  // menu item's state is what is returned.
  bool SaveEnabled() {
    const bool item = frame_->GetMenuBar()->IsEnabled(qvid::MenuSave);
    const bool tool = frame_->GetMainToolBar()->GetToolEnabled(qvid::ToolSave);
    EXPECT_EQ(item, tool) << "the Save item and the Save tool disagree";
    return item;
  }
  bool SaveAsEnabled() { return frame_->GetMenuBar()->IsEnabled(qvid::MenuSaveAs); }

  // Index 0 is the most recent entry, so opening older.json and then newer.json gives {newer,
  // older}.
  std::vector<wxString> RecentFiles() {
    std::vector<wxString> files;
    wxFileHistory* history = frame_->GetFileHistory();
    for (size_t i = 0; i < history->GetCount(); ++i) files.push_back(history->GetHistoryFile(i));
    return files;
  }

  // Presses a tab's close button, as the notebook's tab strip does.
  void PressTabClose(size_t index) {
    wxAuiTabCtrl* strip = nullptr;
    int position = -1;
    ASSERT_TRUE(Notebook()->FindTab(Notebook()->GetPage(index), &strip, &position));
    wxAuiNotebookEvent event(wxEVT_AUINOTEBOOK_BUTTON, strip->GetId());
    event.SetInt(wxAUI_BUTTON_CLOSE);
    event.SetSelection(position);
    event.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(event);
  }

  // What the Open command does once its dialog chose the file.
  void OpenFile(const wxString& path) {
    // Calls OpenReport directly and skips the file dialog. Wrapping it means any error box it
    // shows fails the test.
    WithoutDialogs([&] { frame_->OpenReport(path); });
  }

  // Declared first, so the test's folder exists before settings_ uses it for the settings file.
  TempDir dir_;
  std::unique_ptr<platform::ScopedSettingsFile> settings_;
  QuorvelsFrame* frame_ = nullptr;
  // Collects every message dialog answered by ExpectMessage in this test, in the order shown.
  std::vector<Shown> shown_;
};

struct SectionCase {
  const char* name;
  // Kept as plain integers so they compare directly with the SectionKind values and the section
  // heights.
  std::int32_t kind;
  std::int32_t height;
};

TEST_F(DocumentsTest, NewGivesFiveSectionsInAModifiedTab) {
  // With no tab open there is no current report, so Save starts disabled.
  EXPECT_FALSE(SaveEnabled());
  SendCommand(qvid::MenuNew);
  ASSERT_EQ(Notebook()->GetPageCount(), 1u);
  EXPECT_EQ(Caption(0), "New report.json");
  EXPECT_EQ(Notebook()->GetSelection(), 0);
  EXPECT_EQ(frame_->GetCurrentDesignPage(), Page(0));
  Quorvel* report = ReportOf(0);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->name, "New report");
  EXPECT_TRUE(report->path.empty());
  EXPECT_TRUE(Page(0)->ownsReport);
  // The expected order puts the two headers first, then Details, then ReportFooter before
  // PageFooter. Every section except Details has height 100; Details has 50.
  const SectionCase expected[] = {{"ReportHeader", SectionKind::ReportHeader, 100},
                                  {"PageHeader", SectionKind::PageHeader, 100},
                                  {"Details", SectionKind::Details, 50},
                                  {"ReportFooter", SectionKind::ReportFooter, 100},
                                  {"PageFooter", SectionKind::PageFooter, 100}};
  ASSERT_EQ(report->sections.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const QuorvelSection* section = report->sections[i];
    // Labels any failure in the loop with the section's expected name.
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(section->name, expected[i].name);
    EXPECT_EQ(section->kind, expected[i].kind);
    EXPECT_EQ(section->height, expected[i].height);
    EXPECT_EQ(section->isDetails, expected[i].kind == SectionKind::Details);
    EXPECT_TRUE(section->visible);
    EXPECT_EQ(section->order, 0);
    EXPECT_EQ(section->backgroundColor, wxColour(255, 255, 255, 255));
    EXPECT_TRUE(section->visibleWhen.empty() && section->hideWhen.empty());
  }
  // A report that has never been saved counts as modified, so Save is enabled right away.
  EXPECT_TRUE(frame_->IsReportModified(report));
  EXPECT_TRUE(SaveEnabled());
  EXPECT_TRUE(SaveAsEnabled());
  EXPECT_TRUE(frame_->GetMainToolBar()->GetToolEnabled(qvid::ToolPreview));
}

TEST_F(DocumentsTest, OpenShowsTheReportUnmodifiedAndRemembersTheFile) {
  const wxString path = dir_.File("sales.json");
  WriteReportFile(path, "Sales");
  OpenFile(path);
  ASSERT_EQ(Notebook()->GetPageCount(), 1u);
  EXPECT_EQ(Caption(0), "sales.json");
  Quorvel* report = ReportOf(0);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->name, "Sales");
  EXPECT_EQ(report->path, path);
  ASSERT_EQ(report->sections.size(), 1u);
  ASSERT_EQ(report->sections[0]->shapes.size(), 1u);
  EXPECT_EQ(report->sections[0]->shapes[0]->name, "Title");
  EXPECT_EQ(CurrentReport(), report);
  EXPECT_FALSE(frame_->IsReportModified(report));
  EXPECT_FALSE(SaveEnabled());
  EXPECT_TRUE(SaveAsEnabled());
  // The opened path becomes the only recent file and is also written to the config as
  // /RecentFiles/file1.
  EXPECT_EQ(RecentFiles(), std::vector<wxString>{path});
  wxConfigBase* config = wxConfigBase::Get(false);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Read("/RecentFiles/file1"), path);

  // The same file opened again gives a second, independent tab.
  OpenFile(path);
  // Opening the same path again is not redirected to the existing tab. The recent list still holds
  // one entry, because the same file is not listed twice.
  ASSERT_EQ(Notebook()->GetPageCount(), 2u);
  EXPECT_NE(ReportOf(1), report);
  EXPECT_EQ(RecentFiles().size(), 1u);
}

TEST_F(DocumentsTest, OpenCommandOpensTheChosenFile) {
  const wxString path = dir_.File("chosen.json");
  WriteReportFile(path, "Chosen");
  // wxTEST_DIALOG runs the command with the expectation in place. The file dialog is answered with
  // path and OK.
  wxTEST_DIALOG(SendCommand(qvid::MenuOpen), ExpectFile(path));
  ASSERT_EQ(Notebook()->GetPageCount(), 1u);
  EXPECT_EQ(Caption(0), "chosen.json");
  EXPECT_EQ(ReportOf(0)->name, "Chosen");
  // A cancelled dialog opens nothing.
  wxTEST_DIALOG(SendCommand(qvid::MenuOpen), ExpectFile("", wxID_CANCEL));
  EXPECT_EQ(Notebook()->GetPageCount(), 1u);
}

struct BadFileCase {
  const char* label;
  const char* name;
  const char* content;  // nullptr: no file at all
  const char* message;
};

class BadFileTest : public DocumentsTest, public ::testing::WithParamInterface<BadFileCase> {};

// A marker compared by value and never written. A case with this content gets a folder made at the
// path instead of a file.
constexpr const char* kFolder = "<a folder>";
constexpr const char* kNotAReport = "Can't open report file. Only Quorvels JSON definitions are supported.";

TEST_P(BadFileTest, OpensNoTabAndSaysWhy) {
  const BadFileCase& c = GetParam();
  const wxString path = dir_.File(c.name);
  // There are three setups: a folder, a file with the given bytes (an empty string gives a
  // zero-byte file), or, for nullptr, nothing at all.
  if (c.content && wxString(c.content) == kFolder) {
    ASSERT_TRUE(wxMkdir(path));
  } else if (c.content) {
    WriteBytes(path, c.content);
  }
  wxTEST_DIALOG(frame_->OpenReport(path), ExpectMessage(wxOK, &shown_));
  EXPECT_EQ(Notebook()->GetPageCount(), 0u);
  EXPECT_TRUE(RecentFiles().empty());
  EXPECT_EQ(frame_->GetCurrentDesignPage(), nullptr);
  ASSERT_EQ(shown_.size(), 1u);
  // The expected text is the case's message, a blank line, then the full path. For example:
  // kNotAReport + "\n\n" + <folder>/empty.json.
  EXPECT_EQ(shown_[0].message, wxString::FromUTF8(c.message) + "\n\n" + path);
  EXPECT_EQ(shown_[0].caption, "Open report");
  EXPECT_TRUE(shown_[0].style & wxICON_ERROR);
  EXPECT_TRUE(shown_[0].style & wxOK);
}

// Truncated JSON, a zero-byte file, plain text, a missing file, a folder and bytes that are not
// valid UTF-8 all get kNotAReport. A data export gets its own message. The last argument names
// each instance by its label, for example BadFileTest.OpensNoTabAndSaysWhy/damaged.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFileCase{"damaged", "damaged.json", "{\"fmt\":\"Quorvels\",\"s\":[{\"n\":\"Det", kNotAReport},
        BadFileCase{"empty", "empty.json", "", kNotAReport},
        BadFileCase{"notJson", "notes.json", "just some text", kNotAReport},
        BadFileCase{"missing", "missing.json", nullptr, kNotAReport},
        BadFileCase{"folder", "folder.json", kFolder, kNotAReport},
        BadFileCase{"notUtf8", "latin1.json", "{\"fmt\":\"Quorvels\",\"n\":\"Gr\xfc\xdf" "e\"}", kNotAReport},
        BadFileCase{"dataExport", "export.json",
                    "{\"format\":\"QuorvelsData\",\"version\":1,\"columns\":[],\"rows\":[]}",
                    "This file contains exported report data, not an editable report definition.\n"
                    "Open the original report JSON file instead (for example all_features.json)."}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.label; });

// The lines of the debug log written while code runs with logging on.
std::vector<wxString> DebugLinesOf(const wxString& folder, const std::function<void()>& code) {
  // The folder is set before logging is switched on and reset only after logging is switched off,
  // so every line written by code lands in folder. The log file name is fixed. If the file cannot
  // be opened, an empty vector comes back and HasLine finds nothing.
  SetDebugLogFolderForTesting(folder);
  SetDebugLogEnabled(true);
  code();
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting(wxEmptyString);
  std::vector<wxString> lines;
  wxTextFile log(wxFileName(folder, "Quorvels_debug.log").GetFullPath());
  if (!log.Open()) return lines;
  for (size_t i = 0; i < log.GetLineCount(); ++i) lines.push_back(log.GetLine(i));
  return lines;
}

// Matches substrings, so timestamps and the varying elapsedMs= values do not matter.
bool HasLine(const std::vector<wxString>& lines, const wxString& text) {
  for (const wxString& line : lines) {
    if (line.Contains(text)) return true;
  }
  return false;
}

TEST_F(DocumentsTest, OpenWritesItsDebugLines) {
  const wxString good = dir_.File("logged.json");
  WriteReportFile(good, "Logged");
  const wxString bad = dir_.File("bad.json");
  WriteBytes(bad, "{");
  wxString logFolder = dir_.File("log");
  ASSERT_TRUE(wxMkdir(logFolder));
  const std::vector<wxString> lines = DebugLinesOf(logFolder, [&] { OpenFile(good); });
  // The Open lines carry the full path; the LoadReport lines carry the tab caption, which is only
  // the file name.
  EXPECT_TRUE(HasLine(lines, "[UI Open] start file=\"" + good + "\""));
  EXPECT_TRUE(HasLine(lines, "[UI LoadReport] start tab=\"logged.json\""));
  EXPECT_TRUE(HasLine(lines, "[UI LoadReport] done tab=\"logged.json\" elapsedMs="));
  EXPECT_TRUE(HasLine(lines, "[UI Notebook] page changed suppressed report tab"));
  EXPECT_TRUE(HasLine(lines, "[UI Open] done file=\"" + good + "\" elapsedMs="));

  // A fresh folder keeps the lines of the successful open out of the failed run, which the
  // EXPECT_FALSE on "done" depends on.
  logFolder = dir_.File("log2");
  ASSERT_TRUE(wxMkdir(logFolder));
  const std::vector<wxString> failed = DebugLinesOf(logFolder, [&] {
    wxTEST_DIALOG(frame_->OpenReport(bad), ExpectMessage(wxOK, &shown_));
  });
  EXPECT_TRUE(HasLine(failed, "[UI Open] start file=\"" + bad + "\""));
  EXPECT_TRUE(HasLine(failed, "[UI Open] failed elapsedMs="));
  EXPECT_FALSE(HasLine(failed, "[UI Open] done"));
}

TEST_F(DocumentsTest, FirstSaveProposesTheNewNameAndWritesTheFile) {
  SendCommand(qvid::MenuNew);
  Quorvel* report = ReportOf(0);
  const wxString path = dir_.File("first.json");
  Proposed proposed;
  // A report with no path has nowhere to be saved, so Save opens the file dialog. It proposes the
  // report name plus ".json".
  wxTEST_DIALOG(SendCommand(qvid::MenuSave), ExpectFile(path, wxID_OK, &proposed));
  EXPECT_EQ(proposed.name, "New report.json");
  ASSERT_TRUE(wxFileName::FileExists(path));
  EXPECT_EQ(report->path, path);
  EXPECT_EQ(Caption(0), "first.json");
  EXPECT_FALSE(frame_->IsReportModified(report));
  EXPECT_FALSE(SaveEnabled());
  EXPECT_EQ(RecentFiles(), std::vector<wxString>{path});

  // The file is read back through the model and not the frame. LoadFromFile returning 0 is what
  // the test takes as success.
  Quorvel reread("x");
  ASSERT_EQ(reread.LoadFromFile(path, ""), 0);
  EXPECT_EQ(reread.name, "New report");
  EXPECT_EQ(reread.sections.size(), 5u);

  // A second change saves to the same file without a dialog.
  report->name = "Renamed";
  // Changing name directly does not mark the report. SetReportModified is what enables Save again.
  frame_->SetReportModified(report, true);
  EXPECT_TRUE(SaveEnabled());
  // The report now has a path, so Save writes to it without any dialog.
  WithoutDialogs([&] { SendCommand(qvid::MenuSave); });
  ASSERT_EQ(reread.LoadFromFile(path, ""), 0);
  EXPECT_EQ(reread.name, "Renamed");
  EXPECT_FALSE(SaveEnabled());
}

// A report's preview and SQL tabs are titled after its file: they follow the
// name the first Save gives it and the one Save as gives it; the tabs of
// another report keep theirs.
TEST_F(DocumentsTest, PreviewAndSqlTabsFollowTheReportFileName) {
  const wxString other = dir_.File("other.json");
  WriteReportFile(other, "Other");
  OpenFile(other);
  {
    // ModalScript stays alive only for the two ShowPreview calls: one for other.json and one for
    // the new report.
    ModalScript generation;
    frame_->ShowPreview();
    SendCommand(qvid::MenuNew);
    frame_->ShowPreview();
  }
  SendCommand(qvid::SqlEditor);
  auto captions = [this] {
    std::vector<wxString> all;
    for (size_t i = 0; i < Notebook()->GetPageCount(); ++i) all.push_back(Caption(i));
    return all;
  };
  // The opened report's preview is titled with its file name, .json included. The unsaved report's
  // preview and SQL tabs use its name, "New report". The SQL tab drops the extension even after a
  // save.
  ASSERT_EQ(captions(), (std::vector<wxString>{"other.json", "Preview - other.json", "New report.json",
                                               "Preview - New report", "SQL - New report"}));

  wxTEST_DIALOG(SendCommand(qvid::MenuSave), ExpectFile(dir_.File("shop_report.json")));
  EXPECT_EQ(captions(), (std::vector<wxString>{"other.json", "Preview - other.json", "shop_report.json",
                                               "Preview - shop_report.json", "SQL - shop_report"}));

  // The typed "renamed.txt" becomes renamed.json, and all three tabs of this report follow it
  // while other.json's tabs stay as they were.
  wxTEST_DIALOG(SendCommand(qvid::MenuSaveAs), ExpectFile(dir_.File("renamed.txt")));
  EXPECT_EQ(captions(), (std::vector<wxString>{"other.json", "Preview - other.json", "renamed.json",
                                               "Preview - renamed.json", "SQL - renamed"}));
}

TEST_F(DocumentsTest, FirstSaveOfAReportNamedWithASlashProposesAPlainName) {
  SendCommand(qvid::MenuNew);
  // A slash cannot be part of a file name. The test expects it replaced by '_': "Q3/Sales" becomes
  // "Q3_Sales.json". The dialog is then cancelled, so nothing is written.
  ReportOf(0)->name = "Q3/Sales";
  Proposed proposed;
  wxTEST_DIALOG(SendCommand(qvid::MenuSave), ExpectFile("", wxID_CANCEL, &proposed));
  EXPECT_EQ(proposed.name, "Q3_Sales.json");
}

TEST_F(DocumentsTest, CancelledSaveDialogChangesNothing) {
  SendCommand(qvid::MenuNew);
  Quorvel* report = ReportOf(0);
  // A cancel leaves the path empty, the report still modified and the caption unchanged.
  wxTEST_DIALOG(SendCommand(qvid::MenuSave), ExpectFile("", wxID_CANCEL));
  EXPECT_TRUE(report->path.empty());
  EXPECT_TRUE(frame_->IsReportModified(report));
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(Caption(0), "New report.json");
}

struct SaveAsCase {
  // typed is what is entered in the dialog; written is the file that must exist afterwards.
  const char* typed;
  const char* written;
};

class SaveAsTest : public DocumentsTest, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAsTest, ForcesTheJsonExtension) {
  const wxString opened = dir_.File("orig.json");
  WriteReportFile(opened, "Orig");
  OpenFile(opened);
  Quorvel* report = ReportOf(0);
  Proposed proposed;
  wxTEST_DIALOG(SendCommand(qvid::MenuSaveAs), ExpectFile(dir_.File(GetParam().typed), wxID_OK, &proposed));
  // Save as starts in the report's folder with its file name.
  EXPECT_EQ(proposed.name, "orig.json");
  // Both sides go through DirName so a trailing separator on either folder does not make them
  // differ.
  EXPECT_EQ(wxFileName::DirName(proposed.folder).GetFullPath(),
            wxFileName::DirName(wxFileName(opened).GetPath()).GetFullPath());
  const wxString written = dir_.File(GetParam().written);
  EXPECT_TRUE(wxFileName::FileExists(written));
  EXPECT_EQ(report->path, written);
  EXPECT_EQ(Caption(0), GetParam().written);
  // The typed path is checked to be absent only when the extension was changed. For "copy.JSON"
  // both names are the same file.
  if (wxString(GetParam().typed) != GetParam().written) {
    EXPECT_FALSE(wxFileName::FileExists(dir_.File(GetParam().typed)));
  }
  EXPECT_EQ(RecentFiles().front(), written);
}

// ".txt" is replaced, a missing extension is added, and an upper-case ".JSON" is kept as typed.
INSTANTIATE_TEST_SUITE_P(Names, SaveAsTest,
                         ::testing::Values(SaveAsCase{"copy.txt", "copy.json"}, SaveAsCase{"copy", "copy.json"},
                                           SaveAsCase{"copy.JSON", "copy.JSON"}));

TEST_F(DocumentsTest, SaveAsAsksAgainWhenTheAddedExtensionHitsAnExistingFile) {
  SendCommand(qvid::MenuNew);
  Quorvel* report = ReportOf(0);
  const wxString existing = dir_.File("taken.json");
  WriteBytes(existing, "keep me");

  // The dialog asked about "taken.txt"; "taken.json" is asked about here.
  wxTEST_DIALOG(SendCommand(qvid::MenuSaveAs), ExpectFile(dir_.File("taken.txt")),
                ExpectMessage(wxNO, &shown_));
  // Only the overwrite question for taken.json is shown. Answering No leaves the existing bytes,
  // and the report stays pathless and modified.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Save report");
  EXPECT_TRUE(shown_[0].message.Contains(existing));
  EXPECT_TRUE(shown_[0].style & wxICON_WARNING);
  EXPECT_EQ(ReadBytes(existing), "keep me");
  EXPECT_TRUE(report->path.empty());
  EXPECT_TRUE(frame_->IsReportModified(report));

  // The same answer with Yes replaces "keep me" and makes taken.json the report's path, so the
  // report is no longer modified.
  wxTEST_DIALOG(SendCommand(qvid::MenuSaveAs), ExpectFile(dir_.File("taken.txt")),
                ExpectMessage(wxYES, &shown_));
  EXPECT_NE(ReadBytes(existing), "keep me");
  EXPECT_EQ(report->path, existing);
  EXPECT_FALSE(frame_->IsReportModified(report));
}

TEST_F(DocumentsTest, SaveOfAReportOpenedUnderAnotherExtensionWritesJsonBesideIt) {
  const wxString legacy = dir_.File("legacy.txt");
  WriteReportFile(legacy, "Legacy");
  const wxString twin = dir_.File("legacy.json");
  // Another file already has the .json name that a Save of legacy.txt would write to.
  WriteBytes(twin, "someone else's file");
  OpenFile(legacy);
  Quorvel* report = ReportOf(0);
  frame_->SetReportModified(report, true);

  // The .json twin exists: the plain Save asks before replacing it too.
  wxTEST_DIALOG(SendCommand(qvid::MenuSave), ExpectMessage(wxNO, &shown_));
  EXPECT_EQ(ReadBytes(twin), "someone else's file");
  EXPECT_EQ(report->path, legacy);
  EXPECT_TRUE(frame_->IsReportModified(report));

  // With the twin gone, Save writes legacy.json without asking. The report's path and caption
  // switch to it, while legacy.txt stays on disk.
  ASSERT_TRUE(wxRemoveFile(twin));
  WithoutDialogs([&] { SendCommand(qvid::MenuSave); });
  EXPECT_EQ(report->path, twin);
  EXPECT_EQ(Caption(0), "legacy.json");
  Quorvel reread("x");
  ASSERT_EQ(reread.LoadFromFile(twin, ""), 0);
  EXPECT_EQ(reread.name, "Legacy");
  EXPECT_TRUE(wxFileName::FileExists(legacy));  // the original stays
}

TEST_F(DocumentsTest, FailedSaveKeepsTheReportModifiedAndTheOldPath) {
  const wxString folder = dir_.File("gone-folder");
  ASSERT_TRUE(wxMkdir(folder));
  const wxString opened = wxFileName(folder, "kept.json").GetFullPath();
  WriteReportFile(opened, "Kept");
  OpenFile(opened);
  Quorvel* report = ReportOf(0);
  frame_->SetReportModified(report, true);
  // The folder goes away while the report is open.
  ASSERT_TRUE(wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE));
  wxTEST_DIALOG(SendCommand(qvid::MenuSave), ExpectMessage(wxOK, &shown_));
  ASSERT_EQ(shown_.size(), 1u);
  // The message must begin with the fixed text and the bracketed path and a newline, and be longer
  // than that. The check is only that some further detail follows.
  EXPECT_TRUE(shown_[0].message.StartsWith("Can't save report file. [" + opened + "]\n"));
  EXPECT_GT(shown_[0].message.length(), wxString("Can't save report file. [" + opened + "]\n").length());
  EXPECT_EQ(shown_[0].caption, "Save report");
  EXPECT_TRUE(shown_[0].style & wxICON_ERROR);
  EXPECT_EQ(report->path, opened);
  EXPECT_TRUE(frame_->IsReportModified(report));
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(Caption(0), "kept.json");
  // A failed save leaves the recent list as it was after the open.
  EXPECT_EQ(RecentFiles(), std::vector<wxString>{opened});
}

TEST_F(DocumentsTest, SavingOverAnOpenedFileReplacesItWhole) {
  const wxString path = dir_.File("whole.json");
  WriteReportFile(path, "Whole");
  OpenFile(path);
  const std::string before = ReadBytes(path);
  ReportOf(0)->name = "Whole, saved again";
  frame_->SetReportModified(ReportOf(0), true);
  WithoutDialogs([&] { SendCommand(qvid::MenuSave); });
  EXPECT_NE(ReadBytes(path), before);
  // No temporary file is left beside it.
  wxArrayString files;
  wxDir::GetAllFiles(wxFileName(path).GetPath(), &files, "*", wxDIR_FILES);
  files.Sort();
  // quorvels.conf from SetUp lives in the same test folder, so exactly two files are expected. Any
  // file left over from the save would make three.
  ASSERT_EQ(files.size(), 2u);  // the settings file and the report
  EXPECT_TRUE(files.Index(path) != wxNOT_FOUND);
}

TEST_F(DocumentsTest, ClosePromptCancelKeepsTheTab) {
  SendCommand(qvid::MenuNew);
  Quorvel* report = ReportOf(0);
  // Cancel at the close prompt leaves the tab open.
  wxTEST_DIALOG(PressTabClose(0), ExpectMessage(wxCANCEL, &shown_));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].message, "Save changes before closing?\nNew report");
  EXPECT_EQ(shown_[0].caption, "Unsaved changes");
  EXPECT_EQ(shown_[0].yesLabel, "Save");
  EXPECT_EQ(shown_[0].noLabel, "Discard");
  EXPECT_TRUE(shown_[0].style & wxCANCEL);
  EXPECT_TRUE(shown_[0].style & wxICON_WARNING);
  // Yielding lets any deferred close run before the page count is checked.
  wxYield();
  ASSERT_EQ(Notebook()->GetPageCount(), 1u);
  EXPECT_EQ(ReportOf(0), report);
  EXPECT_TRUE(frame_->IsReportModified(report));
  EXPECT_TRUE(SaveEnabled());
}

TEST_F(DocumentsTest, ClosePromptDiscardClosesWithoutWriting) {
  SendCommand(qvid::MenuNew);
  // Discard closes the tab without writing anything, so no file appears in the recent list.
  wxTEST_DIALOG(PressTabClose(0), ExpectMessage(wxNO, &shown_));
  EXPECT_EQ(Notebook()->GetPageCount(), 0u);
  EXPECT_TRUE(frame_->GetModifiedReports().empty());
  EXPECT_EQ(frame_->GetCurrentDesignPage(), nullptr);
  EXPECT_FALSE(SaveEnabled());
  EXPECT_FALSE(SaveAsEnabled());
  EXPECT_TRUE(RecentFiles().empty());
}

TEST_F(DocumentsTest, ClosePromptSaveWritesTheFileFirst) {
  const wxString path = dir_.File("edited.json");
  WriteReportFile(path, "Before");
  OpenFile(path);
  ReportOf(0)->name = "After";
  frame_->SetReportModified(ReportOf(0), true);
  // The report has a path, so Yes saves to it without a file dialog before the tab closes. The
  // prompt names the file here, while an unsaved report is named by its report name.
  wxTEST_DIALOG(PressTabClose(0), ExpectMessage(wxYES, &shown_));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].message, "Save changes before closing?\nedited.json");
  EXPECT_EQ(Notebook()->GetPageCount(), 0u);
  Quorvel reread("x");
  ASSERT_EQ(reread.LoadFromFile(path, ""), 0);
  EXPECT_EQ(reread.name, "After");
}

TEST_F(DocumentsTest, ClosePromptGoesThroughTheMessageHookWhenOneIsSet) {
  SendCommand(qvid::MenuNew);
  std::vector<wxString> asked;
  int answer = wxCANCEL;
  // With a handler set, the frame calls it with message, caption and style instead of showing a
  // dialog, and uses its return value as the answer.
  QuorvelsFrame::SetMessageBoxHandler([&](const wxString& message, const wxString& caption, long) {
    asked.push_back(caption + ": " + message);
    return answer;
  });
  // WithoutDialogs proves that no real dialog appeared.
  WithoutDialogs([&] { PressTabClose(0); });
  EXPECT_EQ(Notebook()->GetPageCount(), 1u);
  answer = wxNO;
  WithoutDialogs([&] { PressTabClose(0); });
  // Cleared before the checks so later code in this test gets real dialogs again; SetUp clears it
  // too.
  QuorvelsFrame::SetMessageBoxHandler(nullptr);
  EXPECT_EQ(Notebook()->GetPageCount(), 0u);
  EXPECT_EQ(asked, (std::vector<wxString>(2, "Unsaved changes: Save changes before closing?\nNew report")));
}

TEST_F(DocumentsTest, ClosePromptSaveWithACancelledDialogKeepsTheTab) {
  SendCommand(qvid::MenuNew);
  // Yes leads to the file dialog for the unsaved report. Cancelling it leaves the tab and its
  // modified flag.
  wxTEST_DIALOG(PressTabClose(0), ExpectMessage(wxYES, &shown_), ExpectFile("", wxID_CANCEL));
  wxYield();
  EXPECT_EQ(Notebook()->GetPageCount(), 1u);
  EXPECT_TRUE(frame_->IsReportModified(ReportOf(0)));
}

// A report with a subreport, its subreport tab and a preview-like tab.
class DependentTabsTest : public DocumentsTest {
 protected:
  // Leaves three tabs: 0 is parent.json, 1 is the subreport tab opened through OpenReportTab, and
  // 2 is a LinkedPage added without selecting it. The ASSERTs here return only from this helper.
  void OpenWithDependents() {
    const wxString path = dir_.File("parent.json");
    WriteReportFile(path, "Parent", true);
    OpenFile(path);
    parent_ = ReportOf(0);
    ASSERT_TRUE(parent_);
    ASSERT_EQ(parent_->subReports.size(), 1u);
    sub_ = parent_->subReports[0];
    frame_->OpenReportTab(sub_);  // what the canvas asks for
    ASSERT_EQ(Notebook()->GetPageCount(), 2u);
    preview_ = new LinkedPage(Notebook(), parent_);
    Notebook()->AddPage(preview_, "Preview", false);
  }
  // None of these is owned by the fixture; the frame and its tabs hold them.
  Quorvel* parent_ = nullptr;
  Quorvel* sub_ = nullptr;
  LinkedPage* preview_ = nullptr;
};

TEST_F(DependentTabsTest, SubreportTabWorksOnItsParent) {
  OpenWithDependents();
  EXPECT_EQ(Caption(1), "Subreport: Sub");
  EXPECT_EQ(ReportOf(1), sub_);
  EXPECT_FALSE(Page(1)->ownsReport);
  EXPECT_EQ(CurrentReport(), sub_);
  // The subreport resolves to its parent as its root report.
  EXPECT_EQ(frame_->ResolveRootReport(sub_), parent_);
  EXPECT_FALSE(SaveEnabled());

  // An edit in the subreport marks its parent; Save on the subreport tab
  // saves the parent and keeps the captions.
  frame_->SetReportModified(sub_, true);
  EXPECT_TRUE(frame_->IsReportModified(parent_));
  // The modified flag is kept on the root, parent_, and not on the subreport itself.
  EXPECT_FALSE(frame_->IsReportModified(sub_));
  EXPECT_TRUE(SaveEnabled());
  WithoutDialogs([&] { SendCommand(qvid::MenuSave); });
  EXPECT_FALSE(frame_->IsReportModified(parent_));
  EXPECT_FALSE(SaveEnabled());
  EXPECT_EQ(Caption(0), "parent.json");
  EXPECT_EQ(Caption(1), "Subreport: Sub");

  // Closing the subreport tab asks nothing and leaves the parent modified.
  frame_->SetReportModified(sub_, true);
  WithoutDialogs([&] { PressTabClose(1); });
  ASSERT_EQ(Notebook()->GetPageCount(), 2u);
  EXPECT_EQ(ReportOf(0), parent_);
  // Closing a subreport tab closes only the view. The subreport stays in its parent.
  EXPECT_EQ(parent_->subReports[0], sub_);  // not deleted with its tab
  EXPECT_TRUE(frame_->IsReportModified(parent_));
}

TEST_F(DependentTabsTest, SaveFollowsTheSelectedDesignTabAndStaysOverAPreview) {
  OpenWithDependents();
  // The new report becomes tab 3, after the parent, the subreport and the preview.
  SendCommand(qvid::MenuNew);  // tab 3, modified
  EXPECT_TRUE(SaveEnabled());
  Notebook()->SetSelection(0);  // the opened report, unmodified
  EXPECT_EQ(frame_->GetCurrentDesignPage(), Page(0));
  EXPECT_FALSE(SaveEnabled());
  Notebook()->SetSelection(3);
  EXPECT_TRUE(SaveEnabled());
  // A preview in front keeps the last design tab current.
  Notebook()->SetSelection(2);
  EXPECT_EQ(frame_->GetCurrentDesignPage(), Page(3));
  EXPECT_TRUE(SaveEnabled());
  EXPECT_TRUE(SaveAsEnabled());
}

TEST_F(DependentTabsTest, ClosingTheReportTabClosesItsDependentTabs) {
  OpenWithDependents();
  SendCommand(qvid::MenuNew);  // another report, which stays
  ASSERT_EQ(Notebook()->GetPageCount(), 4u);
  Notebook()->SetSelection(2);  // the preview
  // The report tab is closed while the preview is selected. The tabs go only after further events
  // run, so the page count is awaited.
  WithoutDialogs([&] { PressTabClose(0); });
  ASSERT_TRUE(testsupport::WaitForEvents([this] { return Notebook()->GetPageCount() == 1; }));
  EXPECT_EQ(Caption(0), "New report.json");
  EXPECT_EQ(frame_->GetCurrentDesignPage(), Page(0));
  EXPECT_TRUE(SaveEnabled());
  EXPECT_TRUE(SaveAsEnabled());
}

TEST_F(DependentTabsTest, LastDesignTabClosingDisablesTheCommands) {
  OpenWithDependents();
  WithoutDialogs([&] { PressTabClose(0); });
  ASSERT_TRUE(testsupport::WaitForEvents([this] { return Notebook()->GetPageCount() == 0; }));
  EXPECT_EQ(frame_->GetCurrentDesignPage(), nullptr);
  EXPECT_FALSE(SaveEnabled());
  EXPECT_FALSE(SaveAsEnabled());
  // With no design tab left, the Preview tool is disabled along with Save and Save as.
  EXPECT_FALSE(frame_->GetMainToolBar()->GetToolEnabled(qvid::ToolPreview));
}

TEST_F(DependentTabsTest, CancelKeepsTheDependentTabs) {
  OpenWithDependents();
  frame_->SetReportModified(parent_, true);
  wxTEST_DIALOG(PressTabClose(0), ExpectMessage(wxCANCEL, &shown_));
  // Several yields give any deferred close its chance; all three tabs must remain.
  for (int i = 0; i < 5; ++i) wxYield();
  EXPECT_EQ(Notebook()->GetPageCount(), 3u);
  EXPECT_TRUE(frame_->IsReportModified(parent_));
}

TEST_F(DependentTabsTest, DeferredCloseSkipsTabsThatAreAlreadyGone) {
  OpenWithDependents();
  WithoutDialogs([&] { PressTabClose(0); });
  // Before the deferred call runs, the user closes the preview.
  ASSERT_EQ(Notebook()->GetPageCount(), 3u);
  PressTabClose(2);
  ASSERT_EQ(Notebook()->GetPageCount(), 2u);
  ASSERT_TRUE(testsupport::WaitForEvents([this] { return Notebook()->GetPageCount() == 0; }));
  EXPECT_EQ(frame_->GetCurrentDesignPage(), nullptr);
}

TEST_F(DependentTabsTest, WindowClosedBeforeTheDeferredCallRuns) {
  OpenWithDependents();
  WithoutDialogs([&] { PressTabClose(0); });
  // Quit is sent while the deferred close is still queued.
  SendCommand(qvid::MenuQuit);
  EXPECT_TRUE(frame_->IsClosing());
  wxTheApp->ProcessIdle();
  frame_ = nullptr;  // destroyed by the close, with its queued call
  // The yields give any leftover queued call a chance to run after the frame is gone. The test
  // checks nothing beyond no assert failing.
  for (int i = 0; i < 5; ++i) wxYield();
}

TEST_F(DocumentsTest, QuitAsksAboutEachModifiedReportInTabOrder) {
  SendCommand(qvid::MenuNew);
  SendCommand(qvid::MenuNew);
  Quorvel* first = ReportOf(0);
  Quorvel* second = ReportOf(1);
  // Renamed so that the two prompts can be told apart.
  second->name = "Second";

  // Discard the first, cancel at the second: the window stays.
  wxTEST_DIALOG(SendCommand(qvid::MenuQuit), ExpectMessage(wxNO, &shown_), ExpectMessage(wxCANCEL, &shown_));
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].message, "Save changes before closing?\nNew report");
  EXPECT_EQ(shown_[1].message, "Save changes before closing?\nSecond");
  EXPECT_FALSE(frame_->IsClosing());
  // Discard clears the first report's modified flag even though the window stays open.
  EXPECT_FALSE(frame_->IsReportModified(first));
  EXPECT_TRUE(frame_->IsReportModified(second));
  EXPECT_EQ(Notebook()->GetPageCount(), 2u);

  // Next time only the second is asked about; saving it lets the window close.
  const wxString path = dir_.File("second.json");
  // Yes on a report without a path leads to the file dialog, answered with path. The count of 3
  // shows that only one prompt was shown this time.
  wxTEST_DIALOG(SendCommand(qvid::MenuQuit), ExpectMessage(wxYES, &shown_), ExpectFile(path));
  EXPECT_EQ(shown_.size(), 3u);
  EXPECT_TRUE(frame_->IsClosing());
  wxTheApp->ProcessIdle();
  frame_ = nullptr;  // destroyed by the close
  EXPECT_TRUE(wxFileName::FileExists(path));
}

TEST_F(DocumentsTest, ClosingTheWindowDeletesEachOwnedReportAfterThePagesShowingIt) {
  bool deleted = false;
  // Starts true, so it can only end false if the preview's destructor ran and saw the report not
  // yet deleted.
  bool deletedBeforePreview = true;
  auto* report = new TrackedReport("Tracked", &deleted);
  report->sections.push_back(new QuorvelSection("Details", 50, 0, SectionKind::Details, true, 0, *wxWHITE, "", ""));
  // The frame is given the report directly. The test name holds it to delete the report when the
  // window goes.
  frame_->OpenReportTab(report, "tracked.json");
  Notebook()->AddPage(new LinkedPage(Notebook(), report, &deleted, &deletedBeforePreview), "Preview", false);
  frame_->SetReportModified(report, true);
  // Destroyed without a close (as at program end): nothing is asked.
  WithoutDialogs([&] {
    frame_->Destroy();
    wxTheApp->ProcessIdle();
  });
  frame_ = nullptr;
  EXPECT_TRUE(deleted);
  // false here means the report was deleted only after the preview page was destroyed.
  EXPECT_FALSE(deletedBeforePreview);
}

TEST_F(DocumentsTest, RecentEntryOpensItsReport) {
  const wxString older = dir_.File("older.json");
  const wxString newer = dir_.File("newer.json");
  WriteReportFile(older, "Older");
  WriteReportFile(newer, "Newer");
  OpenFile(older);
  OpenFile(newer);
  EXPECT_EQ(RecentFiles(), (std::vector<wxString>{newer, older}));
  // RecentFirst + 1 is the second entry, older.json, since the newest entry comes first.
  WithoutDialogs([&] { SendCommand(qvid::RecentFirst + 1); });
  ASSERT_EQ(Notebook()->GetPageCount(), 3u);
  EXPECT_EQ(Caption(2), "older.json");
  EXPECT_EQ(ReportOf(2)->name, "Older");
  // Opening through the recent entry moves older.json to the front.
  EXPECT_EQ(RecentFiles(), (std::vector<wxString>{older, newer}));
}

TEST_F(DocumentsTest, RecentEntryWhoseFileIsGoneIsRemovedWithAMessage) {
  const wxString kept = dir_.File("kept.json");
  const wxString gone = dir_.File("gone.json");
  WriteReportFile(kept, "Kept");
  WriteReportFile(gone, "Gone");
  OpenFile(kept);
  OpenFile(gone);
  // The higher index is closed first so index 0 still names the remaining tab. Both reports are
  // unmodified, so no prompt is shown.
  PressTabClose(1);
  PressTabClose(0);
  ASSERT_EQ(Notebook()->GetPageCount(), 0u);
  ASSERT_TRUE(wxRemoveFile(gone));
  ASSERT_EQ(frame_->GetRecentFilesMenu()->GetMenuItemCount(), 2u);

  // RecentFirst is the newest entry, gone.json, which was opened last.
  wxTEST_DIALOG(SendCommand(qvid::RecentFirst), ExpectMessage(wxOK, &shown_));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].message, "The recent report file no longer exists.\n" + gone);
  EXPECT_EQ(shown_[0].caption, "Open recent");
  EXPECT_TRUE(shown_[0].style & wxICON_WARNING);
  EXPECT_EQ(Notebook()->GetPageCount(), 0u);
  EXPECT_EQ(RecentFiles(), std::vector<wxString>{kept});
  EXPECT_EQ(frame_->GetRecentFilesMenu()->GetMenuItemCount(), 1u);
  wxConfigBase* config = wxConfigBase::Get(false);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Read("/RecentFiles/file1"), kept);
  // After the removal only kept.json is left, now as file1, and no file2 entry remains.
  EXPECT_TRUE(config->Read("/RecentFiles/file2").empty());
}

}  // namespace
