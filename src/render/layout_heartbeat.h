#pragma once
// A long layout runs on the window's thread (text is measured through the
// toolkit). A caller may give it a heartbeat for a while: the layout calls it
// between rows and pages and while it wraps a text, so that the caller can
// repaint its window, and a heartbeat that answers false ends the layout as
// cancelled. The heartbeat belongs to the thread that set it.

#include <chrono>
#include <functional>

// False: stop the layout.
using LayoutHeartbeat = std::function<bool()>;

class LayoutHeartbeatScope {
 public:
  explicit LayoutHeartbeatScope(LayoutHeartbeat heartbeat);
  ~LayoutHeartbeatScope();
  LayoutHeartbeatScope(const LayoutHeartbeatScope&) = delete;
  LayoutHeartbeatScope& operator=(const LayoutHeartbeatScope&) = delete;

  // The heartbeat said stop.
  bool Stopped() const { return stopped_; }

 private:
  friend void LayoutBeat();
  LayoutHeartbeat heartbeat_;
  LayoutHeartbeatScope* previous_;
  std::chrono::steady_clock::time_point lastCall_;
  unsigned beats_ = 0;
  bool beating_ = false;  // the heartbeat is running
  bool stopped_ = false;
};

// Called by the layout at each row, page and wrapped word and before each
// formula of a condition: every so many beats, or once some tens of
// milliseconds passed since the last call (a formula may run for a second),
// it calls this thread's heartbeat, if any; once that said stop, the
// generation current on this thread (the layout's own) is cancelled.
void LayoutBeat();

// What a layout stopped by the generation current on this thread says: the
// time-out's text when the report's time ran out, else that it was cancelled.
const char* LayoutStopText();
