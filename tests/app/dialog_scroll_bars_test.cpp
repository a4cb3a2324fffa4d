// Every dialog and popup of the program with a scrolled window keeps its
// scroll bars shown, as the main window does. GTK's overlay bars fade in
// over a scrolled window at every move of the pointer and out again seconds
// later, and each frame of a fade draws the bars and what lies under them:
// five moves over the formula editor's text cost the program a third of a
// processor for four seconds.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/odcombo.h>
#include <wx/propgrid/manager.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

#include "app/about_box.h"
#include "app/data_preview_dialog.h"
#include "app/report_check_dialog.h"
#include "app/report_generation.h"
#include "app_report_builder.h"
#include "inspector/formula_editor_dialog.h"
#include "inspector/label_editor_dialog.h"
#include "inspector/long_text_property.h"
#include "modal_script.h"
#include "shown_frame_fixture.h"
#include "support/case_names.h"
#include "support/event_wait.h"
#include "support/idle_paints.h"
#include "support/processor_time.h"
#include "support/scroll_bars_look.h"

namespace {

using testsupport::WaitForEvents;

// Off every window, which the display's centre holds.
const wxPoint kAway(1590, 1190);

// The first window under the window, itself included, of that kind.
template <typename Kind>
Kind* FindKind(wxWindow* window) {
  if (auto* found = dynamic_cast<Kind*>(window)) return found;
  for (wxWindow* child : window->GetChildren()) {
    if (Kind* found = FindKind<Kind>(child)) return found;
  }
  return nullptr;
}

// The innermost window under the window, itself included, that holds the
// point of the screen: the one that sees the pointer there.
wxWindow* WindowAt(wxWindow* window, const wxPoint& screen) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsShownOnScreen() && child->GetScreenRect().Contains(screen)) return WindowAt(child, screen);
  }
  return window;
}

wxString Lines(const char* line, int count) {
  wxString text;
  for (int i = 1; i <= count; ++i) text += wxString::Format("%s %d\n", line, i);
  return text;
}

// A dialog as its command makes it, and, once it shows, the scrolled window
// of it (or of a popup it opens) that the pointer moves over.
struct DialogCase {
  const char* what;
  std::function<wxDialog*(wxWindow* parent, Quorvel& report)> make;
  std::function<wxWindow*(wxDialog* shown)> scrolled;
};

const DialogCase kDialogs[] = {
    {"the Data preview's rows",
     [](wxWindow* parent, Quorvel& report) { return MakeDataPreviewDialog(parent, report).release(); },
     [](wxDialog* dialog) { return dialog->FindWindow("listCtrl"); }},
    {"the formula editor's catalogue",
     [](wxWindow* parent, Quorvel& report) {
       auto* dialog = new FormulaEditorDialog(parent, &report, "return 1");
       dialog->GetSymbolTree()->ExpandAll();
       return dialog;
     },
     [](wxDialog* dialog) { return static_cast<FormulaEditorDialog*>(dialog)->GetSymbolTree(); }},
    {"the formula editor's text",
     [](wxWindow* parent, Quorvel& report) {
       return new FormulaEditorDialog(parent, &report, Lines("x = x + 1 --", 200) + "return x");
     },
     [](wxDialog* dialog) { return static_cast<FormulaEditorDialog*>(dialog)->GetEditor(); }},
    {"the formula editor's completion list",
     [](wxWindow* parent, Quorvel& report) { return new FormulaEditorDialog(parent, &report, "return "); },
     [](wxDialog* dialog) -> wxWindow* {
       wxStyledTextCtrl* editor = static_cast<FormulaEditorDialog*>(dialog)->GetEditor();
       editor->SetFocus();
       editor->DocumentEnd();
       wxKeyEvent key(wxEVT_KEY_DOWN);
       key.m_keyCode = WXK_SPACE;
       key.m_controlDown = true;
       key.SetEventObject(editor);
       editor->ProcessWindowEvent(key);
       wxVListBox* list = nullptr;
       if (!WaitForEvents([&] { return (list = FindKind<wxVListBox>(editor)) && list->IsShownOnScreen(); }))
         return nullptr;
       return list;
     }},
    {"the label editor's text, once it scrolls",
     [](wxWindow* parent, Quorvel&) { return new LabelEditorDialog(parent, Lines("a line of the label", 40)); },
     [](wxDialog* dialog) { return static_cast<LabelEditorDialog*>(dialog)->GetTextCtrl(); }},
    {"the report check's problems",
     [](wxWindow* parent, Quorvel&) -> wxDialog* {
       std::vector<ReportProblem> problems(40);
       for (size_t i = 0; i < problems.size(); ++i) problems[i].message = wxString::Format("problem %zu", i + 1);
       return MakeProblemChoiceDialog(parent, problems).release();
     },
     [](wxDialog* dialog) { return FindKind<wxListBox>(dialog); }},
    {"the About box's details",
     [](wxWindow* parent, Quorvel&) { return CreateAboutDialog(parent, Lines("detail", 40)); },
     [](wxDialog* dialog) { return dialog->FindWindow("text"); }},
};

// The real main window and a report of 200 rows prepared, for a dialog over
// them.
class DialogPointerTest : public ShownFrameTest {
 protected:
  void SetUp() override {
    ShownFrameTest::SetUp();
    pointer_.MouseMove(kAway);
    report_ = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder_, "rows.db", 200));
    ModalScript script;
    ASSERT_TRUE(EnsureReportDataPrepared(report_.get(), frame_, false));
  }
  void TearDown() override {
    pointer_.MouseMove(kAway);
    wxTheApp->Yield(true);
    report_.reset();
    ShownFrameTest::TearDown();
  }

  // The pointer coming from the dialog's corner, away from its scrolled
  // windows: the dialog has the keyboard from then on, as it has when shown.
  static wxPoint Corner(wxDialog* dialog) { return dialog->ClientToScreen(wxPoint(2, dialog->GetClientSize().y - 2)); }

  // The scrolled window shown and left alone with the pointer at `from`,
  // then five moves of 5 pixels over it: GTK overlays the bars of no window
  // and draws none of them, neither while the pointer moves nor in the
  // seconds after, when a fade of overlay bars would end.
  void ExpectNoScrollBarDrawnUnderThePointer(wxWindow* scrolled, const wxPoint& from) {
    ASSERT_NE(scrolled, nullptr);
    ASSERT_TRUE(WaitForEvents([&] { return scrolled->IsShownOnScreen(); }));
    testsupport::ScrollBarDraws draws;
    pointer_.MouseMove(from);
    ASSERT_TRUE(WaitForEvents([&] {
      const int before = draws.Total();
      testsupport::IdleFor(std::chrono::milliseconds(500));
      return draws.Total() == before;
    })) << "the bars kept being drawn";
    ASSERT_TRUE(testsupport::ScrollsDown(scrolled)) << "the window shows all it holds";
    EXPECT_EQ(testsupport::OverlaidScrollBars(), "");

    const wxSize size = scrolled->GetClientSize();
    const wxPoint start = scrolled->ClientToScreen(wxPoint(size.x / 2 - 10, size.y / 2));
    wxWindow* over = WindowAt(scrolled, start);
    testsupport::MoveSeen seen(over);
    draws.Reset();
    const double processor = testsupport::ProcessorSeconds();
    // A native control tells a move where its own GTK window has it, some
    // pixels from where the toolkit's window does.
    wxPoint offset;
    for (int step = 0; step < 5; ++step) {
      const wxPoint at = start + wxPoint(5 * step, 0);
      pointer_.MouseMove(at);
      if (step == 0) {
        ASSERT_TRUE(WaitForEvents([&] { return seen.moves > 0; })) << "the window saw no move";
        offset = seen.at - over->ScreenToClient(at);
      }
      ASSERT_TRUE(WaitForEvents([&] { return seen.at == over->ScreenToClient(at) + offset; }))
          << "the window saw no move to " << at.x;
    }
    EXPECT_EQ(draws.Drawn(), "") << "while the pointer moved";
    draws.Reset();
    testsupport::IdleFor(testsupport::kPaintWatch);
    EXPECT_EQ(draws.Drawn(), "") << "after the pointer moved; " << testsupport::ProcessorSeconds() - processor
                                 << " processor seconds used";
  }

  wxUIActionSimulator pointer_;
  std::unique_ptr<Quorvel> report_;
};

class DialogScrollBars : public DialogPointerTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogScrollBars, APointerMovingOverItsScrolledWindowDrawsNoScrollBar) {
  wxDialog* dialog = GetParam().make(frame_, *report_);
  dialog->Show();
  ASSERT_TRUE(WaitForEvents([&] { return dialog->IsShownOnScreen(); }));
  ExpectNoScrollBarDrawnUnderThePointer(GetParam().scrolled(dialog), Corner(dialog));
  dialog->Destroy();
}

// A row of conditions, filters or values, whose button opens the toolkit's
// own text editor, as the grid opens it.
class OpenLongText : public LongTextProperty {
 public:
  using LongTextProperty::DisplayEditorDialog;
  using LongTextProperty::LongTextProperty;
};

// Runs the look in the loop of each dialog shown modally, then ends it.
class InsideModal : public wxModalDialogHook {
 public:
  explicit InsideModal(std::function<void(wxDialog*)> look) : look_(std::move(look)) { Register(); }
  ~InsideModal() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    dialog->CallAfter([this, dialog] {
      look_(dialog);
      dialog->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(wxDialog*)> look_;
};

// The toolkit makes this one and shows it modally: no call of the program
// reaches it.
TEST_F(DialogPointerTest, TheToolkitsTextEditorOfARowDrawsNoScrollBar) {
  wxPropertyGrid* grid = frame_->GetPropertyGridManager()->GetGrid();
  auto* row = new OpenLongText("Filter", "filter", Lines("a condition", 40));
  grid->Append(row);
  bool looked = false;
  InsideModal inside([&](wxDialog* dialog) {
    looked = true;
    ASSERT_TRUE(WaitForEvents([&] { return dialog->IsShownOnScreen(); }));
    ExpectNoScrollBarDrawnUnderThePointer(FindKind<wxTextCtrl>(dialog), Corner(dialog));
  });
  wxVariant value = row->GetValue();
  EXPECT_FALSE(row->DisplayEditorDialog(grid, value));
  EXPECT_TRUE(looked);
}

// The list of a row's choices, a popup the toolkit makes for the row's
// editor, with more choices than it shows; the pointer comes from the row.
TEST_F(DialogPointerTest, TheToolkitsChoiceListOfARowDrawsNoScrollBar) {
  wxPropertyGrid* grid = frame_->GetPropertyGridManager()->GetGrid();
  wxPGChoices choices;
  for (int i = 1; i <= 40; ++i) choices.Add(wxString::Format("choice %d", i));
  wxPGProperty* row = grid->Append(new wxEnumProperty("Group", "group", choices, 0));
  ASSERT_TRUE(grid->SelectProperty(row, true));
  auto* editor = dynamic_cast<wxOwnerDrawnComboBox*>(grid->GetEditorControl());
  ASSERT_NE(editor, nullptr);
  const wxPoint from = editor->GetScreenRect().GetLeftTop() + wxPoint(2, 2);
  editor->ShowPopup();
  ExpectNoScrollBarDrawnUnderThePointer(editor->GetPopupControl()->GetControl(), from);
  editor->HidePopup();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogScrollBars, ::testing::ValuesIn(kDialogs), testsupport::NameFromWhat());

}  // namespace
