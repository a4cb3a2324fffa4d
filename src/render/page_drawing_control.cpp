#include "render/page_drawing_control.h"

#include <algorithm>
#include <utility>

#include "engine/formula_sandbox.h"

PageDrawingControl::PageDrawingControl(std::int64_t timeoutSeconds)
    : control_(std::make_shared<QuorvelGenerationControl>()),
      left_(std::chrono::seconds(std::max<std::int64_t>(timeoutSeconds, 0))),
      timed_(timeoutSeconds > 0) {
  control_->Begin();
}

PageDrawingControl::~PageDrawingControl() { Finish(); }

void PageDrawingControl::Finish() {
  bool reclaim = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each thread has a formula state of its own: another's is not this
    // drawing's.
    reclaim = !finished_ && drawer_ == std::this_thread::get_id();
    finished_ = true;
  }
  changed_.notify_all();
  if (watch_.joinable()) watch_.join();
  control_->MarkFinished();
  if (reclaim) ReclaimFormulaMemory();
}

void PageDrawingControl::StartDrawing() {
  if (!timed_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    drawing_ = true;
    drawingSince_ = Clock::now();
  }
  if (!watch_.joinable()) {
    watch_ = std::thread([this] { Watch(); });
  } else {
    changed_.notify_all();
  }
}

void PageDrawingControl::EndDrawing() {
  if (!timed_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!drawing_) return;
  drawing_ = false;
  // The watch wakes at the old deadline, finds no page drawn and waits.
  left_ -= Clock::now() - drawingSince_;
}

void PageDrawingControl::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_) {
    if (!drawing_) {
      changed_.wait(lock);
      continue;
    }
    const Clock::time_point deadline = drawingSince_ + left_;
    if (Clock::now() < deadline) {
      changed_.wait_until(lock, deadline);
      continue;
    }
    lock.unlock();
    control_->Timeout();
    return;
  }
}

PageDrawingScope::PageDrawingScope(PageDrawingControl& control, DrawingHeartbeat heartbeat)
    : WorkHeartbeat(static_cast<bool>(heartbeat)),
      control_(control),
      current_(control.control_.get()),
      heartbeat_(std::move(heartbeat)) {
  {
    std::lock_guard<std::mutex> lock(control_.mutex_);
    if (control_.drawer_ == std::thread::id()) control_.drawer_ = std::this_thread::get_id();
  }
  control_.StartDrawing();
}

PageDrawingScope::~PageDrawingScope() { control_.EndDrawing(); }

void PageDrawingScope::Beat() {
  if (control_.Stopped()) return;
  bool go = true;
  {
    // A layout or a generation that the heartbeat starts is not this
    // drawing's: it must not stop with it, and its time is not its time.
    CurrentGenerationScope none(nullptr);
    control_.EndDrawing();
    go = heartbeat_();
    control_.StartDrawing();
  }
  if (!go) control_.Stop();
}
