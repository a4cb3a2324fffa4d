/*
 * Wraps the caller's heartbeat: each beat asks it until it first answers false, and from then on
 * every beat cancels the generation current on this thread.
 */
#include "render/layout_heartbeat.h"

#include <utility>

#include "run_support/generation_control.h"

LayoutHeartbeatScope::LayoutHeartbeatScope(LayoutHeartbeat heartbeat)
    : WorkHeartbeat(static_cast<bool>(heartbeat)), heartbeat_(std::move(heartbeat)) {}

void LayoutHeartbeatScope::Beat() {
  if (!stopped_) stopped_ = !heartbeat_();
  if (!stopped_) return;
  BeatAtEveryStep();
  if (QuorvelGenerationControl* control = CurrentGeneration()) control->RequestCancel(CancelReason::Cancelled);
}

// A time-out outranks a cancel; with no generation current, the text says cancelled.
const char* LayoutStopText() {
  const QuorvelGenerationControl* control = CurrentGeneration();
  return control && control->IsTimedOut() ? kGenerationTimedOutText : "Layout was cancelled.";
}
