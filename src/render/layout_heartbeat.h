#pragma once
// A long layout runs on the window's thread (text is measured through the
// toolkit). A caller may give it a heartbeat for a while: the layout's
// measurements and formulas beat (run_support/work_beat.h), and so do its
// rows, pages and wrapped words, so that the caller can repaint its window,
// and a heartbeat that answers false ends the layout as cancelled. The
// heartbeat belongs to the thread that set it.

#include <functional>

#include "run_support/work_beat.h"

// False: stop the layout.
using LayoutHeartbeat = std::function<bool()>;

class LayoutHeartbeatScope final : private WorkHeartbeat {
 public:
  explicit LayoutHeartbeatScope(LayoutHeartbeat heartbeat);
  ~LayoutHeartbeatScope() = default;
  LayoutHeartbeatScope(const LayoutHeartbeatScope&) = delete;
  LayoutHeartbeatScope& operator=(const LayoutHeartbeatScope&) = delete;

  // The heartbeat said stop.
  bool Stopped() const { return stopped_; }

 private:
  // Calls the heartbeat; once that said stop, every beat cancels the
  // generation current on this thread then (the layout's own, and a
  // subreport's run begun after the stop).
  void Beat() override;

  LayoutHeartbeat heartbeat_;
  bool stopped_ = false;
};

// Called by the layout at each row, page and wrapped word: a round of its
// loops, which costs a decrement; the clock is read every so many rounds.
inline void LayoutBeat() { WorkRoundBeat(); }

// Called before a step that may take long: a formula of a condition (it may
// run for a second) or a subreport's preparation (its data are read). Reads
// the clock, and calls the heartbeat once its interval has passed.
inline void LayoutBeatBeforeLongStep() { WorkBeat(); }

// What a layout stopped by the generation current on this thread says: the
// time-out's text when the report's time ran out, else that it was cancelled.
const char* LayoutStopText();
