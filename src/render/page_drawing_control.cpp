#include "render/page_drawing_control.h"

namespace {

// Often enough for a window to follow and to hear a Cancel soon; between
// calls an element pays only for reading the clock.
constexpr std::chrono::milliseconds kBeatInterval{50};

thread_local PageDrawingScope* currentScope = nullptr;

}  // namespace

PageDrawingControl::PageDrawingControl(std::int64_t timeoutSeconds)
    : control_(std::make_shared<QuorvelGenerationControl>()), watchdog_(control_) {
  control_->Begin();
  watchdog_.Start(timeoutSeconds);
}

PageDrawingControl::~PageDrawingControl() { Finish(); }

void PageDrawingControl::Finish() {
  watchdog_.Stop();
  control_->MarkFinished();
}

PageDrawingScope::PageDrawingScope(PageDrawingControl& control, const DrawingHeartbeat& heartbeat)
    : control_(control),
      current_(control.control_.get()),
      heartbeat_(heartbeat),
      previous_(currentScope),
      nextBeat_(Clock::now() + kBeatInterval) {
  currentScope = this;
}

PageDrawingScope::~PageDrawingScope() { currentScope = previous_; }

void DrawingBeat() {
  PageDrawingScope* scope = currentScope;
  // A page that an event handler draws while the heartbeat lets events
  // through is not the one the heartbeat was given for.
  if (scope == nullptr || !scope->heartbeat_ || scope->beating_) return;
  if (PageDrawingScope::Clock::now() < scope->nextBeat_ || scope->control_.Stopped()) return;
  bool go = true;
  {
    scope->beating_ = true;
    // Nor is a layout or a generation it starts: they must not stop with
    // this drawing.
    CurrentGenerationScope none(nullptr);
    go = scope->heartbeat_();
    scope->beating_ = false;
  }
  scope->nextBeat_ = PageDrawingScope::Clock::now() + kBeatInterval;
  if (!go) scope->control_.Stop();
}
