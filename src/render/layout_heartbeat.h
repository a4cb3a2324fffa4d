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
  friend struct LayoutBeats;
  LayoutHeartbeat heartbeat_;
  LayoutHeartbeatScope* previous_;
  std::chrono::steady_clock::time_point lastCall_;
  bool beating_ = false;  // the heartbeat is running
  bool stopped_ = false;
};

namespace layout_beat_detail {
// Beats left on this thread until the next one that looks at the heartbeat.
// A beat comes at every row and word: it costs one decrement, and the clock
// is read only at the beats that look.
extern constinit thread_local unsigned beatsLeft;
void Look();
}  // namespace layout_beat_detail

// Called by the layout at each row, page and wrapped word: every so many
// beats it calls this thread's heartbeat, if any; once that said stop, the
// generation current on this thread (the layout's own) is cancelled.
inline void LayoutBeat() {
  if (--layout_beat_detail::beatsLeft == 0) layout_beat_detail::Look();
}

// Called before a step that may take long: a formula of a condition (it may
// run for a second) or a subreport's preparation (its data are read). Also a
// beat, and the heartbeat is called as well once some tens of milliseconds
// passed since its last call.
void LayoutBeatBeforeLongStep();

// What a layout stopped by the generation current on this thread says: the
// time-out's text when the report's time ran out, else that it was cancelled.
const char* LayoutStopText();
