#include "app/window_work.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/module.h>
#include <wx/toplevel.h>
#include <wx/tracker.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

struct Request {
  wxWeakRef<wxWindow> window;
  bool forWindow = false;
  std::string key;
  std::function<void()> run;
};

class OpenDialog;

struct WorkState {
  int depth = 0;
  bool flushPosted = false;
  std::deque<Request> queue;
  std::vector<std::unique_ptr<OpenDialog>> dialogs;
};

WorkState& State() {
  static WorkState state;
  return state;
}

void PostFlush();

// A modal dialog between its hook's Enter and Exit. A dialog that another
// hook answers without showing it gets no Exit: it counts until it goes.
class OpenDialog : public wxTrackerNode {
 public:
  explicit OpenDialog(wxDialog* dialog) : dialog_(dialog) { dialog_->AddNode(this); }
  ~OpenDialog() override {
    if (dialog_) dialog_->RemoveNode(this);
  }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  const wxDialog* Dialog() const { return dialog_; }

  void OnObjectDestroy() override {
    dialog_ = nullptr;
    Forget(this);
  }

  static void Forget(const OpenDialog* node) {
    auto& dialogs = State().dialogs;
    const auto found =
        std::find_if(dialogs.begin(), dialogs.end(), [node](const auto& open) { return open.get() == node; });
    if (found == dialogs.end()) return;
    // Freed on return, also when it is the node being told of its dialog's
    // end: nothing of it is read after that.
    const std::unique_ptr<OpenDialog> gone = std::move(*found);
    dialogs.erase(found);
    PostFlush();
  }

 private:
  wxDialog* dialog_;
};

class ModalDialogsAreWork : public wxModalDialogHook {
 public:
  ModalDialogsAreWork() { Register(); }

  int Enter(wxDialog* dialog) override {
    if (dialog != nullptr) State().dialogs.push_back(std::make_unique<OpenDialog>(dialog));
    return wxID_NONE;
  }

  void Exit(wxDialog* dialog) override {
    auto& dialogs = State().dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
      if ((*it)->Dialog() == dialog) {
        OpenDialog::Forget(it->get());
        return;
      }
    }
  }
};

// Registered once, for the program's life (the toolkit's list of hooks
// holds it).
void WatchModalDialogs() {
  static ModalDialogsAreWork* const hook = new ModalDialogsAreWork();
  (void)hook;
}

// Watches from the toolkit's start: a modal dialog shown before any other
// work (a print's, GTK's print dialog, as the first thing of a session) is
// work as well.
class WatchModalDialogsModule : public wxModule {
 public:
  bool OnInit() override {
    WatchModalDialogs();
    return true;
  }
  void OnExit() override {}

 private:
  wxDECLARE_DYNAMIC_CLASS(WatchModalDialogsModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(WatchModalDialogsModule, wxModule);

// The window is deleted at the next idle time, or is being deleted.
bool Going(wxWindow* window) {
  wxWindow* top = wxGetTopLevelParent(window);
  if (window->IsBeingDeleted() || (top != nullptr && top->IsBeingDeleted())) return true;
  return top != nullptr && wxPendingDelete.Member(top);
}

void Flush() {
  WorkState& state = State();
  state.flushPosted = false;
  // The work's end posts the flush again.
  if (WindowWorkRunning()) return;
  while (!state.queue.empty()) {
    Request request = std::move(state.queue.front());
    state.queue.pop_front();
    if (request.forWindow && (!request.window || Going(request.window.get()))) continue;
    WindowWorkScope work;
    request.run();
    // The scope's end posts the next one: each request gets a main loop
    // turn of its own, so that what it queued or painted comes first.
    return;
  }
}

void PostFlush() {
  WorkState& state = State();
  if (state.flushPosted || state.queue.empty() || wxTheApp == nullptr) return;
  state.flushPosted = true;
  wxTheApp->CallAfter([] { Flush(); });
}

}  // namespace

WindowWorkScope::WindowWorkScope() {
  WatchModalDialogs();
  ++State().depth;
}

WindowWorkScope::~WindowWorkScope() {
  if (--State().depth == 0) PostFlush();
}

bool WindowWorkRunning() {
  const WorkState& state = State();
  return state.depth > 0 || !state.dialogs.empty();
}

void RequestAfterWork(wxWindow* window, std::function<void()> request) {
  RequestAfterWork(window, std::string(), std::move(request));
}

void RequestAfterWork(wxWindow* window, const std::string& key, std::function<void()> request) {
  WatchModalDialogs();
  auto& queue = State().queue;
  if (window != nullptr && !key.empty()) {
    const auto waiting = std::find_if(queue.begin(), queue.end(), [&](const Request& queued) {
      return queued.forWindow && queued.window.get() == window && queued.key == key;
    });
    if (waiting != queue.end()) {
      waiting->run = std::move(request);
      PostFlush();
      return;
    }
  }
  Request queued;
  queued.window = window;
  queued.forWindow = window != nullptr;
  queued.key = key;
  queued.run = std::move(request);
  queue.push_back(std::move(queued));
  PostFlush();
}

void RequestFirstAfterWork(wxWindow* window, std::function<void()> request) {
  WatchModalDialogs();
  Request queued;
  queued.window = window;
  queued.forWindow = window != nullptr;
  queued.run = std::move(request);
  State().queue.push_front(std::move(queued));
  PostFlush();
}

std::size_t QueuedRequestCount() { return State().queue.size(); }
