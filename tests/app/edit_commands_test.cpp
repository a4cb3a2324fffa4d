// The main window's Edit, Align and View commands, sent as the menus send
// them: the status texts, zoom steps, Select all in section, the design tab
// they act on, and the property page after an Undo takes its element away.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app_report_builder.h"
#include "app/command_ids.h"
#include "app/output_commands.h"
#include "app/quorvels_frame.h"
#include "app/preview/report_preview_page.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "modal_script.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "shown_frame_fixture.h"
#include "support/event_wait.h"

namespace {

constexpr const char* kAlignMessage = "Select at least two objects in one section to align them.";

class EditCommandsTest : public ShownFrameTest {
 protected:
  void Send(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }
  wxString Status() const { return frame_->GetStatusBar()->GetStatusText(0); }
  MyCanvas* Canvas() const {
    MyScrolledWindow* page = frame_->GetCurrentDesignPage();
    return page ? page->canvas : nullptr;
  }

  // A design tab on a report with a header and a details band holding a, b, c.
  Quorvel* OpenEditingReport(const char* title = "edit.json") {
    auto* report = new Quorvel(title);
    apptest::AddSection(*report, "ReportHeader", SectionKind::ReportHeader, 100);
    apptest::AddSection(*report, "Details", SectionKind::Details, 120);
    QuorvelSection* details = report->sections.back();
    apptest::AddShape(details, ShapeKind::Label, "a", 10, 40);
    apptest::AddShape(details, ShapeKind::Label, "b", 100, 60);
    apptest::AddShape(details, ShapeKind::Frame, "c", 300, 20);
    frame_->OpenReportTab(report, title);
    wxTheApp->ProcessIdle();
    return report;
  }
  // Opens the Edit menu by its mnemonic, as a user does, and tells whether
  // Paste shows enabled there; the menu is closed again.
  bool PasteOfferedInEditMenu() {
    wxMenu* edit = frame_->GetMenuBar()->GetMenu(1);
    bool open = false, closed = false;
    auto opened = [&](wxMenuEvent& event) {
      open = open || event.GetMenu() == edit;
      event.Skip();
    };
    auto ended = [&](wxMenuEvent& event) {
      closed = closed || event.GetMenu() == edit;
      event.Skip();
    };
    frame_->Bind(wxEVT_MENU_OPEN, opened);
    frame_->Bind(wxEVT_MENU_CLOSE, ended);
    wxUIActionSimulator keys;
    // Keys go to the window under the pointer: there is no window manager.
    keys.MouseMove(frame_->GetScreenRect().GetPosition() + wxPoint(300, 300));
    wxYield();
    keys.Char('e', wxMOD_ALT);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return open; })) << "the Edit menu did not open";
    // Read once the opening went through the window, which updates the items.
    const bool offered = edit->IsEnabled(qvid::MenuPaste);
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return closed; })) << "the Edit menu did not close";
    frame_->Unbind(wxEVT_MENU_OPEN, opened);
    frame_->Unbind(wxEVT_MENU_CLOSE, ended);
    return offered;
  }
  DragShape* Shape(const Quorvel* report, const wxString& name) const {
    for (const QuorvelSection* section : report->sections) {
      for (DragShape* shape : section->shapes) {
        if (shape->name == name) return shape;
      }
    }
    return nullptr;
  }
};

TEST_F(EditCommandsTest, WithoutAReportEveryCommandDoesNothing) {
  frame_->SetStatusText("untouched", 0);
  for (int id : {qvid::MenuUndo, qvid::MenuRedo, qvid::MenuCut, qvid::MenuCopy, qvid::MenuPaste, qvid::MenuDelete,
                 qvid::MenuSelectAll, qvid::MenuCopyFormat, qvid::MenuPasteFormat, qvid::MenuZoomIn,
                 qvid::MenuZoomOut, qvid::MenuZoomActual}) {
    Send(id);
  }
  for (int mode = 0; mode < qvid::kAlignCount; ++mode) Send(qvid::AlignFirst() + mode);
  EXPECT_EQ(Status(), "untouched");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(EditCommandsTest, EmptyHistoriesSayNothingToUndoOrRedo) {
  frame_->NewReport();
  ASSERT_NE(Canvas(), nullptr);
  Send(qvid::MenuUndo);
  EXPECT_EQ(Status(), "Nothing to undo.");
  Send(qvid::MenuRedo);
  EXPECT_EQ(Status(), "Nothing to redo.");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(EditCommandsTest, ZoomStepsResetAndClamp) {
  frame_->NewReport();
  MyCanvas* canvas = Canvas();
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(canvas->zoom, 1.0);
  for (int i = 0; i < 3; ++i) Send(qvid::MenuZoomIn);
  EXPECT_DOUBLE_EQ(canvas->zoom, 1.953125);
  Send(qvid::MenuZoomActual);
  EXPECT_EQ(canvas->zoom, 1.0);
  for (int i = 0; i < 10; ++i) Send(qvid::MenuZoomOut);
  EXPECT_DOUBLE_EQ(canvas->zoom, 0.25);
  Send(qvid::MenuZoomOut);
  EXPECT_DOUBLE_EQ(canvas->zoom, 0.25);
  for (int i = 0; i < 20; ++i) Send(qvid::MenuZoomIn);
  EXPECT_DOUBLE_EQ(canvas->zoom, 4.0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(EditCommandsTest, SelectAllInSectionTakesTheSelectedOrTheFocusedSection) {
  Quorvel* report = OpenEditingReport();
  MyCanvas* canvas = Canvas();
  QuorvelSection* header = report->sections[0];
  QuorvelSection* details = report->sections[1];

  // Neither a selected section nor a focused element: nothing changes.
  ASSERT_EQ(canvas->selectedSection, nullptr);
  Send(qvid::MenuSelectAll);
  EXPECT_TRUE(canvas->selection.empty());
  EXPECT_EQ(canvas->focusedShape, nullptr);

  // The focused element's section.
  canvas->SelectOnly(Shape(report, "a"));
  Send(qvid::MenuSelectAll);
  EXPECT_EQ(canvas->selection, details->shapes);
  EXPECT_EQ(canvas->focusedShape, Shape(report, "c"));

  // A selected section wins over the focused element's, even an empty one.
  canvas->SelectOnly(Shape(report, "b"));
  canvas->selectedSection = header;
  Send(qvid::MenuSelectAll);
  EXPECT_TRUE(canvas->selection.empty());
  EXPECT_EQ(canvas->focusedShape, nullptr);
  canvas->selectedSection = details;
  Send(qvid::MenuSelectAll);
  EXPECT_EQ(canvas->selection, details->shapes);
  EXPECT_EQ(canvas->focusedShape, Shape(report, "c"));
}

TEST_F(EditCommandsTest, AlignCommandsMoveTheSelectionOrSayWhy) {
  Quorvel* report = OpenEditingReport();
  MyCanvas* canvas = Canvas();
  DragShape* a = Shape(report, "a");
  DragShape* b = Shape(report, "b");
  canvas->selection = {a, b};
  canvas->focusedShape = a;

  // Two elements do not distribute (three are needed): nothing moves.
  Send(qvid::AlignFirst() + 9);
  EXPECT_EQ(Status(), kAlignMessage);
  EXPECT_EQ(a->x, 10);
  EXPECT_EQ(b->x, 100);

  frame_->SetStatusText("", 0);
  Send(qvid::AlignFirst() + 1);  // Align right to a: 10 + 40 - 60
  EXPECT_EQ(b->x, 0) << "raised to 0 from -10";
  EXPECT_EQ(a->x, 10);
  EXPECT_EQ(Status(), "");
  Send(qvid::MenuUndo);
  EXPECT_EQ(b->x, 100);

  // One element alone aligns with nothing.
  canvas->SelectOnly(a);
  Send(qvid::AlignFirst() + 0);
  EXPECT_EQ(Status(), kAlignMessage);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(EditCommandsTest, ClipboardAndFormatCommandsReachTheCanvas) {
  Quorvel* report = OpenEditingReport();
  MyCanvas* canvas = Canvas();
  QuorvelSection* header = report->sections[0];
  QuorvelSection* details = report->sections[1];
  DragShape* a = Shape(report, "a");
  DragShape* c = Shape(report, "c");
  a->textColor = *wxRED;
  canvas->SelectOnly(a);
  Send(qvid::MenuCopy);
  // The copy's own x, y (10, 10) read as a page point lie in the header.
  Send(qvid::MenuPaste);
  ASSERT_EQ(header->shapes.size(), 1u);
  EXPECT_EQ(header->shapes.back()->name, "a");
  EXPECT_EQ(details->shapes.size(), 3u);

  Send(qvid::MenuCopyFormat);
  canvas->SelectOnly(c);
  Send(qvid::MenuPasteFormat);
  EXPECT_EQ(c->width, 40);
  EXPECT_EQ(c->textColor, *wxRED);

  Send(qvid::MenuCut);
  EXPECT_EQ(details->shapes.size(), 2u);
  EXPECT_EQ(frame_->GetPropertyInspector()->GetPageName(), kReportPageName);
  canvas->SelectOnly(a);
  Send(qvid::MenuDelete);
  EXPECT_EQ(details->shapes.size(), 1u);
  Send(qvid::MenuUndo);
  EXPECT_EQ(details->shapes.size(), 2u);
  EXPECT_TRUE(messages_.empty());
}

// Each design tab has a clipboard of its own: Paste is offered only while the
// current tab's holds an element, and Ctrl+V pastes a copy made after the menu
// last showed Paste greyed.
TEST_F(EditCommandsTest, PasteIsOfferedOnlyWithSomethingInThisTabsClipboard) {
  Quorvel* first = OpenEditingReport("first.json");
  MyScrolledWindow* firstPage = frame_->GetCurrentDesignPage();
  Quorvel* second = OpenEditingReport("second.json");
  MyScrolledWindow* secondPage = frame_->GetCurrentDesignPage();
  ASSERT_NE(firstPage, secondPage);
  EXPECT_FALSE(PasteOfferedInEditMenu());

  secondPage->canvas->SelectOnly(Shape(second, "a"));
  Send(qvid::MenuCopy);
  EXPECT_TRUE(PasteOfferedInEditMenu());

  wxAuiNotebook* notebook = frame_->GetNotebook();
  notebook->SetSelection(notebook->GetPageIndex(firstPage));
  ASSERT_EQ(frame_->GetCurrentDesignPage(), firstPage);
  EXPECT_FALSE(PasteOfferedInEditMenu()) << "the copy belongs to the other tab";

  firstPage->canvas->SelectOnly(Shape(first, "b"));
  Send(qvid::MenuCopy);
  QuorvelSection* header = first->sections[0];
  firstPage->canvas->SetFocus();
  wxUIActionSimulator().Char('v', wxMOD_CONTROL);
  EXPECT_TRUE(testsupport::WaitForEvents([&] { return header->shapes.size() == 1; })) << "Ctrl+V did not paste";
  EXPECT_FALSE(PasteOfferedInEditMenu()) << "a Paste empties the clipboard";
  EXPECT_TRUE(messages_.empty());
}

TEST_F(EditCommandsTest, UndoActsOnTheLastDesignTabBehindAPreview) {
  const std::string db = apptest::MakeRowsDatabase(folder_, "rows.db", 5);
  Quorvel* first = OpenEditingReport("first.json");
  Quorvel* report = apptest::MakeRowsReport(db).release();
  MyScrolledWindow* page = frame_->OpenReportTab(report, "rows.json");
  MyCanvas* canvas = page->canvas;
  DragShape* marker = Shape(report, "marker");
  ASSERT_NE(marker, nullptr);
  const int x = marker->x;
  canvas->SelectOnly(marker);
  canvas->BeginGeometryChange();
  marker->x += 25;
  canvas->EndGeometryChange();

  ModalScript script;
  ReportPreviewPage* preview = ShowReportPreview(frame_, report);
  ASSERT_NE(preview, nullptr);
  wxAuiNotebook* notebook = frame_->GetNotebook();
  ASSERT_EQ(notebook->GetPage(static_cast<size_t>(notebook->GetSelection())), preview);
  ASSERT_EQ(frame_->GetCurrentDesignPage(), page);

  Send(qvid::MenuUndo);
  EXPECT_EQ(marker->x, x);
  Send(qvid::MenuUndo);
  EXPECT_EQ(Status(), "Nothing to undo.");
  EXPECT_EQ(Shape(first, "a")->x, 10) << "the other design tab is not touched";
  EXPECT_TRUE(messages_.empty());
}

TEST_F(EditCommandsTest, UndoTakingTheShownElementAwayLeavesItsPage) {
  Quorvel* report = OpenEditingReport();
  MyCanvas* canvas = Canvas();
  QuorvelSection* details = report->sections[1];
  PropertyInspector* inspector = frame_->GetPropertyInspector();

  // An insertion, its page shown, then undone.
  canvas->SnapshotShapeList();
  DragShape* added = apptest::AddShape(details, ShapeKind::Label, "added", 500, 40);
  canvas->RecordAddedShapes();
  frame_->ShowElementProperties(added);
  ASSERT_EQ(inspector->GetPageName(), kShapePageName);
  Send(qvid::MenuUndo);
  EXPECT_EQ(details->shapes.size(), 3u);
  EXPECT_EQ(inspector->GetPageName(), kReportPageName);

  // Redo puts it back; a page of another element stays.
  frame_->ShowElementProperties(Shape(report, "b"));
  Send(qvid::MenuRedo);
  EXPECT_EQ(details->shapes.size(), 4u);
  EXPECT_EQ(inspector->GetPageName(), kShapePageName);
  EXPECT_EQ(inspector->GetCurrentElement(), Shape(report, "b"));

  // A redone deletion of the shown element goes to the selected section's page.
  canvas->SelectOnly(added);
  Send(qvid::MenuDelete);
  Send(qvid::MenuUndo);
  frame_->ShowElementProperties(added);
  canvas->selectedSection = details;
  Send(qvid::MenuRedo);
  EXPECT_EQ(details->shapes.size(), 3u);
  EXPECT_EQ(inspector->GetPageName(), kSectionPageName);
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
