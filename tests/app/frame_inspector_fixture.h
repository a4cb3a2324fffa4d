#pragma once
// The real main window with helpers to reach its property inspector and its
// current canvas as a user does: clicks on the canvas, edits through the
// grid's own change path, a tab's close button.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include "app/command_ids.h"
#include "app/quorvels_frame.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"
#include "shown_frame_fixture.h"
#include "support/event_wait.h"

namespace apptest {

// A report with a label and, when asked, a subreport element and one variable.
inline void WriteReportFile(const std::string& path, const wxString& name, bool withSubreport = false) {
  Quorvel report(name);
  auto* details = new QuorvelSection("Details", 120, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  auto* label = new DragShape(ShapeKind::Label, "Title", "Hello", details);
  label->x = 20;
  label->y = 10;
  label->width = 200;
  label->height = 40;
  details->shapes.push_back(label);
  report.sections.push_back(details);
  if (withSubreport) {
    auto* sub = new Quorvel("Sub");
    sub->isSubreport = true;
    sub->sections.push_back(new QuorvelSection("Details", 40, 0, SectionKind::Details, true, 0, *wxWHITE, "", ""));
    report.subReports.push_back(sub);
    auto* element = new DragShape(ShapeKind::SubReport, "Sub", "", details);
    element->x = 300;
    element->y = 10;
    element->width = 200;
    element->height = 60;
    details->shapes.push_back(element);
  }
  wxString error;
  ASSERT_TRUE(SaveReportJson(wxString::FromUTF8(path), &report, &error)) << error;
}

class FrameInspectorTest : public ShownFrameTest {
 protected:
  void SendCommand(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }

  PropertyInspector* Inspector() { return frame_->GetPropertyInspector(); }
  wxString PageName() { return Inspector()->GetPageName(); }
  size_t RowCount() {
    wxPropertyGridPage* page = Inspector()->GetPropertyPage();
    return page ? page->GetRoot()->GetChildCount() : 0;
  }
  wxPGProperty* Row(const wxString& name) {
    wxPropertyGridPage* page = Inspector()->GetPropertyPage();
    return page ? page->GetPropertyByName(name) : nullptr;
  }
  // Through the grid's own change path, as an edit in the grid.
  bool Change(const wxString& name, const wxVariant& value) {
    wxPGProperty* row = Row(name);
    if (!row) {
      ADD_FAILURE() << "no row " << name.utf8_string();
      return false;
    }
    const bool changed = Inspector()->GetManager()->GetGrid()->ChangePropertyValue(row, value);
    wxTheApp->ProcessIdle();
    return changed;
  }
  wxPropertyGrid* Grid() { return Inspector()->GetManager()->GetGrid(); }
  // Selects the row, lets `type` change what its text shows, and presses
  // Enter, as a user types into the row; gives what the text showed before.
  wxString TypeIntoRowText(const wxString& name, const std::function<void(wxTextCtrl&)>& type) {
    EXPECT_TRUE(Grid()->SelectProperty(Row(name), true));
    auto* text = dynamic_cast<wxTextCtrl*>(Grid()->GetEditorControl());
    if (text == nullptr) {
      ADD_FAILURE() << "the row has no text to type into";
      return wxString();
    }
    const wxString shown = text->GetValue();
    type(*text);
    EXPECT_TRUE(Grid()->IsEditorsValueModified()) << "the grid saw no typing";
    wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
    enter.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(enter);
    wxTheApp->ProcessIdle();
    return shown;
  }
  bool SaveEnabled() { return frame_->GetMenuBar()->IsEnabled(qvid::MenuSave); }
  MyCanvas* Canvas() {
    MyScrolledWindow* page = frame_->GetCurrentDesignPage();
    return page ? page->canvas : nullptr;
  }
  Quorvel* CurrentReport() { return Canvas() ? Canvas()->report : nullptr; }
  DragShape* Shape(const wxString& name) {
    for (DragShape* shape : Canvas()->CollectAllShapes()) {
      if (shape->name == name) return shape;
    }
    return nullptr;
  }
  Quorvel* Open(const std::string& file, bool withSubreport = false) {
    const std::string path = folder_.File(file);
    WriteReportFile(path, wxString::FromUTF8(file), withSubreport);
    frame_->OpenReport(wxString::FromUTF8(path));
    return CurrentReport();
  }

  // The window point of a page point at the canvas's zoom and scroll.
  wxPoint ToWindow(const wxPoint& page) {
    const wxPoint offset = Canvas()->ScrollOffset();
    return wxPoint(static_cast<int>(page.x * Canvas()->zoom) - offset.x,
                   static_cast<int>(page.y * Canvas()->zoom) - offset.y);
  }
  void Mouse(wxEventType type, const wxPoint& page, bool leftHeld = false) {
    MyCanvas* canvas = Canvas();
    wxMouseEvent event(type);
    event.SetPosition(ToWindow(page));
    event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
  }
  // Press, then the pointer's travel in steps with the button held, then
  // the release, with the window's idle work between them as a user's hand
  // leaves it.
  void Drag(const wxPoint& from, const wxPoint& to, int steps = 4) {
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Canvas()->GetClientSize().x > 0; }));
    Mouse(wxEVT_LEFT_DOWN, from);
    wxTheApp->ProcessIdle();
    for (int i = 0; i <= steps; ++i) {
      Mouse(wxEVT_MOTION, from + (to - from) * i / steps, true);
      wxTheApp->ProcessIdle();
    }
    Mouse(wxEVT_LEFT_UP, to);
    wxTheApp->ProcessIdle();
  }

  // A left click on the element, as the user makes it on the canvas.
  void Click(DragShape* shape) {
    MyCanvas* canvas = Canvas();
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return canvas->GetClientSize().x > 0; }));
    wxPoint hit(-1, -1);
    for (int y = 0; y < canvas->pageSize.y && hit.x < 0; y += 2) {
      const wxPoint point(shape->x + shape->width / 2, y);
      if (canvas->HitTestElement(point) == shape) hit = point;
    }
    ASSERT_GE(hit.x, 0) << "the element is nowhere on the page";
    ASSERT_EQ(canvas->HitTestElement(canvas->DeviceToLogical(ToWindow(hit))), shape);
    Mouse(wxEVT_LEFT_DOWN, hit);
    Mouse(wxEVT_LEFT_UP, hit);
  }

  void PressTabClose(size_t index) {
    wxAuiNotebook* notebook = frame_->GetNotebook();
    wxAuiTabCtrl* strip = nullptr;
    int position = -1;
    ASSERT_TRUE(notebook->FindTab(notebook->GetPage(index), &strip, &position));
    wxAuiNotebookEvent event(wxEVT_AUINOTEBOOK_BUTTON, strip->GetId());
    event.SetInt(wxAUI_BUTTON_CLOSE);
    event.SetSelection(position);
    event.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(event);
  }
};

}  // namespace apptest
