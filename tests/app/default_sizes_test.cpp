// Texts the user must read at the window's default size: the names of the
// report page's rows in the Properties pane, and the Check report list.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>

#include "app/report_check_dialog.h"
#include "inspector/property_inspector.h"
#include "shown_frame_fixture.h"
#include "support/event_wait.h"

namespace {

wxListBox* FindListBox(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* list = dynamic_cast<wxListBox*>(child)) return list;
    if (wxListBox* inner = FindListBox(child)) return inner;
  }
  return nullptr;
}

using DefaultSizesTest = ShownFrameTest;

TEST_F(DefaultSizesTest, TheReportPagesRowNamesFitTheirColumn) {
  wxPropertyGrid* grid = frame_->GetPropertyGridManager()->GetGrid();
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return grid->GetClientSize().x > 0; }));
  frame_->NewReport();
  ASSERT_EQ(frame_->GetPropertyInspector()->GetPageName(), kReportPageName);
  const wxFont font = grid->GetFont();
  const int splitter = grid->GetSplitterPosition();
  int rows = 0;
  for (wxPropertyGridIterator it = frame_->GetPropertyInspector()->GetPropertyPage()->GetIterator(wxPG_ITERATE_ALL);
       !it.AtEnd(); ++it) {
    if ((*it)->IsCategory()) continue;  // a heading spans both columns
    int width = 0;
    grid->GetTextExtent((*it)->GetLabel(), &width, nullptr, nullptr, nullptr, &font);
    // The name starts after the grid's margin and a gap before the text.
    EXPECT_LE(grid->GetMarginWidth() + wxPG_XBEFORETEXT + width, splitter) << (*it)->GetLabel();
    ++rows;
  }
  EXPECT_GE(rows, 14) << "the page has its rows";
  // The values keep room of their own, in a pane as wide as it asks to be.
  EXPECT_GE(grid->GetClientSize().x - splitter, grid->GetClientSize().x / 3 - 1);
  EXPECT_GE(frame_->GetPropertyGridManager()->GetSize().x, 290);
}

TEST_F(DefaultSizesTest, TheProblemListShowsADozenProblemsAtOnce) {
  std::vector<ReportProblem> problems(12);
  for (size_t i = 0; i < problems.size(); ++i) {
    problems[i].sectionName = "Details";
    problems[i].elementName = wxString::Format("Label%zu", i + 1);
    problems[i].message = "The object has no size.";
  }
  std::unique_ptr<wxSingleChoiceDialog> dialog = MakeProblemChoiceDialog(frame_, problems);
  wxListBox* list = FindListBox(dialog.get());
  ASSERT_NE(list, nullptr);
  dialog->Show();
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return list->IsShownOnScreen() && list->GetCountPerPage() > 0; }));
  EXPECT_GE(list->GetCountPerPage(), 12);
  dialog->Hide();
}

}  // namespace
