#include "render/layout_heartbeat.h"

#include <utility>

#include "run_support/generation_control.h"

namespace {

// A beat is a row or a page: calling back at every one would cost more
// than the measuring itself.
constexpr unsigned kBeatsPerCall = 64;

thread_local LayoutHeartbeatScope* currentScope = nullptr;

}  // namespace

LayoutHeartbeatScope::LayoutHeartbeatScope(LayoutHeartbeat heartbeat)
    : heartbeat_(std::move(heartbeat)), previous_(currentScope) {
  currentScope = this;
}

LayoutHeartbeatScope::~LayoutHeartbeatScope() { currentScope = previous_; }

void LayoutBeat() {
  LayoutHeartbeatScope* scope = currentScope;
  if (scope == nullptr || !scope->heartbeat_) return;
  if (!scope->stopped_) {
    if (++scope->beats_ % kBeatsPerCall != 0) return;
    scope->stopped_ = !scope->heartbeat_();
    if (!scope->stopped_) return;
  }
  if (QuorvelGenerationControl* control = CurrentGeneration()) control->RequestCancel(CancelReason::Cancelled);
}
