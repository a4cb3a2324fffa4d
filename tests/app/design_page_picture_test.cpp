// The design page of the real main window keeps a picture of what it
// painted; edits made away from the canvas (the property grid, the Edit
// menu) show on it as a full paint draws them. One edit after another, each
// on what the one before left.
#include <functional>

#include <gtest/gtest.h>

#include "frame_inspector_fixture.h"
#include "inspector/size_property.h"
#include "support/drawing_canvas.h"

namespace {

using apptest::FrameInspectorTest;

class DesignPagePicture : public FrameInspectorTest {
 protected:
  // What the canvas's paint puts on the screen.
  wxImage Shown() {
    const wxSize size = Canvas()->GetClientSize();
    rendertest::Canvas bitmap(size.x, size.y);
    Canvas()->PaintWindow(bitmap.dc(), wxRect(size));
    return bitmap.Image();
  }
  // The canvas drawn anew.
  wxImage Full() {
    const wxSize size = Canvas()->GetClientSize();
    rendertest::Canvas bitmap(size.x, size.y);
    Canvas()->PaintClientArea(bitmap.dc());
    return bitmap.Image();
  }
};

TEST_F(DesignPagePicture, EditsAwayFromTheCanvasShowOnIt) {
  ASSERT_NE(Open("picture.json"), nullptr);
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return Canvas()->IsShownOnScreen(); }));
  DragShape* title = Shape("Title");
  QuorvelSection* details = CurrentReport()->sections.front();
  struct Edit {
    const char* what;
    std::function<void()> make;
  };
  const Edit edits[] = {
      {"the element's size in the grid",
       [&] {
         frame_->ShowElementProperties(title);
         ASSERT_TRUE(Change("Size", SizeToVariant(wxSize(150, 60))));
       }},
      {"the element's value in the grid", [&] { ASSERT_TRUE(Change("Value", wxString("Goodbye"))); }},
      {"the section's colour in the grid",
       [&] {
         frame_->ShowSectionProperties(details);
         wxVariant colour;
         colour << wxColour(200, 230, 255);
         ASSERT_TRUE(Change("Background color", colour));
       }},
      {"a drag on the canvas", [&] { Drag(wxPoint(title->x + 20, title->y + 10), wxPoint(title->x + 120, title->y + 30)); }},
      {"the drag undone from the Edit menu", [&] { SendCommand(qvid::MenuUndo); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    const wxImage before = Shown();
    edit.make();
    wxTheApp->Yield(true);
    const wxImage full = Full();
    EXPECT_GT(rendertest::DifferingPixels(before, full), 0) << "the edit does not show";
    EXPECT_EQ(rendertest::DifferingPixels(Shown(), full), 0);
  }
}

}  // namespace
