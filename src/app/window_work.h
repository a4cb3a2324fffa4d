#pragma once
// Work of the window's thread that lets events through: a page drawn, a
// layout, an export, a print, data prepared behind the progress dialog, any
// modal dialog, and each request carried out from the queue below. What a
// click, a key or a menu asks for meanwhile is queued here and carried out
// from the main loop once the work has returned, one request at a time and
// in the order asked; a request whose window has gone by then, or whose
// top-level window is to be deleted, is dropped.
// A request asked again while it waits is carried out once, as last asked.
// So nothing deletes a window while work that uses it is on the stack, and
// a dialog that a request opens is never destroyed by another request
// carried out under it.

#include <cstddef>
#include <functional>
#include <string>

class wxWindow;

// Work on the stack of the window's thread for the scope's lifetime.
class WindowWorkScope {
 public:
  WindowWorkScope();
  ~WindowWorkScope();
  WindowWorkScope(const WindowWorkScope&) = delete;
  WindowWorkScope& operator=(const WindowWorkScope&) = delete;
};

// Work, a modal dialog included, is on the stack of the window's thread.
bool WindowWorkRunning();

// Queues the request for its window (none: it is carried out whatever goes).
// It is carried out from the main loop, never inside the event that asks
// for it, and inside a WindowWorkScope of its own.
void RequestAfterWork(wxWindow* window, std::function<void()> request);
// The same; a request of the same key for the same window still waiting is
// replaced by this one in its place in the queue, so that what was asked
// before it still comes first and what was asked after it still follows.
void RequestAfterWork(wxWindow* window, const std::string& key, std::function<void()> request);
// The same, before every request waiting: a window's deletion that waited
// for the work, so that what was asked of its windows meanwhile is dropped
// with it rather than carried out for a window going.
void RequestFirstAfterWork(wxWindow* window, std::function<void()> request);

// Requests queued and not carried out yet.
std::size_t QueuedRequestCount();
