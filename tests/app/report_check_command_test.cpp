// "Check report" in the real main window: the problem list as the user sees
// it, and where choosing a problem takes the canvas and the property pane.
#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "app/command_ids.h"
#include "app/report_check_dialog.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "modal_script.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "shown_frame_fixture.h"

namespace {

// Builds a shape of the given kind and name with an empty third constructor argument, copies the
// box into x, y, width and height, and appends it to the section's shapes. The one test that takes
// a shape back out of that list deletes it itself.
DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const char* name, wxRect box) {
  auto* shape = new DragShape(kind, name, "", section);
  shape->x = box.x;
  shape->y = box.y;
  shape->width = box.width;
  shape->height = box.height;
  section->shapes.push_back(shape);
  return shape;
}

// Stacks a new section below the ones already in the report: its top is the sum of their heights.
// For example, in ReportWithProblems, Details (height 200) gets top 0, and Footer gets top 0 + 200
// = 200.
QuorvelSection* AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  auto* section = new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  return section;
}

// Problems, in the order the check finds them:
//   0 The report has no SQL query.
//   1 Details / Label1: The object has no size.
//   2 Details / Sub: The object is placed outside the page.
//   3 Footer / Section height is not positive.
// plus a sound label "Fine" in Details.
Quorvel* ReportWithProblems() {
  auto* report = new Quorvel("checked");
  // Label1 gets width 0 and Sub gets x -5; these are the two elements the expected problem lines
  // name. No SQL is set, which gives problem 0, and Footer's height of 0 gives problem 3.
  QuorvelSection* details = AddSection(*report, "Details", SectionKind::Details, 200);
  AddShape(details, ShapeKind::Label, "Fine", wxRect(10, 10, 100, 40));
  AddShape(details, ShapeKind::Label, "Label1", wxRect(10, 60, 0, 40));
  AddShape(details, ShapeKind::SubReport, "Sub", wxRect(-5, 110, 200, 60));
  // The subreport is attached with no SQL and no sections, yet the listing test expects exactly
  // four lines, so the check of this report does not list the subreport's own problems.
  auto* sub = new Quorvel("Sub");
  sub->isSubreport = true;
  report->subReports.push_back(sub);
  AddSection(*report, "Footer", SectionKind::ReportFooter, 0);
  return report;
}

// Concatenates the labels of every static text, depth first, with no separator, so callers search
// the result with Find instead of comparing it whole.
wxString JoinedStaticTexts(wxWindow* window) {
  wxString all;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) all << text->GetLabel();
    all << JoinedStaticTexts(child);
  }
  return all;
}

// Returns the first list box in depth-first order, with each child tested before its descendants,
// or nullptr if there is none, in which case SeenList::lines stays empty.
wxListBox* FindListBox(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* list = dynamic_cast<wxListBox*>(child)) return list;
    if (wxListBox* inner = FindListBox(child)) return inner;
  }
  return nullptr;
}

// preselected starts at -2, which tells "the list never reached the answer" apart from any
// selection the dialog could report, including wxNOT_FOUND (-1).
struct SeenList {
  wxString title;
  wxString message;
  std::vector<wxString> lines;
  int preselected = -2;
};

class CheckReportTest : public ShownFrameTest {
 protected:
  // ProcessWindowEvent dispatches the menu command synchronously, so any modal dialog it opens is
  // answered inside this call, and the ModalScript answers must already be set up.
  void RunCheck() {
    wxCommandEvent event(wxEVT_MENU, qvid::MenuCheckReport);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }
  // Returns null while no design tab is open; Shape and the assertions dereference it unchecked,
  // so they are only used after OpenReportTab.
  MyCanvas* Canvas() { return frame_->GetCurrentDesignPage() ? frame_->GetCurrentDesignPage()->canvas : nullptr; }
  DragShape* Shape(const wxString& name) {
    for (DragShape* shape : Canvas()->CollectAllShapes()) {
      if (shape->name == name) return shape;
    }
    return nullptr;
  }
  wxString PageName() { return frame_->GetPropertyInspector()->GetPageName(); }

  // Answers the problem list: records it, then chooses the line (or
  // cancels with a negative index).
  ModalScript::Answer Choose(int index, SeenList* seen = nullptr) {
    // index and seen are captured by value, so the SeenList the pointer refers to must outlive the
    // dialog; each test keeps it on the stack around RunCheck.
    return [index, seen](wxDialog* dialog) {
      auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog);
      if (!choice) {
        // Any other dialog fails the test and is cancelled, so that the command can still return.
        ADD_FAILURE() << "expected the problem list, got " << dialog->GetTitle();
        return static_cast<int>(wxID_CANCEL);
      }
      if (seen) {
        seen->title = choice->GetTitle();
        seen->message = JoinedStaticTexts(choice);
        if (wxListBox* list = FindListBox(choice)) {
          for (unsigned i = 0; i < list->GetCount(); ++i) seen->lines.push_back(list->GetString(i));
        }
        // Read before SetSelection below, so this records the line the frame preselected, not the
        // one this answer picks.
        seen->preselected = choice->GetSelection();
      }
      if (index < 0) return static_cast<int>(wxID_CANCEL);
      // The selection is set on the dialog and then OK is returned, so the frame sees the chosen
      // line when the modal dialog closes.
      choice->SetSelection(index);
      return static_cast<int>(wxID_OK);
    };
  }

  // Selects "Fine" in Details as a click would leave it.
  void SelectFine() {
    // Reproduces the whole state a click leaves: the only selected shape, the hover shape, Details
    // (sections[0]) as the selected section, and Fine in the property pane. The navigation and
    // cancel tests compare against this state.
    MyCanvas* canvas = Canvas();
    canvas->SelectOnly(Shape("Fine"));
    canvas->hoverShape = Shape("Fine");
    canvas->selectedSection = canvas->report->sections[0];
    frame_->ShowElementProperties(Shape("Fine"));
  }
};

// The section name is followed by " / " and the element name by ": ", and each part is dropped
// when its name is empty. For example, the section "" with the element "Label1" gives "Label1: The
// object has no size.".
TEST(ProblemLine, JoinsTheNamesThatAreGiven) {
  struct Case {
    const char* section;
    const char* element;
    const char* expected;
  } cases[] = {
      {"Details", "Label1", "Details / Label1: The object has no size."},
      {"Details", "", "Details / The object has no size."},
      {"", "Label1", "Label1: The object has no size."},
      {"", "", "The object has no size."},
  };
  for (const Case& c : cases) {
    ReportProblem problem;
    problem.sectionName = c.section;
    problem.elementName = c.element;
    problem.message = "The object has no size.";
    EXPECT_EQ(ProblemLine(problem), c.expected);
  }
}

// Choose(-1) records the list and then cancels it; the empty messages_ shows that no message box
// appeared besides the list.
TEST_F(CheckReportTest, ListsTheProblemsWithTheFirstPreselected) {
  frame_->OpenReportTab(ReportWithProblems(), "checked");
  SeenList seen;
  {
    ModalScript script;
    script.Custom(Choose(-1, &seen));
    RunCheck();
  }
  EXPECT_EQ(seen.title, "Check report");
  EXPECT_NE(seen.message.Find("4 problem(s) found. Select one to go to it:"), wxNOT_FOUND) << seen.message;
  EXPECT_EQ(seen.lines, (std::vector<wxString>{"The report has no SQL query.",
                                               "Details / Label1: The object has no size.",
                                               "Details / Sub: The object is placed outside the page.",
                                               "Footer / Section height is not positive."}));
  EXPECT_EQ(seen.preselected, 0);
  EXPECT_TRUE(messages_.empty());
}

struct NavigationCase {
  int problem;
  const char* selected;  // the only selected element, "" for the one left as it was
  const char* section;   // the canvas's selected section afterwards
  const char* page;      // the property page shown afterwards
};

class CheckNavigationTest : public CheckReportTest, public ::testing::WithParamInterface<NavigationCase> {};

// After Fine is selected, each case chooses one problem. An element problem must leave exactly
// that element selected, focused and shown in the inspector with no hover; the report-level and
// section problems must leave Fine as the only selected and focused shape.
TEST_P(CheckNavigationTest, ChoosingAProblemGoesToIt) {
  const NavigationCase c = GetParam();
  frame_->OpenReportTab(ReportWithProblems(), "checked");
  SelectFine();
  {
    ModalScript script;
    script.Custom(Choose(c.problem));
    RunCheck();
  }
  MyCanvas* canvas = Canvas();
  // An empty selected name means the selection SelectFine made must still be in place.
  DragShape* expected = Shape(*c.selected ? c.selected : "Fine");
  ASSERT_EQ(canvas->selection.size(), 1u);
  EXPECT_EQ(canvas->selection[0], expected);
  EXPECT_EQ(canvas->focusedShape, expected);
  ASSERT_NE(canvas->selectedSection, nullptr);
  EXPECT_EQ(canvas->selectedSection->name, c.section);
  EXPECT_EQ(PageName(), c.page);
  if (*c.selected) {
    EXPECT_EQ(canvas->hoverShape, nullptr);
    EXPECT_EQ(frame_->GetPropertyInspector()->GetCurrentElement(), expected);
  }
  EXPECT_TRUE(messages_.empty());
}

// Problem 3 keeps Fine selected but moves the selected section to Footer and switches the pane to
// the section page.
INSTANTIATE_TEST_SUITE_P(
    Problems, CheckNavigationTest,
    ::testing::Values(NavigationCase{0, "", "Details", kShapePageName},  // report-level: nothing happens
                      NavigationCase{1, "Label1", "Details", kShapePageName},
                      // the subreport page holds a subreport element's position and size
                      NavigationCase{2, "Sub", "Details", kSubreportPageName},
                      NavigationCase{3, "", "Footer", kSectionPageName}));

TEST_F(CheckReportTest, ChoosingASectionProblemLetsTheSectionPageEditThatSection) {
  frame_->OpenReportTab(ReportWithProblems(), "checked");
  {
    ModalScript script;
    script.Custom(Choose(3));
    RunCheck();
  }
  wxPGProperty* row = frame_->GetPropertyInspector()->GetPropertyPage()->GetPropertyByName("Height");
  ASSERT_NE(row, nullptr);
  // Edits the Height row as the grid would, with the text "80"; the assertion requires the grid to
  // accept the change.
  ASSERT_TRUE(frame_->GetPropertyInspector()->GetManager()->GetGrid()->ChangePropertyValue(row, wxString("80")));
  // Runs pending idle processing before the section heights are read.
  wxTheApp->ProcessIdle();
  // Only Footer (sections[1]) changes and Details keeps 200, so the section page edits the section
  // chosen in the list, not the one previously selected.
  EXPECT_EQ(Canvas()->report->sections[1]->height, 80);
  EXPECT_EQ(Canvas()->report->sections[0]->height, 200);
}

// Cancelling must leave every part of the SelectFine state, including the hover shape and the
// inspector element.
TEST_F(CheckReportTest, CancellingTheListChangesNothing) {
  frame_->OpenReportTab(ReportWithProblems(), "checked");
  SelectFine();
  {
    ModalScript script;
    script.Custom(Choose(-1));
    RunCheck();
  }
  ASSERT_EQ(Canvas()->selection.size(), 1u);
  EXPECT_EQ(Canvas()->selection[0], Shape("Fine"));
  EXPECT_EQ(Canvas()->hoverShape, Shape("Fine"));
  EXPECT_EQ(Canvas()->selectedSection, Canvas()->report->sections[0]);
  EXPECT_EQ(PageName(), kShapePageName);
  EXPECT_EQ(frame_->GetPropertyInspector()->GetCurrentElement(), Shape("Fine"));
}

// The report has SQL and one sized label inside its section, so the check should find nothing. The
// handler records caption and text as "caption: message" along with the style.
TEST_F(CheckReportTest, ASoundReportSaysSo) {
  auto* report = new Quorvel("sound");
  report->sql = "SELECT 1";
  QuorvelSection* details = AddSection(*report, "Details", SectionKind::Details, 100);
  AddShape(details, ShapeKind::Label, "Title", wxRect(10, 10, 100, 40));
  frame_->OpenReportTab(report, "sound");
  long style = 0;
  QuorvelsFrame::SetMessageBoxHandler([&](const wxString& m, const wxString& c, long s) {
    messages_.push_back(c + ": " + m);
    style = s;
    return wxOK;
  });
  {
    ModalScript script;  // no dialog but the message box
    RunCheck();
  }
  EXPECT_EQ(messages_, (std::vector<wxString>{"Check report: No problems found in this report."}));
  EXPECT_EQ(style, wxOK | wxICON_INFORMATION);
}

// With no sections and no SQL, the two report-level problems come in this order; choosing one of
// them selects nothing on the canvas.
TEST_F(CheckReportTest, AnEmptyReportListsItsOwnProblems) {
  frame_->OpenReportTab(new Quorvel("empty"), "empty");
  SeenList seen;
  {
    ModalScript script;
    script.Custom(Choose(0, &seen));
    RunCheck();
  }
  EXPECT_EQ(seen.lines, (std::vector<wxString>{"The report has no sections.", "The report has no SQL query."}));
  EXPECT_NE(seen.message.Find("2 problem(s) found."), wxNOT_FOUND) << seen.message;
  EXPECT_TRUE(Canvas()->selection.empty());
}

TEST_F(CheckReportTest, OnASubreportTabTheSubreportsElementIsSelectedInThatTab) {
  Quorvel* report = ReportWithProblems();
  Quorvel* sub = report->subReports[0];
  sub->sql = "SELECT 1";
  QuorvelSection* subDetails = AddSection(*sub, "SubDetails", SectionKind::Details, 100);
  // The label's bottom is 80 + 40 = 120, past the section height of 100, which gives the clipping
  // problem.
  AddShape(subDetails, ShapeKind::Label, "Inner", wxRect(10, 80, 100, 40));  // clipped by its section
  frame_->OpenReportTab(report, "checked");
  MyCanvas* parentCanvas = Canvas();
  // Opening the subreport makes its tab current, so Canvas() now returns the subreport's canvas,
  // as the assertion below checks.
  frame_->OpenReportTab(sub);
  ASSERT_NE(Canvas(), parentCanvas);
  SeenList seen;
  {
    ModalScript script;
    script.Custom(Choose(0, &seen));
    RunCheck();
  }
  // Only the subreport's problem is listed, so the check runs on the current tab's report, not on
  // its parent.
  EXPECT_EQ(seen.lines,
            (std::vector<wxString>{"SubDetails / Inner: The object extends below its section and will be clipped."}));
  ASSERT_EQ(Canvas()->selection.size(), 1u);
  EXPECT_EQ(Canvas()->selection[0]->name, "Inner");
  EXPECT_EQ(Canvas()->selectedSection, subDetails);
  EXPECT_EQ(PageName(), kShapePageName);
  EXPECT_TRUE(parentCanvas->selection.empty());
}

// Validate runs while everything is in place; then Footer and Label1 are removed from the report.
// GoToReportProblem must refuse both stale targets, and also the report-level problem 0, while
// leaving the selection and the section untouched. The removed objects are deleted by hand at the
// end.
TEST_F(CheckReportTest, ANavigationTargetThatLeftTheReportIsNotFollowed) {
  frame_->OpenReportTab(ReportWithProblems(), "checked");
  SelectFine();
  MyCanvas* canvas = Canvas();
  std::vector<ReportProblem> problems = canvas->report->Validate();
  ASSERT_EQ(problems.size(), 4u);
  // The element and the section are gone from the report (still alive here).
  QuorvelSection* footer = canvas->report->sections[1];
  canvas->report->sections.pop_back();
  DragShape* label = Shape("Label1");
  auto& shapes = canvas->report->sections[0]->shapes;
  shapes.erase(std::find(shapes.begin(), shapes.end(), label));
  EXPECT_FALSE(GoToReportProblem(*canvas, problems[1]));
  EXPECT_FALSE(GoToReportProblem(*canvas, problems[3]));
  EXPECT_FALSE(GoToReportProblem(*canvas, problems[0]));
  EXPECT_EQ(canvas->selection, (std::vector<DragShape*>{Shape("Fine")}));
  EXPECT_EQ(canvas->selectedSection, canvas->report->sections[0]);
  delete label;
  delete footer;
}

// With no report tab open, the command opens no dialog and shows no message box.
TEST_F(CheckReportTest, WithoutADesignTabNothingHappens) {
  {
    ModalScript script;
    RunCheck();
  }
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
