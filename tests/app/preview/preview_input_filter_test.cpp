// The input a preview's window takes while its page is drawn, event by
// event, sent as the toolkit sends them: to the window they are for; and
// what waits until the page has ended.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "app/preview/preview_input_filter.h"
#include "app/window_work.h"
#include "support/event_wait.h"

namespace {

struct Window {
  wxFrame* frame = nullptr;
  wxPanel* preview = nullptr;  // the window that takes input
  wxPanel* other = nullptr;    // another window of the same frame
};

struct InputCase {
  const char* name;
  std::function<wxEvent*(const Window&)> make;
  bool reaches;  // the window's own handlers get it
  bool escape;
  bool later = false;  // they get it once the page has ended, from the main loop
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

wxEvent* Mouse(wxEventType type, wxWindow* to) {
  auto* event = new wxMouseEvent(type);
  event->SetEventObject(to);
  return event;
}

wxEvent* Key(wxEventType type, int code, wxWindow* to) {
  auto* event = new wxKeyEvent(type);
  event->m_keyCode = code;
  event->SetEventObject(to);
  return event;
}

wxEvent* Close(wxWindow* frame, bool canVeto) {
  auto* event = new wxCloseEvent(wxEVT_CLOSE_WINDOW, frame->GetId());
  event->SetCanVeto(canVeto);
  event->SetEventObject(frame);
  return event;
}

// Says whether an event reached the window's own handlers.
class Reached : public wxEvtHandler {
 public:
  void On(wxEvent& event) {
    reached = true;
    // The close's own handler vetoes nothing: what the filter did shows.
    if (event.GetEventType() != wxEVT_CLOSE_WINDOW) event.Skip();
  }
  bool reached = false;
};

class PreviewInput : public ::testing::TestWithParam<InputCase> {
 protected:
  void SetUp() override {
    window.frame = new wxFrame(nullptr, wxID_ANY, "input");
    window.preview = new wxPanel(window.frame);
    window.other = new wxPanel(window.frame);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(window.preview, 1, wxEXPAND);
    sizer->Add(window.other, 1, wxEXPAND);
    window.frame->SetSizer(sizer);
  }
  void TearDown() override {
    window.frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  Window window;
};

TEST_P(PreviewInput, OnlyThePreviewWindowTakesIt) {
  const InputCase& c = GetParam();
  std::unique_ptr<wxEvent> event(c.make(window));
  auto* target = static_cast<wxWindow*>(event->GetEventObject());
  Reached sink;
  target->Connect(event->GetEventType(), wxEventHandler(Reached::On), nullptr, &sink);
  WindowInputSeen seen;
  bool reachedAtOnce = false;
  {
    WindowWorkScope drawn;
    PreviewInputFilter filter(window.preview, &seen);
    target->ProcessWindowEvent(*event);
    reachedAtOnce = sink.reached;
  }
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([] { return QueuedRequestCount() == 0; }));
  target->Disconnect(event->GetEventType(), wxEventHandler(Reached::On), nullptr, &sink);
  EXPECT_EQ(reachedAtOnce, c.reaches);
  EXPECT_EQ(sink.reached, c.reaches || c.later);
  EXPECT_EQ(seen.escape, c.escape);
}

INSTANTIATE_TEST_SUITE_P(
    Events, PreviewInput,
    ::testing::Values(
        InputCase{"AClickOnThePreview", [](const Window& w) { return Mouse(wxEVT_LEFT_DOWN, w.preview); }, true, false},
        InputCase{"AClickElsewhereIsDropped", [](const Window& w) { return Mouse(wxEVT_LEFT_DOWN, w.other); },
                  false, false},
        InputCase{"AKeyElsewhereIsDropped", [](const Window& w) { return Key(wxEVT_KEY_DOWN, 'A', w.other); },
                  false, false},
        // So that a button or tab the pointer leaves drops its highlight.
        InputCase{"ThePointerEnteringElsewhere",
                  [](const Window& w) { return Mouse(wxEVT_ENTER_WINDOW, w.other); }, true, false},
        InputCase{"ThePointerLeavingElsewhere",
                  [](const Window& w) { return Mouse(wxEVT_LEAVE_WINDOW, w.other); }, true, false},
        InputCase{"EscapeElsewhereIsTaken",
                  [](const Window& w) { return Key(wxEVT_CHAR_HOOK, WXK_ESCAPE, w.other); }, false, true},
        InputCase{"AMenuCommandWaitsForThePage",
                  [](const Window& w) {
                    auto* event = new wxCommandEvent(wxEVT_MENU, wxID_NEW);
                    event->SetEventObject(w.frame);
                    return static_cast<wxEvent*>(event);
                  },
                  false, false, true},
        // The drawing's close rule answers it (close_during_work.h).
        InputCase{"ACloseIsNotTheFiltersToAnswer", [](const Window& w) { return Close(w.frame, true); }, true,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
