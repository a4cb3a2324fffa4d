/*
 * Builds a shown wxFrame holding one MyScrolledWindow design page over a given report, with
 * RecordingHost as its host so tests can read back what the page asked for: how often the report
 * was marked modified, which properties were shown and which report tab was opened. AddSection and
 * AddShape append newly created sections and shapes by hand, in call order. A test calls MakePage
 * once; TearDown then destroys the frame, and Yield pumps pending events so the destruction
 * actually happens.
 */
#pragma once
// A shown frame holding one design page, a main-window stand-in that records
// what the page asks of it, and small report builders.

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "canvas/canvas.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/rulers.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace canvastest {

class RecordingHost : public DesignHost {
 public:
  // modifiedCount grows only on calls with modified true, while modifiedReport is updated on every
  // call.
  void SetReportModified(Quorvel* report, bool modified) override {
    modifiedReport = report;
    modifiedCount += modified ? 1 : 0;
  }
  void ShowSectionProperties(QuorvelSection* section) override { shownSections.push_back(section); }
  void ShowElementProperties(DragShape* shape) override { shownShape = shape; }
  void ShowReportProperties() override { ++reportShown; }
  void ShowSubreportProperties(DragShape* shape) override { shownSubreport = shape; }
  void ShowCursorPosition(int, int) override {}
  void ShowObjectSize(int, int) override {}
  void OpenReportTab(Quorvel* report) override { openedReport = report; }

  Quorvel* modifiedReport = nullptr;
  int modifiedCount = 0;
  std::vector<QuorvelSection*> shownSections;
  DragShape* shownShape = nullptr;
  DragShape* shownSubreport = nullptr;
  int reportShown = 0;
  Quorvel* openedReport = nullptr;
};

inline QuorvelSection* AddSection(Quorvel& report, const wxString& name, int kind, int height,
                                  const wxColour& colour = *wxWHITE) {
  auto* section = new QuorvelSection(name, height, 0, kind, true, 0, colour, "", "");
  // Sections are appended, so their index in report.sections follows the order of AddSection
  // calls.
  report.sections.push_back(section);
  return section;
}

inline DragShape* AddShape(QuorvelSection* section, int kind, const wxString& name, int x, int y, int width,
                           int height) {
  auto* shape = new DragShape(kind, name, "", section);
  shape->x = x;
  shape->y = y;
  shape->width = width;
  shape->height = height;
  shape->borderColor = *wxBLACK;
  // Pushed to the end of section->shapes, after every shape already there; the border is always
  // black.
  section->shapes.push_back(shape);
  return shape;
}

inline void Yield() {
  // Passing true makes each Yield return at once when a yield is already under way instead of
  // nesting.
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

// The frame is shown so that sizes, scrolling and mouse capture are real.
class DesignPageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // frame_ stays null when a test never called MakePage; Destroy is deferred, so the Yield below
    // lets the deletion run.
    if (frame_) frame_->Destroy();
    Yield();
  }

  // The page owns report unless it is a subreport.
  MyScrolledWindow* MakePage(Quorvel* report, int widthMm = 400, int heightMm = 600) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "design page test", wxPoint(0, 0), wxSize(900, 700));
    frame_->Show();
    page_ = new MyScrolledWindow(frame_, wxID_ANY, wxPoint(0, 0), widthMm, heightMm, report, &host_);
    // The page is sized to the full 900 by 700 client area, and Layout and Yield let the size
    // events arrive before UpdateVirtualSize computes the scroll extent.
    frame_->SetClientSize(900, 700);
    page_->SetSize(frame_->GetClientSize());
    page_->Layout();
    Yield();
    page_->canvas->UpdateVirtualSize();
    return page_;
  }

  MyCanvas* Canvas() const { return page_->canvas; }

  RecordingHost host_;
  wxFrame* frame_ = nullptr;
  MyScrolledWindow* page_ = nullptr;
};

}  // namespace canvastest
