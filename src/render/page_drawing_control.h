#pragma once
// Pages are drawn on the window's thread, and a formula in a conditional
// format may run for about a second on every element it is given. The pages
// of an export, a print or a preview page are drawn under a control of their
// own that the report's time-out and a stop cancel: the formula running then
// stops (the formula sandbox reads the generation current on the thread),
// and so does the drawing of the page.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "run_support/generation_control.h"
#include "run_support/work_beat.h"

// False: stop the drawing.
using DrawingHeartbeat = std::function<bool()>;

// One drawing: an export's pages, a print job, a preview page. Its time-out
// counts the time spent drawing under it, page after page; what happens
// between the pages (compressing them, the print framework) and inside the
// heartbeat is not counted. When it finishes on the thread that drew, the
// memory the formulas of its conditions left in that thread's formula state
// is given back (the window's thread would keep it until the program ends).
class PageDrawingControl {
 public:
  // No time-out for 0 seconds.
  explicit PageDrawingControl(std::int64_t timeoutSeconds);
  ~PageDrawingControl();
  PageDrawingControl(const PageDrawingControl&) = delete;
  PageDrawingControl& operator=(const PageDrawingControl&) = delete;

  // A cancel of the drawing.
  void Stop() { control_->RequestCancel(CancelReason::Cancelled); }
  // A stop or the time-out came: what was being drawn then is not whole.
  bool Stopped() const { return control_->IsCancelled(); }
  bool TimedOut() const { return control_->IsTimedOut(); }
  // The drawing is over: no time-out or stop is taken after this.
  void Finish();

 private:
  friend class PageDrawingScope;
  using Clock = std::chrono::steady_clock;

  // The clock of the time-out runs between these two.
  void StartDrawing();
  void EndDrawing();
  // The time-out's thread: requests TimedOut once the time left is spent.
  void Watch();

  std::shared_ptr<QuorvelGenerationControl> control_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Clock::duration left_;
  Clock::time_point drawingSince_{};
  bool drawing_ = false;
  bool timed_ = false;
  bool finished_ = false;
  std::thread watch_;  // made when the first page is drawn under a time-out
  std::thread::id drawer_;  // the thread that drew first, once one did (mutex_)
};

// Draws under the control on this thread for its lifetime. The drawing's
// measurements and formulas beat (run_support/work_beat.h), and band
// rendering beats between elements and before each condition of one: the
// heartbeat, if there is one, is called once some tens of milliseconds have
// passed since its last call, so that the caller can repaint its window;
// false from it stops the control. It runs with no generation current, and
// its time is not the drawing's.
class PageDrawingScope final : private WorkHeartbeat {
 public:
  PageDrawingScope(PageDrawingControl& control, DrawingHeartbeat heartbeat);
  ~PageDrawingScope();
  PageDrawingScope(const PageDrawingScope&) = delete;
  PageDrawingScope& operator=(const PageDrawingScope&) = delete;

 private:
  void Beat() override;

  PageDrawingControl& control_;
  CurrentGenerationScope current_;
  const DrawingHeartbeat heartbeat_;
};

// Called by band rendering before each element and each condition: calls
// this thread's heartbeat when it is due.
inline void DrawingBeat() { WorkBeat(); }
