#pragma once
// A design page with three bands (heights 100, 50 and 80) and helpers that
// send the canvas the mouse and key events a user's hand would.

#include <set>
#include <tuple>

#include <wx/uiaction.h>

#include "canvas/canvas_selection.h"
#include "design_page_fixture.h"

namespace canvastest {

// Elements that note their deletion, so a test sees what the canvas frees.
class NotedShape : public DragShape {
 public:
  NotedShape(int kind, const wxString& name, QuorvelSection* section, std::multiset<wxString>& deleted)
      : DragShape(kind, name, "", section), deleted_(deleted) {}
  ~NotedShape() override { deleted_.insert(name); }

 private:
  std::multiset<wxString>& deleted_;
};

enum Keys { kNoKeys = 0, kCtrl = 1, kAlt = 2 };

// Every element's place in the model, comparable between two moments.
using ShapeState = std::tuple<wxString, wxString, std::size_t, int, int, int, int>;

class EditingTest : public DesignPageTest {
 protected:
  void SetUp() override {
    report_ = new Quorvel("editing");
    header_ = AddSection(*report_, "ReportHeader", SectionKind::ReportHeader, 100);
    details_ = AddSection(*report_, "Details", SectionKind::Details, 50);
    footer_ = AddSection(*report_, "ReportFooter", SectionKind::ReportFooter, 80);
    MakePage(report_, 200, 300);  // 800 units wide
    // Keep the real pointer off the frame: only our events reach the canvas.
    wxUIActionSimulator().MouseMove(1590, 1190);
    Yield();
    Canvas()->LayoutSections();
  }

  DragShape* Noted(QuorvelSection* section, int kind, const wxString& name, int x, int y, int w, int h) {
    auto* shape = new NotedShape(kind, name, section, deleted_);
    shape->x = x;
    shape->y = y;
    shape->width = w;
    shape->height = h;
    section->shapes.push_back(shape);
    return shape;
  }

  // Page point to window point at the canvas's zoom and scroll.
  wxPoint ToWindow(const wxPoint& page) const {
    const wxPoint scroll = Canvas()->ScrollOffset();
    return wxPoint(static_cast<int>(page.x * Canvas()->zoom) - scroll.x,
                   static_cast<int>(page.y * Canvas()->zoom) - scroll.y);
  }

  void Mouse(wxEventType type, const wxPoint& page, int keys = kNoKeys, bool leftHeld = false) {
    wxMouseEvent event(type);
    const wxPoint at = ToWindow(page);
    event.m_x = at.x;
    event.m_y = at.y;
    event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
    event.m_controlDown = (keys & kCtrl) != 0;
    event.m_altDown = (keys & kAlt) != 0;
    event.SetEventObject(Canvas());
    Canvas()->ProcessWindowEvent(event);
  }
  void Press(const wxPoint& p, int keys = kNoKeys) { Mouse(wxEVT_LEFT_DOWN, p, keys); }
  void DragTo(const wxPoint& p, int keys = kNoKeys) { Mouse(wxEVT_MOTION, p, keys, true); }
  void ReleaseAt(const wxPoint& p, int keys = kNoKeys) { Mouse(wxEVT_LEFT_UP, p, keys); }
  void Click(const wxPoint& p, int keys = kNoKeys) {
    Press(p, keys);
    ReleaseAt(p, keys);
  }
  // Press, arm the move, travel, release: what a user's drag delivers.
  void Drag(const wxPoint& from, const wxPoint& to, int keys = kNoKeys) {
    Press(from, keys);
    DragTo(from, keys);
    DragTo(to, keys);
    ReleaseAt(to, keys);
  }

  bool Key(int code, int keys = kNoKeys) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_controlDown = (keys & kCtrl) != 0;
    event.SetEventObject(Canvas());
    return Canvas()->ProcessWindowEvent(event);
  }

  std::vector<ShapeState> State() const {
    std::vector<ShapeState> state;
    for (const QuorvelSection* section : report_->sections) {
      for (std::size_t i = 0; i < section->shapes.size(); ++i) {
        const DragShape* s = section->shapes[i];
        state.emplace_back(section->name, s->name, i, s->x, s->y, s->width, s->height);
        EXPECT_EQ(s->section, section) << s->name;
      }
    }
    return state;
  }

  Quorvel* report_ = nullptr;
  QuorvelSection* header_ = nullptr;
  QuorvelSection* details_ = nullptr;
  QuorvelSection* footer_ = nullptr;
  std::multiset<wxString> deleted_;
};

}  // namespace canvastest
