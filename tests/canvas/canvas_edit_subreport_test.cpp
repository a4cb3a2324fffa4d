// Edit subreport: the focused subreport element's subreport opens in a tab.
#include <gtest/gtest.h>

#include "canvas/canvas_commands.h"
#include "editing_fixture.h"

namespace canvastest {
namespace {

class CanvasEditSubreport : public EditingTest {};

TEST_F(CanvasEditSubreport, OpensTheSubreportNamedByTheFocusedElement) {
  auto* sub = new Quorvel("Orders");
  sub->isSubreport = true;
  report_->subReports.push_back(sub);
  DragShape* element = AddShape(details_, ShapeKind::SubReport, "Orders", 10, 5, 200, 40);
  // "Gone" matches no entry in subReports, so focusing this element must open nothing, just as
  // with no focus at all.
  DragShape* orphan = AddShape(details_, ShapeKind::SubReport, "Gone", 300, 5, 100, 40);

  Canvas()->EditSubreport();  // nothing focused
  EXPECT_EQ(host_.openedReport, nullptr);
  Canvas()->SelectOnly(orphan);
  Canvas()->EditSubreport();
  EXPECT_EQ(host_.openedReport, nullptr);

  Canvas()->SelectOnly(element);
  // Sending the command id through ProcessWindowEvent, rather than calling EditSubreport, also
  // checks that the menu command is bound to it.
  wxCommandEvent event(wxEVT_MENU, CanvasCommandId::EditSubreport);
  event.SetEventObject(Canvas());
  Canvas()->ProcessWindowEvent(event);
  EXPECT_EQ(host_.openedReport, sub);
}

}  // namespace
}  // namespace canvastest
